#include "script/compiler/compile_script.h"

#include <limits>
#include <string>
#include <string_view>

#include "script/compiler/labels.h"
#include "script/compiler/source_checks.h"
#include "script/compiler/statements.h"
#include "script/compiler/symbols.h"

bool CompileScript(const uint8_t* source, size_t size, CompiledScript& compiled) {
  std::string_view text(reinterpret_cast<const char*>(source), source == nullptr ? 0 : size);
  text = text.substr(0, text.find('\0'));
  if (!RunSourceChecks(text)) return false;
  const std::string normalised = CollapseSpaces(StripComments(text));
  CompileState state;
  CodeWords code;
  CompileStatements(state, normalised, code);
  ResolveBracesAndLabels(state, code);
  CheckLabels(state, code);
  std::vector<ScriptOperand> operands = state.TakeOperands();
  std::vector<uint8_t> pool = state.TakePool();
  // A frame counts each in a 32-bit signed integer.
  constexpr size_t kMaxCount = std::numeric_limits<int32_t>::max();
  if (code.size() > kMaxCount || operands.size() > kMaxCount || pool.size() > kMaxCount) return false;
  compiled.code = std::move(code);
  compiled.operands = std::move(operands);
  compiled.data = std::move(pool);
  compiled.tempCount = state.TempCount();
  return true;
}
