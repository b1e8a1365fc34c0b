#pragma once

// Save files built from the layout tables, apart from the engine's writer: a 72-byte
// header of (offset, length) pairs, then the blocks in the file order. Tests damage the
// result through the header fields.

#include <cstdint>
#include <optional>
#include <string>

namespace quon_test {

struct SaveDataBuilder {
  std::string comment;
  std::optional<std::string> indexText;
  std::string title = "title";
  // A whole BMP file image.
  std::string thumbnail;
  std::string state;
  std::string history;
  std::optional<std::string> selectPoint;

  std::string Build() const;
};

// The u32 at the offset, and the same written in place.
uint32_t Le32At(const std::string& bytes, size_t offset);
void SetLe32At(std::string& bytes, size_t offset, uint32_t value);

// A 24-bit bottom-up BMP of one colour (0x00RRGGBB).
std::string SolidBmp(int32_t width, int32_t height, uint32_t color);

}  // namespace quon_test
