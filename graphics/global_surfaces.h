#pragma once

// Loads into the program's global surfaces (theGraphicFontSurface,
// theOriginalFontSurface, theSystemSurface). Game thread.

// Always true; a failed load leaves the surface empty.
bool GraphicFontSurfaceLoad(const char* name);
bool OriginalFontSurfaceLoad(const char* name);

// "system.qng", whose cells the key-wait icon animates; loaded when the game thread
// starts and released, under ScreenLock, when it ends.
bool SystemSurfaceLoad();
void SystemSurfaceRelease();
