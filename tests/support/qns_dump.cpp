/*
 * Renders a compiled script frame as text for comparison: a temp count line, one line per operand
 * with its kind and pool values, then the code walked as instructions. Every pool read is checked
 * against dataSize and prints "?" instead of reading outside the pool. A code word starts an
 * instruction only when it indexes a Command operand and a count word follows; anything else
 * prints as a bare operand number.
 */
#include "support/qns_dump.h"

#include <cstring>

namespace quon_test {
namespace {

std::string PoolText(const ScriptFrame& frame, uint64_t offset) {
  const auto size = static_cast<uint64_t>(frame.dataSize);
  // "?" for an offset past the pool or when no NUL comes before the pool's end, so the text read
  // never runs past the data.
  if (offset >= size) return "?";
  const char* text = reinterpret_cast<const char*>(frame.data.get() + offset);
  const void* end = std::memchr(text, '\0', size - offset);
  return end == nullptr ? "?" : std::string(text);
}

std::string PoolInt(const ScriptFrame& frame, uint64_t offset) {
  // Needs four whole bytes inside the pool; memcpy reads them at any alignment.
  if (offset + 4 > static_cast<uint64_t>(frame.dataSize)) return "?";
  int32_t value;
  std::memcpy(&value, frame.data.get() + offset, sizeof value);
  return std::to_string(value);
}

std::string Describe(const ScriptFrame& frame, const ScriptOperand& operand) {
  const std::string name = PoolText(frame, operand.nameOffset);
  // Temporaries keep their number in valueOffset rather than a pool offset, so it is printed as
  // is.
  const std::string number = std::to_string(operand.valueOffset);
  switch (operand.kind) {
    case ScriptOperandKind::Command: return "command " + name;
    case ScriptOperandKind::Word: return "word " + name + " " + PoolInt(frame, operand.valueOffset);
    case ScriptOperandKind::NamedInteger: return "named-int " + name + " " + PoolInt(frame, operand.valueOffset);
    case ScriptOperandKind::NamedText:
      return "named-text " + name + " \"" + PoolText(frame, operand.valueOffset) + "\"";
    case ScriptOperandKind::IntegerConstant: return "int " + PoolInt(frame, operand.valueOffset);
    case ScriptOperandKind::TextConstant: return "text \"" + PoolText(frame, operand.valueOffset) + "\"";
    case ScriptOperandKind::IntegerFamily: return "int-family " + name;
    case ScriptOperandKind::TextVariable: return "text-variable " + name;
    // Indexed kinds keep the pool offset of their index in extra.
    case ScriptOperandKind::IndexedInteger: return "indexed-int " + name + "[" + PoolInt(frame, operand.extra) + "]";
    case ScriptOperandKind::IndexedText: return "indexed-text " + name + "[" + PoolInt(frame, operand.extra) + "]";
    case ScriptOperandKind::EmptyTemporary: return "temp " + number;
    case ScriptOperandKind::IntegerTemporary: return "temp-int " + number;
    case ScriptOperandKind::TextTemporary: return "temp-text " + number;
  }
  // Reached for kind values outside the listed enumerators, which print as their raw number.
  return "kind " + std::to_string(static_cast<uint32_t>(operand.kind));
}

bool IsCommand(const ScriptFrame& frame, uint32_t word) {
  // The bound check comes first, so an out-of-range word is never used to index operands and
  // simply prints as a plain word.
  return word < static_cast<uint32_t>(frame.operandCount) &&
         frame.operands[word].kind == ScriptOperandKind::Command;
}

}  // namespace

std::string DumpScript(const ScriptFrame& frame) {
  std::string out = "temps " + std::to_string(frame.tempCount) + "\n";
  for (int32_t i = 0; i < frame.operandCount; ++i) {
    out += "#" + std::to_string(i) + " " + Describe(frame, frame.operands[i]) + "\n";
  }
  const auto count = static_cast<uint64_t>(frame.codeCount);
  for (uint64_t ip = 0; ip < count;) {
    const uint32_t word = frame.code[ip];
    out += "@" + std::to_string(ip);
    // A command word as the last code word has no count after it and prints as a plain word.
    if (!IsCommand(frame, word) || ip + 1 >= count) {
      out += " #" + std::to_string(word) + "\n";
      ++ip;
      continue;
    }
    const uint32_t n = frame.code[ip + 1];
    out += " " + PoolText(frame, frame.operands[word].nameOffset) + "(" + std::to_string(n) + ")";
    uint64_t i = ip + 2;
    // Arguments stop at the end of code even if n claims more: a count of 5 with 2 words left
    // prints 2, and ip ends at count.
    for (; i < ip + 2 + n && i < count; ++i) out += " #" + std::to_string(frame.code[i]);
    out += "\n";
    ip = i;
  }
  return out;
}

}  // namespace quon_test
