/*
 * Runs WinMain in-process through the WinMainTest fixture and checks what start-up refuses, what
 * shutdown writes and how the run ends. The start-up table combines default.ini, an injected fault
 * on opening System.dat, the display modes offered and a second holder of the instance lock, then
 * compares the return code, the last box's caption and whether System.dat was rewritten. The
 * shutdown tests swap theGameThread.procedure for small procedures that post quit messages, spin
 * until stop, hold ScreenLock or send messages late. They drive the fixture's virtual clock from
 * watcher threads and catch a forced end through SetProcessEndForTest and RecordProcessEnd. The
 * globals those hooks write are shared across tests, so each test that reads them resets them
 * before RunWinMain.
 */
#include "game/win_main.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/instance_lock.h"
#include "game/main_window.h"
#include "graphics/font_table.h"
#include "graphics/frame_thread.h"
#include "graphics/private_messages.h"
#include "platform/core/last_error.h"
#include "platform/ui/platform_start.h"
#include "platform/ui/virtual_keys.h"
#include "support/held_box.h"
#include "win_main_fixture.h"

namespace {

using quon_test::InodeOf;
using quon_test::ModesOf;
using quon_test::WinMainTest;

// A default.ini under which a failed write of System.dat shows no box: WriteTestFailsQuietly then
// runs, and QuietAsksNothing sees no retry question.
constexpr char kQuietIni[] = "FileWriteFalseContinue=1\r\n";

// A fresh InstanceLock can take the mutex only when no one else holds it, so Taken means WinMain
// has let go of its lock.
bool LockIsFree() {
  InstanceLock lock;
  return lock.Acquire(CurrentMutexName()) == InstanceLock::Result::Taken;
}

// Every open of System.dat fails with access denied until TearDown calls ClearFileFaults, so
// start-up's write test and any later write both fail.
void MakeSystemDatUnwritable() {
  platform::InjectFileFault("System.dat", platform::FileOp::Open, platform::ERROR_ACCESS_DENIED, 1000);
}

// One start-up scenario; with refusal null the run must return 0, show no box and leave the window
// that the game thread closed.
struct StartUpCase {
  const char* name;
  const char* ini;  // default.ini, or null
  bool systemDatUnwritable;
  std::vector<platform::DisplayMode> modes;
  bool lockHeld;
  const char* refusal;  // caption of the box that refuses to start, or null
};

class StartUpTable : public WinMainTest, public ::testing::WithParamInterface<StartUpCase> {};

TEST_P(StartUpTable, RefusesOrRuns) {
  const StartUpCase& test = GetParam();
  // default.ini is written only when the case names one; otherwise start-up uses its own settings.
  if (test.ini) dir.Write("default.ini", test.ini);
  if (test.systemDatUnwritable) {
    MakeSystemDatUnwritable();
  } else {
    // A System.dat holding "old" lets the check below tell whether start-up rewrote it.
    dir.Write("System.dat", "old");
  }
  SetDisplayModeSourceForTest(ModesOf(test.modes));
  // Declared outside the if, so when the case wants it the lock stays held through RunWinMain;
  // inside the block it would be gone before the run.
  InstanceLock other;
  if (test.lockHeld) {
    ASSERT_EQ(other.Acquire(CurrentMutexName()), InstanceLock::Result::Taken);
  }

  EXPECT_EQ(RunWinMain(), test.refusal ? kGameCouldNotRun : 0);

  if (test.refusal) {
    ASSERT_FALSE(boxes.Boxes().empty());
    // Only the last box is checked against the caption, because the refusal is the run's final
    // box.
    EXPECT_EQ(platform::ShiftJisToUtf8(boxes.Boxes().back().request.caption), test.refusal);
    // A refusal comes before the application window exists and before AppClosing is set, so both
    // keep their reset values.
    EXPECT_EQ(theSystemData.ApplicationWindow, nullptr);
    EXPECT_EQ(theSystemData.AppClosing, 0);
  } else {
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_NE(theSystemData.ApplicationWindow, nullptr);
    EXPECT_EQ(theSystemData.AppClosing, 1);  // the game thread ended the run
  }
  if (test.systemDatUnwritable) {
    EXPECT_FALSE(dir.Exists("System.dat"));
  } else {
    // With the lock held, WinMain stops before its write test, so "old" survives; in every other
    // non-faulted case the file is rewritten.
    EXPECT_EQ(dir.Read("System.dat") != "old", !test.lockHeld);  // the write test writes it
  }
}

// 1024 x 768 at 32 bits, the same mode the fixture offers by default.
const platform::DisplayMode kLarge32 = {1024, 768, 32, 60};

// OneLarge16BitMode shows that 640 x 480 at 16 bits is enough while 8 and 15 bits and 320 x 240
// are not. AllTooSmall shows that width 640 and height 480 are each required (639 x 768 and 1024 x
// 479 both fail). With WindowSize=800,600 the minimum becomes 800 x 600, so 800 x 599 is refused.
INSTANTIATE_TEST_SUITE_P(
    StartUp, StartUpTable,
    ::testing::Values(
        StartUpCase{"Runs", nullptr, false, {kLarge32}, false, nullptr},
        StartUpCase{"WriteTestFails", nullptr, true, {kLarge32}, false, "SystemFile Write Error"},
        StartUpCase{"WriteTestFailsQuietly", kQuietIni, true, {kLarge32}, false, nullptr},
        StartUpCase{"NoDisplayModes", nullptr, false, {}, false, "Display Error"},
        StartUpCase{
            "All8Bit", nullptr, false, {{1024, 768, 8, 60}, {1920, 1080, 8, 60}}, false, "Display Error"},
        StartUpCase{"AllTooSmall",
                    nullptr,
                    false,
                    {{639, 768, 32, 60}, {1024, 479, 32, 60}, {320, 240, 16, 60}},
                    false,
                    "Display Error"},
        StartUpCase{"OneLarge16BitMode",
                    nullptr,
                    false,
                    {{320, 240, 32, 60}, {640, 480, 8, 60}, {640, 480, 15, 60}, {640, 480, 16, 60}},
                    false,
                    nullptr},
        StartUpCase{"GameSizeFromTheSettings",
                    "WindowSize=800,600\r\n",
                    false,
                    {{640, 480, 32, 60}, {800, 599, 32, 60}},
                    false,
                    "Display Error"},
        StartUpCase{"SecondCopy", nullptr, false, {kLarge32}, true, "２重起動 Error"}),
    [](const auto& info) { return std::string(info.param.name); });

class StartUp : public WinMainTest {};

// The write-test refusal is a single box with MB_OK | MB_ICONHAND, and the lock taken before the
// test must be released on that early return.
TEST_F(StartUp, WriteTestRefusalReleasesTheLock) {
  MakeSystemDatUnwritable();
  EXPECT_EQ(RunWinMain(), kGameCouldNotRun);
  const auto refusals = BoxesCaptioned("SystemFile Write Error");
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].request.flags, platform::MB_OK | platform::MB_ICONHAND);
  EXPECT_EQ(platform::ShiftJisToUtf8(refusals[0].request.text),
            "フォルダが存在しないか権限が足りない為書き込み出来ませんでした。\n"
            "書き込み権限を持ったユーザーにて実行してください。");
  EXPECT_TRUE(LockIsFree());
}

