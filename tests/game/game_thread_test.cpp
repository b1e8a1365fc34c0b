/*
 * Runs GameThreadMain on the test thread, which also serves as the UI thread, over start.qns of
 * the temporary game folder. Tests swap the handler of the Wait command row to steer or observe a
 * run, and restore it after GameThreadMain returns. One test checks that a title request reruns
 * the start script with the script flags kept. Another runs a scenario that saves System.dat
 * through a message-only application window and quits; a parameterized one checks when the
 * scenario runs full screen. The fixture's destructor unhooks and destroys the application window,
 * resets the message queue and clears theAlreadyData.
 */
#include "game/game_thread.h"

#include <gtest/gtest.h>

#include "game/application_window.h"
#include "game/main_window.h"
#include "graphics/private_messages.h"
#include "platform/core/clock.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"
#include "script/commands/commands.h"
#include "script/interpreter.h"
#include "script/script_engine.h"
#include "script/script_run_support.h"
#include "shell/already_data.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

// The command-table row that the scripts' Wait calls reach; tests replace its handler.
constexpr int kWaitRow = 146;

// GameThreadMain on the test thread, which is also the UI thread here: it runs the
// global engine over "start.qns" of a temporary game folder.
class GameThread : public ScriptRunTest {
 protected:
  ~GameThread() override {
    theSystemData.ApplicationWindow = nullptr;
    if (application_ != nullptr) platform::DestroyWindow(application_);
    platform::ResetMessageQueueForTest();
    theAlreadyData.Clear();
  }

  platform::HWND application_ = nullptr;
};

TEST_F(GameThread, ReturnToTitleRunsTheStartScriptAgainKeepingTheFlags) {
  // Each Wait now requests the title and turns auto mode on instead of waiting.
  const CommandHandler previous =
      SetCommandHandlerForTest(kWaitRow, [](ScriptEngine&, const CommandArguments&) -> CommandResult {
        theSystemData.TitleRequested = 1;
        theSystemData.AutoMode = 1;
        return nullptr;
      });
  platform::ScopedVirtualClock clock(5000, 0, true);
  g_scriptEngine.Flag[1] = 0;
  // Flag[1] reads 1 and then 2 at the Wait, so the title is requested twice. The third run reaches
  // 3, passes the if and sets Flag[2].
  WriteScript("start.qns", "Flag[1]=Flag[1]+1; if(Flag[1]<3){Wait(0);} Flag[2]=Flag[1];");
  EXPECT_EQ(GameThreadMain(), 0u);
  SetCommandHandlerForTest(kWaitRow, previous);
  EXPECT_EQ(g_scriptEngine.Flag[1], 3);
  EXPECT_EQ(g_scriptEngine.Flag[2], 3);
  EXPECT_EQ(theSystemData.AutoMode, 0);
  // The clock started at 5000, and each of the two returns to title added 700 ms.
  EXPECT_EQ(clock.NowMs(), 5000u + 2 * 700);
  EXPECT_EQ(g_scriptEngine.frameTop, nullptr);
}

// The whole way of a scenario that writes System.dat and quits.
TEST_F(GameThread, ScenarioWritesSystemDataAndQuits) {
  platform::WindowSpec spec;
  spec.messageOnly = true;
  spec.procedure = ApplicationWindowProc;
  // The message-only window with ApplicationWindowProc serves the write request that
  // SystemDataWrite sends.
  application_ = platform::CreateWindow(spec);
  ASSERT_NE(application_, nullptr);
  theSystemData.ApplicationWindow = application_;
  theSystemData.Load();
  // SystemDataWrite should answer 1 into Flag[5]. ScriptExit(1) then ends the run, so Flag[6]
  // stays 0.
  WriteScript("start.qns",
              "GlobalFlag[10]=2+3*4; GlobalFlag[11]=Random(0,40000); Flag[5]=SystemDataWrite(); ScriptExit(1);"
              " Flag[6]=1;");
  EXPECT_EQ(GameThreadMain(), 0u);
  EXPECT_EQ(g_scriptEngine.Flag[5], 1);
  EXPECT_EQ(g_scriptEngine.Flag[6], 0);
  ASSERT_TRUE(folder_.Exists("System.dat"));
  const int32_t drawn = theSystemData.GlobalFlag[11];
  // The two flags are clobbered in memory first, so the values Load brings back can only come from
  // the file.
  theSystemData.GlobalFlag[10] = 0;
  theSystemData.GlobalFlag[11] = -1;
  ASSERT_TRUE(theSystemData.Load());
  EXPECT_EQ(theSystemData.GlobalFlag[10], 14);
  EXPECT_EQ(theSystemData.GlobalFlag[11], drawn);
  EXPECT_GE(drawn, 0);
  EXPECT_LE(drawn, 40000);
  // Zeroed so that later tests start with clean global flags.
  theSystemData.GlobalFlag[10] = 0;
  theSystemData.GlobalFlag[11] = 0;
}

