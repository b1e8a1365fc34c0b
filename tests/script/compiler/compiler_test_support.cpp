#include "compiler_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/core/codepage.h"
#include "script/compiler/source_checks.h"
#include "support/qns_dump.h"

namespace quon_test {

namespace {

CompileRun RunWithBoxes(int answer, const std::function<bool(CompiledScript&)>& run) {
  const platform::ScopedMessageBoxResponder responder([answer](const platform::MessageBoxRequest& request) {
    const bool retryCancel = (request.flags & 0xF) == platform::MB_RETRYCANCEL;
    EXPECT_EQ(request.caption, "Quon Compiler Error");
    EXPECT_EQ(request.owner, nullptr);
    EXPECT_EQ(request.flags & 0xF0, platform::MB_ICONHAND);
    return retryCancel ? answer : platform::IDOK;
  });
  const platform::MessageBoxRecorder recorder;
  CompileRun result;
  result.compiled = run(result.script);
  for (const platform::RecordedMessageBox& box : recorder.Boxes()) {
    result.boxes.push_back(platform::ShiftJisToUtf8(box.request.text));
  }
  return result;
}

}  // namespace

CompileRun CompileWithBoxes(std::string_view source, int answer) {
  return RunWithBoxes(answer, [source](CompiledScript& script) {
    return CompileScript(reinterpret_cast<const uint8_t*>(source.data()), source.size(), script);
  });
}

CompileRun CheckWithBoxes(std::string_view source, int answer) {
  return RunWithBoxes(answer, [source](CompiledScript&) { return RunSourceChecks(source); });
}

template <typename T>
std::unique_ptr<T[]> HeapCopy(const std::vector<T>& items) {
  auto copy = std::make_unique<T[]>(items.size());
  std::copy(items.begin(), items.end(), copy.get());
  return copy;
}

void FillFrame(ScriptFrame& frame, const CompiledScript& script) {
  frame.code = HeapCopy(script.code);
  frame.codeCount = static_cast<int32_t>(script.code.size());
  frame.operands = HeapCopy(script.operands);
  frame.operandCount = static_cast<int32_t>(script.operands.size());
  frame.data = HeapCopy(script.data);
  frame.dataSize = static_cast<int32_t>(script.data.size());
  frame.temps = std::make_unique<ScriptValue[]>(script.tempCount);
  frame.tempCount = static_cast<int32_t>(script.tempCount);
}

std::string DumpCompiled(const CompiledScript& script) {
  ScriptFrame frame;
  FillFrame(frame, script);
  return DumpScript(frame);
}

std::string Sjis(std::string_view utf8) { return platform::Utf8ToShiftJis(utf8).value(); }

}  // namespace quon_test
