/*
 * Runs GameThreadMain on the test thread over the global engine and the global system data, and
 * checks two whole runs. In the first, a return to the title restarts start.qns with its flags
 * kept. In the second, a scenario saves System.dat and exits. The destructor resets the shared
 * globals each test touches, so later tests start clean.
 */
#include "script/game_thread.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"
#include "script/commands/commands.h"
#include "script/interpreter.h"
#include "script_run_support.h"
#include "shell/application_window.h"
#include "shell/global_objects.h"

namespace quon_test {
namespace {

// The handler row the first test swaps out. The script's Wait(0) is expected to reach it.
constexpr int kWaitRow = 146;

// GameThreadMain on the test thread, which is also the UI thread here: it runs the
// global engine over "start.qns" of a temporary game folder.
class GameThread : public ScriptRunTest {
 protected:
  // The window is destroyed only if a test made one, and it is unhooked from system data first.
  ~GameThread() override {
    theSystemData.ApplicationWindow = nullptr;
    if (application_ != nullptr) platform::DestroyWindow(application_);
    platform::ResetMessageQueueForTest();
    theAlreadyData.Clear();
  }

  platform::HWND application_ = nullptr;
};

TEST_F(GameThread, ReturnToTitleRunsTheStartScriptAgainKeepingTheFlags) {
  const CommandHandler previous =
      SetCommandHandlerForTest(kWaitRow, [](ScriptEngine&, const CommandArguments&) -> CommandResult {
        theSystemData.TitleRequested = 1;
        theSystemData.AutoMode = 1;
        return nullptr;
      });
  platform::ScopedVirtualClock clock(5000, 0, true);
  // g_scriptEngine is global, so its flags carry over from earlier tests unless they are reset.
  g_scriptEngine.Flag[1] = 0;
  WriteScript("start.qns", "Flag[1]=Flag[1]+1; if(Flag[1]<3){Wait(0);} Flag[2]=Flag[1];");
  EXPECT_EQ(GameThreadMain(), 0u);
  SetCommandHandlerForTest(kWaitRow, previous);
  EXPECT_EQ(g_scriptEngine.Flag[1], 3);
  EXPECT_EQ(g_scriptEngine.Flag[2], 3);
  EXPECT_EQ(theSystemData.AutoMode, 0);
  EXPECT_EQ(clock.NowMs(), 5000u + 2 * 700);
  EXPECT_EQ(g_scriptEngine.frameTop, nullptr);
}

// The whole way of a scenario that writes System.dat and quits.
TEST_F(GameThread, ScenarioWritesSystemDataAndQuits) {
  platform::WindowSpec spec;
  spec.messageOnly = true;
  spec.procedure = ApplicationWindowProc;
  application_ = platform::CreateWindow(spec);
  ASSERT_NE(application_, nullptr);
  theSystemData.ApplicationWindow = application_;
  // Loads the current System.dat first, so that the save writes over a loaded state.
  theSystemData.Load();
  WriteScript("start.qns",
              "GlobalFlag[10]=2+3*4; GlobalFlag[11]=Random(0,40000); Flag[5]=SystemDataWrite(); ScriptExit(1);"
              " Flag[6]=1;");
  EXPECT_EQ(GameThreadMain(), 0u);
  EXPECT_EQ(g_scriptEngine.Flag[5], 1);
  // ScriptExit(1) ends the run before Flag[6]=1 can run.
  EXPECT_EQ(g_scriptEngine.Flag[6], 0);
  ASSERT_TRUE(folder_.Exists("System.dat"));
  // The drawn value is kept aside, then both fields are overwritten so that the values Load
  // returns can only have come from the file.
  const int32_t drawn = theSystemData.GlobalFlag[11];
  theSystemData.GlobalFlag[10] = 0;
  theSystemData.GlobalFlag[11] = -1;
  ASSERT_TRUE(theSystemData.Load());
  // 2+3*4 yields 14, which shows multiplication binding tighter than addition.
  EXPECT_EQ(theSystemData.GlobalFlag[10], 14);
  EXPECT_EQ(theSystemData.GlobalFlag[11], drawn);
  EXPECT_GE(drawn, 0);
  EXPECT_LE(drawn, 40000);
  // Clears the global flags so the values do not leak into later tests.
  theSystemData.GlobalFlag[10] = 0;
  theSystemData.GlobalFlag[11] = 0;
}

}  // namespace
}  // namespace quon_test
