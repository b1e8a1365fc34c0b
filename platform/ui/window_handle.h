#pragma once

// The handle by which callers name a window; the window code defines Window.

namespace platform {

struct Window;
using HWND = Window*;

}  // namespace platform
