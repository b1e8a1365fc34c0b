#pragma once

// What the message boxes and their form over the game window share; not for use outside
// platform/ui.

#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace platform::ui {

// The label of an answer's button, UTF-8.
const char* MessageBoxButtonLabel(int answer);

// UI thread: the box as a dialog over the window, also over the modal panels the window
// runs now. The answer; -1 when it could not be shown or the window went meanwhile.
int RunMessageBoxOver(HWND window, const ShownMessageBox& box);

// Sent to the window by another thread's box, lParam its ShownMessageBox: the box runs
// over the window on the UI thread (RunMessageBoxOver), before the window's procedure.
constexpr UINT WM_SHOWMESSAGEBOX = 0x03F4;

}  // namespace platform::ui
