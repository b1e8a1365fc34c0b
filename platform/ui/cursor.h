#pragma once

// Pointer pictures, the cursor each window shows while the pointer is over it, and
// where the pointer is in a window's game picture.

#include <SDL_events.h>

#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

struct SDL_Cursor;

namespace platform {

// A pointer picture, made by the cursor-file reader. A null HCURSOR stands for the
// system arrow.
struct Cursor {
  SDL_Cursor* sdl = nullptr;
};
using HCURSOR = Cursor*;

// The cursor the window shows while the pointer is over it. Any thread; on the UI
// thread it shows at once when the pointer is over the window now.
bool SetClassCursor(HWND window, HCURSOR cursor);
HCURSOR GetClassCursor(HWND window);
// The cursor shown now.
HCURSOR GetCursor();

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

}  // namespace ui
}  // namespace platform
