/*
 * Tests ScriptFileLoad, which reads a compiled script into a ScriptFrame from the packed archive
 * data01.qnc or from the game folder on disk. The tests check the arrays it fills, the read-mark
 * block each name shares, and the message boxes it shows. Scripts are built with QnsWriter and
 * written either through ArchiveBuilder or as loose files in the fixture's temporary folder, while
 * a responder answers every box. Parameterized suites cover three groups: names the loader
 * refuses, damaged files that must fail with one convert box and an empty frame, and odd code that
 * must load unchanged and then run to its end through ScriptThreadRun.
 */
#include "script/script_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/ui/message_box.h"
#include "script/interpreter.h"
#include "script_run_support.h"
#include "shell/already_data.h"
#include "shell/archive.h"
#include "shell/file_access.h"
#include "support/archive_builder.h"
#include "support/qns_dump.h"
#include "support/qns_writer.h"
#include "support/temp_dir.h"

namespace {

using quon_test::QnsWriter;

// StrOut("abc"), with a label before it and a temporary as an assignment target.
QnsWriter SampleScript(std::string_view command = "StrOut") {
  QnsWriter script;
  const uint32_t strOut = script.Command(command);
  const uint32_t text = script.TextConstant("abc");
  const uint32_t label = script.Word("*top", 0);
  const uint32_t temp = script.Temporary(0);
  // The emitted code is five words: the label, the temporary, then StrOut with count 1 and the
  // text. Later cases rely on this layout: codeCount is 5, code[1] is the temporary, code[3] is
  // the count and code[4] is the argument, and the operands are #0 command, #1 text, #2 *top, #3
  // temporary.
  script.Emit(label);
  script.Emit(temp);
  script.Instruction(strOut, {text});
  return script;
}

using OperandRow = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;

// Flattening an operand into a tuple lets whole tables compare with one EXPECT_EQ and print
// readably on a mismatch.
OperandRow Row(const ScriptOperand& operand) {
  return {static_cast<uint32_t>(operand.kind), operand.nameOffset, operand.valueOffset, operand.extra};
}

// The frame holds exactly what the writer wrote (command extras read as 0).
void ExpectArraysOf(const QnsWriter& script, const ScriptFrame& frame) {
  EXPECT_EQ(std::vector<uint32_t>(frame.code.get(), frame.code.get() + frame.codeCount), script.code);
  std::vector<OperandRow> expected, loaded;
  for (ScriptOperand operand : script.operands) {
    // The loop takes each operand by value, so zeroing a command row here leaves the writer's
    // table untouched.
    if (operand.kind == ScriptOperandKind::Command) operand.extra = 0;
    expected.push_back(Row(operand));
  }
  for (int32_t i = 0; i < frame.operandCount; ++i) loaded.push_back(Row(frame.operands[i]));
  EXPECT_EQ(loaded, expected);
  // The pool is compared after loading, so a scrambled file must come back unscrambled.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.data.get()), frame.dataSize), script.pool);
  EXPECT_EQ(frame.tempCount, static_cast<int32_t>(script.tempCount));
}

// This is what a failed load must leave: no name, no arrays, zero counts and no read-mark block.
void ExpectEmpty(const ScriptFrame& frame) {
  EXPECT_EQ(frame.fileName.Get(), nullptr);
  EXPECT_EQ(frame.code, nullptr);
  EXPECT_EQ(frame.operands, nullptr);
  EXPECT_EQ(frame.data, nullptr);
  EXPECT_EQ(frame.temps, nullptr);
  EXPECT_EQ(frame.codeCount + frame.operandCount + frame.dataSize + frame.tempCount, 0);
  EXPECT_EQ(frame.readMarks, nullptr);
}

// The low four bits of the flags select the buttons; the file-access box uses Abort/Retry/Ignore,
// while the convert box uses OK.
bool IsFileBox(const platform::MessageBoxRequest& box) {
  return (box.flags & 0xF) == platform::MB_ABORTRETRYIGNORE;
}

class ScriptLoad : public ::testing::Test {
 protected:
  // The archive state and theAlreadyData are global, so each test clears both at start and end to
  // keep one test's archive or blocks out of the next.
  ScriptLoad() {
    ResetArchivesForTest();
    theAlreadyData.Clear();
  }
  ~ScriptLoad() override {
    ResetArchivesForTest();
    theAlreadyData.Clear();
  }

