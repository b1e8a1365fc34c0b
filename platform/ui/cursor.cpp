#include "platform/ui/cursor.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/ui/held_keys.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

struct PointerState {
  std::mutex mutex;
  std::unordered_map<HWND, HCURSOR> classCursors;
  HCURSOR shown = nullptr;
  // The window the pointer is over and where, in that window's game coordinates.
  HWND over = nullptr;
  Point gamePoint{0, 0};
};

PointerState& Pointer() {
  static PointerState state;
  return state;
}

void Show(HCURSOR cursor) {
  {
    std::lock_guard lock(Pointer().mutex);
    Pointer().shown = cursor;
  }
  SDL_Cursor* picture = cursor && cursor->sdl ? cursor->sdl : SDL_GetDefaultCursor();
  if (picture) SDL_SetCursor(picture);
}

void PointerAt(uint32_t sdlId, int x, int y) {
  Window* window = ui::WindowOfSdlId(sdlId);
  if (!window) return;
  const Point game = ui::WindowPointToGame(*window, x, y);
  std::lock_guard lock(Pointer().mutex);
  Pointer().over = window;
  Pointer().gamePoint = game;
}

void PointerLeft(uint32_t sdlId) {
  Window* window = ui::WindowOfSdlId(sdlId);
  std::lock_guard lock(Pointer().mutex);
  if (window && Pointer().over == window) Pointer().over = nullptr;
}

int64_t FloorDiv(int64_t value, int64_t divisor) {
  const int64_t quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Where a game coordinate lands on an output of the picture's span; |game| and the span
// stay below 2^31, so the product fits.
int64_t GameToOutput64(int32_t game, int32_t pictureStart, int32_t pictureEnd, int gameSize) {
  return pictureStart + FloorDiv(int64_t{game} * (pictureEnd - pictureStart), gameSize);
}

}  // namespace

bool WarpPointer(HWND handle, Point game) {
  Window* window = ui::OnScreen(handle);
  if (!window || FocusWindow() != window || window->gameWidth <= 0 || window->gameHeight <= 0) return false;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window->sdl, &width, &height);
  SDL_Rect display;
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window->sdl), 0), &display) != 0) return false;
  const Rect picture = PictureRect(window->gameWidth, window->gameHeight, width, height);
  const Point origin = ui::WindowScreenPosition(*window);
  const int64_t screenX = origin.x + GameToOutput64(game.x, picture.left, picture.right, window->gameWidth);
  const int64_t screenY = origin.y + GameToOutput64(game.y, picture.top, picture.bottom, window->gameHeight);
  const int64_t x = std::clamp<int64_t>(screenX, display.x, int64_t{display.x} + display.w - 1);
  const int64_t y = std::clamp<int64_t>(screenY, display.y, int64_t{display.y} + display.h - 1);
  const int windowX = static_cast<int>(x - origin.x);
  const int windowY = static_cast<int>(y - origin.y);
  SDL_WarpMouseInWindow(window->sdl, windowX, windowY);
  ui::NotePointerWarped(*window, windowX, windowY);
  PointerAt(SDL_GetWindowID(window->sdl), windowX, windowY);
  return true;
}

bool SetClassCursor(HWND handle, HCURSOR cursor) {
  Window* window = ui::Live(handle);
  if (!window) return false;
  bool overNow = false;
  {
    std::lock_guard lock(Pointer().mutex);
    Pointer().classCursors[window] = cursor;
    overNow = Pointer().over == window;
  }
  if (overNow && ui::OnUiThread()) Show(cursor);
  return true;
}

HCURSOR GetClassCursor(HWND window) {
  std::lock_guard lock(Pointer().mutex);
  const auto found = Pointer().classCursors.find(window);
  return found == Pointer().classCursors.end() ? nullptr : found->second;
}

HCURSOR GetCursor() {
  std::lock_guard lock(Pointer().mutex);
  return Pointer().shown;
}

bool GetCursorGamePos(HWND window, Point* point) {
  if (!point || !ui::Live(window)) return false;
  std::lock_guard lock(Pointer().mutex);
  if (Pointer().over != window) return false;
  *point = Pointer().gamePoint;
  return true;
}

namespace ui {

void ShowClassCursor(HWND window) {
  if (Live(window)) Show(GetClassCursor(window));
}

void NotePointerEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      PointerAt(event.motion.windowID, event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      PointerAt(event.button.windowID, event.button.x, event.button.y);
      break;
    case SDL_MOUSEWHEEL:
      PointerAt(event.wheel.windowID, event.wheel.mouseX, event.wheel.mouseY);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) PointerLeft(event.window.windowID);
      break;
    default:
      break;
  }
}

}  // namespace ui
}  // namespace platform
