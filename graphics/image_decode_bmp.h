#pragma once

// Windows bitmaps of 1 to 32 bits: uncompressed, RLE4, RLE8 and bit fields, info
// headers of 40 to 124 bytes or the 12-byte core header, bottom-up or top-down. Header,
// colour table and pixels must lie inside the data (the last row may lack its padding),
// a run-length stream must hold two bytes for every 255 pixels, and the sides are 1 to
// kMaxPictureSide: nothing is allocated for a picture the data cannot fill.

#include <cstddef>
#include <cstdint>

struct DecodedPicture;

bool DecodeBmpPicture(const uint8_t* data, size_t size, DecodedPicture& out);
