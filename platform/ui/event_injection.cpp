/*
 * Turns input made up by the program into SDL events and pushes them into SDL's queue, waking the
 * UI loop after each push. Mouse events first map the game point into window pixels through
 * GamePointToWindow, and clicks, drags and wheel turns move the pointer there before acting. Keys
 * are found by scanning every scancode for one that VirtualKeyOf turns into the wanted code; an
 * injected Alt is kept in a shared atomic flag that later injected keys carry as their modifier.
 * Text is cut at character boundaries into chunks that fit SDL's fixed text field. Frames come
 * either from the presenter's stored picture or, through WM_READSHOWNFRAME on the UI thread, from
 * sampling the drawn window down to the game size.
 */
#include "platform/ui/event_injection.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/ui/message_queue.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

// The scancode and keycode that an injected key event carries.
struct KeyOfCode {
  SDL_Scancode scancode;
  SDL_Keycode keycode;
};

// The scancode whose key the mapping turns into this code, with a keycode that keeps it
// so whatever the layout: the layout's own where that still maps back, else the
// scancode's, which the mapping reads by position.
std::optional<KeyOfCode> KeyOf(int virtualKey) {
  // Codes of zero or below match no key, so the scan is skipped.
  if (virtualKey <= 0) return std::nullopt;
  // Scancodes are tried in ascending order, so when several keys give the same code the lowest
  // scancode wins.
  for (int index = 0; index < SDL_NUM_SCANCODES; ++index) {
    const auto scancode = static_cast<SDL_Scancode>(index);
    const SDL_Keycode positional = SDL_SCANCODE_TO_KEYCODE(scancode);
    // The match is judged by the positional keycode, so the same scancode is found whatever the
    // layout.
    if (VirtualKeyOf(scancode, positional).code != virtualKey) continue;
    const SDL_Keycode layout = SDL_GetKeyFromScancode(scancode);
    // The layout's keycode is kept only if VirtualKeyOf still gives the same code for it;
    // otherwise the positional keycode is sent.
    const bool layoutKeeps = layout != SDLK_UNKNOWN && VirtualKeyOf(scancode, layout).code == virtualKey;
    return KeyOfCode{scancode, layoutKeeps ? layout : positional};
  }
  return std::nullopt;
}

// Pushed events carry no modifier of their own: keys injected while an injected Alt is
// down carry it, as the desktop's would.
std::atomic<bool> injectedAltDown{false};

// SDL's queue does not wake a loop waiting on the offscreen driver.
bool Push(SDL_Event& event) {
  // SDL_PushEvent returns 1 only when the event was queued; a filtered event (0) or an error
  // (negative) counts as refused.
  if (SDL_PushEvent(&event) != 1) return false;
  ui::Wake();
  return true;
}

// `buttons` is SDL's mask of the buttons held during the move; 0 for a plain move.
bool PushMotion(const Window& window, Point at, uint32_t buttons) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = window.sdlId;
  event.motion.state = buttons;
  event.motion.x = at.x;
  event.motion.y = at.y;
  return Push(event);
}

bool PushButton(const Window& window, Point at, uint8_t button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = window.sdlId;
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  // Each press is reported as a single click.
  event.button.clicks = 1;
  event.button.x = at.x;
  event.button.y = at.y;
  return Push(event);
}

// The length of the longest head of the text that fits `room` bytes and ends at a
// character's end.
size_t FittingHead(std::string_view utf8, size_t room) {
  // The whole text fits, so nothing is cut.
  if (utf8.size() <= room) return utf8.size();
  size_t length = room;
  while (length > 0 && (static_cast<uint8_t>(utf8[length]) & 0xC0) == 0x80) --length;
  return length;
}

}  // namespace

