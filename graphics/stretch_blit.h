#pragma once

// Resampling of one plane (an image or a mask): area average along an axis that
// shrinks, bilinear along one that grows.

#include <cstdint>

struct PlaneView {
  uint32_t* pixels;  // bottom-up, stride = width
  int32_t width;
  int32_t height;
};

// The source rectangle (sx, sy, sw, sh) scaled onto the destination rectangle (dx, dy,
// dw, dh), cut to the destination picture. Samples outside the source picture take its
// nearest edge. False, drawing nothing, for sizes of 0 or less or a source rectangle
// that misses the source picture.
bool StretchPlane(PlaneView destination, int32_t dx, int32_t dy, int32_t dw, int32_t dh, PlaneView source,
                  int32_t sx, int32_t sy, int32_t sw, int32_t sh);
