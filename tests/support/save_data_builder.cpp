/*
 * Builds save-file images for tests, one byte at a time. Build writes an 8-byte magic, then the
 * word 72, then zeros to 72 bytes. It then appends each block and stores the block's (offset,
 * length) pair at a fixed header field. The state block is built through BlockAt, which counts
 * positions from the block's place in the file, so every offset written inside it is already a
 * file offset. For that to hold, the block must be built with the file's size at the moment it is
 * appended. Each record first goes in as a zeroed placeholder and is written over once the parts
 * after it are laid out.
 */
#include "support/save_data_builder.h"

#include <cstring>

namespace quon_test {
namespace {

void AppendLe32(std::string& bytes, uint32_t value) {
  // Low byte first: 0x01020304 appends 04 03 02 01. The char conversion keeps only the low eight
  // bits of each shift.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
}

// The block goes at the end; its pair at the field's offset.
void AddBlock(std::string& file, size_t field, const std::string& block) {
  // The offset is the file's size before the append, so the pair has to be set before the block is
  // added. A field whose pair would pass the header's end makes at() throw std::out_of_range.
  SetLe32At(file, field, static_cast<uint32_t>(file.size()));
  SetLe32At(file, field + 4, static_cast<uint32_t>(block.size()));
  file += block;
}

// Stored texts keep their terminator, so each stored length is text.size() + 1, and an empty text
// still takes one byte.
std::string WithNul(const std::string& text) { return text + std::string(1, '\0'); }

// Appends to a block that starts at a file offset, so that positions are the file's.
class BlockAt {
 public:
  explicit BlockAt(uint32_t at) : at_(at) {}
  // With at_ 1000 and 12 bytes already added, Position is 1012, which is the file offset the next
  // part will get.
  uint32_t Position() const { return at_ + static_cast<uint32_t>(bytes.size()); }
  uint32_t Add(const std::string& part) {
    // The position is read before appending, so the caller gets the start of the part, not its
    // end.
    const uint32_t position = Position();
    bytes += part;
    return position;
  }
  uint32_t Le32(uint32_t value) {
    std::string word(4, '\0');
    SetLe32At(word, 0, value);
    return Add(word);
  }
  // A text and its NUL; its offset and length go to the record's two fields.
  void Text(const std::string& text, std::string& record, uint32_t field) {
    // Only the caller's record string is changed here. The record still has to be written into the
    // block later, by CloseRecord or the final Patch.
    SetLe32At(record, field, Add(WithNul(text)));
    SetLe32At(record, field + 4, static_cast<uint32_t>(text.size() + 1));
  }
  // Turns the file offset back into an index into bytes. The position must not be below at_, and a
  // part that lies inside bytes is overwritten without changing the block's size.
  void Patch(uint32_t position, const std::string& part) { bytes.replace(position - at_, part.size(), part); }

  std::string bytes;

