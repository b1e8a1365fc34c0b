#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/graphic_layer.h"
#include "graphics/sprite.h"
#include "graphics/surface.h"

namespace quon_test {

// A width x height surface of kind 1 painted from pixels given top row first.
inline void Paint(classSurface& surface, int32_t width, int32_t height, const std::vector<uint32_t>& topDown) {
  surface.Create(width, height, 32);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) surface.imagePixels[surface.IndexOf(x, y)] = topDown[y * width + x];
  }
}

// Adds a mask plane painted the same way and sets kind.
inline void PaintMask(classSurface& surface, const std::vector<uint32_t>& topDown, SurfaceKind kind) {
  surface.CreateMaskPlane();
  for (int32_t y = 0; y < surface.height; ++y) {
    for (int32_t x = 0; x < surface.width; ++x) {
      surface.maskPixels[surface.IndexOf(x, y)] = topDown[y * surface.width + x];
    }
  }
  surface.kind = kind;
}

// A visible sprite showing the whole of source at (x, y) on the layer.
inline classSprite* AddSpriteOf(classGraphicLayer& layer, classSurface& source, int32_t x, int32_t y) {
  auto sprite = std::make_unique<classSprite>();
  sprite->Source = &source;
  sprite->SourceRect = {0, 0, source.width, source.height};
  sprite->X = x;
  sprite->Y = y;
  sprite->Visible = 1;
  return layer.AddSprite(std::move(sprite));
}

inline uint32_t At(const classSurface& surface, int32_t x, int32_t y) {
  return surface.imagePixels[surface.IndexOf(x, y)];
}
inline uint32_t ColourAt(const classSurface& surface, int32_t x, int32_t y) { return At(surface, x, y) & 0xFFFFFF; }
inline uint32_t MaskAt(const classSurface& surface, int32_t x, int32_t y) {
  return surface.maskPixels[surface.IndexOf(x, y)] & 0xFFFFFF;
}

// The colour bytes of the whole picture, top row first.
inline std::vector<uint32_t> Colours(const classSurface& surface) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < surface.height; ++y) {
    for (int32_t x = 0; x < surface.width; ++x) out.push_back(ColourAt(surface, x, y));
  }
  return out;
}

inline uint32_t Grey(uint32_t level) { return level * 0x010101u; }

// The largest difference of one channel between two frames; 256 for frames of other sizes.
inline int Distance(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      most = std::max(most, std::abs(static_cast<int>(a[i] >> shift & 0xFF) - static_cast<int>(b[i] >> shift & 0xFF)));
    }
  }
  return most;
}

}  // namespace quon_test
