/*
 * Turns script source into its compiled tables and copies those tables into a frame. CompileScript
 * cuts the source at its first NUL, runs the source checks and normalises the text. It then
 * compiles statements into code words while CompileState gathers the operands and data pool, and
 * resolves braces and labels once all the code exists. FillFrame copies the three tables into heap
 * arrays with 32-bit counts and allocates the temporaries.
 */
#include "script/compiler/compile_script.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/huge_pages.h"
#include "script/compiler/labels.h"
#include "script/compiler/source_checks.h"
#include "script/compiler/statements.h"
#include "script/compiler/symbols.h"

namespace {

template <typename T>
std::unique_ptr<T[]> HeapArray(const std::vector<T>& items) {
  // An empty vector gives a zero-length array.
  auto array = std::make_unique<T[]>(items.size());
  std::copy(items.begin(), items.end(), array.get());
  return array;
}

}  // namespace

bool CompileScript(const uint8_t* source, size_t size, CompiledScript& compiled) {
  // A null source is read as empty, whatever size says.
  std::string_view text(reinterpret_cast<const char*>(source), source == nullptr ? 0 : size);
  text = text.substr(0, text.find('\0'));
  if (!RunSourceChecks(text)) return false;
  const std::string normalised = NormaliseSource(text);
  CompileState state;
  state.ReserveFor(normalised.size());
  CodeWords code;
  // The estimate is one code word per two source bytes. The huge-page hint covers the reserved
  // buffer, so it must come after the reserve.
  code.reserve(normalised.size() / 2);
  platform::AdviseHugePages(code.data(), code.capacity() * sizeof(uint32_t));
  CompileStatements(state, normalised, code);
  // Runs only after all the code exists, since a label may be used before its definition.
  ResolveBracesAndLabels(state, code);
  std::vector<ScriptOperand> operands = state.TakeOperands();
  std::vector<uint8_t> pool = state.TakePool();
  // A frame counts each in a 32-bit signed integer.
  constexpr size_t kMaxCount = std::numeric_limits<int32_t>::max();
  // The check comes before any move, so on failure `compiled` is left unchanged.
  if (code.size() > kMaxCount || operands.size() > kMaxCount || pool.size() > kMaxCount) return false;
  compiled.code = std::move(code);
  compiled.operands = std::move(operands);
  compiled.data = std::move(pool);
  compiled.tempCount = state.TempCount();
  return true;
}

void FillFrame(ScriptFrame& frame, const CompiledScript& compiled) {
  frame.code = HeapArray(compiled.code);
  frame.codeCount = static_cast<int32_t>(compiled.code.size());
  frame.operands = HeapArray(compiled.operands);
  frame.operandCount = static_cast<int32_t>(compiled.operands.size());
  frame.data = HeapArray(compiled.data);
  frame.dataSize = static_cast<int32_t>(compiled.data.size());
  frame.temps = std::make_unique<ScriptValue[]>(compiled.tempCount);
  frame.tempCount = static_cast<int32_t>(compiled.tempCount);
}
