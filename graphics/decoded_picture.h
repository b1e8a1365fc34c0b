#pragma once

// A picture as a decoder leaves it, before it becomes a surface's plane.

#include <cstdint>
#include <new>
#include <vector>

struct DecodedPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, bottom-up, stride = width
  std::vector<uint32_t> mask;    // inverted alpha in each colour byte; empty without alpha
};

// A zero-filled plane; false when the memory cannot be had, which the decoders report
// as a picture that does not decode.
inline bool AllocatePlane(std::vector<uint32_t>& plane, size_t pixels) {
  try {
    plane.assign(pixels, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
