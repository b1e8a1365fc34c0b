#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/picture_writer.h"

namespace quon_test {

// A particle picture of three cell groups in a row, one cell each: group i is a
// kParticleCellWidth-wide cell of height kParticleCellHeight[i] in colour
// kParticleColour[i], on black.
constexpr int32_t kParticleCellWidth = 4;
constexpr int32_t kParticleCellHeight[3] = {2, 3, 4};
constexpr uint32_t kParticleColour[3] = {0xFFFFFF, 0xFFC0E0, 0xC0E0FF};

inline std::string ParticleQng() {
  constexpr int32_t kWidth = 3 * kParticleCellWidth;
  constexpr int32_t kHeight = 4;
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const int32_t group = x / kParticleCellWidth;
      pixels.push_back(y < kParticleCellHeight[group] ? kParticleColour[group] : 0);
    }
  }
  QngSpec spec;
  spec.image = Bmp24(kWidth, kHeight, pixels);
  const std::string groupEnd = CellRecord(0, 0, 0, 0);
  for (int32_t group = 0; group < 3; ++group) {
    if (group > 0) spec.cells += groupEnd;
    spec.cells += CellRecord(group * kParticleCellWidth, 0, kParticleCellWidth, kParticleCellHeight[group]);
  }
  return WriteQng(spec);
}

}  // namespace quon_test