  // Builds a one-entry data01.qnc, then resets the archive state so the loads that follow work
  // from the archive just written.
  void WriteArchive(const std::string& name, const std::string& bytes) {
    quon_test::ArchiveBuilder archive;
    archive.Add(name, bytes);
    archive.AppendIndex();
    dir.Write("data01.qnc", archive.Bytes());
    ResetArchivesForTest();
  }

  std::vector<platform::RecordedMessageBox> Boxes() const { return recorder.Boxes(); }

  // A fresh engine that ran the script as its only frame until the run loop gave up.
  static std::unique_ptr<ScriptEngine> RunToItsEnd(const char* name) {
    // Clears the request and skip/auto flags and any unread presses first, so the run loop does
    // not stop or skip early because of an earlier test.
    quon_test::ResetRunFlags();
    auto engine = std::make_unique<ScriptEngine>();
    ScriptFramePushFile(*engine, name);
    EXPECT_TRUE(ScriptThreadRun(*engine));
    // Once the only frame has run out, the frame stack is empty.
    EXPECT_EQ(engine->frameTop, nullptr);
    return engine;
  }

  // A damaged script gives exactly one box, OK with a stop icon, whose text names the script after
  // the fixed heading.
  void ExpectOneConvertErrorBox(const char* name) {
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].request.caption, "Script Convert Error");
    EXPECT_EQ(boxes[0].request.text, std::string("Script Convert Error\n\nScripte[") + name + "]");
    EXPECT_EQ(boxes[0].request.flags, platform::MB_OK | platform::MB_ICONSTOP);
  }

  quon_test::TempDir dir;
  platform::MessageBoxRecorder recorder;
  // Answers the file box; the convert box gets OK.
  std::function<int()> fileBoxAnswer = [] { return platform::IDIGNORE; };
  // fileBoxAnswer is read at the moment each box appears, so a test can replace the answer after
  // the fixture is built.
  platform::ScopedMessageBoxResponder responder{[this](const platform::MessageBoxRequest& box) {
    return IsFileBox(box) ? fileBoxAnswer() : platform::IDOK;
  }};
};

// Covers all four combinations of plain or scrambled bytes, loaded from the archive or from disk;
// each must give the same arrays, the given name, a read-mark block and an empty first temporary.
TEST_F(ScriptLoad, ArchiveAndDiskGiveTheWrittenArraysScrambledOrNot) {
  for (bool scrambled : {false, true}) {
    SCOPED_TRACE(scrambled ? "scrambled" : "plain");
    QnsWriter script = SampleScript();
    script.scrambled = scrambled;
    WriteArchive("packed.qns", script.Bytes());
    // The same bytes go to disk under a second name, so the two names select the two sources.
    dir.Write("loose.qns", script.Bytes());
    for (const char* name : {"packed.qns", "loose.qns"}) {
      ScriptFrame frame;
      ASSERT_TRUE(ScriptFileLoad(frame, name)) << name;
      ExpectArraysOf(script, frame);
      EXPECT_STREQ(frame.fileName.Get(), name);
      EXPECT_NE(frame.readMarks, nullptr);
      EXPECT_EQ(frame.temps[0].kind, ScriptValueKind::None);
      // In the dump, #n lines are operand rows and @n lines are code positions; StrOut(1) is the
      // command with its argument count.
      EXPECT_EQ(quon_test::DumpScript(frame),
                "temps 1\n#0 command StrOut\n#1 text \"abc\"\n#2 word *top 0\n#3 temp 0\n"
                "@0 #2\n@1 #3\n@2 StrOut(1) #1\n");
    }
  }
  EXPECT_TRUE(Boxes().empty());
}

