/*
 * Keeps one process-wide pointer record behind a mutex. It holds the cursor each window asks for,
 * the cursor showing now with its animation clock and step, and the window the pointer was last
 * seen over with its game-coordinate position. SDL pointer events arrive through NotePointerEvent,
 * which maps window pixels to game points and records or clears the window under the pointer. Show
 * restarts the animation clock only for a cursor that differs from the one showing, and
 * StepShownCursor and NextCursorStepDueMs read that clock. SDL calls that change the pointer run
 * after the lock is released. Cursors made from files live in a name table whose entries are never
 * freed.
 */
#include "platform/ui/cursor.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/core/clock.h"
#include "platform/ui/held_keys.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

struct PointerState {
  std::mutex mutex;
  // A window missing from this map has a null class cursor, which shows the system arrow.
  std::unordered_map<HWND, HCURSOR> classCursors;
  HCURSOR shown = nullptr;
  // When the shown cursor began to show, on the time source, and its step showing now.
  uint64_t shownSinceMs = 0;
  // Index into the shown cursor's steps; it goes back to 0 whenever a different cursor starts to
  // show.
  size_t shownStep = 0;
  // The window the pointer is over and where, in that window's game coordinates.
  HWND over = nullptr;
  Point gamePoint{0, 0};
};

PointerState& Pointer() {
  static PointerState state;
  return state;
}

// Never destroyed: a cursor may be showing until the process ends.
struct CursorStore {
  std::mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<Cursor>> byName;
};

CursorStore& Store() {
  // Allocated with new and never deleted, so the table and its cursors stay reachable while other
  // statics are destroyed at exit.
  static CursorStore* store = new CursorStore;
  return *store;
}

// Callers hold the pointer lock. A time source put in since (a test's clock) starts the
// animation over.
uint64_t ShownForMs(PointerState& state, uint64_t nowMs) {
  // Example: the start was 5000 and a test clock now reads 100. The start becomes 100 and the
  // result is 0, so the unsigned subtraction cannot wrap.
  if (nowMs < state.shownSinceMs) state.shownSinceMs = nowMs;
  return nowMs - state.shownSinceMs;
}

// Every static cursor has exactly one step, so it never animates.
bool Animated(HCURSOR cursor) { return cursor && cursor->file.steps.size() > 1; }

const CursorFrame* FrameOfStep(HCURSOR cursor, size_t step) {
  if (!cursor || step >= cursor->file.steps.size()) return nullptr;
  // ReadCursorFile only yields steps whose frame index is below the frame count.
  return &cursor->file.frames[cursor->file.steps[step].frame];
}

// UI thread: the SDL cursors are made on first showing, since SDL makes them only there.
SDL_Cursor* PictureOfStep(HCURSOR cursor, size_t step) {
  const CursorFrame* frame = FrameOfStep(cursor, step);
  if (!frame) return SDL_GetDefaultCursor();
  // An empty list means nothing has been built yet. All frames are built together, and null
  // entries keep the list aligned with frames.
  if (cursor->pictures.empty()) {
    for (const CursorFrame& each : cursor->file.frames) {
      SDL_Surface* surface = ui::CreateCursorSurface(each);
      cursor->pictures.push_back(surface ? SDL_CreateColorCursor(surface, each.hotX, each.hotY) : nullptr);
      SDL_FreeSurface(surface);
    }
  }
  SDL_Cursor* picture = cursor->pictures[cursor->file.steps[step].frame];
  // A frame SDL could not turn into a cursor falls back to the system arrow.
  return picture ? picture : SDL_GetDefaultCursor();
}

// UI thread. Showing the cursor that shows already keeps its animation running.
void Show(HCURSOR cursor) {
  size_t step = 0;
  {
    std::lock_guard lock(Pointer().mutex);
    // Showing the same cursor again keeps shownSinceMs. Repeated calls on every pointer move
    // therefore do not restart the animation.
    if (Pointer().shown != cursor) {
      Pointer().shown = cursor;
      Pointer().shownSinceMs = CurrentTimeSource().NowMs();
      Pointer().shownStep = 0;
    }
    // The step is copied under the lock so that PictureOfStep and SDL_SetCursor can run without
    // holding it.
    step = Pointer().shownStep;
  }
  if (SDL_Cursor* picture = PictureOfStep(cursor, step)) SDL_SetCursor(picture);
}

void PointerAt(uint32_t sdlId, int x, int y) {
  Window* window = ui::WindowOfSdlId(sdlId);
  // Events for windows this layer does not know are ignored.
  if (!window) return;
  const Point game = ui::WindowPointToGame(*window, x, y);
  std::lock_guard lock(Pointer().mutex);
  Pointer().over = window;
  Pointer().gamePoint = game;
}

void PointerLeft(uint32_t sdlId) {
  Window* window = ui::WindowOfSdlId(sdlId);
  std::lock_guard lock(Pointer().mutex);
  // A leave for a window other than the recorded one changes nothing, so an enter into the next
  // window that is already recorded is not undone.
  if (window && Pointer().over == window) Pointer().over = nullptr;
}

int64_t FloorDiv(int64_t value, int64_t divisor) {
  const int64_t quotient = value / divisor;
  // C++ division truncates toward zero. Example: -7 / 2 gives -3 with remainder -1; the signs
  // differ, so the result is -4.
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Where a game coordinate lands on an output of the picture's span; |game| and the span
// stay below 2^31, so the product fits.
int64_t GameToOutput64(int32_t game, int32_t pictureStart, int32_t pictureEnd, int gameSize) {
  // Example: game 100, picture span 80 to 720, game width 320. 100 * 640 / 320 = 200, plus 80
  // gives 280.
  return pictureStart + FloorDiv(int64_t{game} * (pictureEnd - pictureStart), gameSize);
}

}  // namespace

