/*
 * Runs the compiler or the source checks with every message box intercepted, and turns compiled
 * scripts into dumps and compiled files. RunWithBoxes installs a responder and a recorder for one
 * run, so no box waits for a user, and the recorded Shift-JIS texts come back as UTF-8.
 * DumpCompiled and LoadAsCompiledFile print through the same DumpScript, so a test can compare a
 * script in memory with the same script loaded from disk.
 */
#include "compiler_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/core/codepage.h"
#include "script/compiler/source_checks.h"
#include "script/script_loader.h"
#include "shell/already_data.h"
#include "shell/archive.h"
#include "support/qns_dump.h"
#include "support/qns_writer.h"

namespace quon_test {

namespace {

// The low four bits of flags select the button set, and only Retry/Cancel boxes receive answer;
// every other box gets OK. Each box's caption, owner and hand icon are checked as well.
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

std::string DumpCompiled(const CompiledScript& script) {
  ScriptFrame frame;
  FillFrame(frame, script);
  return DumpScript(frame);
}

std::string QnsOf(const CompiledScript& script) {
  QnsWriter writer;
  writer.code = script.code;
  writer.operands = script.operands;
  writer.pool.assign(script.data.begin(), script.data.end());
  writer.tempCount = script.tempCount;
  return writer.Bytes();
}

std::string LoadAsCompiledFile(const CompiledScript& script, const TempDir& folder) {
  folder.Write("compiled.qns", QnsOf(script));
  ResetArchivesForTest();
  const platform::ScopedMessageBoxResponder ok([](const platform::MessageBoxRequest&) { return platform::IDOK; });
  ScriptFrame frame;
  const std::string loaded = ScriptFileLoad(frame, "compiled.qns") ? DumpScript(frame) : "(refused)";
  // Clears theAlreadyData after the load, so later tests do not start from what this load left
  // there.
  theAlreadyData.Clear();
  return loaded;
}

std::string Sjis(std::string_view utf8) { return platform::Utf8ToShiftJis(utf8).value(); }

}  // namespace quon_test
