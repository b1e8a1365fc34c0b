// SDL's events as the window messages a Windows program expects.

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "platform/ui/edit_control_internal.h"
#include "platform/ui/held_keys.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/text_input.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

// UI thread only.
struct InputState {
  // By held-table code, the message code of each key that is down; 0 when up.
  std::array<int, 256> keysDown{};
  WPARAM buttonsDown = 0;
  Point cursor{0, 0};
  // The child control a button went down in: the pointer's messages go to it until
  // every button is up again.
  Window* capture = nullptr;
};

InputState& Input() {
  static InputState state;
  return state;
}

std::mutex quitHandlerMutex;
std::function<void()> quitHandler;

LPARAM KeyParam(bool down, bool wasDown, bool alt) {
  LPARAM param = 1;
  if (alt) param |= kKeyAltHeld;
  if (wasDown || !down) param |= kKeyWasDown;
  if (!down) param |= kKeyReleased;
  return param;
}

void PostKey(Window* window, int code, bool down, bool wasDown, bool alt) {
  const bool system = alt || code == VK_MENU;
  const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN)
                            : (system ? WM_SYSKEYUP : WM_KEYUP);
  PostMessage(window, message, static_cast<WPARAM>(code), KeyParam(down, wasDown, alt));
}

// Keys go to the child control with the focus; while it has an open composition they
// belong to the input method, and no window gets them.
void TranslateKey(const SDL_KeyboardEvent& event) {
  Window* window = ui::WindowOfSdlId(event.windowID);
  const VirtualKey key = VirtualKeyOf(event.keysym.scancode, event.keysym.sym);
  if (!window || key.code == 0) return;
  const bool down = event.type == SDL_KEYDOWN;
  int& recorded = Input().keysDown[key.heldCode];
  const bool wasDown = event.repeat != 0 || recorded != 0;
  recorded = down ? key.code : 0;
  SetKeyHeld(key.heldCode, down);
  if (ui::FeedModalKey(*window, key.code, down)) return;
  Window* child = ui::FocusedChildOf(*window);
  if (child && child->edit && child->edit->Composing()) return;
  PostKey(child ? child : window, key.code, down, wasDown, (event.keysym.mod & KMOD_ALT) != 0);
  if (key.code == VK_APPS && !down) {
    PostMessage(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), -1);
  }
}

// The window will not see these keys come up, so they come up now.
void ReleaseHeldKeys(Window* window) {
  for (int& code : Input().keysDown) {
    if (code != 0) PostKey(window, code, false, true, false);
    code = 0;
  }
  ReleaseAllKeys();
}

// A window destroyed while it had the keyboard never saw its keys come up; they come
// up when the next window takes the keyboard.
void TakeFocus(Window* window) {
  const HWND before = FocusWindow();
  if (before != nullptr && before != window && ui::Live(before) == nullptr) ReleaseHeldKeys(before);
  FocusGained(window);
}

WPARAM ButtonFlags() {
  WPARAM flags = Input().buttonsDown;
  if (GetAsyncKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
  if (GetAsyncKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
  return flags;
}

// Turns a point in the window into a screen point and keeps it for GetCursorPos.
Point RememberCursor(Window& window, int x, int y) {
  const Point position = ui::WindowScreenPosition(window);
  Input().cursor = {position.x + x, position.y + y};
  return Input().cursor;
}

struct PointerTarget {
  Window* window;
  LPARAM point;  // in the target's client coordinates
};

// The child control under the pointer, or the one that holds it, else the window.
PointerTarget PointerTargetOf(Window& window, int x, int y) {
  RememberCursor(window, x, y);
  const Point game = ui::WindowPointToGame(window, x, y);
  Window* capture = Input().capture;
  if (capture && (capture->parent != &window || !capture->alive)) capture = Input().capture = nullptr;
  Window* child = capture ? capture : ui::ChildAt(window, game);
  if (!child) return {&window, PointToLParam(game.x, game.y)};
  return {child, PointToLParam(game.x - child->rect.left, game.y - child->rect.top)};
}

struct ButtonMessages {
  WPARAM flag;
  UINT down;
  UINT up;
};

bool MessagesOfButton(uint8_t button, ButtonMessages* messages) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      *messages = {MK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP};
      return true;
    case SDL_BUTTON_RIGHT:
      *messages = {MK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP};
      return true;
    case SDL_BUTTON_MIDDLE:
      *messages = {MK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP};
      return true;
    default:
      return false;
  }
}

