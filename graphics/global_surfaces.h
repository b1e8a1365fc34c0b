#pragma once

// The program's global surfaces and their loads. Game thread.

#include "graphics/surface.h"

// The graphic-font and original-font pictures.
extern classSurface theGraphicFontSurface;
extern classSurface theOriginalFontSurface;
// The system picture "system.qng", loaded by the game thread.
extern classSurface theSystemSurface;

// Always true; a failed load leaves the surface empty.
bool GraphicFontSurfaceLoad(const char* name);
bool OriginalFontSurfaceLoad(const char* name);

// "system.qng", whose cells the key-wait icon animates; loaded when the game thread
// starts and released, under ScreenLock, when it ends.
bool SystemSurfaceLoad();
void SystemSurfaceRelease();