struct StartModeCase {
  const char* name;
  int32_t desktopWidth, desktopHeight, desktopBits;
  uint8_t recordedFullScreen;
  bool fullScreen;  // while the scenario runs, and recorded at its end
};

class GameThreadStartMode : public GameThread, public testing::WithParamInterface<StartModeCase> {
 protected:
  GameThreadStartMode() {
    theSystemData.WindowSize = {640, 480};
    theSystemData.FullScreen = GetParam().recordedFullScreen;
    theSystemData.DesktopWidth = GetParam().desktopWidth;
    theSystemData.DesktopHeight = GetParam().desktopHeight;
    theSystemData.DesktopBitsPerPixel = GetParam().desktopBits;
  }
  ~GameThreadStartMode() override {
    theMainWindow.Destroy();
    theSystemData.WindowSize = savedSize_;
    theSystemData.FullScreen = 0;
    theSystemData.DesktopWidth = 0;
    theSystemData.DesktopHeight = 0;
    theSystemData.DesktopBitsPerPixel = 0;
  }

  // Static because the handler lambda has no capture, so this is the only way it can reach state
  // the test reads.
  static inline bool shownFullScreen = false;

  // Initialized before the constructor body sets 640x480, so it holds the size from before the
  // test.
  const Size2 savedSize_ = theSystemData.WindowSize;
};

// Wait notes how the game window shows the scenario.
TEST_P(GameThreadStartMode, FullScreenWhenTheDesktopCannotShowTheWindowOrTheLastRunEndedSo) {
  const CommandHandler previous =
      SetCommandHandlerForTest(kWaitRow, [](ScriptEngine&, const CommandArguments&) -> CommandResult {
        shownFullScreen = theSystemData.FullScreen == 1 && platform::IsWindowFullScreen(theMainWindow.hwnd);
        return nullptr;
      });
  platform::ScopedVirtualClock clock(5000, 0, true);
  // Set to the opposite of the expectation, so a run whose Wait never fires fails the check.
  shownFullScreen = !GetParam().fullScreen;
  WriteScript("start.qns", "Wait(0);");
  EXPECT_EQ(GameThreadMain(), 0u);
  SetCommandHandlerForTest(kWaitRow, previous);
  EXPECT_EQ(shownFullScreen, GetParam().fullScreen);
  EXPECT_EQ(theSystemData.FullScreen, GetParam().fullScreen ? 1 : 0);
  EXPECT_FALSE(platform::IsWindowFullScreen(theMainWindow.hwnd)) << "a window again at the end";
  // Entering full screen and going back each add 500 ms of virtual clock, giving 6000 in all; a
  // windowed run leaves the clock at 5000.
  EXPECT_EQ(clock.NowMs(), 5000u + (GetParam().fullScreen ? 2 * 500 : 0)) << "the display settles after each switch";
}

// These cases go full screen when the desktop is only as wide or only as high as the 640x480
// window, has 8 bits per pixel, or the last run ended full screen. A larger desktop, or one of
// unknown size, stays windowed.
INSTANTIATE_TEST_SUITE_P(Cases, GameThreadStartMode,
                         testing::Values(StartModeCase{"largerDesktop", 1024, 768, 24, 0, false},
                                         StartModeCase{"unknownDesktop", 0, 0, 0, 0, false},
                                         StartModeCase{"asWideAsTheGame", 640, 768, 24, 0, true},
                                         StartModeCase{"asHighAsTheGame", 1024, 480, 24, 0, true},
                                         StartModeCase{"eightBits", 1024, 768, 8, 0, true},
                                         StartModeCase{"recordedFullScreen", 1024, 768, 24, 1, true}),
                         [](const testing::TestParamInfo<StartModeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quon_test
