#pragma once

// Every live surface, for dropping their textures when the 3D device goes. Guarded by
// a lock of its own, taken after ScreenLock when both are held.

#include <functional>

class classSurface;

void SurfaceListAdd(classSurface* surface);
// Removes every entry of the surface.
void SurfaceListRemove(classSurface* surface);
// Calls visit for each live surface with the list's lock held; visit must not
// construct or destroy surfaces.
void SurfaceListForEach(const std::function<void(classSurface&)>& visit);