// Flag[3] = 2 + 5, laid out by hand: pool first, then the operand table, then the code,
// none of them aligned; the fields that are not read hold junk.
const uint8_t kHandWrittenScript[] = {
    // header
    'Q', 'N', 'S',                   // 0: magic
    0xEE, 0xEE, 0xEE,                // 3: not read
    0x00, 0x00,                      // 6: scramble flag: plain
    0x30, 0x00, 0x00, 0x00,          // 8: header size 48
    0xEE, 0xEE, 0xEE, 0xEE,          // 12: not read
    0x99, 0x00, 0x00, 0x00,          // 16: code offset 153
    0x06, 0x00, 0x00, 0x00,          // 20: 6 code words
    0x49, 0x00, 0x00, 0x00,          // 24: operand table offset 73
    0x05, 0x00, 0x00, 0x00,          // 28: 5 operands
    0x30, 0x00, 0x00, 0x00,          // 32: data pool offset 48
    0x19, 0x00, 0x00, 0x00,          // 36: 25 pool bytes
    0x00, 0x00, 0x00, 0x00,          // 40: no temporaries
    0xEE, 0xEE, 0xEE, 0xEE,          // 44: not read
    // data pool, 48
    'F', 'l', 'a', 'g', 0x00,        // 0: "Flag"
    0x03, 0x00, 0x00, 0x00,          // 5: index 3
    '=', 0x00,                       // 9: "="
    0x02, 0x00, 0x00, 0x00,          // 11: 2
    '+', 0x00,                       // 15: "+"
    0xFF, 0xFF, 0xFF, 0xFF,          // 17: the word's value, -1
    0x05, 0x00, 0x00, 0x00,          // 21: 5
    // operand table, 73: kind, name offset, value offset, extra
    0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // #0 Flag[pool 5]
    0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,  // #1 command "=", a stale row cached
    0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // #2 integer constant at pool 11
    0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00,  // #3 word "+" valued at pool 17
    0x11, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
    0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // #4 integer constant at pool 21
    0x15, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // code, 153: the target #0, then "=" with 3 arguments #2 #3 #4
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
};

// The same script with its pool scrambled: flag 1, every pool byte exclusive-or 0xA5.
std::string Scrambled(std::string image) {
  constexpr size_t kFlagAt = 6, kPoolAt = 48, kPoolBytes = 25;
  image[kFlagAt] = 1;
  for (size_t at = kPoolAt; at < kPoolAt + kPoolBytes; ++at) image[at] = static_cast<char>(image[at] ^ 0xA5);
  return image;
}

TEST_F(ScriptLoad, HandWrittenFileLoadsAndRuns) {
  // The size 177 is the code offset 153 plus 6 code words of 4 bytes each.
  const std::string plain(std::begin(kHandWrittenScript), std::end(kHandWrittenScript));
  ASSERT_EQ(plain.size(), 177u);
  dir.Write("plain.qns", plain);
  dir.Write("scrambled.qns", Scrambled(plain));
  for (const char* name : {"plain.qns", "scrambled.qns"}) {
    ScriptFrame frame;
    ASSERT_TRUE(ScriptFileLoad(frame, name)) << name;
    EXPECT_EQ(quon_test::DumpScript(frame),
              "temps 0\n#0 indexed-int Flag[3]\n#1 command =\n#2 int 2\n#3 word + -1\n#4 int 5\n"
              "@0 #0\n@1 =(3) #2 #3 #4\n")
        << name;
    // Row #1 was written with extra 7 and must come back as 0, like every command row.
    EXPECT_EQ(frame.operands[1].extra, 0u) << name;
    // Running the script stores 2 + 5 = 7 in Flag[3], so '=' takes its three arguments as one
    // expression.
    EXPECT_EQ(RunToItsEnd(name)->Flag[3], 7) << name;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScriptLoad, ArchiveComesBeforeTheDisk) {
  QnsWriter packed = SampleScript();
  QnsWriter loose;
  loose.Instruction(loose.Command("Wait"), {loose.IntConstant(10)});
  WriteArchive("start.qns", packed.Bytes());
  dir.Write("start.qns", loose.Bytes());
  ScriptFrame frame;
  // Both copies are stored in lowercase and the request uses capitals; the load still succeeds
  // with the archive's copy, not the loose Wait script.
  ASSERT_TRUE(ScriptFileLoad(frame, "START.QNS"));
  ExpectArraysOf(packed, frame);
}

TEST_F(ScriptLoad, StoredCommandRowsAreDroppedAndTemporariesStartEmpty) {
  QnsWriter script = SampleScript();
  // A command row is stored with a non-zero extra.
  script.operands[0].extra = 5;
  // Adding temporary 2 raises the count to 3, covering temporaries 0 to 2.
  script.Temporary(2);
  dir.Write("a.qns", script.Bytes());
  ScriptFrame frame;
  ASSERT_TRUE(ScriptFileLoad(frame, "a.qns"));
  EXPECT_EQ(frame.operands[0].extra, 0u);
  // Only command rows are zeroed; the label word at #2 keeps the all-ones extra it was written
  // with.
  EXPECT_EQ(frame.operands[2].extra, 0xFFFFFFFFu);
  ASSERT_EQ(frame.tempCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frame.temps[i].kind, ScriptValueKind::None);
    EXPECT_EQ(frame.temps[i].text.Get(), nullptr);
  }
}