// PinnedInode keeps Already.dat's inode in use, so any rewrite would have to get a new one; an
// unchanged inode proves the second copy never wrote it, and System.dat is never created.
TEST_F(StartUp, SecondCopyTouchesNothing) {
  dir.Write("Already.dat", quon_test::OneEntryAlreadyDat());
  const ino_t before = quon_test::PinnedInode("Already.dat");
  InstanceLock other;
  ASSERT_EQ(other.Acquire(CurrentMutexName()), InstanceLock::Result::Taken);
  EXPECT_EQ(RunWinMain(), kGameCouldNotRun);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(platform::ShiftJisToUtf8(boxes.Boxes()[0].request.text),
            "同一アプリケーションが既に起動されています");
  EXPECT_EQ(boxes.Boxes()[0].request.flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
  EXPECT_FALSE(dir.Exists("System.dat"));
  EXPECT_EQ(InodeOf("Already.dat"), before);
}

// The desktop mode the platform reports is copied into theSystemData during start-up.
TEST_F(StartUp, DesktopModeTaken) {
  EXPECT_EQ(RunWinMain(), 0);
  const platform::DisplayMode desktop = platform::GetDesktopMode();
  EXPECT_EQ(theSystemData.DesktopWidth, desktop.width);
  EXPECT_EQ(theSystemData.DesktopHeight, desktop.height);
  EXPECT_EQ(theSystemData.DesktopBitsPerPixel, desktop.bitsPerPixel);
}

// SDL's X11 boxes take their locale from the environment.
TEST_F(StartUp, LocaleMadeUtf8ForTheBoxes) {
  // One environment before EnsureUtf8Locale and what it must leave; null means unset, and both
  // sides are compared as "-" then.
  struct Case {
    const char* lcAll;
    const char* lang;
    const char* expectedLcAll;
    const char* expectedLcCtype;
  };
  // LANG=C gains LC_CTYPE=C.UTF-8; LC_ALL=C overrides LC_CTYPE, so it is rewritten itself; an
  // already UTF-8 LANG leaves both untouched.
  const Case cases[] = {
      {nullptr, "C", nullptr, "C.UTF-8"},
      {"C", nullptr, "C.UTF-8", nullptr},
      {nullptr, "C.UTF-8", nullptr, nullptr},
  };
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  // The three variables are saved and restored at the end, so later tests see the environment the
  // process started with.
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i) {
    if (const char* value = std::getenv(names[i])) saved[i] = value;
  }
  // A null value unsets the variable instead of setting it to an empty string.
  auto put = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
  for (const Case& test : cases) {
    put("LC_ALL", test.lcAll);
    // LC_CTYPE is cleared every round, so each case starts from the same state whatever the
    // previous case set.
    put("LC_CTYPE", nullptr);
    put("LANG", test.lang);
    platform::EnsureUtf8Locale();
    const char* lcAll = std::getenv("LC_ALL");
    const char* lcCtype = std::getenv("LC_CTYPE");
    EXPECT_EQ(lcAll ? std::string(lcAll) : "-", test.expectedLcAll ? test.expectedLcAll : "-");
    EXPECT_EQ(lcCtype ? std::string(lcCtype) : "-", test.expectedLcCtype ? test.expectedLcCtype : "-");
  }
  for (int i = 0; i < 3; ++i) put(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

class Shutdown : public WinMainTest {};

// What the forced end of the process found; code is -1 until it came.
std::atomic<int> processEndedWith{-1};
bool systemDatAtProcessEnd = false;
ino_t alreadyDatAtProcessEnd = 0;
bool lockFreeAtProcessEnd = false;
// Stands in for the forced end of the process and records the files and the lock at that moment.
// processEndedWith is stored last; a thread that sees it leave -1 also sees the other three
// values.
void RecordProcessEnd(int code) {
  // Relative paths resolve in the fixture's game folder.
  systemDatAtProcessEnd = std::filesystem::exists("System.dat");
  alreadyDatAtProcessEnd = InodeOf("Already.dat");
  lockFreeAtProcessEnd = LockIsFree();
  processEndedWith = code;
}

// Posts quit code 42 and returns at once, so shutdown goes its normal way without waiting.
uint32_t QuitWith42(classThread*) {
  platform::PostQuitMessage(42);
  return 0;
}

// The quit code becomes WinMain's result, the forced end never happens, and Already.dat is
// rewritten under a new inode with the same bytes it was read from.
TEST_F(Shutdown, ReturnsTheQuitCodeWithBothFilesWritten) {
  dir.Write("Already.dat", quon_test::OneEntryAlreadyDat());
  const ino_t before = quon_test::PinnedInode("Already.dat");
  theGameThread.procedure = QuitWith42;
  SetProcessEndForTest(RecordProcessEnd);
  processEndedWith = -1;
  EXPECT_EQ(RunWinMain(), 42);
  EXPECT_EQ(processEndedWith, -1);
  EXPECT_TRUE(dir.Exists("System.dat"));
  EXPECT_NE(InodeOf("Already.dat"), before);
  EXPECT_EQ(dir.Read("Already.dat"), quon_test::OneEntryAlreadyDat());
  EXPECT_TRUE(LockIsFree());
  // The quit-message path leaves AppClosing at 0, unlike the WM_DESTROY path that the Runs case
  // checks.
  EXPECT_EQ(theSystemData.AppClosing, 0);
}

// Closes the window as the default procedure does but returns 1, the result that the test's name
// reads as finding nothing to play.
uint32_t NoStartScript(classThread*) {
  platform::PostMessage(theSystemData.ApplicationWindow, platform::WM_DESTROY, 0, 0);
  return 1;
}

// A nonzero game thread result turns into kGameCouldNotRun, yet System.dat is still written on the
// way out.
TEST_F(Shutdown, GameThreadThatFoundNothingToPlayFailsTheRun) {
  theGameThread.procedure = NoStartScript;
  EXPECT_EQ(RunWinMain(), kGameCouldNotRun);
  EXPECT_TRUE(dir.Exists("System.dat"));
}

// Values unlikely to be there already, so finding them in the saved files shows the late writes
// were kept.
constexpr int kLastFlag = 5;
constexpr int kLastFont = 3;
constexpr int32_t kLastFontHeight = -31;
// Lets the free function WritesAsItEnds reach the fixture's clock; set at the start of the test.
platform::VirtualClock* shutdownClock = nullptr;

// Its last instruction runs as shutdown has begun: the stop flag is set and the quit
// has been taken.
uint32_t WritesAsItEnds(classThread* self) {
  platform::PostQuitMessage(0);
  while (!self->stop) std::this_thread::yield();
  // Shutdown and the frame thread are waiting on the clock.
  if (!shutdownClock->AwaitWaiters(2)) ADD_FAILURE() << "shutdown never waited for the game thread";
  // These writes happen only after shutdown is waiting for the thread, so they reach the files
  // only if the files are written after the game thread ends.
  theSystemData.GlobalFlag[kLastFlag] = 77;
  FontTable[kLastFont].LogFont.lfHeight = kLastFontHeight;
  return 0;
}

TEST_F(Shutdown, FilesHoldWhatTheGameThreadWroteLast) {
  shutdownClock = &clock;
  theGameThread.procedure = WritesAsItEnds;
  theSystemData.GlobalFlag[kLastFlag] = 0;
  EXPECT_EQ(RunWinMain(), 0);

  // The in-memory font is cleared before Load, so the height found afterwards can only come from
  // the file.
  FontTable[kLastFont] = classFont{};
  // A separate SystemData with defaults then Load, so theSystemData's own memory cannot satisfy
  // the check.
  auto saved = std::make_unique<SystemData>();
  saved->SetDefaults(nullptr);
  ASSERT_TRUE(saved->Load());
  EXPECT_EQ(saved->GlobalFlag[kLastFlag], 77);
  EXPECT_EQ(FontTable[kLastFont].LogFont.lfHeight, kLastFontHeight);
  // Cleared again so later tests do not inherit the changed font.
  FontTable[kLastFont] = classFont{};
}

// The fault starts only after start-up's write test has passed, so only shutdown's write of
// System.dat fails.
uint32_t QuitWithSystemDatUnwritable(classThread*) {
  MakeSystemDatUnwritable();
  platform::PostQuitMessage(0);
  return 0;
}

struct RetryCase {
  const char* name;
  const char* ini;
  // How many retry questions the run should show.
  size_t rounds;
};

class ShutdownRetry : public WinMainTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(ShutdownRetry, UnwritableSystemDatAsksUntilCancel) {
  if (GetParam().ini) dir.Write("default.ini", GetParam().ini);
  theGameThread.procedure = QuitWithSystemDatUnwritable;
  // One retry is granted: the first question gets IDRETRY, the second gets the close answer, so a
  // default run sees two rounds and then gives up.
  int retries = 1;
  answer = [&retries](const platform::MessageBoxRequest& request) {
    if (platform::ShiftJisToUtf8(request.caption) == "ファイルアクセス Error" && retries > 0) {
      --retries;
      return platform::IDRETRY;
    }
    return platform::MessageBoxButtonsFor(request.flags).closeAnswer;
  };
  // Giving up on System.dat does not change the result; the run still returns the quit code 0.
  EXPECT_EQ(RunWinMain(), 0);
  const auto asked = BoxesCaptioned("ファイルアクセス Error");
  ASSERT_EQ(asked.size(), GetParam().rounds);
  for (const auto& box : asked) {
    EXPECT_EQ(box.request.flags, 0x70035u);
    EXPECT_EQ(platform::ShiftJisToUtf8(box.request.text), "ファイル\"System.dat\"に書き込み出来ません");
  }
  // Each round first tries as every write of System.dat does.
  EXPECT_EQ(BoxesCaptioned("File Access Error").size(), GetParam().rounds);
}

INSTANTIATE_TEST_SUITE_P(Shutdown, ShutdownRetry,
                         ::testing::Values(RetryCase{"RetryThenCancel", nullptr, 2},
                                           RetryCase{"QuietAsksNothing", kQuietIni, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Holds StubbornGameThread after the forced end has been recorded, so the test can free it and
// then join it.
std::atomic<bool> releaseStubbornThread{false};

// Posts quit code 5 and ignores the stop flag, so shutdown's wait for it can only end by timing
// out.
uint32_t StubbornGameThread(classThread*) {
  platform::PostQuitMessage(5);
  while (!releaseStubbornThread) std::this_thread::yield();
  return 0;
}

// After 1000 ms of waiting for it, everything is written, the lock is free and the
// process ends with the loop's code.
TEST_F(Shutdown, GameThreadThatNeverEndsEndsTheProcess) {
  dir.Write("Already.dat", quon_test::OneEntryAlreadyDat());
  const ino_t before = quon_test::PinnedInode("Already.dat");
  theGameThread.procedure = StubbornGameThread;
  releaseStubbornThread = false;
  processEndedWith = -1;
  SetProcessEndForTest(RecordProcessEnd);
  // The frame thread waits on the clock between its cycles as well.
  std::thread watcher([&] {
    // Two waiters are shutdown and the frame thread; if they never arrive, 1000 ms are advanced
    // anyway so the run ends with a failure instead of hanging.
    if (!clock.AwaitWaiters(2)) {
      ADD_FAILURE() << "shutdown never waited for the game thread";
      clock.Advance(1000);
      return;
    }
    // At 999 ms both are still waiting and the process has not ended; the last millisecond gives
    // up on the thread.
    clock.Advance(999);
    EXPECT_TRUE(clock.AwaitWaiters(2));
    EXPECT_EQ(processEndedWith, -1);
    clock.Advance(1);
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunWinMain(), 5);
  const std::string log = ::testing::internal::GetCapturedStderr();
  watcher.join();
  EXPECT_EQ(processEndedWith, 5);
  EXPECT_TRUE(systemDatAtProcessEnd);
  EXPECT_NE(alreadyDatAtProcessEnd, before);
  EXPECT_TRUE(lockFreeAtProcessEnd);
  EXPECT_NE(log.find("the game thread did not end"), std::string::npos) << log;
  // The thread is released and joined so it does not outlive the test.
  releaseStubbornThread = true;
  theGameThread.thread->Join(platform::INFINITE);
}

// Real time: the bound only keeps a failure from turning into a hang.
bool ProcessEndsWithin(std::chrono::milliseconds limit) {
  // Polls the atomic in real time, independent of the virtual clock.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (processEndedWith == -1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  return processEndedWith != -1;
}

// Holds ScreenLock for its whole life, so the frame thread cannot finish while it runs.
uint32_t StubbornGameThreadHoldingScreenLock(classThread* self) {
  std::lock_guard lock(ScreenLock);
  return StubbornGameThread(self);
}

// The frame thread waits for ScreenLock then, and is given up on as the game thread is.
TEST_F(Shutdown, GameThreadHoldingScreenLockStillEndsTheProcess) {
  theGameThread.procedure = StubbornGameThreadHoldingScreenLock;
  releaseStubbornThread = false;
  processEndedWith = -1;
  SetProcessEndForTest(RecordProcessEnd);
  std::thread watcher([&] {
    // Each wait of shutdown ends after 1000 ms on the clock; one without a bound never
    // does. The frame thread may still be waiting on the clock as well at first.
    for (int round = 0; round < 4 && !ProcessEndsWithin(std::chrono::milliseconds(200)); ++round) {
      clock.AwaitWaiters(1);
      clock.Advance(1000);
    }
    if (processEndedWith == -1) ADD_FAILURE() << "shutdown waits for the frame thread without end";
    // Always released, even on failure, so the join below cannot hang.
    releaseStubbornThread = true;
  });
  EXPECT_EQ(RunWinMain(), 5);
  watcher.join();
  EXPECT_EQ(processEndedWith, 5);
  EXPECT_TRUE(systemDatAtProcessEnd);
  theGameThread.thread->Join(platform::INFINITE);
  // Once the game thread has let go of ScreenLock, stopping the frame thread must succeed.
  EXPECT_TRUE(FrameThreadStop());
}

// -1 until the late sends return.
std::atomic<platform::LRESULT> lateSystemWrite{-1};
std::atomic<platform::LRESULT> lateAlreadyWrite{-1};

// Both sends come after the quit has been posted; the test expects each to answer 0 and the thread
// to end normally.
uint32_t SendsAfterQuit(classThread*) {
  platform::PostQuitMessage(0);
  lateSystemWrite = platform::SendMessage(theSystemData.ApplicationWindow, MsgSystemDataWrite, 0, 0);
  lateAlreadyWrite = platform::SendMessage(theSystemData.ApplicationWindow, MsgAlreadyDataWrite, 0, 0);
  return 0;
}

TEST_F(Shutdown, SendsAfterTheQuitGetZeroAndTheThreadEnds) {
  theGameThread.procedure = SendsAfterQuit;
  processEndedWith = -1;
  SetProcessEndForTest(RecordProcessEnd);
  EXPECT_EQ(RunWinMain(), 0);
  EXPECT_EQ(lateSystemWrite, 0);
  EXPECT_EQ(lateAlreadyWrite, 0);
  EXPECT_EQ(processEndedWith, -1);
  // Shows the shutdown still wrote System.dat although the thread's own send was answered with 0.
  EXPECT_TRUE(dir.Exists("System.dat"));  // written by the shutdown itself
}

// With no game thread procedure the run fails with kGameCouldNotRun instead of waiting for a
// thread that never posts anything.
TEST_F(Shutdown, NoGameThreadEndsTheRunInsteadOfWaiting) {
  theGameThread.procedure = nullptr;
  EXPECT_EQ(RunWinMain(), kGameCouldNotRun);
  EXPECT_EQ(theSystemData.AppClosing, 1);
  EXPECT_TRUE(dir.Exists("System.dat"));
}

std::atomic<int> heldBoxAnswer{0};

// Creates the game window from the game thread, then shows a box captioned "held" with no parent
// given.
uint32_t OpensTheWindowAndAsks(classThread*) {
  theMainWindow.CreateOnUiThread();
  heldBoxAnswer = platform::MessageBox(nullptr, "t", "held", platform::MB_OK | platform::MB_ICONHAND);
  return 0;
}

// The game thread's box stays up; the player presses Escape on the game window and
// confirms.
TEST_F(Shutdown, BoxLeftOpenIsOverTheGameWindowAndClosesWithTheGame) {
  // HeldBoxes needs to list the child processes of a thread; without that the held box cannot be
  // closed and the test is skipped.
  if (!quon_test::HeldBoxes::CanBeClosed()) GTEST_SKIP() << "no list of child processes per thread";
  theGameThread.procedure = OpensTheWindowAndAsks;
  processEndedWith = -1;
  SetProcessEndForTest(RecordProcessEnd);
  quon_test::HeldBoxes held;
  std::atomic<SDL_Window*> heldOver = nullptr;
  std::atomic<SDL_Window*> questionOver = nullptr;
  // Sends boxes to the display hook below instead of the fixture's recorder.
  const platform::ScopedMessageBoxResponder toTheScreen{platform::MessageBoxResponder()};
  // The quit question is answered IDOK at once. The held box records its parent, posts Escape to
  // the game window and then stays up until HeldBoxes closes it.
  platform::SetMessageBoxDisplayForTest([&](const platform::ShownMessageBox& box, int* answer) {
    if (box.caption != "held") {
      questionOver = box.parent;
      *answer = platform::IDOK;
      return 0;
    }
    heldOver = box.parent;
    platform::PostMessage(theMainWindow.hwnd, platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
    return held.Hold(answer);
  });

  EXPECT_EQ(RunWinMain(), 0);
  EXPECT_NE(heldOver.load(), nullptr);
  // Both boxes must sit over the same window, the game window that the held box was given.
  EXPECT_EQ(heldOver.load(), questionOver.load());
  EXPECT_FALSE(held.Outlived()) << "the box stayed after the game ended";
  EXPECT_EQ(heldBoxAnswer, platform::IDOK);
  // The game thread left its box and ended, so the forced end never ran.
  EXPECT_EQ(processEndedWith, -1) << "the game thread stayed in its box";
}

// Pushes an SDL_QUIT event as a system quit would, then waits for shutdown to set stop.
uint32_t AsksForASystemQuit(classThread* self) {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  while (!self->stop) std::this_thread::yield();
  return 0;
}

// A system quit sets QuitRequested and ends the run with no confirmation box, still writing
// System.dat.
TEST_F(Shutdown, SystemQuitEndsWithoutAQuestion) {
  theGameThread.procedure = AsksForASystemQuit;
  EXPECT_EQ(RunWinMain(), 0);
  EXPECT_EQ(theSystemData.QuitRequested, 1);
  EXPECT_EQ(theSystemData.AppClosing, 0);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(dir.Exists("System.dat"));
}

}  // namespace
