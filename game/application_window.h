#pragma once

// The hidden application window: the UI thread's end of the requests the game thread
// sends (creating and destroying windows, writing the data files), the end of the
// program when the game thread is done, and the session changes.

#include "platform/ui/window.h"

// A message-only window; null when none could be made.
platform::HWND CreateApplicationWindow();

platform::LRESULT ApplicationWindowProc(platform::HWND window, platform::UINT message,
                                        platform::WPARAM wParam, platform::LPARAM lParam);