TEST_F(ScriptLoad, HeaderBeyond48BytesIsIgnored) {
  QnsWriter script = SampleScript();
  script.headerSize = 200;
  script.headerPadding = 152;
  std::string image = script.Bytes();
  // Every byte from 44 to the end of the 200-byte header becomes 0xFF, and the arrays still match,
  // so nothing in that span is read.
  for (uint32_t at = 44; at < 200; ++at) image[at] = '\xFF';
  dir.Write("a.qns", image);
  ScriptFrame frame;
  ASSERT_TRUE(ScriptFileLoad(frame, "a.qns"));
  ExpectArraysOf(script, frame);
}

// With no code and a 24-byte header, the load succeeds, keeps the name, and every count is zero.
TEST_F(ScriptLoad, HeaderOf24BytesGivesAnEmptyScript) {
  QnsWriter script = SampleScript();
  script.code.clear();
  script.headerSize = 24;
  dir.Write("a.qns", script.Bytes());
  ScriptFrame frame;
  ASSERT_TRUE(ScriptFileLoad(frame, "a.qns"));
  EXPECT_STREQ(frame.fileName.Get(), "a.qns");
  EXPECT_EQ(frame.codeCount + frame.operandCount + frame.dataSize + frame.tempCount, 0);
  EXPECT_TRUE(Boxes().empty());
}

// Zero bytes give false but, unlike a file that is too short for its header, show no convert box
// and set no name.
TEST_F(ScriptLoad, EmptyFileGivesFalseWithoutNameOrBox) {
  dir.Write("empty.qns", "");
  ScriptFrame frame;
  EXPECT_FALSE(ScriptFileLoad(frame, "empty.qns"));
  ExpectEmpty(frame);
  EXPECT_TRUE(Boxes().empty());
}

// Loads of one name share one block: START.QNS shares the lowercase name's block, and a changed
// code count gets a new one.
TEST_F(ScriptLoad, ReadMarksAreOneBlockPerNameAndCodeCount) {
  dir.Write("start.qns", SampleScript().Bytes());
  ScriptFrame first, again, capitals;
  ASSERT_TRUE(ScriptFileLoad(first, "start.qns"));
  ASSERT_TRUE(ScriptFileLoad(again, "start.qns"));
  ASSERT_TRUE(ScriptFileLoad(capitals, "START.QNS"));
  EXPECT_EQ(again.readMarks, first.readMarks);
  EXPECT_EQ(capitals.readMarks, first.readMarks);
  EXPECT_STREQ(capitals.fileName.Get(), "START.QNS");

  QnsWriter longer = SampleScript();
  // One more code word gives count 6 instead of 5.
  longer.Emit(2);
  dir.Write("start.qns", longer.Bytes());
  ScriptFrame changed;
  ASSERT_TRUE(ScriptFileLoad(changed, "start.qns"));
  EXPECT_NE(changed.readMarks, first.readMarks);
}

TEST_F(ScriptLoad, ReadMarksAreKeptUnderTheNameAsGiven) {
  dir.Write("Sub/Start.qns", SampleScript().Bytes());
  ScriptFrame frame;
  ASSERT_TRUE(ScriptFileLoad(frame, "sub\\start.qns"));
  EXPECT_STREQ(frame.fileName.Get(), "sub\\start.qns");
  // The disk lookup ignores case and accepts a backslash, but the block is filed under the name
  // exactly as passed, together with the code count 5.
  EXPECT_EQ(theAlreadyData.GetBlock("sub\\start.qns", 5), frame.readMarks);
}

