/*
 * Tests of the script interpreter: each test runs a short scenario through the fixture's Run, or
 * pushes a frame directly, then checks flags, strings, message box texts and engine state.
 * ScopedHandler swaps the Wait or StrOut handler for a fake one. The fakes record arguments, read
 * marks, time scales or layer fades into file-scope vectors, which each test clears before it
 * runs. QnsWriter and PushRawFrame build code that skips the loader, to see how damaged code ends
 * a frame. Virtual clocks, the frame thread and extra threads drive the tests on pauses, fades,
 * concurrent Already.dat saves and a click race. Globals such as theSystemData are set per test,
 * and most tests put back the ones they change.
 */
#include "script/interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/main_window.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/layer_animation.h"
#include "platform/core/clock.h"
#include "platform/ui/message_queue.h"
#include "script/command_arguments.h"
#include "script/commands/commands.h"
#include "script/operand_values.h"
#include "script/script_loader.h"
#include "script_run_support.h"
#include "shell/already_data.h"
#include "shell/system_data.h"
#include "sound/sound.h"
#include "sound/sound_device.h"
#include "sound/sound_locks.h"
#include "support/qns_writer.h"

namespace quon_test {
namespace {

// Row in the handler table that StrOut runs through; the StrOut tests install OneByteText here.
constexpr int kStrOutRow = 0;
// Row that Wait runs through; the Wait tests install their handlers here.
constexpr int kWaitRow = 146;

// Installs a handler for one scope and restores the one SetCommandHandlerForTest returned. Because
// it is held as a const local, the old handler comes back even when an ASSERT leaves the test
// early.
class ScopedHandler {
 public:
  ScopedHandler(int row, CommandHandler handler) : row_(row), previous_(SetCommandHandlerForTest(row, handler)) {}
  ~ScopedHandler() { SetCommandHandlerForTest(row_, previous_); }

 private:
  int row_;
  CommandHandler previous_;
};

// One scenario and the Flag[1] and String[1] values it must leave behind.
struct StoreCase {
  const char* source;
  int flag1;
  const char* string1;  // "(none)" for no text
};

class InterpreterStore : public ScriptRunTest, public testing::WithParamInterface<StoreCase> {};

// Each case gets a new fixture, so a 0 after "Flag[1]=7" shows that the 7 was overwritten, not
// just never written.
TEST_P(InterpreterStore, ResultReachesTheTargetByItsKind) {
  ASSERT_TRUE(Run(GetParam().source));
  EXPECT_EQ(engine_->Flag[1], GetParam().flag1);
  EXPECT_EQ(StringOf(1), GetParam().string1);
}

// The last case stores text into a named text variable, gives it an integer that it ignores, then
// copies its text "h" into String[1].
INSTANTIATE_TEST_SUITE_P(
    Cases, InterpreterStore,
    testing::Values(StoreCase{"Flag[1]=5;", 5, "(none)"},
                    // A text record has no integer: the integer target takes 0.
                    StoreCase{"Flag[1]=7; Flag[1]=\"a\";", 0, "(none)"},
                    // No record: the target keeps its value and stays pending.
                    StoreCase{"Flag[1]=7; Flag[1]=String[8]+String[9];", 7, "(none)"},
                    // A record without value: 0.
                    StoreCase{"Flag[1]=7; Flag[1]=Random(1,2,3);", 0, "(none)"},
                    StoreCase{"Flag[1]=Random(4,4);", 4, "(none)"},
                    StoreCase{"String[1]=\"a\";", 0, "a"},
                    // An integer into a text target leaves the text.
                    StoreCase{"String[1]=\"a\"; String[1]=5;", 0, "a"},
                    StoreCase{"String[1]=\"x\"; String[1]=String[8]+String[9];", 0, "x"},
                    StoreCase{"String[1]=\"x\"; String[1]=\"\";", 0, ""},
                    // Through a temporary: integer and text.
                    StoreCase{"Flag[1]=(2+3)*4;", 20, "(none)"},
                    StoreCase{"String[1]=\"a\"+(\"b\"+\"c\");", 0, "abc"},
                    // The computed index is stored into an integer constant of the pool.
                    StoreCase{"Flag[2]=0; Flag[Flag[2]+1]=9;", 9, "(none)"},
                    StoreCase{"tempglobalstring=\"t\"; String[1]=tempglobalstring;", 0, "t"},
                    StoreCase{"主人公=\"h\"; 主人公=3; String[1]=主人公;", 0, "h"}));

// GlobalFlag[10] receives 2+3*4 = 14, because multiplication binds first. The out-of-range integer
// stores are dropped with one box each, and the two out-of-range reads add two more boxes and give
// 0. The out-of-range text stores add no box.
TEST_F(ScriptRunTest, InterpreterStoresGlobalsAndDropsOutOfRange) {
  ASSERT_TRUE(Run("GlobalFlag[10]=2+3*4; GlobalFlag[10000]=1; Flag[65536]=1; String[65536]=\"a\";"
                  "GlobalString[10000]=\"a\"; Flag[1]=Flag[65536]+GlobalFlag[10000];"));
  EXPECT_EQ(theSystemData.GlobalFlag[10], 14);
  EXPECT_EQ(engine_->Flag[1], 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "GlobalFlag Out Of Area\n\n  GlobalFlag[10000]",
                            "NomalFlag Out Of Area\n\n  Flag[65536]",
                            "NomalFlag Out Of Area\n\n  Flag[65536]",
                            "GlobalFlag Out Of Area\n\n  GlobalFlag[10000]",
                        }));
  // theSystemData outlives the test, so the global flag is cleared for the tests that follow.
  theSystemData.GlobalFlag[10] = 0;
}

