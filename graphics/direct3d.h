#pragma once

// The process-wide 3D objects. theDirect3D is the driver connection, made on the UI
// thread when the graphic mode asks for 3D; theD3DDevice is the device on it, made and
// used on the frame thread only (its context is current there).

#include <memory>

#include "platform/gfx/graphics_device.h"

class classSurface;

extern std::unique_ptr<platform::GraphicsContext> theDirect3D;
extern std::unique_ptr<platform::GraphicsDevice> theD3DDevice;

// 0 = none: what would use a missing shader draws without it.
extern platform::ShaderId ShaderMonochrome;
extern platform::ShaderId ShaderSepia;
extern platform::ShaderId ShaderNegative;
extern platform::ShaderId ShaderRuleThreshold;
extern platform::ShaderId ShaderRuleSoft;

// The frame capture: the device's capture target read back into this memory surface.
extern std::unique_ptr<classSurface> theCaptureSurface;