TEST_F(ScriptLoad, RetryReadsTheFileThatAppeared) {
  // The file is written while the box is up and Retry is answered, so the second attempt finds it.
  fileBoxAnswer = [this] {
    dir.Write("late.qns", SampleScript().Bytes());
    return platform::IDRETRY;
  };
  ScriptFrame frame;
  ASSERT_TRUE(ScriptFileLoad(frame, "late.qns"));
  ExpectArraysOf(SampleScript(), frame);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].request.caption, "File Access Error");
  // Error code 2 is the not-found code, shown with the system's text for it.
  EXPECT_EQ(boxes[0].request.text,
            std::string("filename:late.qns\nerrorcode:2\n\nerrorcomment:") + platform::ErrorText(2));
  EXPECT_EQ(boxes[0].request.flags, platform::MB_ABORTRETRYIGNORE | platform::MB_ICONSTOP);
}

TEST_F(ScriptLoad, AbortEndsTheProcess) {
  fileBoxAnswer = [] { return platform::IDABORT; };
  ScriptFrame frame;
  // Abort ends the process with EXIT_FAILURE, so it runs in a death-test child.
  EXPECT_EXIT(ScriptFileLoad(frame, "none.qns"), ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

struct RefusedCase {
  const char* label;
  // Prepares the game folder and returns the name to load.
  std::function<std::string(quon_test::TempDir&)> prepare;
  uint32_t code;
};

// Makes gtest print each case by its label.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.label; }

class ScriptLoadRefused : public ScriptLoad, public ::testing::WithParamInterface<RefusedCase> {};

// The game folder is "game" below the test folder, beside a loadable "x.qns".
std::string InGameFolder(quon_test::TempDir& dir, const std::string& name) {
  dir.Write("x.qns", SampleScript().Bytes());
  std::filesystem::create_directory(dir.path() / "game");
  std::filesystem::current_path(dir.path() / "game");
  return name;
}

// Answering Ignore gives false and an empty frame, with a box text equal to what
// FileAccessErrorText builds for the case's code.
TEST_P(ScriptLoadRefused, IgnoreLeavesAnEmptyFrame) {
  const std::string name = GetParam().prepare(dir);
  ScriptFrame frame;
  EXPECT_FALSE(ScriptFileLoad(frame, name.c_str()));
  ExpectEmpty(frame);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].request.caption, "File Access Error");
  EXPECT_EQ(boxes[0].request.text, FileAccessErrorText(name.c_str(), GetParam().code, false));
  EXPECT_EQ(boxes[0].answer, platform::IDIGNORE);
}

