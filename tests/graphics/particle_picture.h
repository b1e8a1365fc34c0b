#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/picture_writer.h"

namespace quon_test {

// A particle picture of three cell groups in a row, one cell each: group i is a
// kParticleCellWidth-wide cell of height kParticleCellHeight[i] in colour
// colours[i], on black; with a scale every side is that many times as long.
constexpr int32_t kParticleCellWidth = 4;
constexpr int32_t kParticleCellHeight[3] = {2, 3, 4};
constexpr std::array<uint32_t, 3> kParticleColour = {0xFFFFFF, 0xFFC0E0, 0xC0E0FF};

inline std::string ParticleQng(int32_t scale = 1, const std::array<uint32_t, 3>& colours = kParticleColour) {
  const int32_t cellWidth = kParticleCellWidth * scale;
  const int32_t width = 3 * cellWidth;
  const int32_t height = 4 * scale;
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t group = x / cellWidth;
      pixels.push_back(y < kParticleCellHeight[group] * scale ? colours[group] : 0);
    }
  }
  QngSpec spec;
  spec.image = Bmp24(width, height, pixels);
  const std::string groupEnd = CellRecord(0, 0, 0, 0);
  for (int32_t group = 0; group < 3; ++group) {
    if (group > 0) spec.cells += groupEnd;
    spec.cells += CellRecord(group * cellWidth, 0, cellWidth, kParticleCellHeight[group] * scale);
  }
  return WriteQng(spec);
}

}  // namespace quon_test
