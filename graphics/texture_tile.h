#pragma once

// One 32x32 block of a surface as a texture of the 3D device. Surfaces keep none until
// that device exists.

#include <cstdint>

struct TextureTile {
  int32_t x = 0;  // left and top of the block in the picture, multiples of 32
  int32_t y = 0;
};