INSTANTIATE_TEST_SUITE_P(
    ScriptLoad, ScriptLoadRefused,
    ::testing::Values(
        RefusedCase{"Missing", [](quon_test::TempDir&) { return std::string("none.qns"); },
                    platform::ERROR_FILE_NOT_FOUND},
        RefusedCase{"Folder",
                    [](quon_test::TempDir& dir) {
                      // A folder named like a script is refused as access denied, not reported as
                      // missing.
                      std::filesystem::create_directory(dir.path() / "folder.qns");
                      return std::string("folder.qns");
                    },
                    platform::ERROR_ACCESS_DENIED},
        RefusedCase{"ClimbsWithBackslash", [](quon_test::TempDir& dir) { return InGameFolder(dir, "..\\x.qns"); },
                    platform::ERROR_ACCESS_DENIED},
        RefusedCase{"ClimbsWithSlash", [](quon_test::TempDir& dir) { return InGameFolder(dir, "game/../../x.qns"); },
                    platform::ERROR_ACCESS_DENIED},
        RefusedCase{"Absolute",
                    [](quon_test::TempDir& dir) { return InGameFolder(dir, (dir.path() / "x.qns").string()); },
                    platform::ERROR_ACCESS_DENIED}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

// Even a failed load pushes a frame: the push returns true and adds an empty frame linked to the
// first through caller.
TEST_F(ScriptLoad, PushFileKeepsTheFrameOfAFailedLoad) {
  auto engine = std::make_unique<ScriptEngine>();
  dir.Write("start.qns", SampleScript().Bytes());
  ASSERT_TRUE(ScriptFramePushFile(*engine, "start.qns"));
  ScriptFrame* bottom = engine->frameTop;
  EXPECT_EQ(bottom->codeCount, 5);
  ASSERT_TRUE(ScriptFramePushFile(*engine, "none.qns"));
  ASSERT_NE(engine->frameTop, bottom);
  EXPECT_EQ(engine->frameTop->caller, bottom);
  ExpectEmpty(*engine->frameTop);
}

// Damaged compiled scripts: each edit of the sample script, or patch of its bytes.
struct DamagedCase {
  const char* label;
  std::function<void(QnsWriter&)> edit;
  std::function<void(std::string&)> patch;
};

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.label; }

// Overwrites the 4-byte pool value at the operand's valueOffset, for example a label's target
// position.
void SetPoolInt(QnsWriter& script, uint32_t operand, int32_t value) {
  QnsWriter::PutU32(script.pool, script.operands[operand].valueOffset, static_cast<uint32_t>(value));
}

// Each case must fail as a whole. In the overflow cases the products wrap in 32 bits: 0x40000001
// times 4 is 0x100000004, which wraps to 4, and 0x10000001 times 16 wraps to 16. A temp count of 5
// exceeds the 4 operands. The temporary's valueOffset of 1 is a temporary number past the single
// temporary.
const DamagedCase kDamagedCases[] = {
    {"NoHeaderSizeField", nullptr, [](std::string& image) { image.resize(11); }},
    {"ShorterThanItsHeader", [](QnsWriter& script) { script = QnsWriter(); },
     [](std::string& image) { image.resize(40); }},
    {"CodeOffsetPastTheEnd", nullptr,
     [](std::string& image) { QnsWriter::PutU32(image, kScriptCodeOffsetField, uint32_t(image.size()) - 8); }},
    {"CodeCountTimes4Overflows", nullptr,
     [](std::string& image) { QnsWriter::PutU32(image, kScriptCodeCountField, 0x40000001); }},
    {"OperandCountTimes16Overflows", nullptr,
     [](std::string& image) { QnsWriter::PutU32(image, kScriptOperandCountField, 0x10000001); }},
    {"PoolPastTheEnd", nullptr,
     [](std::string& image) { QnsWriter::PutU32(image, kScriptDataSizeField, uint32_t(image.size())); }},
    {"TempCountAllOnes", nullptr,
     [](std::string& image) { QnsWriter::PutU32(image, kScriptTempCountField, 0xFFFFFFFF); }},
    {"TempCountAboveOperandCount", [](QnsWriter& script) { script.tempCount = 5; }, nullptr},
    {"NameWithoutNul", [](QnsWriter& script) { script.operands[0].nameOffset = script.AddBytes("xyz"); }, nullptr},
    {"NameOffsetPastThePool", [](QnsWriter& script) { script.operands[0].nameOffset = 1000; }, nullptr},
    {"KindThirteen", [](QnsWriter& script) { script.operands[1].kind = static_cast<ScriptOperandKind>(13); },
     nullptr},
    {"TemporaryNumberTooLarge", [](QnsWriter& script) { script.operands[3].valueOffset = 1; }, nullptr},
    {"TextPastThePool",
     [](QnsWriter& script) { script.operands[1].valueOffset = static_cast<uint32_t>(script.pool.size()); }, nullptr},
    {"TextWithoutNul", [](QnsWriter& script) { script.operands[1].valueOffset = script.AddBytes("abc"); }, nullptr},
    {"IntPastThePool",
     [](QnsWriter& script) {
       // This integer constant starts 2 bytes before the pool end, so only half of its four bytes
       // lie inside the pool.
       script.AddOperand(ScriptOperandKind::IntegerConstant, 0, static_cast<uint32_t>(script.pool.size()) - 2, 0);
     },
     nullptr},};

class ScriptLoadDamaged : public ScriptLoad, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(ScriptLoadDamaged, GivesFalseWithOneBoxAndAnEmptyFrame) {
  QnsWriter script = SampleScript();
  // Edits change the writer's tables before serialising; patches change header fields in the
  // serialised bytes.
  if (GetParam().edit) GetParam().edit(script);
  std::string image = script.Bytes();
  if (GetParam().patch) GetParam().patch(image);
  // Damaged files are loaded through the archive.
  WriteArchive("bad.qns", image);
  ScriptFrame frame;
  EXPECT_FALSE(ScriptFileLoad(frame, "bad.qns"));
  ExpectEmpty(frame);
  ExpectOneConvertErrorBox("bad.qns");
}

INSTANTIATE_TEST_SUITE_P(ScriptLoad, ScriptLoadDamaged, ::testing::ValuesIn(kDamagedCases),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) {
                           return std::string(info.param.label);
                         });

