#include "graphics/global_surfaces.h"

#include <mutex>

#include "graphics/frame_thread.h"

bool GraphicFontSurfaceLoad(const char* name) {
  theGraphicFontSurface.LoadFile(name);
  return true;
}

bool OriginalFontSurfaceLoad(const char* name) {
  theOriginalFontSurface.LoadFile(name);
  return true;
}

bool SystemSurfaceLoad() { return theSystemSurface.LoadFile("system.qng"); }

// Key-wait icons on the layers draw from it on the frame thread.
void SystemSurfaceRelease() {
  std::lock_guard lock(ScreenLock);
  theSystemSurface.Release();
}