bool InjectText(HWND handle, std::string_view utf8) {
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  SDL_Event event{};
  // One byte short of SDL's field, so the zeroed event keeps a terminating zero after the copied
  // bytes.
  constexpr size_t kRoom = sizeof event.text.text - 1;
  while (!utf8.empty()) {
    // Zeroed before every chunk, so a shorter chunk leaves none of the previous chunk's bytes
    // behind its terminator.
    event = {};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window->sdlId;
    const size_t length = FittingHead(utf8, kRoom);
    utf8.copy(event.text.text, length);
    utf8.remove_prefix(length);
    // Chunks pushed before a refusal stay queued.
    if (!Push(event)) return false;
  }
  return true;
}

// Long compositions go as the extended event, whose text the receiver frees.
bool InjectComposition(HWND handle, std::string_view utf8) {
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  // Counts characters as the bytes that are not continuation bytes; used as the start, this puts
  // the caret at the composition's end. Empty text gives 0 and a short event with empty text.
  const auto characters = static_cast<Sint32>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
  SDL_Event event{};
  // A strict less-than leaves room in the fixed field for the terminating zero.
  if (utf8.size() < sizeof event.edit.text) {
    event.type = SDL_TEXTEDITING;
    event.edit.windowID = window->sdlId;
    event.edit.start = characters;
    utf8.copy(event.edit.text, utf8.size());
    return Push(event);
  }
  event.type = SDL_TEXTEDITING_EXT;
  event.editExt.windowID = window->sdlId;
  event.editExt.start = characters;
  event.editExt.text = static_cast<char*>(SDL_malloc(utf8.size() + 1));
  if (!event.editExt.text) return false;
  utf8.copy(event.editExt.text, utf8.size());
  event.editExt.text[utf8.size()] = '\0';
  // The heap copy is freed here only when the push fails, since no receiver will get it.
  if (Push(event)) return true;
  SDL_free(event.editExt.text);
  return false;
}

bool InjectClick(HWND handle, Point game, InjectedButton button) {
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  const Point at = ui::GamePointToWindow(*window, game);
  const uint8_t sdlButton = button == InjectedButton::Left ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
  // The && chain stops at the first refused push, so a failed move sends no press and a failed
  // press sends no release.
  return PushMotion(*window, at, 0) && PushButton(*window, at, sdlButton, true) &&
         PushButton(*window, at, sdlButton, false);
}

bool InjectDrag(HWND handle, Point from, Point to, InjectedButton button) {
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  const uint8_t sdlButton = button == InjectedButton::Left ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
  // The mask of the held button, carried by every motion during the drag.
  const uint32_t held = SDL_BUTTON(sdlButton);
  const Point start = ui::GamePointToWindow(*window, from);
  const Point end = ui::GamePointToWindow(*window, to);
  if (!PushMotion(*window, start, 0) || !PushButton(*window, start, sdlButton, true)) return false;
  constexpr int kSteps = 4;
  for (int step = 1; step <= kSteps; ++step) {
    // Steps evenly toward `to`, the last step landing exactly on it. From x 0 to x 100 the motions
    // fall at x 25, 50, 75 and 100.
    const Point at{start.x + (end.x - start.x) * step / kSteps, start.y + (end.y - start.y) * step / kSteps};
    if (!PushMotion(*window, at, held)) return false;
  }
  return PushButton(*window, end, sdlButton, false);
}

bool InjectMove(HWND handle, Point game) {
  Window* window = ui::OnScreen(handle);
  return window && PushMotion(*window, ui::GamePointToWindow(*window, game), 0);
}

bool InjectedEventsPending() {
  // Peeks at events without removing them and counts any queued event whose type lies between
  // SDL_KEYDOWN and SDL_MOUSEWHEEL, whether it was injected or not.
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL) > 0;
}

bool InjectWheel(HWND handle, Point game, int notches) {
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  const Point at = ui::GamePointToWindow(*window, game);
  if (!PushMotion(*window, at, 0)) return false;
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = window->sdlId;
  // `preciseY` carries the same notches as a float; with normal direction, positive is away from
  // the player.
  event.wheel.y = notches;
  event.wheel.preciseY = static_cast<float>(notches);
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  event.wheel.mouseX = at.x;
  event.wheel.mouseY = at.y;
  return Push(event);
}

