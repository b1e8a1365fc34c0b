#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler_test_support.h"
#include "platform/core/codepage.h"
#include "script/script_loader.h"
#include "shell/already_data.h"
#include "shell/archive.h"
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

// Statements of every shape the compiler knows, odd ones included: commands without
// their list, variables left standing, indices that are no integer, operators that end an
// assignment, blocks, labels and jumps.
const char* const kStatementShapes[] = {
    "Flag[1]=5",
    "GlobalFlag[2]=1+2*3",
    "String[3]=\"t\"+String[1]",
    "\x8e\xe5\x90\x6c\x8c\xf6=\"h\"",  // 主人公
    "Flag[Flag[1]+1]=Random(4)",
    "Flag[Flag]=2",
    "Flag[\"3\"]=1",
    "Flag[\"3\"] L",  // once L exists the pool may end in the text, short of a whole i32
    "Flag[L]=1",
    "Flag[Random]=1",
    "Flag[1]=6&Flag[2]",
    "Flag[1]=(2)Flag[2]",
    "Flag[1]=-3*-2",
    "Flag[2]",
    "String[1]",
    "tempglobalstring",
    "StrOut(\"a\")",
    "Wait(1, 2+3, Flag[\"3\"])",
    "Random",
    "KeyWait()",
    "Return",
    "Flag[1] Random(3)",
    "Strout(\"x\")",
    "If(Flag[1]=1){Wait(1)}",
    "if(1){Flag[1]=1}else{Random}",
    "if(2) Wait(1)",
    "L:",
    "ScriptJump(L)",
    "ScriptCall(\"x.qns\", M)",
    "X",
};

// Every pair of shapes, with and without separators between them, compiles to a script
// that loads as a compiled file unchanged.
TEST_F(CompilerLoad, EveryStatementShapeLoadsAsACompiledFile) {
  for (const char* first : kStatementShapes) {
    for (const char* second : kStatementShapes) {
      for (const char* separator : {";", " ", ""}) {
        const std::string source = std::string(first) + separator + second + separator;
        const CompileRun run = CompileWithBoxes(source);
        ASSERT_TRUE(run.compiled) << source;
        ASSERT_EQ(LoadAsCompiledFile(run.script, folder_), DumpCompiled(run.script)) << source;
      }
    }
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
