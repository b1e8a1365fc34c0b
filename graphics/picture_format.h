#pragma once

// What a picture file is, by its first bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>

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
