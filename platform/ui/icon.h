#pragma once

// The picture the desktop shows for a window, in its title bar and its task-bar entry.

#include <cstddef>
#include <cstdint>

#include "platform/ui/window_handle.h"

struct SDL_Surface;

namespace platform {

// WM_SETICON, wParam: which of a window's two icons; this desktop shows one picture
// for both.
constexpr uintptr_t ICON_SMALL = 0;
constexpr uintptr_t ICON_BIG = 1;

struct Icon {
  SDL_Surface* picture = nullptr;
};
using HICON = Icon*;

// Any thread: an icon from the bytes of a BMP file (24 bits, or 32 bits with alpha).
// Null when they hold no such picture. Icons are shared and stay for the whole run.
HICON CreateIconFromBmp(const uint8_t* bytes, size_t size);

// UI thread. False for a gone window, one with nothing on screen, or a null icon.
bool SetWindowIcon(HWND window, HICON icon);
// The icon last set; null before any.
HICON GetWindowIcon(HWND window);

}  // namespace platform
