#include "graphics/global_surfaces.h"

#include "shell/global_objects.h"

bool GraphicFontSurfaceLoad(const char* name) {
  theGraphicFontSurface.LoadFile(name);
  return true;
}

bool OriginalFontSurfaceLoad(const char* name) {
  theOriginalFontSurface.LoadFile(name);
  return true;
}

bool SystemSurfaceLoad() { return theSystemSurface.LoadFile("system.qng"); }

void SystemSurfaceRelease() { theSystemSurface.Release(); }
