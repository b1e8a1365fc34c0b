#include "script/frame_access.h"

#include <cstring>

const char* PoolText(const ScriptFrame& frame, uint64_t offset) {
  const uint64_t size = frame.dataSize > 0 ? static_cast<uint64_t>(frame.dataSize) : 0;
  if (offset >= size) return nullptr;
  const char* text = reinterpret_cast<const char*>(frame.data.get() + offset);
  return std::memchr(text, 0, size - offset) != nullptr ? text : nullptr;
}

namespace {

bool HoldsInt(const ScriptFrame& frame, uint64_t offset) {
  return frame.dataSize >= 4 && offset <= static_cast<uint64_t>(frame.dataSize) - 4;
}

}  // namespace

bool PoolInt(const ScriptFrame& frame, uint64_t offset, int32_t* value) {
  if (!HoldsInt(frame, offset)) return false;
  std::memcpy(value, frame.data.get() + offset, sizeof *value);
  return true;
}

bool PoolStoreInt(ScriptFrame& frame, uint64_t offset, int32_t value) {
  if (!HoldsInt(frame, offset)) return false;
  std::memcpy(frame.data.get() + offset, &value, sizeof value);
  return true;
}

const ScriptOperand* OperandOf(const ScriptFrame& frame, uint64_t index) {
  if (frame.operandCount <= 0 || index >= static_cast<uint64_t>(frame.operandCount)) return nullptr;
  return &frame.operands[index];
}

const ScriptOperand* OperandAtCode(const ScriptFrame& frame, int64_t codeIndex) {
  if (codeIndex < 0 || codeIndex >= frame.codeCount) return nullptr;
  return OperandOf(frame, frame.code[codeIndex]);
}

const char* OperandName(const ScriptFrame& frame, const ScriptOperand& operand) {
  const char* name = PoolText(frame, operand.nameOffset);
  return name != nullptr ? name : "";
}

bool IsWord(const ScriptFrame& frame, const ScriptOperand* operand, const char* word) {
  return operand != nullptr && operand->kind == ScriptOperandKind::Word &&
         std::strcmp(OperandName(frame, *operand), word) == 0;
}

bool WordTarget(const ScriptFrame& frame, const ScriptOperand& operand, int32_t* target) {
  int32_t value;
  if (!PoolInt(frame, operand.valueOffset, &value) || value < 0 || value > frame.codeCount) return false;
  *target = value;
  return true;
}

void SkipBlockAtNext(ScriptFrame& frame) {
  const ScriptOperand* brace = OperandAtCode(frame, frame.next);
  if (!IsWord(frame, brace, "{")) return;
  int32_t target;
  if (WordTarget(frame, *brace, &target)) {
    frame.next = target;
  } else {
    EndFrame(frame);
  }
}
