#pragma once

// What the display offers. Full screen never changes the display's mode: the game
// picture is scaled into a desktop-size window, so the mode calls only report success.
// The queries belong to the UI thread.

#include <cstdint>
#include <optional>

namespace platform {

struct DisplayMode {
  int width;
  int height;
  int bitsPerPixel;
  int refreshRate;  // Hz, 0 when unknown
};

// The modes of the primary display, from 0 until nothing comes back. Without a
// display server that reports modes (the offscreen driver) there is one, 1024 x 768 at
// 24 bits.
std::optional<DisplayMode> EnumDisplayMode(int index);

// The desktop's mode; zeros when no display is known.
DisplayMode GetDesktopMode();

// Both succeed and change nothing.
bool ChangeDisplayMode(int width, int height, int bitsPerPixel);
bool RestoreDisplayMode();

}  // namespace platform