// Code the compiler emits or a script may hold, which the interpreter bounds as it runs:
// commands without their count ("Random;"), a shared command turned into a word by a
// later "Random" without its list (its earlier calls then read as words), a variable
// left standing that becomes a command, indices whose four bytes are not all in the
// pool, counts and words that are no operand, jumps into an instruction.
struct OddCodeCase {
  const char* label;
  std::function<QnsWriter()> build;
  int32_t flag1;  // after the run
};

void PrintTo(const OddCodeCase& c, std::ostream* out) { *out << c.label; }

// Flag[1]=1 as the compiler writes it.
void AppendFlag1Gets1(QnsWriter& script) {
  script.Emit(script.Indexed(ScriptOperandKind::IndexedInteger, "Flag", 1));
  script.Instruction(script.Command("="), {script.IntConstant(1)});
}

// The sample script with a command that needs no window, edited.
std::function<QnsWriter()> EditedSample(std::function<void(QnsWriter&)> edit) {
  // Returns a builder, so each case builds a fresh sample when its test runs.
  return [edit] {
    QnsWriter script = SampleScript("StringLength");
    edit(script);
    return script;
  };
}

const OddCodeCase kOddCodeCases[] = {
    {"CommandWithoutCountLast",
     [] {
       // The assignment comes before the bare command, so it runs and Flag[1] ends at 1.
       QnsWriter script;
       AppendFlag1Gets1(script);
       script.Emit(script.Command("Random"));
       return script;
     },
     1},
    {"CommandWithoutCountBeforeMore",
     [] {
       // With the bare command first, the assignment after it does not take effect and Flag[1]
       // stays 0.
       QnsWriter script;
       script.Emit(script.Command("Random"));
       AppendFlag1Gets1(script);
       return script;
     },
     0},
    // Random(3) Random Flag[1]=1: the word Random at 0 and 3, the count 1 and the
    // constant 3 read as target words, then Flag[1]=1 runs as written.
    {"CommandTurnedWord",
     [] {
       QnsWriter script;
       const uint32_t random = script.Word("Random", 3);
       script.Emit(random);
       script.Emit(1);
       script.Emit(script.IntConstant(3));
       script.Emit(random);
       AppendFlag1Gets1(script);
       return script;
     },
     1},
    {"VariableTurnedCommand",
     [] {
       QnsWriter script;
       const uint32_t flag = script.Indexed(ScriptOperandKind::IndexedInteger, "Flag", 2);
       // The indexed variable Flag[2] is relabelled as a command; with it first, Flag[1] stays 0.
       script.operands[flag].kind = ScriptOperandKind::Command;
       script.Emit(flag);
       AppendFlag1Gets1(script);
       return script;
     },
     0},
    // Flag["3"]=7 with the text last in the pool.
    {"IndexIsATextAtThePoolEnd",
     [] {
       QnsWriter script;
       const uint32_t flag = script.AddOperand(ScriptOperandKind::IndexedInteger, script.AddText("Flag"), 0, 0);
       script.Emit(flag);
       script.Instruction(script.Command("="), {script.IntConstant(7)});
       // The index is set afterwards to the offset of the text "3", which is added last, so fewer
       // than four bytes follow that offset.
       script.operands[flag].extra = script.operands[script.TextConstant("3")].valueOffset;
       return script;
     },
     0},
    {"JumpIntoAnInstruction",
     [] {
       QnsWriter script;
       // The jump instruction takes 3 words (0 to 2), and Flag[1]=1 takes positions 3 to 6, so
       // position 5, the count word of '=', lands inside that instruction.
       script.Instruction(script.Command("ScriptJump"), {script.Word("L", 5)});
       AppendFlag1Gets1(script);
       return script;
     },
     0},
    {"IndexPastThePool", EditedSample([](QnsWriter& script) {
       const uint32_t flag = script.Indexed(ScriptOperandKind::IndexedInteger, "Flag", 3);
       // Pool size minus 3 leaves only three bytes of the index inside the pool.
       script.operands[flag].extra = static_cast<uint32_t>(script.pool.size()) - 3;
       // code[4], the command's argument, now names this variable.
       script.code[4] = flag;
     }),
     0},
    {"PoolAddressOfOtherIndexedNamePastThePool", EditedSample([](QnsWriter& script) {
       const uint32_t other = script.Indexed(ScriptOperandKind::IndexedInteger, "Other", 0);
       script.operands[other].valueOffset = 0xFFFFFFFF;
       script.code[4] = other;
     }),
     0},
    {"InstructionPastTheCode", EditedSample([](QnsWriter& script) { script.code[3] = 2; }), 0},
    {"CountPastTheCode", EditedSample([](QnsWriter& script) { script.code.resize(3); }), 0},
    {"HugeArgumentCount", EditedSample([](QnsWriter& script) { script.code[3] = 0xFFFFFFFF; }), 0},
    {"WordEqualToTheOperandCount", EditedSample([](QnsWriter& script) { script.code[1] = 4; }), 0},
    {"ArgumentEqualToTheOperandCount", EditedSample([](QnsWriter& script) { script.code[4] = 4; }), 0},
    {"LabelMinus2", EditedSample([](QnsWriter& script) { SetPoolInt(script, 2, -2); }), 0},
    {"LabelPastTheCode", EditedSample([](QnsWriter& script) { SetPoolInt(script, 2, 6); }), 0},
    {"LabelInsideAnInstruction", EditedSample([](QnsWriter& script) { SetPoolInt(script, 2, 3); }), 0},
};

