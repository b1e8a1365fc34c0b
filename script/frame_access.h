#pragma once

// Bounded access to a running frame. Code and pool change as a script runs (jumps land
// anywhere, stores rewrite pool integers), so every read is checked again here; a
// failed check ends the frame rather than reading outside it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "script/script_engine.h"

// The checks that every instruction makes are inline.

// Null when there is no NUL-terminated text at that pool offset.
const char* PoolText(const ScriptFrame& frame, uint64_t offset);

inline bool PoolHoldsInt(const ScriptFrame& frame, uint64_t offset) {
  return frame.dataSize >= 4 && offset <= static_cast<uint64_t>(frame.dataSize) - 4;
}

inline bool PoolInt(const ScriptFrame& frame, uint64_t offset, int32_t* value) {
  if (!PoolHoldsInt(frame, offset)) return false;
  std::memcpy(value, frame.data.get() + offset, sizeof *value);
  return true;
}

inline bool PoolStoreInt(ScriptFrame& frame, uint64_t offset, int32_t value) {
  if (!PoolHoldsInt(frame, offset)) return false;
  std::memcpy(frame.data.get() + offset, &value, sizeof value);
  return true;
}

// The operand with that index; null when out of range.
inline const ScriptOperand* OperandOf(const ScriptFrame& frame, uint64_t index) {
  if (frame.operandCount <= 0 || index >= static_cast<uint64_t>(frame.operandCount)) return nullptr;
  return &frame.operands[index];
}

// The operand that the code word at codeIndex names; null when either is out of range.
inline const ScriptOperand* OperandAtCode(const ScriptFrame& frame, int64_t codeIndex) {
  if (codeIndex < 0 || codeIndex >= frame.codeCount) return nullptr;
  return OperandOf(frame, frame.code[codeIndex]);
}
// Works out frame.operandMarks from its operands and pool. ScriptRun does it when a
// frame first runs; until then every text is read from the pool.
void MarkOperands(ScriptFrame& frame);

// An operand with its marks, looked up once for the several reads of one step.
struct MarkedOperand {
  const ScriptOperand& operand;
  OperandMark mark;  // Unknown where the frame has none for it
};

// The operand with that index, which must lie in the table.
inline MarkedOperand MarkedOperandAt(const ScriptFrame& frame, uint64_t index) {
  return {frame.operands[index], index < frame.operandMarks.size() ? frame.operandMarks[index] : OperandMark{}};
}

// An operand passed by reference: its marks when it is a row of the frame's table.
inline MarkedOperand Marked(const ScriptFrame& frame, const ScriptOperand& operand) {
  const ScriptOperand* table = frame.operands.get();
  const size_t rows = frame.operandCount > 0 ? static_cast<size_t>(frame.operandCount) : 0;
  const size_t marked = std::min(frame.operandMarks.size(), rows);
  if (marked == 0 || std::less<>()(&operand, table) || !std::less<>()(&operand, table + marked)) {
    return {operand, OperandMark{}};
  }
  return {operand, frame.operandMarks[static_cast<size_t>(&operand - table)]};
}

inline const char* MarkedPoolText(const ScriptFrame& frame, uint64_t offset, PoolTextMark mark) {
  if (mark == PoolTextMark::Unknown) return PoolText(frame, offset);
  if (mark == PoolTextMark::Unreadable) return nullptr;
  return reinterpret_cast<const char*>(frame.data.get() + offset);
}

// The operand's name; null when it cannot be read.
inline const char* NameOrNull(const ScriptFrame& frame, const MarkedOperand& operand) {
  return MarkedPoolText(frame, operand.operand.nameOffset, operand.mark.name);
}

// The operand's name; "" when it cannot be read.
inline const char* NameOf(const ScriptFrame& frame, const MarkedOperand& operand) {
  const char* name = NameOrNull(frame, operand);
  return name != nullptr ? name : "";
}
inline const char* OperandName(const ScriptFrame& frame, const ScriptOperand& operand) {
  return NameOf(frame, Marked(frame, operand));
}

// The text at the operand's valueOffset (named texts and text constants); null when it
// cannot be read.
inline const char* ValueTextOf(const ScriptFrame& frame, const MarkedOperand& operand) {
  return MarkedPoolText(frame, operand.operand.valueOffset, operand.mark.value);
}

// What a text is as a mark: Unreadable for null, else Other or the name it is.
PoolTextMark TextMark(const char* text);

// The mark of the operand's name, worked out from the pool where the frame has none.
inline PoolTextMark NameMarkOf(const ScriptFrame& frame, const MarkedOperand& operand) {
  if (operand.mark.name != PoolTextMark::Unknown) return operand.mark.name;
  return TextMark(NameOrNull(frame, operand));
}

// Whether the operand's name is the one that `name` (Else and on) stands for.
inline bool NameIs(const ScriptFrame& frame, const MarkedOperand& operand, PoolTextMark name) {
  return NameMarkOf(frame, operand) == name;
}

// Whether the operand is the word (kind 1) with that name.
bool IsWord(const ScriptFrame& frame, const ScriptOperand* operand, const char* word);
// The same for the word at a code index, which need not lie in the code.
inline bool IsWordAtCode(const ScriptFrame& frame, int64_t codeIndex, PoolTextMark word) {
  const ScriptOperand* operand = OperandAtCode(frame, codeIndex);
  return operand != nullptr && operand->kind == ScriptOperandKind::Word &&
         NameIs(frame, MarkedOperandAt(frame, frame.code[codeIndex]), word);
}

// The code index a label or brace holds; false when it cannot be read or lies outside
// 0..codeCount.
bool WordTarget(const ScriptFrame& frame, const ScriptOperand& operand, int32_t* target);

// Ends the frame at the end of the running instruction.
inline void EndFrame(ScriptFrame& frame) { frame.next = frame.codeCount; }

// When the word at next is "{", next := the code index it holds, so that its block is
// skipped; a brace whose index is unusable ends the frame.
void SkipBlockAtNext(ScriptFrame& frame);
