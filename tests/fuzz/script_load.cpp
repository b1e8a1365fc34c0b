// Loads arbitrary bytes as a script file and, when the load succeeds, reads everything
// of the frame that the interpreter may read, so that an offset the loader let through
// shows as an over-read under the sanitizers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/script_loader.h"
#include "script_file_input.h"
#include "shell/global_objects.h"

namespace {

volatile uint32_t sink;

void ReadPoolText(const ScriptFrame& frame, uint32_t offset) {
  sink = sink + static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(frame.data.get() + offset)));
}

void ReadPoolInt(const ScriptFrame& frame, uint64_t offset) {
  int32_t value;
  std::memcpy(&value, frame.data.get() + offset, sizeof value);
  sink = sink + static_cast<uint32_t>(value);
}

void ReadOperand(const ScriptFrame& frame, const ScriptOperand& operand) {
  switch (operand.kind) {
    case ScriptOperandKind::Command:
    case ScriptOperandKind::IntegerFamily:
    case ScriptOperandKind::TextVariable:
      ReadPoolText(frame, operand.nameOffset);
      break;
    case ScriptOperandKind::Word: {
      ReadPoolText(frame, operand.nameOffset);
      int32_t target;
      std::memcpy(&target, frame.data.get() + operand.valueOffset, sizeof target);
      // A jump lands there, or one past it for a brace.
      if (target >= 0 && target < frame.codeCount) sink = sink + frame.code[target];
      break;
    }
    case ScriptOperandKind::NamedInteger:
      ReadPoolText(frame, operand.nameOffset);
      ReadPoolInt(frame, operand.valueOffset);
      break;
    case ScriptOperandKind::NamedText:
      ReadPoolText(frame, operand.nameOffset);
      ReadPoolText(frame, operand.valueOffset);
      break;
    case ScriptOperandKind::IntegerConstant:
      ReadPoolInt(frame, operand.valueOffset);
      break;
    case ScriptOperandKind::TextConstant:
      ReadPoolText(frame, operand.valueOffset);
      break;
    case ScriptOperandKind::IndexedInteger:
      ReadPoolText(frame, operand.nameOffset);
      ReadPoolInt(frame, operand.extra);
      ReadPoolInt(frame, uint64_t{operand.valueOffset} + operand.extra);
      break;
    case ScriptOperandKind::IndexedText:
      ReadPoolText(frame, operand.nameOffset);
      ReadPoolInt(frame, operand.extra);
      break;
    case ScriptOperandKind::EmptyTemporary:
    case ScriptOperandKind::IntegerTemporary:
    case ScriptOperandKind::TextTemporary:
      sink = sink + static_cast<uint32_t>(frame.temps[operand.valueOffset].kind);
      break;
    default:
      std::fprintf(stderr, "script load: operand kind %u let through\n", static_cast<uint32_t>(operand.kind));
      std::abort();
  }
}

// The interpreter's walk: each word names an operand, a command's count and arguments
// follow it.
void ReadCode(const ScriptFrame& frame) {
  for (int64_t ip = 0; ip < frame.codeCount;) {
    sink = sink + frame.readMarks[ip];
    const ScriptOperand& operand = frame.operands[frame.code[ip]];
    if (operand.kind != ScriptOperandKind::Command) {
      ++ip;
      continue;
    }
    const uint32_t n = frame.code[ip + 1];
    for (uint32_t i = 0; i < n; ++i) ReadOperand(frame, frame.operands[frame.code[ip + 2 + i]]);
    ip += 2 + int64_t{n};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const quon_fuzz::ScriptFileInput input(data, size);
  ScriptFrame frame;
  if (ScriptFileLoad(frame, quon_fuzz::kScriptFileName)) {
    for (int32_t i = 0; i < frame.operandCount; ++i) ReadOperand(frame, frame.operands[i]);
    ReadCode(frame);
  }
  frame.Clear();
  theAlreadyData.Clear();
  return 0;
}
