/*
 * Checks the script's system commands by calling them through a CommandCaller and watching their
 * effects. Some effects land in the global theSystemData, some in the engine, and others show up
 * as messages recorded by a FakeGameWindow. The fixture gives every setting a known start value
 * and, on teardown, restores the frame period, the full-screen flag, the four cursor name buffers
 * and both cursor handles. Later tests therefore inherit nothing from the shared globals. One test
 * saves and loads cursors on a second thread while the game thread changes the same data under
 * SystemDataLock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "command_call.h"
#include "fake_game_window.h"
#include "game/main_window.h"
#include "graphics/frame_thread.h"
#include "graphics/private_messages.h"
#include "graphics/window.h"
#include "graphics/window_icons.h"
#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "platform/ui/cursor.h"
#include "platform/ui/icon.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"
#include "resources/icons.h"
#include "script/key_waits.h"
#include "script_run_support.h"
#include "shell/default_ini.h"
#include "shell/system_data.h"
#include "support/scoped_variable.h"

namespace quon_test {
namespace {

class SystemCommands : public ScriptRunTest {
 protected:
  // These start values are what the read-back expectations rely on. For example, SkipScrollSpeed
  // starts at 4, so ignored calls must still return 4.
  SystemCommands() : call(*engine_) {
    theSystemData.TextSpeed = 30;
    theSystemData.AutoSpeed = 1000;
    theSystemData.AutoModeCharactorWait = 50;
    theSystemData.TransitionMode = 2;
    theSystemData.TransitionSkip = 0;
    theSystemData.SkipScrollSpeed = 4;
    theSystemData.FullScreen = 0;
    theSystemData.DefaultKeyinSoundStop = 0;
    theSystemData.CursorAutoHide = 0;
  }
  // Only the globals that tests change are put back. The cursor names are cleared under
  // SystemDataLock because the racing test reads them from another thread.
  ~SystemCommands() override {
    theFrameThread.period = classFrameThread::kPeriodMs;
    theSystemData.FullScreen = 0;
    std::lock_guard lock(SystemDataLock);
    // Writing a terminator at index 0 empties each fixed-size name buffer without touching the
    // rest of it.
    for (char* name : {theSystemData.NormalCursorFile, theSystemData.SelectCursorFile,
                       theSystemData.NormalCursorSetting, theSystemData.SelectCursorSetting}) {
      name[0] = '\0';
    }
    theSystemData.NormalCursor = nullptr;
    theSystemData.SelectCursor = nullptr;
  }

  // Records every message sent to the game window. Tests clear messages before acting and filter
  // them by kind with Of().
  FakeGameWindow window;
  CommandCaller call;
};

// Settings.

struct QualityCase {
  // The arguments passed to the command.
  std::vector<Argument> arguments;
  // The value expected in theSystemData.TransitionMode after the call.
  int32_t stored;
  // The value TransitionModeGet is expected to return, always one less than the stored value.
  int32_t readBack;
};

TEST_F(SystemCommands, TransitionModeStoresTheQualityOneHigherAndEveryCountSetsThePeriod) {
  // Each argument is clamped to -2..1 and stored one higher. So -7 and INT_MIN store -1, -1 stores
  // 0, and 5 stores 2. Calls that do not pass exactly one integer leave the preset 2, which reads
  // back as 1.
  const QualityCase cases[] = {
      {{-7}, -1, -2},     {{-2}, -1, -2},        {{-1}, 0, -1},      {{0}, 1, 0},        {{1}, 2, 1},
      {{5}, 2, 1},        {{INT_MIN}, -1, -2},   {{}, 2, 1},         {{0, 0}, 2, 1},     {{std::string("1")}, 2, 1},
      {{std::monostate{}}, 2, 1},
  };
  for (const char* command : {"TransitionMode", "TransitionModeSet"}) {
    for (const QualityCase& c : cases) {
      // Resetting both values before every case makes the period check prove something. Each call,
      // even one whose arguments are ignored, must put the frame period back to kPeriodMs.
      theSystemData.TransitionMode = 2;
      theFrameThread.period = 1;
      EXPECT_EQ(call(command, c.arguments), std::nullopt);
      EXPECT_EQ(theSystemData.TransitionMode, c.stored) << command << " with " << c.arguments.size();
      EXPECT_EQ(call("TransitionModeGet"), c.readBack);
      EXPECT_EQ(theFrameThread.period, classFrameThread::kPeriodMs) << command;
    }
  }
}

struct SetterCase {
  const char* set;
  const char* get;
};

TEST_F(SystemCommands, SettersTakeExactlyOneIntegerAndGettersReadBack) {
  const SetterCase setters[] = {
      {"TextSpeedSet", "TextSpeedGet"},
      {"AutoSpeedSet", "AutoSpeedGet"},
      {"AutoModeCharactorWaitSet", "AutoModeCharactorWaitGet"},
  };
  for (const SetterCase& s : setters) {
    // 77 is set first so that an ignored call shows up as the getter still returning 77.
    call(s.set, {77});
    // Ignored forms: no arguments, two integers, a string, and an empty argument.
    for (const std::vector<Argument>& ignored : std::vector<std::vector<Argument>>{
             {}, {10, 20}, {std::string("10")}, {std::monostate{}}}) {
      EXPECT_EQ(call(s.set, ignored), std::nullopt);
      EXPECT_EQ(call(s.get), 77) << s.set << " with " << ignored.size() << " arguments";
    }
    // The values are stored exactly as given, with no clamping, from negatives up to INT32_MAX.
    for (const int32_t value : {-5, 0, 45, INT32_MAX}) {
      call(s.set, {value});
      EXPECT_EQ(call(s.get), value) << s.set;
    }
  }
}

TEST_F(SystemCommands, TransitionSkipIsAFlag) {
  // Any nonzero argument is stored as 1. A second argument makes the call change nothing.
  for (const char* command : {"TransitionSkip", "TransitionSkipSet"}) {
    call(command, {7});
    EXPECT_EQ(theSystemData.TransitionSkip, 1);
    EXPECT_EQ(call("TransitionSkipGet"), 1);
    call(command, {1, 0});
    EXPECT_EQ(call("TransitionSkipGet"), 1) << "two arguments change nothing";
    call(command, {0});
    EXPECT_EQ(call("TransitionSkipGet"), 0);
  }
}

TEST_F(SystemCommands, SkipScrollSpeedTakesOnlyPositiveValues) {
  // The command always returns the current speed and takes only a positive argument. Zero and
  // negatives leave 4 in place.
  EXPECT_EQ(call("SkipScrollSpeed"), 4);
  EXPECT_EQ(call("SkipScrollSpeed", {0}), 4);
  EXPECT_EQ(call("SkipScrollSpeed", {-3}), 4);
  EXPECT_EQ(call("SkipScrollSpeed", {9}), 9);
  EXPECT_EQ(theSystemData.SkipScrollSpeed, 9);
}

// fullScreen is the starting flag. commands lists the WM_COMMAND wParams expected, which is empty
// when nothing should be sent.
struct FullScreenCase {
  uint8_t fullScreen;
  std::vector<Argument> arguments;
  std::vector<WPARAM> commands;
};

TEST_F(SystemCommands, FullScreenModeSendsTheMenuCommandOnlyForAChange) {
  // Two integers use only the first, so {5, 0} from windowed mode asks for full screen. No
  // argument, or a string, sends nothing.
  const FullScreenCase cases[] = {
      {0, {1}, {kMenuFullScreenMode}}, {0, {0}, {}},  {1, {0}, {kMenuWindowMode}}, {1, {1}, {}},
      {0, {5, 0}, {kMenuFullScreenMode}}, {0, {}, {}}, {0, {std::string("1")}, {}},
  };
  for (const char* command : {"FullScreenMode", "FullScreenModeSet"}) {
    for (const FullScreenCase& c : cases) {
      window.messages.clear();
      theSystemData.FullScreen = c.fullScreen;
      EXPECT_EQ(call(command, c.arguments), std::nullopt);
      std::vector<WPARAM> sent;
      for (const Seen& seen : window.Of(platform::WM_COMMAND)) sent.push_back(seen.wParam);
      EXPECT_EQ(sent, c.commands) << command << " in full screen " << int{c.fullScreen};
      // The getter still returns the starting flag. Sending the menu command does not change
      // FullScreen through the fake window.
      EXPECT_EQ(call("FullScreenModeGet"), c.fullScreen);
    }
  }
}

// Questions.

struct ConfirmationCase {
  std::vector<Argument> arguments;
  // The reply the fake window gives to the box.
  LRESULT answer;
  UINT box;  // 0: none
  const char* caption;
  std::optional<int32_t> result;  // nothing: no value
};

TEST_F(SystemCommands, ConfirmationAsksWithTheBoxOfItsType) {
  const std::string caption = "Title";
  const std::string text = "Sure?";
  // With one text, the default caption is used. A third argument picks the box: 0 gives OK/Cancel,
  // 1 gives a notice that yields 1 whatever the reply, and 2 gives yes/no, where reply 1 yields 1
  // and reply 7 yields 0. A type of 3 or -1 shows no box and yields 0, and a string type falls
  // back to OK/Cancel. No arguments yields no value, and a lone integer yields 0 without a box.
  const ConfirmationCase cases[] = {
      {{text}, 1, MsgAskOkCancel, "確認", 1},
      {{text}, 2, MsgAskOkCancel, "確認", 0},
      {{caption, text}, 1, MsgAskOkCancel, "Title", 1},
      {{caption, text, 0}, 0, MsgAskOkCancel, "Title", 0},
      {{caption, text, 1}, 0, MsgNotice, "Title", 1},
      {{caption, text, 2}, 1, MsgAskYesNo, "Title", 1},
      {{caption, text, 2}, 7, MsgAskYesNo, "Title", 0},
      {{caption, text, 3}, 1, 0, "", 0},
      {{caption, text, -1}, 1, 0, "", 0},
      {{caption, text, std::string("2")}, 1, MsgAskOkCancel, "Title", 1},
      {{}, 1, 0, "", std::nullopt},
      {{7}, 1, 0, "", 0},
  };
  for (const ConfirmationCase& c : cases) {
    window.messages.clear();
    window.answer = c.answer;
    EXPECT_EQ(call("Confirmation", c.arguments), c.result) << c.arguments.size() << " arguments";
    std::vector<Seen> boxes;
    // All three box kinds are collected, so a box of the wrong kind fails as surely as an extra
    // box does.
    for (const UINT box : {MsgAskOkCancel, MsgNotice, MsgAskYesNo}) {
      for (const Seen& seen : window.Of(box)) boxes.push_back(seen);
    }
    if (c.box == 0) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, c.box);
    EXPECT_EQ(boxes[0].caption, c.caption);
    EXPECT_EQ(boxes[0].text, text);
  }
}

// Flags.

TEST_F(SystemCommands, KeyinSoundStopIsStoredInvertedInSystemDat) {
  // The command answers with the logical flag, while the field keeps its inverse: setting 1 stores
  // 0.
  EXPECT_EQ(call("DefaultKeyinSoundStopSet", {1}), 1);
  EXPECT_EQ(theSystemData.DefaultKeyinSoundStop, 0);
  EXPECT_EQ(call("DefaultKeyinSoundStopGet"), 1);
  // Marked loaded for the save and cleared again at the end, so the flag does not outlive this
  // test.
  theSystemData.SystemDataLoaded = true;
  ASSERT_TRUE(theSystemData.Save());
  const std::string file = folder_.Read("System.dat");
  ASSERT_GE(file.size(), 80u);
  // Preset to all ones, so that reading 0 proves the file held 0.
  uint32_t stored = 0xFFFFFFFF;
  // The four bytes at offset 76 of the saved file hold the inverted flag, read in host byte order.
  std::memcpy(&stored, file.data() + 76, 4);
  EXPECT_EQ(stored, 0u);

  EXPECT_EQ(call("DefaultKeyinSoundStopSet", {0}), 0);
  EXPECT_EQ(theSystemData.DefaultKeyinSoundStop, 1);
  // With no argument, or with a string, the command only reports the current flag.
  EXPECT_EQ(call("DefaultKeyinSoundStopSet"), 0) << "without an argument it only reads";
  EXPECT_EQ(call("DefaultKeyinSoundStopSet", {std::string("1")}), 0);
  theSystemData.SystemDataLoaded = false;
}

TEST_F(SystemCommands, AlreadyNoWaitModeAndTheAutoHideTime) {
  // Any nonzero argument is stored as 1 in the engine, and each call returns the value in force
  // after it.
  EXPECT_EQ(call("AlreadyNoWaitModeSet", {9}), 1);
  EXPECT_EQ(engine_->alreadyNoWaitMode, 1);
  EXPECT_EQ(call("AlreadyNoWaitModeSet"), 1);
  EXPECT_EQ(call("AlreadyNoWaitModeGet"), 1);
  EXPECT_EQ(call("AlreadyNoWaitModeSet", {0}), 0);
  EXPECT_EQ(call("AlreadyNoWaitModeGet"), 0);

  // The auto-hide time is stored as given and returned. An empty argument only reads it.
  EXPECT_EQ(call("CursorAutoHide", {3000}), 3000);
  EXPECT_EQ(call("CursorAutoHide"), 3000);
  EXPECT_EQ(call("CursorAutoHide", {std::monostate{}}), 3000);
  EXPECT_EQ(theSystemData.CursorAutoHide, 3000);
}

TEST_F(SystemCommands, NowScriptStateGetTellsWhereTheAreaScriptCameFrom) {
  // The getter reports AreaScriptFromChoice as it stands.
  AreaScriptFromChoice = 1;
  EXPECT_EQ(call("NowScriptStateGet"), 1);
  AreaScriptFromChoice = 0;
  EXPECT_EQ(call("NowScriptStateGet"), 0);
}

TEST_F(SystemCommands, ExclusiveCheckIsOneOnlyForElevenZeros) {
  // The result is 1 only for exactly eleven arguments that are zero in the bits read. Ten zeros,
  // no arguments, or any single 1 gives 0.
  const std::vector<Argument> zeros(11, 0);
  EXPECT_EQ(call("ExclusiveCheck", zeros), 1);
  EXPECT_EQ(call("ExclusiveCheck"), 0);
  EXPECT_EQ(call("ExclusiveCheck", std::vector<Argument>(10, 0)), 0);
  for (size_t i = 0; i < 11; ++i) {
    std::vector<Argument> one = zeros;
    one[i] = 1;
    EXPECT_EQ(call("ExclusiveCheck", one), 0) << "argument " << i;
  }
  // Bits above the ones read are ignored. Argument 1 is taken from its low 16 bits and argument 3
  // from its low byte, so these values still count as zero.
  std::vector<Argument> highBits = zeros;
  highBits[1] = 0x10000;  // above the 16 bits it is taken from
  highBits[3] = 0x100;    // above the byte
  EXPECT_EQ(call("ExclusiveCheck", highBits), 1);
  EXPECT_EQ(call("DebugModeCheck"), 0);
}

// The clock.

TEST_F(SystemCommands, TheClockRowsReadTheLocalTime) {
  // A fixed zone nine hours ahead of UTC with no daylight saving keeps the expected local fields
  // independent of the host's zone.
  ScopedVariable zone("TZ", "JST-9");
  // tzset makes the C library read TZ again before local times are computed.
  tzset();
  // 2024-06-02 04:45:07.123 UTC: a Sunday, 13:45 in Japan.
  platform::ScopedVirtualClock clock(0, 1717303507123);
  EXPECT_EQ(call("Year"), 2024);
  EXPECT_EQ(call("Month"), 6);
  EXPECT_EQ(call("Day"), 2);
  EXPECT_EQ(call("Hour"), 13);
  EXPECT_EQ(call("Minute"), 45);
  EXPECT_EQ(call("Second"), 7);
  EXPECT_EQ(call("Millisecond"), 123);
  // Week counts from 0 on Sunday.
  EXPECT_EQ(call("Week"), 0);
  // 24 * 3600 * 1000 * 6 = 518,400,000 ms still fits in an int. Six days later the weekday is 6
  // and the day of the month is 8.
  clock.Advance(24 * 3600 * 1000 * 6);
  EXPECT_EQ(call("Week"), 6);
  EXPECT_EQ(call("Day"), 8);
}

TEST_F(SystemCommands, PlayTimeCountsSecondsFromTheResetAcrossTheClocksWrap) {
  // The second start lies 1000 ms below the 32-bit wrap. Advancing 2500 takes the clock from
  // 4294966295 to 1499, and an unsigned difference still gives 2500 ms, which is 2 seconds.
  for (const uint64_t start : {uint64_t{1000}, uint64_t{0xFFFFFFFF} - 1000}) {
    platform::ScopedVirtualClock clock(start);
    // The earlier 500 seconds must be dropped by the reset, not added to the result.
    theSystemData.PlayTimeSeconds = 500;
    EXPECT_EQ(call("PlayTimeReset"), std::nullopt);
    EXPECT_EQ(call("PlayTime"), 0);
    clock.Advance(2500);
    EXPECT_EQ(call("PlayTime"), 2) << "from " << start;
  }
}

// A save on another thread takes the play-time pair whole while the game thread resets
// it, and the cursors are loaded from whole names while a script changes them.
TEST_F(SystemCommands, RacingSavesAndCursorLoadsSeeWholeValues) {
  // A 200-character name alternates with a short one, so a torn copy would show up as a mixture of
  // the two.
  const std::string longName(200, 'a');
  std::mutex namesMutex;
  std::set<std::string> namesAsked;
  // Records each name the loader is asked for. It returns no cursor, so only the names matter.
  const CursorFileLoader previous = SetCursorFileLoaderForTest([&](const char* name) -> platform::HCURSOR {
    std::lock_guard lock(namesMutex);
    namesAsked.insert(name);
    return nullptr;
  });
  theSystemData.SystemDataLoaded = true;
  // The pair the loop sets, already there for the first save.
  const auto setPlayTime = [] {
    std::lock_guard lock(SystemDataLock);
    theSystemData.PlayTimeSeconds = 1000;
    // Starting 50 s back, a save taken in this state stores 1000 + 50 = 1050, or 1051 if the clock
    // ticks in between. A save taken after the reset stores 0 or 1.
    theSystemData.PlayTimeStart = platform::timeGetTime() - 50'000;
  };
  setPlayTime();
  std::atomic<bool> stop{false};
  std::atomic<int> saves{0};
  std::vector<uint32_t> saved;
  std::thread saver([&] {
    while (!stop) {
      theSystemData.Save();
      LoadConfiguredCursors();
      const std::string file = folder_.Read("System.dat");
      // A read that finds the file shorter than the play-time field is skipped rather than
      // counted.
      if (file.size() < 92) continue;
      uint32_t playTime = 0;
      // The four bytes at offset 88 hold the saved play time.
      std::memcpy(&playTime, file.data() + 88, 4);
      saved.push_back(playTime);
      ++saves;
    }
  });
  // The game thread keeps racing until the saver has finished 200 whole saves.
  for (int i = 0; saves < 200; ++i) {
    setPlayTime();
    call("PlayTimeReset");
    call("CursorLoad", {0, i % 2 == 0 ? longName : std::string("b.cur")});
  }
  stop = true;
  saver.join();
  SetCursorFileLoaderForTest(previous);
  theSystemData.SystemDataLoaded = false;
  for (const uint32_t playTime : saved) {
    // Any other value means the seconds and the start were read from two different states.
    EXPECT_TRUE(playTime <= 1 || (playTime >= 1050 && playTime <= 1051)) << playTime;
  }
  // Every name the loader saw must be one of the two whole names.
  for (const std::string& name : namesAsked) EXPECT_TRUE(name == longName || name == "b.cur") << name;
}

// Cursors and the icon.

platform::Cursor kFound;

// Installs a loader that records each name asked for and returns no cursor for "missing.cur", or
// kFound otherwise. The destructor restores the previous loader.
class CursorLoad : public SystemCommands {
 protected:
  CursorLoad() {
    previous_ = SetCursorFileLoaderForTest([this](const char* name) -> platform::HCURSOR {
      asked.push_back(name);
      return std::string(name) == "missing.cur" ? nullptr : &kFound;
    });
  }
  ~CursorLoad() override { SetCursorFileLoaderForTest(previous_); }

  // Each WM_SETCURSOR sent to the window counts as one time the cursor was shown.
  size_t CursorShows() const { return window.Of(platform::WM_SETCURSOR).size(); }

  std::vector<std::string> asked;

 private:
  CursorFileLoader previous_;
};

TEST_F(CursorLoad, ALoadedNormalCursorShowsAtOnce) {
  // Kind 0 is the normal cursor. Its name and handle are stored, it becomes the main window's and
  // the class cursor, and it is shown once.
  call("CursorLoad", {0, std::string("hand.cur")});
  EXPECT_STREQ(theSystemData.NormalCursorFile, "hand.cur");
  EXPECT_EQ(theSystemData.NormalCursor.load(), &kFound);
  EXPECT_EQ(theMainWindow.cursor.load(), &kFound);
  EXPECT_EQ(platform::GetClassCursor(window.handle), &kFound);
  EXPECT_EQ(CursorShows(), 1u);
  EXPECT_EQ(asked, std::vector<std::string>{"hand.cur"});
}

TEST_F(CursorLoad, TheSelectCursorIsLoadedButNotShown) {
  // Kind 1 is loaded and stored, but it is neither shown nor allowed to touch the normal cursor.
  call("CursorLoad", {1, std::string("point.cur")});
  EXPECT_STREQ(theSystemData.SelectCursorFile, "point.cur");
  EXPECT_EQ(theSystemData.SelectCursor.load(), &kFound);
  EXPECT_EQ(theSystemData.NormalCursor.load(), nullptr);
  EXPECT_EQ(CursorShows(), 0u);
}

TEST_F(CursorLoad, AMissingFileKeepsTheCursorThereWas) {
  call("CursorLoad", {0, std::string("hand.cur")});
  // The name is updated even though the file gave no cursor, and the previous handle stays.
  call("CursorLoad", {0, std::string("missing.cur")});
  EXPECT_STREQ(theSystemData.NormalCursorFile, "missing.cur");
  EXPECT_EQ(theSystemData.NormalCursor.load(), &kFound);
}

TEST_F(CursorLoad, ANameTooLongForTheFieldIsRefused) {
  call("CursorLoad", {0, std::string("hand.cur")});
  asked.clear();
  window.messages.clear();
  // Names of 260 characters or more do not fit the field. They are neither stored, loaded nor
  // shown, and the earlier name remains.
  call("CursorLoad", {0, std::string(300, 'x')});
  call("CursorLoad", {1, std::string(260, 'x')});
  EXPECT_STREQ(theSystemData.NormalCursorFile, "hand.cur");
  EXPECT_STREQ(theSystemData.SelectCursorFile, "");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(CursorShows(), 0u);
  // 259 characters plus the terminator fit, so this name is taken.
  call("CursorLoad", {1, std::string(259, 'x')});
  EXPECT_EQ(std::strlen(theSystemData.SelectCursorFile), 259u);
}

TEST_F(CursorLoad, OneArgumentFallsBackToTheSettingElseTheArrow) {
  std::strcpy(theSystemData.NormalCursorSetting, "setting.cur");
  call("CursorLoad", {0, std::string("hand.cur")});
  asked.clear();
  // With only the kind, the file name is emptied and the cursor is loaded from
  // NormalCursorSetting.
  call("CursorLoad", {0});
  EXPECT_STREQ(theSystemData.NormalCursorFile, "");
  EXPECT_EQ(asked, std::vector<std::string>{"setting.cur"});
  EXPECT_EQ(theMainWindow.cursor.load(), &kFound);

  theSystemData.NormalCursorSetting[0] = '\0';
  call("CursorLoad", {0, std::string("hand.cur")});
  // With the setting empty as well, the handle becomes null, which the window shows as the system
  // arrow.
  call("CursorLoad", {0});
  EXPECT_EQ(theSystemData.NormalCursor.load(), nullptr) << "the system arrow";
  EXPECT_EQ(theMainWindow.cursor.load(), nullptr);
}

TEST_F(CursorLoad, OtherCursorsAndMissingArgumentsDoNothing) {
  // A kind other than 0 or 1, a lone -1, and a string kind each ask the loader for nothing.
  for (const std::vector<Argument>& arguments : std::vector<std::vector<Argument>>{
           {}, {2, std::string("hand.cur")}, {-1}, {std::string("0"), std::string("hand.cur")}}) {
    call("CursorLoad", arguments);
  }
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(CursorShows(), 0u);
}

TEST_F(SystemCommands, CursorShowAndHideAskTheGameWindow) {
  window.messages.clear();
  call("CursorHide");
  call("CursorShow");
  // Each command sends exactly one message, in call order.
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(window.messages[0].message, MsgCursorHide);
  EXPECT_EQ(window.messages[1].message, MsgCursorShow);
}

// An id without an icon gets the game's own, so the window never loses its icon.
TEST_F(SystemCommands, WindowIconChangeSetsBothIconsFromTheLow16Bits) {
  // The game's own icon handle, which every id below must end up setting.
  const platform::LPARAM gameIcon = reinterpret_cast<platform::LPARAM>(LoadIconResource(kGameIconId));
  ASSERT_NE(gameIcon, 0);
  // 217 and 0x10000 + 217 share their low 16 bits, and 5 and -1 are also tried. For each one, both
  // WM_SETICON messages carry the game's icon.
  for (const int32_t id : {217, 0x10000 + 217, 5, -1}) {
    window.messages.clear();
    call("WindowIconChange", {id});
    const std::vector<Seen> set = window.Of(platform::WM_SETICON);
    ASSERT_EQ(set.size(), 2u) << id;
    // The big icon is set before the small one.
    EXPECT_EQ(set[0].wParam, platform::ICON_BIG);
    EXPECT_EQ(set[1].wParam, platform::ICON_SMALL);
    EXPECT_EQ(set[0].lParam, gameIcon);
    EXPECT_EQ(set[1].lParam, gameIcon);
  }
  window.messages.clear();
  // No argument, or a string id, sets no icon at all.
  call("WindowIconChange");
  call("WindowIconChange", {std::string("217")});
  EXPECT_TRUE(window.Of(platform::WM_SETICON).empty());
}

}  // namespace
}  // namespace quon_test