 private:
  uint32_t at_;
};

// A record of that size with its size field set, placed as a placeholder: its start.
uint32_t PlaceRecord(BlockAt& block, std::string& record, uint32_t size) {
  // The placeholder carries only its size word. All other fields are set in record and written
  // over it later.
  record.assign(size, '\0');
  SetLe32At(record, 0, size);
  return block.Add(record);
}

// The record written over its placeholder, with field 4 naming where the next section
// starts.
void CloseRecord(BlockAt& block, uint32_t start, std::string& record) {
  // Field 4 gets the offset just past everything appended since the record, so this must run after
  // the section's parts are added.
  SetLe32At(record, 4, block.Position());
  block.Patch(start, record);
}

void BuildFrame(BlockAt& block, const FrameSectionBuilder& frame) {
  std::string record;
  // After the 80-byte record come, in order: the file name, the code words, the operand rows, the
  // data, the value texts and the value triples.
  const uint32_t start = PlaceRecord(block, record, 80);
  // Raw fields go in first, so any offset or count set below overwrites a value given for the same
  // place.
  for (const auto& [field, value] : frame.fields) SetLe32At(record, field, value);
  if (!frame.fileName.empty()) block.Text(frame.fileName, record, 8);
  // Without code, the operands and the data are never written, and fields 16 to 39 keep only what
  // fields gave them.
  if (!frame.code.empty()) {
    SetLe32At(record, 16, block.Position());
    for (const uint32_t word : frame.code) block.Le32(word);
    SetLe32At(record, 20, static_cast<uint32_t>(frame.code.size()));
    SetLe32At(record, 24, block.Position());
    for (const auto& row : frame.operands) {
      for (const uint32_t word : row) block.Le32(word);
    }
    SetLe32At(record, 28, static_cast<uint32_t>(frame.operands.size()));
    SetLe32At(record, 32, block.Add(frame.data));
    SetLe32At(record, 36, static_cast<uint32_t>(frame.data.size()));
  }
  // Kind-2 texts are appended before the triples, so each triple can already hold its text's
  // offset. Other kinds store the integer's bit pattern, so -1 becomes 0xFFFFFFFF.
  std::vector<std::array<uint32_t, 3>> values;
  for (const BuiltValue& value : frame.values) {
    if (value.kind == 2) {
      values.push_back({2, block.Add(WithNul(value.text)), static_cast<uint32_t>(value.text.size() + 1)});
    } else {
      values.push_back({value.kind, static_cast<uint32_t>(value.integer), 0});
    }
  }
  // This is read after all the value texts, so it points at the first 12-byte triple.
  SetLe32At(record, 64, block.Position());
  SetLe32At(record, 68, static_cast<uint32_t>(values.size()));
  for (const auto& value : values) {
    for (const uint32_t word : value) block.Le32(word);
  }
  CloseRecord(block, start, record);
}

void BuildVoice(BlockAt& block, const VoiceSectionBuilder& voice) {
  std::string record;
  const uint32_t start = PlaceRecord(block, record, 32);
  SetLe32At(record, 8, static_cast<uint32_t>(voice.soundId));
  block.Text(voice.names, record, 16);
  CloseRecord(block, start, record);
}

void BuildLayer(BlockAt& block, const LayerSectionBuilder& layer) {
  std::string record;
  // Each 120-byte sprite record is held back while its text is appended. The records then follow
  // one after another from the offset set in field 108.
  const uint32_t start = PlaceRecord(block, record, 304);
  SetLe32At(record, 8, static_cast<uint32_t>(layer.number));
  std::vector<std::string> sprites;
  for (const SpriteRecordBuilder& sprite : layer.sprites) {
    std::string bytes(120, '\0');
    SetLe32At(bytes, 0, 120);
    SetLe32At(bytes, 8, static_cast<uint32_t>(sprite.kind));
    if (sprite.text) block.Text(*sprite.text, bytes, 112);
    sprites.push_back(std::move(bytes));
  }
  SetLe32At(record, 108, block.Position());
  SetLe32At(record, 112, static_cast<uint32_t>(sprites.size()));
  for (const std::string& sprite : sprites) block.Add(sprite);
  CloseRecord(block, start, record);
}

}  // namespace

uint32_t Le32At(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  // Each byte is made unsigned before the shift, so a 0x80 byte adds 0x80 and is not
  // sign-extended. at() throws when fewer than four bytes remain.
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(offset + i))) << (8 * i);
  return value;
}

void SetLe32At(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<char>(value >> (8 * i));
}

std::string SaveDataBuilder::Build() const {
  // The embedded zeros need the explicit length 8. resize zero-fills the header fields that no
  // block sets.
  std::string file("Quon  \0\0", 8);
  AppendLe32(file, 72);
  file.resize(72, '\0');
  // Blocks go into the file in the order of these calls, not in field order. A block that is
  // skipped leaves its pair at zero.
  AddBlock(file, 16, WithNul(comment));
  if (indexText) AddBlock(file, 24, WithNul(*indexText));
  AddBlock(file, 64, WithNul(title));
  AddBlock(file, 48, thumbnail);
  // The state block is built only now, at the file's current size, because its inner offsets are
  // file offsets.
  AddBlock(file, 32, stateBlock ? stateBlock->Build(static_cast<uint32_t>(file.size())) : state);
  AddBlock(file, 40, history);
  if (selectPoint) AddBlock(file, 56, *selectPoint);
  return file;
}

