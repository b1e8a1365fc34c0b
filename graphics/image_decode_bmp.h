#pragma once

// Windows bitmaps of 1 to 32 bits: uncompressed, RLE4, RLE8 and bit fields, info
// headers of 40 to 124 bytes, bottom-up or top-down. Header, colour table and pixels
// must lie inside the data; sides are 1 to kMaxPictureSide.

#include <cstddef>
#include <cstdint>

struct DecodedPicture;

bool DecodeBmpPicture(const uint8_t* data, size_t size, DecodedPicture& out);
