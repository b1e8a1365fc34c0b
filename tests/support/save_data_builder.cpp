#include "support/save_data_builder.h"

#include <cstring>

namespace quon_test {
namespace {

void AppendLe32(std::string& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
}

// The block goes at the end; its pair at the field's offset.
void AddBlock(std::string& file, size_t field, const std::string& block) {
  SetLe32At(file, field, static_cast<uint32_t>(file.size()));
  SetLe32At(file, field + 4, static_cast<uint32_t>(block.size()));
  file += block;
}

std::string WithNul(const std::string& text) { return text + std::string(1, '\0'); }

}  // namespace

uint32_t Le32At(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(offset + i))) << (8 * i);
  return value;
}

void SetLe32At(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<char>(value >> (8 * i));
}

std::string SaveDataBuilder::Build() const {
  std::string file("Quon  \0\0", 8);
  AppendLe32(file, 72);
  file.resize(72, '\0');
  AddBlock(file, 16, WithNul(comment));
  if (indexText) AddBlock(file, 24, WithNul(*indexText));
  AddBlock(file, 64, WithNul(title));
  AddBlock(file, 48, thumbnail);
  AddBlock(file, 32, state);
  AddBlock(file, 40, history);
  if (selectPoint) AddBlock(file, 56, *selectPoint);
  return file;
}

std::string SolidBmp(int32_t width, int32_t height, uint32_t color) {
  const uint32_t rowSize = (3 * static_cast<uint32_t>(width) + 3) & ~3u;
  std::string bmp = "BM";
  AppendLe32(bmp, 54 + rowSize * static_cast<uint32_t>(height));
  AppendLe32(bmp, 0);
  AppendLe32(bmp, 54);
  AppendLe32(bmp, 40);
  AppendLe32(bmp, static_cast<uint32_t>(width));
  AppendLe32(bmp, static_cast<uint32_t>(height));
  bmp += std::string("\x01\x00\x18\x00", 4);
  bmp.resize(54, '\0');
  std::string row;
  for (int32_t x = 0; x < width; ++x) {
    row += static_cast<char>(color);
    row += static_cast<char>(color >> 8);
    row += static_cast<char>(color >> 16);
  }
  row.resize(rowSize, '\0');
  for (int32_t y = 0; y < height; ++y) bmp += row;
  return bmp;
}

}  // namespace quon_test