// An interrupt block skips a command that is not allowed there, so the target stays
// pending for the next result.
TEST_F(ScriptRunTest, InterpreterSkippedCommandKeepsTheTargetPending) {
  // Outside an interrupt, SystemDataWrite runs and its result reaches Flag[1] as 0.
  ASSERT_TRUE(Run("Flag[1] SystemDataWrite() Random(6,6)"));
  EXPECT_EQ(engine_->Flag[1], 0);
  // Marks the run as an interrupt block. SystemDataWrite is then skipped, and Random(6,6) delivers
  // its 6 to the pending Flag[2].
  engine_->interruptRunning = 1;
  ASSERT_TRUE(Run("Flag[2] SystemDataWrite() Random(6,6)"));
  EXPECT_EQ(engine_->Flag[2], 6);
}

// Copy of one argument as a handler saw it; a null text pointer is kept as an empty string.
struct Captured {
  ScriptOperandKind kind;
  ArgumentValue value;
  int32_t integer;
  std::string text;
};

// Filled by Capture in argument order and cleared by each test that installs it.
std::vector<Captured> captured;

// Records every argument, then returns a null result.
CommandResult Capture(ScriptEngine&, const CommandArguments& arguments) {
  for (uint32_t i = 0; i < arguments.count; ++i) {
    const CommandArgument& a = arguments.At(i);
    captured.push_back({a.kind, a.value, a.integer, a.text != nullptr ? a.text : ""});
  }
  return nullptr;
}

TEST_F(ScriptRunTest, InterpreterArgumentViewByKind) {
  const ScopedHandler handler(kWaitRow, Capture);
  captured.clear();
  // Gives the IndexedInteger argument Flag[2] the value 42 to show.
  engine_->Flag[2] = 42;
  ASSERT_TRUE(Run("Wait(7, \"t\", Flag[2], String[3], Flag[65536], String[65536], GlobalString[10000],"
                  " LABEL, Flag, tempglobalstring, 1+1); LABEL:"));
  using K = ScriptOperandKind;
  using V = ArgumentValue;
  // Out-of-range indexes and the unset text variable give None. The bare family name Flag gives
  // None, the label gives a Word whose text is its name, and 1+1 gives a temporary holding 2.
  const std::vector<Captured> expected = {
      {K::IntegerConstant, V::Integer, 7, ""}, {K::TextConstant, V::Text, 0, "t"},
      {K::IndexedInteger, V::Integer, 42, ""}, {K::IndexedText, V::Text, 0, ""},
      {K::IndexedInteger, V::None, 0, ""},     {K::IndexedText, V::None, 0, ""},
      {K::IndexedText, V::None, 0, ""},        {K::Word, V::Text, 0, "LABEL"},
      {K::IntegerFamily, V::None, 0, ""},      {K::TextVariable, V::None, 0, ""},
      {K::IntegerTemporary, V::Integer, 2, ""},
  };
  // Asserting on the size first keeps the loop from indexing past the captured list.
  ASSERT_EQ(captured.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(captured[i].kind, expected[i].kind) << i;
    EXPECT_EQ(captured[i].value, expected[i].value) << i;
    EXPECT_EQ(captured[i].integer, expected[i].integer) << i;
    EXPECT_EQ(captured[i].text, expected[i].text) << i;
  }
  // An empty String is given an empty text as an argument and keeps it.
  EXPECT_EQ(StringOf(3), "");
  // One box for each of the three out-of-range arguments, in argument order.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"NomalFlag Out Of Area\n\n  Flag[65536]",
                                                  "NomalString Out Of Area\n\n  String[65536]",
                                                  "GlobalString Out Of Area\n\n  GlobalString[10000]"}));
}