bool WarpPointer(HWND handle, Point game) {
  Window* window = ui::OnScreen(handle);
  // A zero game size is refused here because it would be the divisor in FloorDiv.
  if (!window || FocusWindow() != window || window->gameWidth <= 0 || window->gameHeight <= 0) return false;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window->sdl, &width, &height);
  SDL_Rect display;
  // A failed display lookup gives -1, which falls back to display 0.
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window->sdl), 0), &display) != 0) return false;
  const Rect picture = PictureRect(window->gameWidth, window->gameHeight, width, height);
  const Point origin = ui::WindowScreenPosition(*window);
  const int64_t screenX = origin.x + GameToOutput64(game.x, picture.left, picture.right, window->gameWidth);
  const int64_t screenY = origin.y + GameToOutput64(game.y, picture.top, picture.bottom, window->gameHeight);
  // Example: a display at x 0 with width 1920 holds x to the range 0 to 1919.
  const int64_t x = std::clamp<int64_t>(screenX, display.x, int64_t{display.x} + display.w - 1);
  const int64_t y = std::clamp<int64_t>(screenY, display.y, int64_t{display.y} + display.h - 1);
  const int windowX = static_cast<int>(x - origin.x);
  const int windowY = static_cast<int>(y - origin.y);
  SDL_WarpMouseInWindow(window->sdl, windowX, windowY);
  ui::NotePointerWarped(*window, windowX, windowY);
  // The recorded position is updated now rather than at the next motion event. It is mapped back
  // through WindowPointToGame, so after clamping it may differ from the requested point.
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
  // Other threads only record the cursor, because SDL cursor calls run on the UI thread.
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

const CursorFrame* GetCursorFrame() {
  std::lock_guard lock(Pointer().mutex);
  // The frame lives inside a cursor that is never freed.
  return FrameOfStep(Pointer().shown, Pointer().shownStep);
}

HCURSOR FindCursor(const std::string& name) {
  std::lock_guard lock(Store().mutex);
  const auto found = Store().byName.find(name);
  return found == Store().byName.end() ? nullptr : found->second.get();
}

HCURSOR CreateCursorFromFile(const std::string& name, const uint8_t* bytes, size_t size) {
  // A known name returns before any parsing. Two threads may still parse the same new name at the
  // same time.
  if (const HCURSOR known = FindCursor(name)) return known;
  std::optional<CursorFile> file = ReadCursorFile(bytes, size);
  if (!file) return nullptr;
  auto cursor = std::make_unique<Cursor>();
  cursor->file = std::move(*file);
  std::lock_guard lock(Store().mutex);
  // Another thread may have made it meanwhile; the first one made stays.
  return Store().byName.try_emplace(name, std::move(cursor)).first->second.get();
}

bool GetCursorGamePos(HWND window, Point* point) {
  if (!point || !ui::Live(window)) return false;
  std::lock_guard lock(Pointer().mutex);
  // Only the window last seen under the pointer reports a position.
  if (Pointer().over != window) return false;
  *point = Pointer().gamePoint;
  return true;
}

namespace ui {

void ShowClassCursor(HWND window) {
  // A window without a class cursor shows null, which is the system arrow.
  if (Live(window)) Show(GetClassCursor(window));
}

void StepShownCursor() {
  HCURSOR cursor = nullptr;
  size_t step = 0;
  {
    std::lock_guard lock(Pointer().mutex);
    cursor = Pointer().shown;
    if (!Animated(cursor)) return;
    step = CursorStepAt(cursor->file, ShownForMs(Pointer(), CurrentTimeSource().NowMs()));
    // When the step is unchanged, SDL is not called.
    if (step == Pointer().shownStep) return;
    Pointer().shownStep = step;
  }
  if (SDL_Cursor* picture = PictureOfStep(cursor, step)) SDL_SetCursor(picture);
}

std::optional<uint64_t> NextCursorStepDueMs() {
  std::lock_guard lock(Pointer().mutex);
  const HCURSOR cursor = Pointer().shown;
  if (!Animated(cursor)) return std::nullopt;
  const uint64_t shownForMs = ShownForMs(Pointer(), CurrentTimeSource().NowMs());
  // Returns an absolute time. Example: start 1000, steps of 6 jiffies, shown for 50 ms. That is 3
  // jiffies, so the step ends at jiffy 6, which is 100 ms, giving 1100.
  return Pointer().shownSinceMs + CursorStepEndMs(cursor->file, shownForMs);
}

SDL_Surface* CreateCursorSurface(const CursorFrame& frame) {
  // ARGB8888 pixels, read as 32-bit words, match CursorFrame's 0xAARRGGBB.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, frame.width, frame.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  for (int y = 0; y < frame.height; ++y) {
    // Rows are addressed by pitch, which may be wider than width * 4.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
    std::copy_n(frame.pixels.begin() + static_cast<ptrdiff_t>(y) * frame.width, frame.width, row);
  }
  return surface;
}

void NotePointerEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      PointerAt(event.motion.windowID, event.motion.x, event.motion.y);
      break;
    // Button and wheel events carry a position too, so they update the record as well.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      PointerAt(event.button.windowID, event.button.x, event.button.y);
      break;
    case SDL_MOUSEWHEEL:
      PointerAt(event.wheel.windowID, event.wheel.mouseX, event.wheel.mouseY);
      break;
    case SDL_WINDOWEVENT:
      // Only leaving clears the window; entering is recorded by the next event that carries a
      // position.
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) PointerLeft(event.window.windowID);
      break;
    default:
      break;
  }
}

}  // namespace ui
}  // namespace platform