class ScriptLoadOddCode : public ScriptLoad, public ::testing::WithParamInterface<OddCodeCase> {};

TEST_P(ScriptLoadOddCode, LoadsAsWrittenAndRunsToItsEnd) {
  const QnsWriter script = GetParam().build();
  WriteArchive("odd.qns", script.Bytes());
  ScriptFrame frame;
  ASSERT_TRUE(ScriptFileLoad(frame, "odd.qns"));
  ExpectArraysOf(script, frame);
  // The loader must not reject or alter any of these, and the run must leave Flag[1] as listed;
  // interpreter boxes are allowed, but never the convert box.
  EXPECT_EQ(RunToItsEnd("odd.qns")->Flag[1], GetParam().flag1);
  for (const platform::RecordedMessageBox& box : Boxes()) EXPECT_NE(box.request.caption, "Script Convert Error");
}

INSTANTIATE_TEST_SUITE_P(ScriptLoad, ScriptLoadOddCode, ::testing::ValuesIn(kOddCodeCases),
                         [](const ::testing::TestParamInfo<OddCodeCase>& info) {
                           return std::string(info.param.label);
                         });

TEST_F(ScriptLoad, SoundEdgesOfTheDamagedTablePass) {
  // The label value of operand 2 is tried at -2, at 6 (past the 5-word code) and at 3 (the count
  // word), none of which starts an instruction. Setting code[1] or code[4] to 4 names one past the
  // last operand.
  QnsWriter script = SampleScript();
  script.Word("+");      // an operator, never a jump target
  script.code[3] = 129;  // more arguments than a handler gets: the interpreter's box
  // Pads the code to 2 + 2 + 129 = 133 words: label and temporary, command and count, then 129
  // arguments that all name operand 1, the text.
  script.code.resize(2 + 2 + 129, 1);
  // The label's value is 133, equal to the code size.
  SetPoolInt(script, 2, static_cast<int32_t>(script.code.size()));  // a label at the end
  WriteArchive("edge.qns", script.Bytes());
  ScriptFrame frame;
  // Both edges load without a box: a label equal to the code size, and a count above a handler's
  // limit, which is left to the interpreter.
  EXPECT_TRUE(ScriptFileLoad(frame, "edge.qns"));
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