// Resolves operands written by QnsWriter directly, outside any instruction.
TEST_F(ScriptRunTest, InterpreterResolveOperandGivesNoTextAndItsOwnBoxes) {
  QnsWriter writer;
  const uint32_t empty = writer.Indexed(ScriptOperandKind::IndexedText, "String", 4);
  const uint32_t flag = writer.Indexed(ScriptOperandKind::IndexedInteger, "Flag", 65536);
  const uint32_t global = writer.Indexed(ScriptOperandKind::IndexedText, "GlobalString", -1);
  folder_.Write("r.qns", writer.Bytes());
  ASSERT_TRUE(ScriptFramePushFile(*engine_, "r.qns"));
  ScriptFrame& frame = *engine_->frameTop;
  // Here an empty String[4] resolves to None and stays null, unlike the argument path, which hands
  // it an empty text.
  EXPECT_EQ(ResolveOperand(*engine_, frame, empty).value, ArgumentValue::None);
  EXPECT_EQ(engine_->String[4].Get(), nullptr);
  EXPECT_EQ(ResolveOperand(*engine_, frame, flag).value, ArgumentValue::None);
  EXPECT_EQ(ResolveOperand(*engine_, frame, global).value, ArgumentValue::None);
  // Operand 99 lies past the three that were written; it gives None and adds no box.
  EXPECT_EQ(ResolveOperand(*engine_, frame, 99).value, ArgumentValue::None);
  // These boxes use table names, not the names the argument path uses.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"FlagTable Out Of Area\n\n  Flag[65536]",
                                                  "GlobalStringTable Out Of Area\n\n  GlobalStringFlag[-1]"}));
}

// A fake text output: one byte of each text per run, in the positions of the frame.
std::vector<uint8_t> textRunMarks;

// Fake StrOut that consumes one byte of each text per call and records the engine's read mark. A
// single argument uses textPos[0]. With pairs, the text of pair k is argument 2k+1 and advances
// textPos[k], for at most kScriptTextPositions pairs. For "abc" the position moves 0→1→2→3 over
// three calls, and position 3 holds the terminator.
CommandResult OneByteText(ScriptEngine& engine, const CommandArguments& arguments) {
  ScriptFrame& frame = *engine.frameTop;
  textRunMarks.push_back(engine.readMark);
  if (arguments.count == 1) {
    if (arguments.Text(0)[frame.textPos[0]] != '\0') ++frame.textPos[0];
    return nullptr;
  }
  for (uint32_t k = 0; k < arguments.count / 2 && k < kScriptTextPositions; ++k) {
    if (arguments.Text(2 * k + 1)[frame.textPos[k]] != '\0') ++frame.textPos[k];
  }
  return nullptr;
}

