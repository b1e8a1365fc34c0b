#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler_test_support.h"
#include "platform/core/codepage.h"
#include "script/script_loader.h"
#include "shell/archive.h"
#include "shell/global_objects.h"
#include "support/qns_dump.h"
#include "support/qns_writer.h"
#include "support/temp_dir.h"

namespace quon_test {
namespace {

class CompilerLoad : public testing::Test {
 protected:
  CompilerLoad() {
    ResetArchivesForTest();
    theAlreadyData.Clear();
  }
  ~CompilerLoad() override { theAlreadyData.Clear(); }

  TempDir folder_;
};

std::string QnsOf(const CompiledScript& script) {
  QnsWriter writer;
  writer.code = script.code;
  writer.operands = script.operands;
  writer.pool.assign(script.data.begin(), script.data.end());
  writer.tempCount = script.tempCount;
  return writer.Bytes();
}

// A text script and the compiled file written from its compilation load alike.
TEST_F(CompilerLoad, TextAndItsCompiledTwinLoadIntoEqualFrames) {
  for (const std::string source : {"StrOut(\"abc\");", "Flag[Flag[1]+1]=Random(10)*2;",
                                   "L: if(Flag[1]=1){Wait(1);}else{ScriptJump(L);}", ""}) {
    const CompileRun run = CompileWithBoxes(source);
    ASSERT_TRUE(run.compiled) << source;
    folder_.Write("text.txt", source.empty() ? "  " : source);
    folder_.Write("twin.qns", QnsOf(run.script));
    ScriptFrame text, twin;
    ASSERT_TRUE(ScriptFileLoad(text, "text.txt")) << source;
    ASSERT_TRUE(ScriptFileLoad(twin, "twin.qns")) << source;
    EXPECT_EQ(DumpScript(text), DumpScript(twin)) << source;
    EXPECT_EQ(DumpScript(text), DumpCompiled(run.script)) << source;
    EXPECT_EQ(std::string(text.fileName.Get()), "text.txt");
  }
}

TEST_F(CompilerLoad, AFailingCheckIsFollowedByTheConvertErrorBox) {
  folder_.Write("bad.txt", "StrOut(\"abc);\n");
  const platform::ScopedMessageBoxResponder cancel([](const platform::MessageBoxRequest& request) {
    return (request.flags & 0xF) == platform::MB_RETRYCANCEL ? platform::IDCANCEL : platform::IDOK;
  });
  const platform::MessageBoxRecorder recorder;
  ScriptFrame frame;
  EXPECT_FALSE(ScriptFileLoad(frame, "bad.txt"));
  EXPECT_EQ(frame.code, nullptr);
  EXPECT_EQ(frame.fileName.Get(), nullptr);
  const std::vector<platform::RecordedMessageBox> boxes = recorder.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(platform::ShiftJisToUtf8(boxes[0].request.text).starts_with("Quotation Symmetry Error"));
  EXPECT_EQ(boxes[1].request.caption, "Script Convert Error");
  EXPECT_EQ(boxes[1].request.text, "Script Convert Error\n\nScripte[bad.txt]");
}

}  // namespace
}  // namespace quon_test
