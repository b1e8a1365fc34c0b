#pragma once

#include <memory>

#include "graphics/surface.h"

// A picture of its own with the same planes, kind, rule mode, cells and file names.
std::unique_ptr<classSurface> CopySurface(const classSurface& source);
// The same into an existing surface.
void CopySurfaceInto(classSurface& destination, const classSurface& source);