// The instruction repeats once per byte, until every text position stands at its terminator.
TEST_F(ScriptRunTest, InterpreterRepeatsTextOutputUntilComplete) {
  const ScopedHandler handler(kStrOutRow, OneByteText);
  textRunMarks.clear();
  ASSERT_TRUE(Run("StrOut(\"abc\"); Flag[1]=1;"));
  // The read mark of the first run holds for all three.
  EXPECT_EQ(textRunMarks, (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(engine_->Flag[1], 1);
  textRunMarks.clear();
  // The same scenario run again is already read, so every repeat sees mark 1.
  ASSERT_TRUE(Run("StrOut(\"abc\"); Flag[1]=1;"));
  EXPECT_EQ(textRunMarks, (std::vector<uint8_t>{1, 1, 1}));

  // Twenty pairs: only sixteen positions exist, the texts past them count as complete.
  std::string pairs;
  // Builds "n","ab" twenty times, separated by commas.
  for (int i = 0; i < 20; ++i) pairs += std::string(i == 0 ? "" : ",") + "\"n\",\"ab\"";
  textRunMarks.clear();
  ASSERT_TRUE(Run("StrOut(" + pairs + ");"));
  // Two runs, the length of "ab", for the sixteen pairs that have positions.
  EXPECT_EQ(textRunMarks.size(), 2u);

  // Skipped in an interrupt block, it does not run again.
  textRunMarks.clear();
  // The skipped StrOut never reaches the handler.
  engine_->interruptRunning = 1;
  ASSERT_TRUE(Run("StrOut(\"abc\");"));
  EXPECT_TRUE(textRunMarks.empty());
}

TEST_F(ScriptRunTest, InterpreterTextPositionsAreZeroAfterTheText) {
  const ScopedHandler handler(kStrOutRow, OneByteText);
  WriteScript("start.qns", "StrOut(\"ab\"); Flag[1]=1;");
  ASSERT_TRUE(ScriptFramePushFile(*engine_, "start.qns"));
  theSystemData.AppClosing = 1;  // back after every instruction
  ScriptFrame& frame = *engine_->frameTop;
  // The first return comes after one byte: textPos[0] is 1 and ip has not moved, because the text
  // is unfinished.
  EXPECT_FALSE(ScriptRun(*engine_));
  EXPECT_EQ(frame.textPos[0], 1);
  EXPECT_EQ(frame.ip, 0);
  // The second call consumes 'b'. The text is complete, its position is reset to 0, and the run
  // returns before Flag[1]=1 executes.
  EXPECT_FALSE(ScriptRun(*engine_));
  EXPECT_EQ(frame.textPos[0], 0);
  EXPECT_EQ(engine_->Flag[1], 0);
  // AppClosing lets the scenario run on to its end.
  EXPECT_TRUE(ScriptThreadRun(*engine_));
  EXPECT_EQ(engine_->Flag[1], 1);
}

// 130 arguments numbered 0..129: only the first 128 reach the handler, the last of them 127. One
// box reports the count, and the next instruction still runs.
TEST_F(ScriptRunTest, InterpreterParameterOverflowPassesTheFirst128) {
  const ScopedHandler handler(kWaitRow, Capture);
  captured.clear();
  std::string arguments;
  for (int i = 0; i < 130; ++i) arguments += (i == 0 ? "" : ",") + std::to_string(i);
  ASSERT_TRUE(Run("Wait(" + arguments + "); Flag[1]=1;"));
  ASSERT_EQ(captured.size(), 128u);
  EXPECT_EQ(captured.back().integer, 127);
  EXPECT_EQ(engine_->Flag[1], 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ParameterCount \n\n [130]"});
}

// Pushes a frame of the writer's code, operands and pool around the loader's verifier,
// as a script that changed itself would be.
void PushRawFrame(ScriptEngine& engine, const QnsWriter& writer) {
  // The new frame becomes frameTop. Code, operands and pool are copied into buffers the frame
  // owns, with their counts narrowed to int32_t.
  ScriptFrame* frame = ScriptFramePush(engine);
  frame->code = std::make_unique<uint32_t[]>(writer.code.size());
  std::copy(writer.code.begin(), writer.code.end(), frame->code.get());
  frame->codeCount = static_cast<int32_t>(writer.code.size());
  frame->operands = std::make_unique<ScriptOperand[]>(writer.operands.size());
  std::copy(writer.operands.begin(), writer.operands.end(), frame->operands.get());
  frame->operandCount = static_cast<int32_t>(writer.operands.size());
  frame->data = std::make_unique<uint8_t[]>(writer.pool.size());
  std::copy(writer.pool.begin(), writer.pool.end(), frame->data.get());
  frame->dataSize = static_cast<int32_t>(writer.pool.size());
}

// Code that points outside itself ends the frame instead of reading there.
TEST_F(ScriptRunTest, InterpreterDamagedCodeEndsTheFrame) {
  // Each case writes one kind of damage: an operand index with no operands, a Wait whose count
  // runs past the code or is missing, a ScriptJump word carrying 99, and an If whose brace word
  // carries -1.
  const struct {
    const char* name;
    std::function<void(QnsWriter&)> build;
  } cases[] = {
      {"operand index", [](QnsWriter& w) { w.Emit(50); }},
      {"count past the code", [](QnsWriter& w) { w.Emit(w.Command("Wait")); w.Emit(5); }},
      {"count missing", [](QnsWriter& w) { w.Emit(w.Command("Wait")); }},
      {"label past the code", [](QnsWriter& w) { w.Instruction(w.Command("ScriptJump"), {w.Word("L", 99)}); }},
      {"unmatched brace", [](QnsWriter& w) {
         w.Instruction(w.Command("If"), {w.IntConstant(0)});
         w.Emit(w.Word("{", -1));
       }},
  };
  for (const auto& c : cases) {
    QnsWriter writer;
    c.build(writer);
    // Valid code follows the damage in each case; the frame must still be gone after the run.
    writer.Instruction(writer.Command("="), {writer.IntConstant(1)});
    PushRawFrame(*engine_, writer);
    // The run returns true and leaves no frame.
    EXPECT_TRUE(ScriptThreadRun(*engine_)) << c.name;
    EXPECT_EQ(engine_->frameTop, nullptr) << c.name;
  }
}

// The words up to a command run as one step; a damaged loop of words alone still comes
// back to the looks between steps, so a quit ends it.
TEST_F(ScriptRunTest, InterpreterALoopOfWordsStillSeesAQuit) {
  QnsWriter writer;
  // Three words and no command: the else block ends at 0, so control cycles among these words.
  writer.Emit(writer.Word("L", 0));
  writer.Emit(writer.Word("else"));
  // The else block "ends" at 0, so the word after it is the else again.
  writer.Emit(writer.Word("{", 0));
  PushRawFrame(*engine_, writer);
  // Set before the run, so the first look between steps sees it.
  theSystemData.QuitRequested = 1;
  // false reports the quit; ip 1 shows the run stopped on the else inside the loop.
  EXPECT_FALSE(ScriptThreadRun(*engine_));
  EXPECT_EQ(engine_->frameTop->ip, 1);
}

TEST_F(ScriptRunTest, InterpreterEmptyFrameEndsWithoutWaitingOnTheGate) {
  // With the gate reset, a run that waited on it would block. Set afterwards leaves it open for
  // later tests.
  engine_->runGate->Reset();
  EXPECT_TRUE(Run(""));
  EXPECT_EQ(engine_->frameTop, nullptr);
  engine_->runGate->Set();
}

// ScriptExit makes Run return false, and Flag[1]=2 never executes.
TEST_F(ScriptRunTest, InterpreterQuitEndsTheRunWithFalse) {
  EXPECT_FALSE(Run("Flag[1]=1; ScriptExit(1); Flag[1]=2;"));
  EXPECT_EQ(engine_->Flag[1], 1);
}

// Set by AskForTitle so the test can confirm the handler ran.
bool titleAsked = false;

// Stands in for Wait and requests the title as the player would during a wait.
CommandResult AskForTitle(ScriptEngine&, const CommandArguments&) {
  titleAsked = true;
  theSystemData.TitleRequested = 1;
  return nullptr;
}

// The title request in sub.qns drops both frames. The rest of sub.qns and of the caller never run,
// so Flag[2] stays 0 and Flag[1] stays 1.
TEST_F(ScriptRunTest, InterpreterTitleDropsEveryFrameAfterAPause) {
  const ScopedHandler handler(kWaitRow, AskForTitle);
  platform::ScopedVirtualClock clock(1000, 0, true);
  WriteScript("sub.qns", "Wait(0); Flag[2]=1;");
  EXPECT_TRUE(Run("Flag[1]=1; ScriptCall(\"sub.qns\"); Flag[1]=2;"));
  EXPECT_TRUE(titleAsked);
  EXPECT_EQ(engine_->frameTop, nullptr);
  EXPECT_EQ(engine_->Flag[1], 1);
  EXPECT_EQ(engine_->Flag[2], 0);
  // The pause before the title is measured on the virtual clock, which reads 1700 after the run.
  EXPECT_EQ(clock.NowMs(), 1700u);
}

// What the voices were like when the title's pause began.
class TitlePauseWatch : public platform::ScopedVirtualClock {
 public:
  explicit TitlePauseWatch(ScriptEngine& engine) : ScopedVirtualClock(1000, 0, true), engine_(engine) {}
  void SleepMs(uint32_t ms) override {
    // Whether this thread held SoundLock when the sleep began.
    lockHeld = SoundLock.HeldByThisThread();
    for (classSound* voice = engine_.soundManager.voiceHead; voice != nullptr; voice = voice->next) {
      // One entry per voice per sleep: set to fade, stop and delete, with a fade step of -1000/500
      // = -2.
      fadingToDelete.push_back(voice->stopAfterFade == 1 && voice->deleteWhenStopped == 1 &&
                               voice->fadeStep == -1000.0 / 500);
    }
    ScopedVirtualClock::SleepMs(ms);
  }

  // Starts true, so the test fails if SleepMs is never called.
  bool lockHeld = true;
  std::vector<bool> fadingToDelete;

 private:
  ScriptEngine& engine_;
};

// Two voices, ids 1 and 5, on a null audio device. The expectation {true, true} means a single
// sleep saw both fading. After the run the voice list is empty.
TEST_F(ScriptRunTest, InterpreterTitleFadesEveryVoiceOutUnlockedAndRemovesThemAfterThePause) {
  const ScopedHandler handler(kWaitRow, AskForTitle);
  SetSoundDeviceOpenerForTest([] { return std::make_unique<platform::NullAudioDevice>(); });
  SoundSystemInit();
  TitlePauseWatch clock(*engine_);
  for (const int32_t id : {1, 5}) engine_->soundManager.Obtain(id);
  EXPECT_TRUE(Run("Wait(0);"));
  EXPECT_EQ(clock.fadingToDelete, (std::vector<bool>{true, true}));
  EXPECT_FALSE(clock.lockHeld);
  EXPECT_EQ(engine_->soundManager.voiceHead, nullptr);
  SoundSystemTerm();
  // An empty opener puts back the default device opener.
  SetSoundDeviceOpenerForTest({});
}

// Which inputs to press, the cancel and exclusive settings, and the three mode values expected
// after one instruction.
struct CancelCase {
  const char* name;
  bool decide, left, erase, right;
  uint8_t cancelAuto, cancelAlready, cancelSkip, exclusive;
  uint8_t autoMode, alreadySkip, skip;  // after one instruction, all three on before
};

class InterpreterModeCancel : public ScriptRunTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(InterpreterModeCancel, InputTurnsModesOff) {
  const CancelCase& c = GetParam();
  theSystemData.AutoModeCancelLKey = c.cancelAuto;
  theSystemData.AlreadySkipModeCancelLKey = c.cancelAlready;
  theSystemData.SkipModeCancelLKey = c.cancelSkip;
  theSystemData.ModeExclusive = c.exclusive;
  theSystemData.AutoMode = 1;
  theSystemData.AlreadySkipMode = 1;
  theSystemData.SkipMode = 1;
  // A press is a raise of presses above acknowledged; taking it brings acknowledged up to match.
  if (c.decide) ++theMainWindow.decide.presses;
  if (c.left) ++theMainWindow.leftButton.presses;
  if (c.erase) ++theMainWindow.windowErase.presses;
  if (c.right) ++theMainWindow.rightButton.presses;
  ASSERT_TRUE(Run("Flag[1]=1;"));
  EXPECT_EQ(theSystemData.AutoMode, c.autoMode);
  EXPECT_EQ(theSystemData.AlreadySkipMode, c.alreadySkip);
  EXPECT_EQ(theSystemData.SkipMode, c.skip);
  // Decide and left presses are left for the key wait; erase and right are taken.
  EXPECT_EQ(theMainWindow.decide.presses != theMainWindow.decide.acknowledged, c.decide);
  EXPECT_EQ(theMainWindow.leftButton.presses != theMainWindow.leftButton.acknowledged, c.left);
  EXPECT_EQ(theMainWindow.windowErase.presses, theMainWindow.windowErase.acknowledged);
  EXPECT_EQ(theMainWindow.rightButton.presses, theMainWindow.rightButton.acknowledged);
}

// Erase and right turn every mode off whatever the settings. A left press keeps only the mode
// whose cancel setting is 0. With ModeExclusive and no input only skip stays on, and with a decide
// press and only the skip cancel set, already-skip is left on.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterpreterModeCancel,
    testing::Values(CancelCase{"nothing", false, false, false, false, 1, 1, 1, 0, 1, 1, 1},
                    CancelCase{"decide", true, false, false, false, 1, 1, 1, 0, 0, 0, 0},
                    CancelCase{"leftKeepsAuto", false, true, false, false, 0, 1, 1, 0, 1, 0, 0},
                    CancelCase{"leftKeepsSkip", false, true, false, false, 1, 1, 0, 0, 0, 0, 1},
                    CancelCase{"erase", false, false, true, false, 0, 0, 0, 0, 0, 0, 0},
                    CancelCase{"right", false, false, false, true, 0, 0, 0, 0, 0, 0, 0},
                    CancelCase{"exclusiveSkipWins", false, false, false, false, 1, 1, 1, 1, 0, 0, 1},
                    CancelCase{"exclusiveAlreadyWins", true, false, false, false, 0, 0, 1, 1, 0, 1, 0}),
    [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// Filled by RecordTimeScale, one entry per Wait.
std::vector<double> seenScales;

// Reads the layers' TimeScale as the Wait instruction starts.
CommandResult RecordTimeScale(ScriptEngine& engine, const CommandArguments&) {
  seenScales.push_back(engine.layerList->TimeScale);
  return nullptr;
}

struct TimeScaleCase {
  const char* name;
  const char* source;
  std::vector<double> scales;
};

class InterpreterTimeScale : public ScriptRunTest, public testing::WithParamInterface<TimeScaleCase> {};

// Wait records the layers' time scale as its instruction starts.
TEST_P(InterpreterTimeScale, IsTheSkipSpeedOnlyWhileAFrameOfModeOneIsSkipped) {
  const ScopedHandler handler(kWaitRow, RecordTimeScale);
  // Local list, detached again at the end because it dies with the test.
  classGraphicLayerList list;
  engine_->layerList = &list;
  // A skip speed of 4 makes a skipped frame show up as scale 4.
  theSystemData.SkipScrollSpeed = 4;
  seenScales.clear();
  EXPECT_TRUE(Run(GetParam().source));
  EXPECT_EQ(seenScales, GetParam().scales);
  engine_->layerList = nullptr;
  theSystemData.SkipScrollSpeed = 1;
}

// Scale 4 appears only between SkipModeSet and SkipModeReset in a frame of ScriptSkipMode(1). Mode
// 0, or already-skip over unread text, leaves it at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterpreterTimeScale,
    testing::Values(
        TimeScaleCase{"skipOnAndOff", "ScriptSkipMode(1); Wait(0); SkipModeSet(); Wait(0); SkipModeReset(); Wait(0);",
                      {1, 4, 1}},
        TimeScaleCase{"neverSkipped", "ScriptSkipMode(0); SkipModeSet(); Wait(0);", {1}},
        TimeScaleCase{"alreadyReadSkipOverUnreadText", "ScriptSkipMode(1); AlreadySkipModeSet(); Wait(0);", {1}}),
    [](const testing::TestParamInfo<TimeScaleCase>& info) { return std::string(info.param.name); });

// The frame thread on the virtual clock ticks the engine's layers in a window of their
// own; Wait(ms) lets that time pass frame by frame and notes how far layer 20 faded.
class InterpreterAnimationClock : public ScriptRunTest {
 protected:
  // An 8×8 window owns the layer list. Layer 20 is visible at Transparency 1000, and the frame
  // thread ticks this window against the fixture's virtual clock.
  InterpreterAnimationClock() {
    window_.width = 8;
    window_.height = 8;
    auto layers = std::make_unique<classGraphicLayerList>();
    list_ = layers.get();
    window_.layers = std::move(layers);
    created_ = window_.Create();
    classGraphicLayer* layer = list_->CreateLayer(20);
    layer->SetVisible(1);
    layer->Transparency = 1000;
    engine_->layerList = list_;
    theSystemData.SkipScrollSpeed = 4;
    theFrameThread.window = &window_;
    FrameThreadStart();
    // The static pointer lets the static handler reach this fixture's clock.
    clock = &clock_;
    levels.clear();
  }
  // Stops the frame thread before destroying the window it ticks, then restores the globals the
  // constructor changed.
  ~InterpreterAnimationClock() override {
    FrameThreadStop();
    theFrameThread.window = &theMainWindow;
    theFrameThread.frameDone.Reset();
    clock = nullptr;
    engine_->layerList = nullptr;
    theSystemData.SkipScrollSpeed = 1;
    window_.Destroy();
    window_.layers.reset();
    platform::ResetMessageQueueForTest();
  }

  // Advances the clock one frame period at a time. Each time it waits until the frame thread is
  // blocked on the clock again, so every period yields a frame before the next advance. It then
  // reads layer 20's Transparency under ScreenLock.
  static CommandResult LetTimePass(ScriptEngine& engine, const CommandArguments& arguments) {
    for (int32_t ms = 0; ms < arguments.Int(0); ms += classFrameThread::kPeriodMs) {
      clock->Advance(classFrameThread::kPeriodMs);
      EXPECT_TRUE(clock->AwaitWaiters(1));
    }
    std::lock_guard hold(ScreenLock);
    levels.push_back(engine.layerList->FindLayer(20)->Transparency);
    return nullptr;
  }

  static inline platform::VirtualClock* clock = nullptr;
  static inline std::vector<double> levels;

  platform::ScopedVirtualClock clock_;
  classWindow window_;
  classGraphicLayerList* list_ = nullptr;
  bool created_ = false;
};

// A fade of 1 per millisecond: 160 ms at 1, 160 ms skipped at 4, 160 ms at 1 again.
TEST_F(InterpreterAnimationClock, AFadeRunsAtTheSkipSpeedWhileSkippedAndAtOneAfter) {
  ASSERT_TRUE(created_);
  // The frame thread must be waiting on the clock before time is advanced.
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  const ScopedHandler handler(kWaitRow, LetTimePass);
  EXPECT_TRUE(Run("ScriptSkipMode(1); GraphicTransmittanceScroll(20, 0, 1000); Wait(160); SkipModeSet();"
                  " Wait(160); SkipModeReset(); Wait(160);"));
  EXPECT_EQ(levels, (std::vector<double>{840, 200, 40}));
}

// Already.dat is written on the UI thread while the game thread marks what it runs: the
// file holds the marks as they stand, and the last write holds them all.
TEST_F(ScriptRunTest, InterpreterMarksReadingWhileAlreadyDatIsWritten) {
  std::string source;
  for (int i = 0; i < 500; ++i) source += "Flag[1]=" + std::to_string(i) + ";";
  WriteScript("start.qns", source);
  ScriptFramePushFile(*engine_, "start.qns");
  // Every code word has a mark, so codeCount is the size of the block.
  const auto size = static_cast<uint32_t>(engine_->frameTop->codeCount);
  std::atomic<bool> over{false};
  int saves = 0;
  // Saving in a do-while gives at least one save, even if the run ends first.
  std::thread ui([&] {
    do {
      EXPECT_TRUE(theAlreadyData.Save());
      ++saves;
    } while (!over);
  });
  EXPECT_TRUE(ScriptThreadRun(*engine_));
  over = true;
  ui.join();
  EXPECT_GT(saves, 0);

  // A save after the run holds every mark. Loading it into a separate object compares the file
  // with memory.
  ASSERT_TRUE(theAlreadyData.Save());
  AlreadyData stored;
  ASSERT_TRUE(stored.Load());
  const uint8_t* marks = theAlreadyData.GetBlock("start.qns", size);
  EXPECT_EQ(std::count(marks, marks + size, 1), 1000) << "the target word and the command of each assignment";
  EXPECT_TRUE(std::equal(marks, marks + size, stored.GetBlock("start.qns", size)));
}

// The player clicks twice: the second click comes the moment the first one has turned
// auto mode off, while the interpreter is still taking the presses. That click must be
// left for the next instruction, which turns auto mode off again.
struct ClickRace {
  static constexpr int kRounds = 2000;
  std::atomic<int> armedRound{0};
  std::atomic<bool> secondClicked{false};
  std::atomic<bool> over{false};
  int round = 0;
  bool expectCancel = false;
  int kept = 0;
  int lost = 0;
};
// Lets the free handler function reach the running test's race.
ClickRace* clickRace = nullptr;

// Spins until done holds; false after a real second (the other side is stuck).
template <typename Done>
bool SpinUntil(Done done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
  }
  return true;
}

// Runs again and again: re-arms auto mode for each round and tells whether the second
// click of the last one turned it off.
CommandResult PlayClickRound(ScriptEngine& engine, const CommandArguments&) {
  ClickRace& race = *clickRace;
  if (race.expectCancel) {
    // The conditional picks which counter to increment.
    ++(theSystemData.AutoMode == 0 ? race.kept : race.lost);
    race.expectCancel = false;
    theSystemData.AutoMode = 1;
    race.armedRound = ++race.round;
  } else if (theSystemData.AutoMode == 0) {
    // On a timeout the round count jumps to kRounds, which ends the loop.
    if (!SpinUntil([&] { return race.secondClicked.load(); })) race.round = ClickRace::kRounds;
    race.secondClicked = false;
    theSystemData.AutoMode = 1;
    race.expectCancel = true;
  }
  // Pointing next back at this instruction repeats the Wait until every round is played.
  if (race.round < ClickRace::kRounds) engine.frameTop->next = engine.frameTop->ip;
  return nullptr;
}

TEST_F(ScriptRunTest, InterpreterKeepsAClickThatComesWhileItTakesTheLastOne) {
  ClickRace race;
  clickRace = &race;
  const ScopedHandler handler(kWaitRow, PlayClickRound);
  theSystemData.AutoMode = 1;
  PressCounter& right = theMainWindow.rightButton;
  // For each round: wait until it is armed, click, wait until auto mode is off, click again and
  // report it.
  std::thread player([&] {
    for (int round = 0; round < ClickRace::kRounds; ++round) {
      if (!SpinUntil([&] { return race.armedRound == round || race.over; }) || race.over) return;
      ++right.presses;
      if (!SpinUntil([] { return theSystemData.AutoMode == 0; })) return;
      ++right.presses;
      race.secondClicked = true;
    }
  });
  EXPECT_TRUE(Run("Wait(0);"));
  race.over = true;
  player.join();
  clickRace = nullptr;
  // Every round was played, and no second click was lost.
  EXPECT_EQ(race.round, ClickRace::kRounds);
  EXPECT_EQ(race.lost, 0) << race.kept << " kept";
}

}  // namespace
}  // namespace quon_test
