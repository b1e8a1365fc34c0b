#pragma once

// Pointer pictures, the cursor each window shows while the pointer is over it, and
// where the pointer is in a window's game picture.

#include <SDL_events.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/cursor_file.h"
#include "platform/ui/cursor_handle.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

struct SDL_Cursor;
struct SDL_Surface;

namespace platform {

// A pointer picture from a cursor file; an animated one steps through its frames on the
// time source while it shows. A null HCURSOR stands for the system arrow, and so does a
// cursor without frames.
struct Cursor {
  CursorFile file;
  // Made on the UI thread when first shown, one per frame; a null one (SDL could not
  // make it) shows the system arrow.
  std::vector<SDL_Cursor*> pictures;
};

// Any thread: the cursor kept under the name, made before by CreateCursorFromFile; null
// when there is none.
HCURSOR FindCursor(const std::string& name);
// Any thread: a cursor from the bytes of a .cur or .ani file, kept under the name for
// the rest of the run: a cursor may be showing at any time, so none is ever freed. A
// name that has a cursor already gives that one. Null when the bytes hold no cursor.
HCURSOR CreateCursorFromFile(const std::string& name, const uint8_t* bytes, size_t size);

// The cursor the window shows while the pointer is over it. Any thread; on the UI
// thread it shows at once when the pointer is over the window now.
bool SetClassCursor(HWND window, HCURSOR cursor);
HCURSOR GetClassCursor(HWND window);
// The cursor shown now.
HCURSOR GetCursor();
// UI thread: the frame the pointer shows now; null for the system arrow.
const CursorFrame* GetCursorFrame();

// Any thread: the pointer's last position over the window, in game coordinates
// through the picture's scale and bars. False while the pointer is elsewhere and
// before it was seen over the window.
bool GetCursorGamePos(HWND window, Point* point);

// UI thread: moves the pointer to the game point of the window, mapped through the
// picture's scale and bars in 64 bits and held to the window's display, but only while
// the window has the keyboard focus: the pointer is not taken from a program the player
// turned to. False when it was not moved.
bool WarpPointer(HWND window, Point game);

namespace ui {

// UI thread: shows the window's class cursor (WM_SETCURSOR over the client area).
void ShowClassCursor(HWND window);
// UI thread: sees every event before it is translated.
void NotePointerEvent(const SDL_Event& event);
// UI thread: moves an animated cursor on to the frame due now.
void StepShownCursor();
// When on the time source the shown cursor's frame changes next; nothing for a cursor
// that does not change.
std::optional<uint64_t> NextCursorStepDueMs();
// A new ARGB surface of the frame's pixels, as SDL's colour cursors take it; the caller
// frees it. Null when SDL cannot make one.
SDL_Surface* CreateCursorSurface(const CursorFrame& frame);

}  // namespace ui
}  // namespace platform
