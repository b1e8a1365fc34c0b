#pragma once

// Cursor files made in the tests: ".cur" directories of bitmaps with AND masks or of
// PNG pictures, and ".ani" RIFF forms, or their chunks one by one for damaged files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quon_test {

// One picture of a cursor file. Rows top row first.
struct CursorImageSpec {
  int32_t width = 32;
  int32_t height = 32;
  // 1, 4, 8, 24 or 32: a bitmap of that depth; 0: the picture stored as a PNG
  // (8-bit RGBA from the pixels).
  uint16_t bitCount = 32;
  uint16_t hotX = 0;
  uint16_t hotY = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB, for bitCount up to 8
  std::vector<uint32_t> pixels;   // palette indices up to 8 bits, else 0xAARRGGBB
  std::vector<uint8_t> mask;      // 1 where the AND mask is set; empty: clear throughout
};

// A cursor directory (type 2) of the pictures, in order, each stored after the table.
std::string WriteCur(const std::vector<CursorImageSpec>& images);

// The stored picture alone: info header, palette, colour rows, mask rows; or the PNG.
std::string CursorImageData(const CursorImageSpec& image);

// Where the directory entry of picture i starts, and where its fields lie in it.
constexpr size_t CursorEntryOffset(size_t i) { return 6 + 16 * i; }
constexpr size_t kCursorEntryHotX = 4;
constexpr size_t kCursorEntryBytes = 8;
constexpr size_t kCursorEntryOffset = 12;

// An animated cursor: "anih" (frames, steps, default rate, flags), then "rate" and
// "seq " when given, then LIST "fram" of one "icon" per frame.
struct AniSpec {
  std::vector<std::string> frames;  // cursor files, as WriteCur makes them
  uint32_t displayRate = 10;        // 1/60 s
  std::vector<uint32_t> rates;      // empty: no "rate" chunk
  std::vector<uint32_t> sequence;   // empty: no "seq " chunk
};
std::string WriteAni(const AniSpec& spec);

// A RIFF chunk: the tag, the length (the data's, unless given), the data, a pad byte
// after odd data.
std::string RiffChunk(std::string_view tag, std::string_view data, int64_t length = -1);
// "LIST" or "RIFF" holding the form type and the chunks.
std::string RiffList(std::string_view tag, std::string_view form, const std::vector<std::string>& chunks);
// The 36-byte "anih" data.
std::string AniHeader(uint32_t frames, uint32_t steps, uint32_t displayRate, uint32_t flags);
// Values as a run of little-endian 32-bit words.
std::string Le32Words(const std::vector<uint32_t>& values);

}  // namespace quon_test
