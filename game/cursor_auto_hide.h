#pragma once

// The game window's pointer that hides by itself: CursorAutoHide ms after the pointer
// last moved over the window it hides, and the next move shows it again. The window
// procedure calls these on the UI thread from its WM_SETCURSOR, WM_MOUSEMOVE and
// WM_TIMER rows; the showing and hiding itself is the base window's MsgCursorShow and
// MsgCursorHide.

#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

// The game window's timer that hides the pointer.
constexpr platform::WPARAM kCursorAutoHideTimer = 0;

// WM_SETCURSOR, WM_MOUSEMOVE: posts MsgCursorShow to the window and, with a
// CursorAutoHide above 0, (re)starts the hide timer at that many ms. 0 and below mean no
// auto-hide (a negative value would otherwise be a timer of about 49 days); a hide
// still pending from before auto-hide was turned off is then dropped.
void CursorAutoHideNoteMove(platform::HWND window);

// WM_TIMER: true for the hide timer, which is then stopped and MsgCursorHide posted
// (the row returns 0); false for any other timer, which goes on to the base handling.
bool CursorAutoHideOnTimer(platform::HWND window, platform::WPARAM timerId);
