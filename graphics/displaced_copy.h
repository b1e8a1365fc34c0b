#pragma once

// Copies between a window's pictures, clipped in 64 bits so that offsets and rectangles
// anywhere in the i32 range stay safe.

#include <cstdint>

#include "graphics/screen_plane.h"
#include "platform/ui/window_messages.h"

// Each pixel (x, y) of the clip inside target takes source's pixel (x - dx, y - dy) when
// that lies inside source; the others stay. Positive dx moves right, positive dy down.
void DrawDisplaced(ScreenPlane& target, const ScreenPlane& source, const platform::Rect& clip, int64_t dx,
                   int64_t dy);

// The rectangle's pixels of source at the same place in target.
inline void CopyRect(ScreenPlane& target, const ScreenPlane& source, const platform::Rect& rect) {
  DrawDisplaced(target, source, rect, 0, 0);
}
