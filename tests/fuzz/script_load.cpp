// Loads arbitrary bytes as a script file and, when the load succeeds, reads everything
// of the frame that the loader vouches for, so that an offset it let through shows as
// an over-read under the sanitizers. Code words, word values and indices are bounded by
// the interpreter as it runs (the run target reaches those).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/script_loader.h"
#include "script_file_input.h"
#include "shell/already_data.h"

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
    case ScriptOperandKind::Word:
    case ScriptOperandKind::IntegerFamily:
    case ScriptOperandKind::TextVariable:
    case ScriptOperandKind::IndexedInteger:
    case ScriptOperandKind::IndexedText:
      ReadPoolText(frame, operand.nameOffset);
      break;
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

// Every code word and its read mark.
void ReadCode(const ScriptFrame& frame) {
  for (int32_t ip = 0; ip < frame.codeCount; ++ip) sink = sink + frame.code[ip] + frame.readMarks[ip];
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
