#include "graphics/direct3d.h"

#include "graphics/surface.h"

std::unique_ptr<platform::GraphicsContext> theDirect3D;
std::unique_ptr<platform::GraphicsDevice> theD3DDevice;

platform::ShaderId ShaderMonochrome = 0;
platform::ShaderId ShaderSepia = 0;
platform::ShaderId ShaderNegative = 0;
platform::ShaderId ShaderRuleThreshold = 0;
platform::ShaderId ShaderRuleSoft = 0;

std::unique_ptr<classSurface> theCaptureSurface;