std::string StateBlockBuilder::Build(uint32_t at) const {
  BlockAt block(at);
  // The record is appended as zeros and filled in at the end, once every part's offset is known.
  std::string record(348, '\0');
  block.Add(record);
  SetLe32At(record, 0, 348);
  for (const auto& [field, value] : fields) SetLe32At(record, field, value);
  SetLe32At(record, 20, block.Position());
  SetLe32At(record, 24, 65536 * 4);
  std::string flagBytes(65536 * 4, '\0');
  // The flag array holds 65536 words, so an index above 65535 makes SetLe32At throw.
  for (const auto& [index, value] : flags) SetLe32At(flagBytes, 4 * index, static_cast<uint32_t>(value));
  block.Add(flagBytes);
  // Each string text goes in before the directory of 65536 (offset, length) pairs. Indices that
  // are not set stay zero.
  std::string directory(65536 * 8, '\0');
  for (const auto& [index, text] : strings) {
    SetLe32At(directory, 8 * index, block.Add(WithNul(text)));
    SetLe32At(directory, 8 * index + 4, static_cast<uint32_t>(text.size() + 1));
  }
  SetLe32At(record, 272, block.Add(directory));
  SetLe32At(record, 276, 65536 * 8);
  // A section's offset is set only when it has entries. An empty list keeps offset 0 and count 0.
  if (!voices.empty()) SetLe32At(record, 28, block.Position());
  for (const VoiceSectionBuilder& voice : voices) BuildVoice(block, voice);
  SetLe32At(record, 32, static_cast<uint32_t>(voices.size()));
  if (!layers.empty()) SetLe32At(record, 36, block.Position());
  for (const LayerSectionBuilder& layer : layers) BuildLayer(block, layer);
  SetLe32At(record, 40, static_cast<uint32_t>(layers.size()));
  if (!frames.empty()) SetLe32At(record, 44, block.Position());
  for (const FrameSectionBuilder& frame : frames) BuildFrame(block, frame);
  SetLe32At(record, 48, static_cast<uint32_t>(frames.size()));
  if (particleImage) block.Text(*particleImage, record, 76);
  if (voiceText) block.Text(*voiceText, record, 292);
  if (normalCursor) block.Text(*normalCursor, record, 316);
  if (selectCursor) block.Text(*selectCursor, record, 324);
  // The block starts with the record, so patching at `at` replaces the zeros added first.
  block.Patch(at, record);
  return block.bytes;
}

std::string SolidBmp(int32_t width, int32_t height, uint32_t color) {
  // Rows are padded to a multiple of four: width 5 needs 15 bytes, rounded up to 16.
  const uint32_t rowSize = (3 * static_cast<uint32_t>(width) + 3) & ~3u;
  std::string bmp = "BM";
  // The file size is the 54 header bytes plus the padded rows: 54 + 16 * 2 = 86 for a 5×2 image.
  AppendLe32(bmp, 54 + rowSize * static_cast<uint32_t>(height));
  AppendLe32(bmp, 0);
  AppendLe32(bmp, 54);
  AppendLe32(bmp, 40);
  AppendLe32(bmp, static_cast<uint32_t>(width));
  AppendLe32(bmp, static_cast<uint32_t>(height));
  // One plane and 24 bits per pixel. The rest of the 40-byte info header stays zero.
  bmp += std::string("\x01\x00\x18\x00", 4);
  bmp.resize(54, '\0');
  std::string row;
  for (int32_t x = 0; x < width; ++x) {
    // The low byte of 0x00RRGGBB comes first, so each pixel is written blue, green, red.
    row += static_cast<char>(color);
    row += static_cast<char>(color >> 8);
    row += static_cast<char>(color >> 16);
  }
  row.resize(rowSize, '\0');
  // All rows are the same, so the bottom-up row order makes no difference.
  for (int32_t y = 0; y < height; ++y) bmp += row;
  return bmp;
}

}  // namespace quon_test
