/*
 * Collects a compiled script in public fields, code words, operand rows and a byte pool, and lays
 * them out in Bytes. The helpers add pool entries first and then the operand row that refers to
 * them by offset, so the indices and offsets they return can go straight into Instruction
 * arguments. Bytes writes the header fields at the loader's constants, then code, operands and
 * pool in that order, each section's offset being the image size reached.
 */
#include "support/qns_writer.h"

#include <algorithm>

#include "script/script_loader.h"

namespace quon_test {

uint32_t QnsWriter::AddBytes(std::string_view bytes) {
  // The offset is the pool size before the append; entries sit back to back with no alignment.
  const auto offset = static_cast<uint32_t>(pool.size());
  pool.append(bytes);
  return offset;
}

uint32_t QnsWriter::AddText(std::string_view text) {
  const uint32_t offset = AddBytes(text);
  // The NUL goes after the text; the offset points at its first character.
  pool.push_back('\0');
  return offset;
}

uint32_t QnsWriter::AddInt(int32_t value) {
  const auto offset = static_cast<uint32_t>(pool.size());
  // Writing at the pool's end appends the four bytes.
  PutU32(pool, offset, static_cast<uint32_t>(value));
  return offset;
}

uint32_t QnsWriter::AddOperand(ScriptOperandKind kind, uint32_t nameOffset, uint32_t valueOffset, uint32_t extra) {
  operands.push_back({kind, nameOffset, valueOffset, extra});
  return static_cast<uint32_t>(operands.size() - 1);
}

uint32_t QnsWriter::Command(std::string_view name) {
  return AddOperand(ScriptOperandKind::Command, AddText(name), 0, 0);
}

uint32_t QnsWriter::Word(std::string_view name, int32_t value) {
  // The name is added in its own statement so that it lands in the pool before the value; the
  // order in which call arguments are evaluated is unspecified.
  const uint32_t nameOffset = AddText(name);
  return AddOperand(ScriptOperandKind::Word, nameOffset, AddInt(value), 0xFFFFFFFF);
}

uint32_t QnsWriter::IntConstant(int32_t value) {
  return AddOperand(ScriptOperandKind::IntegerConstant, 0, AddInt(value), 0);
}

uint32_t QnsWriter::TextConstant(std::string_view text) {
  return AddOperand(ScriptOperandKind::TextConstant, 0, AddText(text), 0);
}

uint32_t QnsWriter::Temporary(uint32_t number) {
  // tempCount stays one past the highest number: Temporary(3) then Temporary(1) leaves 4.
  tempCount = std::max(tempCount, number + 1);
  // The number goes in valueOffset as is, not as a pool offset.
  return AddOperand(ScriptOperandKind::EmptyTemporary, 0, number, 0);
}

uint32_t QnsWriter::Indexed(ScriptOperandKind kind, std::string_view name, int32_t index) {
  const uint32_t nameOffset = AddText(name);
  return AddOperand(kind, nameOffset, 0, AddInt(index));
}

void QnsWriter::Instruction(uint32_t command, std::initializer_list<uint32_t> arguments) {
  code.push_back(command);
  // The count is the argument count, so a reader skips command, count and that many words.
  code.push_back(static_cast<uint32_t>(arguments.size()));
  code.insert(code.end(), arguments);
}

void QnsWriter::PutU32(std::string& image, uint32_t offset, uint32_t value) {
  if (image.size() < offset + 4) image.resize(offset + 4, '\0');
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<char>(value >> (8 * i));
}

std::string QnsWriter::Bytes() const {
  // Header and padding start zeroed; header fields not written below stay zero.
  std::string image(kScriptHeaderBytes + headerPadding, '\0');
  image.replace(0, kScriptMagicBytes, kScriptMagic);
  image[kScriptScrambleFlagField] = scrambled ? 1 : 0;
  // headerSize is written as given, whatever the real header length, so a mismatch can be tested.
  PutU32(image, kScriptHeaderSizeField, headerSize);

  // Code starts right after header and padding.
  PutU32(image, kScriptCodeOffsetField, static_cast<uint32_t>(image.size()));
  PutU32(image, kScriptCodeCountField, static_cast<uint32_t>(code.size()));
  for (uint32_t word : code) PutU32(image, static_cast<uint32_t>(image.size()), word);

  PutU32(image, kScriptOperandOffsetField, static_cast<uint32_t>(image.size()));
  PutU32(image, kScriptOperandCountField, static_cast<uint32_t>(operands.size()));
  for (const ScriptOperand& operand : operands) {
    // Each row takes 16 bytes: kind, name offset, value offset, extra.
    const auto row = static_cast<uint32_t>(image.size());
    PutU32(image, row, static_cast<uint32_t>(operand.kind));
    PutU32(image, row + 4, operand.nameOffset);
    PutU32(image, row + 8, operand.valueOffset);
    PutU32(image, row + 12, operand.extra);
  }

  PutU32(image, kScriptDataOffsetField, static_cast<uint32_t>(image.size()));
  PutU32(image, kScriptDataSizeField, static_cast<uint32_t>(pool.size()));
  // Scrambling XORs each pool byte with the key; offsets and the header are unaffected.
  for (char byte : pool) image.push_back(scrambled ? static_cast<char>(byte ^ kScriptScrambleKey) : byte);

  PutU32(image, kScriptTempCountField, tempCount);
  return image;
}

}  // namespace quon_test
