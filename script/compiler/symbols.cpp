/*
 * Builds the operand table and byte pool of one compilation. Each Add method appends an operand
 * whose offsets point into the pool, with names and texts stored as NUL-ended bytes and integer
 * values as four little-endian bytes. Commands and words are also entered in their own NameTable,
 * so the FindOrAdd methods reuse the first operand of a name. CompileOperand sorts one token into
 * these kinds in a fixed order: quoted text, number, command, integer variable, text variable, and
 * otherwise word.
 */
#include "script/compiler/symbols.h"

#include "platform/core/crt.h"
#include "platform/core/huge_pages.h"
#include "script/command_table.h"
#include "script/compiler/tokens.h"

namespace {

// 主人公, 汎用文字変数
constexpr std::string_view kTextVariableNames[] = {
    "\x8e\xe5\x90\x6c\x8c\xf6", "tempglobalstring", "\x94\xc4\x97\x70\x95\xb6\x8e\x9a\x95\xcf\x90\x94",
    "String", "GlobalString"};

// The extra value that every new word starts with.
constexpr uint32_t kUnresolved = 0xFFFFFFFF;

// The byte order is fixed by the shifts, not by the host: -1 is stored as FF FF FF FF, and
// 0x12345678 as 78 56 34 12.
void StoreLittleEndian(uint8_t* at, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t LoadLittleEndian(const uint8_t* at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(bits);
}

}  // namespace

void CompileState::ReserveFor(size_t sourceBytes) {
  // Estimates only: a quarter of the source bytes as operands, and the source size as pool bytes;
  // beyond that the vectors simply grow.
  operands_.reserve(sourceBytes / 4);
  pool_.reserve(sourceBytes);
  platform::AdviseHugePages(operands_.data(), operands_.capacity() * sizeof(ScriptOperand));
  platform::AdviseHugePages(pool_.data(), pool_.capacity());
}

uint32_t CompileState::Add(ScriptOperandKind kind, uint32_t nameOffset, uint32_t valueOffset, uint32_t extra) {
  operands_.push_back({kind, nameOffset, valueOffset, extra});
  // Operands are referred to by index, not by address, so growth of the vector leaves them valid,
  // just like pool offsets.
  return static_cast<uint32_t>(operands_.size() - 1);
}

uint32_t CompileState::AppendText(std::string_view text) {
  // The offset is taken before appending; an empty text becomes a single NUL.
  const uint32_t offset = static_cast<uint32_t>(pool_.size());
  pool_.insert(pool_.end(), text.begin(), text.end());
  pool_.push_back(0);
  return offset;
}

uint32_t CompileState::AppendInt(int32_t value) {
  const uint32_t offset = static_cast<uint32_t>(pool_.size());
  // Pool offsets follow text lengths and are not aligned to 4, hence the byte-wise store and load.
  pool_.resize(pool_.size() + 4);
  StoreLittleEndian(pool_.data() + offset, value);
  return offset;
}

uint32_t CompileState::AddCommandOperand(std::string_view name) {
  const uint32_t nameOffset = AppendText(name);
  const uint32_t operand = Add(ScriptOperandKind::Command, nameOffset, 0, 0);
  // Always adds a new operand; if the name is already in the table, Find still returns the first
  // one.
  commands_.Add(name, nameOffset, operand, pool_);
  return operand;
}

uint32_t CompileState::AddLabelOperand(std::string_view name) {
  const uint32_t nameOffset = AppendText(name);
  // nameOffset was taken on the line before, so the -1 lands right after the name's NUL.
  const uint32_t operand = Add(ScriptOperandKind::Word, nameOffset, AppendInt(-1), kUnresolved);
  words_.Add(name, nameOffset, operand, pool_);
  return operand;
}

uint32_t CompileState::AddIntConstOperand(int32_t value) {
  return Add(ScriptOperandKind::IntegerConstant, 0, AppendInt(value), 0);
}

uint32_t CompileState::AddStringConstOperand(std::string_view text) {
  return Add(ScriptOperandKind::TextConstant, 0, AppendText(text), 0);
}

uint32_t CompileState::AddIntVarOperand(std::string_view name) {
  // Variables are not shared: each occurrence gets a new operand and its own copy of the name, and
  // neither NameTable is used.
  return Add(ScriptOperandKind::IntegerFamily, AppendText(name), 0, 0);
}

uint32_t CompileState::AddStringVarOperand(std::string_view name) {
  return Add(ScriptOperandKind::TextVariable, AppendText(name), 0, 0);
}

// valueOffset holds the temporary's number (0, 1, 2, …), not a pool offset.
uint32_t CompileState::AddTempOperand() { return Add(ScriptOperandKind::EmptyTemporary, 0, tempCount_++, 0); }

std::optional<uint32_t> CompileState::FindCommandOperand(std::string_view name) const {
  return commands_.Find(name, pool_);
}

std::optional<uint32_t> CompileState::FindLabelOperand(std::string_view name) const {
  return words_.Find(name, pool_);
}

uint32_t CompileState::FindOrAddCommandOperand(std::string_view name) {
  if (const std::optional<uint32_t> found = FindCommandOperand(name)) return *found;
  return AddCommandOperand(name);
}

uint32_t CompileState::FindOrAddLabelOperand(std::string_view name) {
  if (const std::optional<uint32_t> found = FindLabelOperand(name)) return *found;
  return AddLabelOperand(name);
}

std::string_view CompileState::NameOf(uint32_t operand) const {
  // The length is found at the NUL that AppendText writes after every name.
  return reinterpret_cast<const char*>(pool_.data() + Operand(operand).nameOffset);
}

int32_t CompileState::ValueOf(uint32_t operand) const {
  return LoadLittleEndian(pool_.data() + Operand(operand).valueOffset);
}

void CompileState::SetValue(uint32_t operand, int32_t value) {
  StoreLittleEndian(pool_.data() + Operand(operand).valueOffset, value);
}

bool CompileState::IsWord(uint32_t operand, std::string_view name) const {
  // The kind is tested first, so a command or variable with the same name is not a word.
  return Operand(operand).kind == ScriptOperandKind::Word && NameOf(operand) == name;
}

bool IsIntVarName(std::string_view name) { return name == "Flag" || name == "GlobalFlag"; }

bool IsStringVarName(std::string_view name) {
  for (std::string_view variable : kTextVariableNames) {
    if (name == variable) return true;
  }
  return false;
}

uint32_t CompileOperand(CompileState& state, std::string_view token) {
  // The text runs up to the next quote, or to the end of the token when no quote follows: "\"ab\""
  // gives ab.
  if (!token.empty() && token[0] == '"') {
    const std::string_view text = token.substr(1);
    return state.AddStringConstOperand(text.substr(0, text.find('"')));
  }
  // A sign followed by a digit makes a number too, as in "-5" and "+0x10".
  const bool hasSign = token.starts_with('+') || token.starts_with('-');
  if (StartsWithDigit(token) || (hasSign && StartsWithDigit(token.substr(1)))) {
    // Base 0 reads prefixes: "0x1F" is 31 and "010" is 8. The copy into std::string gives strtol
    // its NUL.
    return state.AddIntConstOperand(platform::strtol(std::string(token).c_str(), nullptr, 0));
  }
  // The order decides overlaps: a command name is never read as a variable or a word.
  if (IsCommandName(token)) return state.FindOrAddCommandOperand(token);
  if (IsIntVarName(token)) return state.AddIntVarOperand(token);
  if (IsStringVarName(token)) return state.AddStringVarOperand(token);
  // Everything else is a word, shared by name.
  return state.FindOrAddLabelOperand(token);
}
