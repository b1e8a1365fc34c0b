#pragma once

// What a picture file is, by its first bytes, and the header of the graphic container.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/byte_reader.h"

enum class PictureFormat {
  Bmp,    // "BM"
  Qng,    // "QNG": the graphic container
  Png,    // "PNG" at bytes 1..3; the rest of the signature is the decoder's to check
  Gnp,    // "GNP" at bytes 1..3: a PNG as graphic containers may store it
  Other,
};

inline PictureFormat PictureFormatOf(const uint8_t* data, size_t size) {
  auto has = [&](size_t offset, const char* magic) {
    const size_t length = std::strlen(magic);
    return data != nullptr && offset + length <= size && std::memcmp(data + offset, magic, length) == 0;
  };
  if (has(0, "BM")) return PictureFormat::Bmp;
  if (has(0, "QNG")) return PictureFormat::Qng;
  if (has(1, "PNG")) return PictureFormat::Png;
  if (has(1, "GNP")) return PictureFormat::Gnp;
  return PictureFormat::Other;
}

// The 64-byte header of a graphic container, little-endian, offsets from the file's start.
// Only the first HeaderSize bytes (at most 64) are taken; the rest read as zero.
struct QngHeader {
  uint16_t KeyFlag = 0;  // 2: the picture is colour-keyed
  uint32_t HeaderSize = 0;
  uint32_t ImageOffset = 0;
  uint32_t ImageSize = 0;  // 0: no image part
  uint32_t AlphaOffset = 0;
  uint32_t AlphaSize = 0;  // 0: no alpha part
  uint32_t CellTableOffset = 0;
  uint32_t CellTableSize = 0;  // 0: no cell table
};
inline constexpr size_t kQngHeaderSize = 64;
inline constexpr uint16_t kQngColorKeyFlag = 2;

// False when the file is too short for the header size it states (or for that field).
inline bool ReadQngHeader(const uint8_t* data, size_t size, QngHeader& header) {
  if (data == nullptr || size < 12) return false;
  const uint32_t stated = ReadLe32(data + 8);
  const size_t taken = stated < kQngHeaderSize ? stated : kQngHeaderSize;
  if (taken > size) return false;
  uint8_t bytes[kQngHeaderSize] = {};
  std::memcpy(bytes, data, taken);
  header.KeyFlag = ReadLe16(bytes + 6);
  header.HeaderSize = ReadLe32(bytes + 8);
  header.ImageOffset = ReadLe32(bytes + 40);
  header.ImageSize = ReadLe32(bytes + 44);
  header.AlphaOffset = ReadLe32(bytes + 48);
  header.AlphaSize = ReadLe32(bytes + 52);
  header.CellTableOffset = ReadLe32(bytes + 56);
  header.CellTableSize = ReadLe32(bytes + 60);
  return true;
}
