#pragma once

// Which keys are down now, by Windows virtual-key code. The UI thread feeds it from
// the window's key events; any thread may ask.

#include <cstdint>

#include "platform/ui/window_handle.h"

namespace platform {

constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;

// 0x8000 (the sign bit) while the key is held, else 0. Shift, Ctrl and Alt count as
// held while either of their sides is.
int16_t GetAsyncKeyState(int virtualKey);

void SetKeyHeld(int virtualKey, bool held);

// Forgets every held key, for when the window loses the keyboard and will not see the
// releases.
void ReleaseAllKeys();

// The window that has the keyboard, null while none of ours has it; the UI thread keeps
// it from the focus events, any thread may ask. A window destroyed while it had the
// keyboard stays here until another takes it, so the window is only compared, never used.
HWND FocusWindow();
void FocusGained(HWND window);
// Only the window that has the focus gives it up.
void FocusLost(HWND window);

}  // namespace platform
