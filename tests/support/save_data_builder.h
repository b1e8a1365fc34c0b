#pragma once

// Save files built from the layout tables, apart from the engine's writer: a 72-byte
// header of (offset, length) pairs, then the blocks in the file order. Tests damage the
// result through the header fields.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quon_test {

// A stored temporary: kind 0 empty, 1 integer, 2 text.
struct BuiltValue {
  uint32_t kind = 0;
  int32_t integer = 0;
  std::string text;
};

// One frame section. Without code the section stores no script (a load reads the file).
struct FrameSectionBuilder {
  std::string fileName;
  std::vector<uint32_t> code;
  std::vector<std::array<uint32_t, 4>> operands;  // kind, name, value, extra
  std::string data;
  std::vector<BuiltValue> values;
  // Record fields by offset past the offsets and counts (ip 40, next 44, ...).
  std::map<uint32_t, uint32_t> fields;
};

// One voice of the sound section: its record and the TAB-joined names behind it.
struct VoiceSectionBuilder {
  int32_t soundId = 0;
  std::string names;
};

// A sprite record of a layer section: its kind and, for kind 3, the text behind it.
struct SpriteRecordBuilder {
  int32_t kind = 0;
  std::optional<std::string> text;
};

// One layer section: the 304-byte record (number, sprite offset and count, end offset),
// the sprites' texts, then their records.
struct LayerSectionBuilder {
  int32_t number = 0;
  std::vector<SpriteRecordBuilder> sprites;
};

// A state block: the 348-byte record, the Flag array, the String texts and directory,
// the sound section, the layer sections, the frame sections and the texts of the record.
struct StateBlockBuilder {
  // Record fields by offset that hold no offset or length of a part built here.
  std::map<uint32_t, uint32_t> fields;
  std::map<uint32_t, int32_t> flags;
  std::map<uint32_t, std::string> strings;
  std::vector<VoiceSectionBuilder> voices;
  std::vector<LayerSectionBuilder> layers;
  std::vector<FrameSectionBuilder> frames;
  std::optional<std::string> particleImage;
  std::optional<std::string> voiceText;
  std::optional<std::string> normalCursor;
  std::optional<std::string> selectCursor;

  // The block placed at that file offset.
  std::string Build(uint32_t at) const;
};

struct SaveDataBuilder {
  std::string comment;
  std::optional<std::string> indexText;
  std::string title = "title";
  // A whole BMP file image.
  std::string thumbnail;
  // The state block: built at its place when given, else the bytes of state.
  std::optional<StateBlockBuilder> stateBlock;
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