bool InjectKey(HWND handle, int virtualKey, bool down) {
  Window* window = ui::OnScreen(handle);
  const std::optional<KeyOfCode> key = KeyOf(virtualKey);
  if (!window || !key) return false;
  // The flag is updated before the event is built, so Alt's own down carries KMOD_LALT and its up
  // carries no modifier.
  if (virtualKey == VK_MENU) injectedAltDown = down;
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = window->sdlId;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = key->scancode;
  event.key.keysym.sym = key->keycode;
  // Only Alt is tracked; other injected modifier keys set no modifier bit.
  event.key.keysym.mod = injectedAltDown ? KMOD_LALT : KMOD_NONE;
  return Push(event);
}

bool HasKeyForVirtualKey(int virtualKey) { return KeyOf(virtualKey).has_value(); }

uint64_t PresentedFrameCount(HWND handle) {
  Window* window = ui::Live(handle);
  return window && window->presenter ? window->presenter->StoredCount() : 0;
}

PresentedFrame ReadPresentedFrame(HWND handle) {
  PresentedFrame frame;
  Window* window = ui::Live(handle);
  if (!window || !window->presenter) return frame;
  frame.width = window->presenter->Width();
  frame.height = window->presenter->Height();
  frame.pixels = window->presenter->Pixels();
  return frame;
}

PresentedFrame ReadShownFrame(HWND handle) {
  PresentedFrame frame;
  // Off the UI thread, the frame's address goes with the message, and the caller waits while the
  // UI thread fills it.
  if (!ui::OnUiThread()) {
    SendMessage(handle, ui::WM_READSHOWNFRAME, 0, reinterpret_cast<LPARAM>(&frame));
  } else if (Window* window = ui::OnScreen(handle)) {
    ui::ReadShownFrameHere(*window, frame);
  }
  // Nothing drawn (no video, the window or the loop gone): the frame it was given.
  return frame.pixels.empty() ? ReadPresentedFrame(handle) : frame;
}

namespace ui {

// The output pixel at the middle of each game pixel: the picture as the player sees it,
// at the size the presented frames have.
void ReadShownFrameHere(Window& window, PresentedFrame& frame) {
  WindowPixels drawn;
  DrawWindow(window, &drawn);
  // Leaves the frame empty when nothing was drawn or the game size is zero, so ReadShownFrame
  // falls back to the presented picture.
  if (drawn.pixels.empty() || window.gameWidth <= 0 || window.gameHeight <= 0) return;
  // The part of the drawn image that holds the game picture, inside any bars.
  const Rect picture = PictureRect(window.gameWidth, window.gameHeight, drawn.width, drawn.height);
  const int64_t pictureWidth = picture.right - picture.left;
  const int64_t pictureHeight = picture.bottom - picture.top;
  frame.width = window.gameWidth;
  frame.height = window.gameHeight;
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  for (int y = 0; y < frame.height; ++y) {
    // (2y+1)/(2h) picks the middle of each game row. With a picture 600 pixels tall at top 0 and a
    // game 300 pixels tall, rows 0 and 1 sample rows 1 and 3. The 64-bit arithmetic keeps the
    // products from overflowing.
    const int64_t sourceY = picture.top + (2 * y + 1) * pictureHeight / (2 * frame.height);
    for (int x = 0; x < frame.width; ++x) {
      const int64_t sourceX = picture.left + (2 * x + 1) * pictureWidth / (2 * frame.width);
      frame.pixels[static_cast<size_t>(y) * frame.width + x] =
          drawn.pixels[static_cast<size_t>(sourceY * drawn.width + sourceX)];
    }
  }
}

}  // namespace ui
}  // namespace platform
