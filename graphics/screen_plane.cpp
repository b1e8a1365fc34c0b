/*
 * Creates, releases and fills the bottom-up pixel planes, and clips and compares rectangles in
 * plane coordinates. Create releases first, so a refused size leaves an empty plane, and ClipRect
 * turns any empty result into all zeros.
 */
#include "graphics/screen_plane.h"

#include <algorithm>

bool ScreenPlane::Create(int newWidth, int newHeight) {
  Release();
  if (newWidth <= 0 || newHeight <= 0) return false;
  width = newWidth;
  height = newHeight;
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return true;
}

void ScreenPlane::Release() {
  width = 0;
  height = 0;
  pixels = {};
}

void ScreenPlane::Fill(uint32_t colour) { std::ranges::fill(pixels, colour); }

platform::Rect ClipRect(const platform::Rect& rect, int width, int height) {
  const platform::Rect clip = {std::max(rect.left, 0), std::max(rect.top, 0),
                               std::min(rect.right, width), std::min(rect.bottom, height)};
  return IsRectEmpty(clip) ? platform::Rect{0, 0, 0, 0} : clip;
}

bool IsRectEmpty(const platform::Rect& rect) {
  return rect.right <= rect.left || rect.bottom <= rect.top;
}

bool RectsOverlap(const platform::Rect& a, const platform::Rect& b) {
  // Half-open edges: rectangles that only touch, one's right 10 at the other's left 10, don't
  // overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
