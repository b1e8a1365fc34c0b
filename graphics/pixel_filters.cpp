/*
 * Recolours the pixels of a surface rectangle in place. Monochrome, Negative and Sepia each hand a
 * per-pixel colour rule to RecolourRect. RecolourRect clips the rectangle to the surface, splits
 * each 0x00RRGGBB pixel into its channels and stores the rule's result. In Direct3D mode, or on a
 * surface without pixels, nothing changes.
 */
#include <algorithm>

#include "graphics/render_mode.h"
#include "graphics/surface.h"

namespace {

template <class PixelOp>
void RecolourRect(classSurface& surface, const SurfaceRect& rect, PixelOp op) {
  if (Direct3DMode() || surface.imagePixels == nullptr) return;
  const int32_t left = std::max(rect.left, 0);
  const int32_t top = std::max(rect.top, 0);
  const int32_t right = std::min(rect.right, surface.width);
  const int32_t bottom = std::min(rect.bottom, surface.height);
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      uint32_t& pixel = surface.imagePixels[surface.IndexOf(x, y)];
      // The top byte is dropped, since each rule builds only the three colour bytes.
      pixel = op((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
  }
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// Clamped to 0..1, then scaled and truncated.
uint32_t SepiaChannel(float value) { return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f); }

}  // namespace

void classSurface::Monochrome(classSurface& surface, const SurfaceRect& rect) {
  RecolourRect(surface, rect, [](uint32_t r, uint32_t g, uint32_t b) {
    // Pure red (255, 0, 0) gives (3 x 255) / 10 = 76.
    const uint32_t grey = (3 * r + 6 * g + b) / 10;
    return Rgb(grey, grey, grey);
  });
}

void classSurface::Negative(classSurface& surface, const SurfaceRect& rect) {
  RecolourRect(surface, rect, [](uint32_t r, uint32_t g, uint32_t b) { return Rgb(255 - r, 255 - g, 255 - b); });
}

// Every step in single precision.
void classSurface::Sepia(classSurface& surface, const SurfaceRect& rect) {
  RecolourRect(surface, rect, [](uint32_t r, uint32_t g, uint32_t b) {
    const float red = static_cast<float>(r) / 255.0f;
    const float green = static_cast<float>(g) / 255.0f;
    const float blue = static_cast<float>(b) / 255.0f;
    const float y = 0.299f * red + 0.587f * green + 0.114f * blue;
    const float sepiaGreen = y + 0.031304f;
    // White gives y = 1, so red clamps to 255, green 0.99132 becomes 252, and blue 0.838748
    // becomes 213.
    return Rgb(SepiaChannel(y + 0.078512f), SepiaChannel(sepiaGreen - 0.039984f), SepiaChannel(y - 0.161252f));
  });
}
