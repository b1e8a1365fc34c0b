#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quon_test {

// Windows bitmaps as stored: a 14-byte file header, an info header of infoSize bytes
// (the fields past 40 zero), the bit-field masks after a 40-byte header, the palette,
// then pixelData at the offset the header gives.
struct BmpSpec {
  int32_t width = 1;
  int32_t height = 1;  // negative: top-down
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t infoSize = 40;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint32_t> masks;    // red, green, blue, for compression 3
  std::string pixelData;
};
std::string WriteBmp(const BmpSpec& spec);

// Stored rows of a picture given top row first: palette indices up to 8 bits, raw
// 16-bit values, 0x00RRGGBB colours at 24 and 32 bits. Rows go bottom row first unless
// topDown, each padded to 4 bytes.
std::string PackBmpRows(const std::vector<uint32_t>& values, int32_t width, uint16_t bitCount, bool topDown);

// A 24-bit BMP of a picture given top row first.
std::string Bmp24(int32_t width, int32_t height, const std::vector<uint32_t>& colours);

// PNG files through libpng. samples: top row first, channels per pixel as the colour
// type has them, each at most 2^bitDepth - 1.
struct PngSpec {
  uint32_t width = 1;
  uint32_t height = 1;
  int bitDepth = 8;
  int colorType = 2;
  bool interlaced = false;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint16_t> samples;
};
std::string WritePng(const PngSpec& spec);

// The 64-byte header, then the image, alpha and cell parts in that order; the header
// points at each non-empty part. headerSize is written as given.
struct QngSpec {
  uint16_t keyFlag = 0;
  uint32_t headerSize = 64;
  std::string image;
  std::string alpha;
  std::string cells;
};
std::string WriteQng(const QngSpec& spec);

// One 32-byte cell record.
std::string CellRecord(int32_t x, int32_t y, int32_t w, int32_t h, int32_t duration = 0, int32_t mode = 0,
                       int32_t kind = 0);

// Little-endian fields for building or damaging files.
void PutLe32(std::string& bytes, size_t offset, uint32_t value);
void PutLe16(std::string& bytes, size_t offset, uint16_t value);

}  // namespace quon_test
