#pragma once

// A picture as a decoder leaves it, before it becomes a surface's plane.

#include <cstdint>
#include <vector>

struct DecodedPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, bottom-up, stride = width
  std::vector<uint32_t> mask;    // inverted alpha in each colour byte; empty without alpha
};
