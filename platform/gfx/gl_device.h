#pragma once

// The graphics device on OpenGL 3.3 core, through a hidden SDL window (EGL under the
// offscreen video driver). Targets are frame buffers of their own, drawn with their
// top row first, so the window itself is never shown.

#include <memory>
#include <string>

#include "platform/gfx/graphics_device.h"

namespace platform {

// UI thread. Null, with the reason in failure, when no 3.3 core context can be made;
// then glWithoutCoreProfile (when given) tells whether the driver made an older context.
// The context is current nowhere when it is returned.
std::unique_ptr<GraphicsContext> CreateGlContext(std::string* failure, bool* glWithoutCoreProfile = nullptr);

}  // namespace platform