// A double click is simply a second press.
void TranslateButton(const SDL_MouseButtonEvent& event) {
  Window* window = ui::WindowOfSdlId(event.windowID);
  ButtonMessages messages;
  if (!window || !MessagesOfButton(event.button, &messages)) return;
  const bool down = event.type == SDL_MOUSEBUTTONDOWN;
  const int imguiButton = event.button == SDL_BUTTON_LEFT ? 0 : (event.button == SDL_BUTTON_RIGHT ? 1 : 2);
  if (ui::FeedModalPointer(*window, event.x, event.y, imguiButton, down)) return;
  const PointerTarget target = PointerTargetOf(*window, event.x, event.y);
  if (down) {
    Input().buttonsDown |= messages.flag;
    if (target.window != window) Input().capture = target.window;
  } else {
    Input().buttonsDown &= ~messages.flag;
  }
  PostMessage(target.window, down ? messages.down : messages.up, ButtonFlags(), target.point);
  if ((Input().buttonsDown & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) Input().capture = nullptr;
}

void TranslateMotion(const SDL_MouseMotionEvent& event) {
  Window* window = ui::WindowOfSdlId(event.windowID);
  if (!window || ui::FeedModalPointer(*window, event.x, event.y, -1, false)) return;
  const PointerTarget target = PointerTargetOf(*window, event.x, event.y);
  PostMessage(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
              static_cast<LPARAM>(HTCLIENT | (WM_MOUSEMOVE << 16)));
  PostMessage(target.window, WM_MOUSEMOVE, ButtonFlags(), target.point);
}

// Deltas of any size add up; each whole notch of WHEEL_DELTA goes out.
void TranslateWheel(const SDL_MouseWheelEvent& event) {
  Window* window = ui::WindowOfSdlId(event.windowID);
  if (!window) return;
  float delta = event.preciseY != 0.0f ? event.preciseY : static_cast<float>(event.y);
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
  if (ui::FeedModalWheel(*window, delta)) return;
  window->wheelRemainder += static_cast<int>(std::lround(delta * WHEEL_DELTA));
  const int notches = std::clamp(window->wheelRemainder / WHEEL_DELTA, -273, 273);
  if (notches == 0) return;
  window->wheelRemainder -= notches * WHEEL_DELTA;
  const Point screen = RememberCursor(*window, event.mouseX, event.mouseY);
  const WPARAM wheel = static_cast<WPARAM>(static_cast<uint16_t>(notches * WHEEL_DELTA)) << 16;
  PostMessage(window, WM_MOUSEWHEEL, wheel | ButtonFlags(), PointToLParam(screen.x, screen.y));
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
  Window* window = ui::WindowOfSdlId(event.windowID);
  if (!window) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      // A message box over the window holds it as a disabled owner: closing it waits.
      if (window->boxesOver == 0) PostMessage(window, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      TakeFocus(window);
      PostMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      FocusLost(window);
      ReleaseHeldKeys(window);
      PostMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
      break;
    case SDL_WINDOWEVENT_MOVED:
      PostMessage(window, WM_MOVE, 0, PointToLParam(event.data1, event.data2));
      ui::NotePlacement(*window);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      InvalidateWindow(window);
      ui::NotePlacement(*window);
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
      InvalidateWindow(window);
      break;
    default:
      break;
  }
}

void TranslateDisplayChange() {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
  const WPARAM depth = SDL_BITSPERPIXEL(mode.format);
  for (Window* window : ui::LiveWindows()) {
    if (window->sdl) PostMessage(window, WM_DISPLAYCHANGE, depth, PointToLParam(mode.w, mode.h));
  }
}

void RunQuitHandler() {
  std::function<void()> handler;
  {
    std::lock_guard lock(quitHandlerMutex);
    handler = quitHandler;
  }
  if (handler) handler();
}

}  // namespace

namespace ui {

void TranslateEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(event.key);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      TranslateButton(event.button);
      break;
    case SDL_MOUSEMOTION:
      TranslateMotion(event.motion);
      break;
    case SDL_MOUSEWHEEL:
      TranslateWheel(event.wheel);
      break;
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window);
      break;
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_TEXTEDITING_EXT:
      ui::TranslateTextEvent(event);
      break;
    case SDL_DISPLAYEVENT:
      TranslateDisplayChange();
      break;
    case SDL_QUIT:
      RunQuitHandler();
      break;
    default:
      break;
  }
}

Point LastCursorPosition() { return Input().cursor; }

void NotePointerWarped(Window& window, int x, int y) { RememberCursor(window, x, y); }

}  // namespace ui

void SetQuitHandler(std::function<void()> handler) {
  std::lock_guard lock(quitHandlerMutex);
  quitHandler = std::move(handler);
}

}  // namespace platform
