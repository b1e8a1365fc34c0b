/*
 * Exercises the application window procedure on the test thread, which serves as the UI thread.
 * SetUp loads system defaults, puts a block into theAlreadyData, creates the window and records it
 * as theSystemData.ApplicationWindow. One test sends window create and destroy requests from
 * another thread and checks that they ran on the UI thread. A parameterized test checks that save
 * requests answer 1 on a write and 0 on a refused open, with no retry wait and no message box. The
 * last test posts WM_DESTROY from another thread and checks that both files are saved and the loop
 * ends.
 */
#include "game/application_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "graphics/private_messages.h"
#include "graphics/window.h"
#include "platform/core/last_error.h"
#include "win_main_fixture.h"

namespace {

using quon_test::WinMainTest;

class ApplicationWindow : public WinMainTest {
 protected:
  void SetUp() override {
    WinMainTest::SetUp();
    theSystemData.SetDefaults(nullptr);
    theSystemData.Load();  // none there: Save writes from now on
    theAlreadyData.SetFolder(nullptr);
    theAlreadyData.GetBlock("start.qns", 4)[0] = 1;
    window = CreateApplicationWindow();
    theSystemData.ApplicationWindow = window;
    ASSERT_NE(window, nullptr);
  }

  platform::HWND window = nullptr;
};

// Records which thread ran Create and Destroy, and reports both as done.
class CountingWindow : public classWindow {
 public:
  bool Create() override {
    createdOn = std::this_thread::get_id();
    return true;
  }
  bool Destroy() override {
    destroyedOn = std::this_thread::get_id();
    return true;
  }
  std::thread::id createdOn;
  std::thread::id destroyedOn;
};

TEST_F(ApplicationWindow, CreatesAndDestroysOnTheUiThread) {
  CountingWindow target;
  // The object goes in lParam as a classWindow pointer. It is cast through the base first, so the
  // address matches what the procedure reads back.
  const auto object = reinterpret_cast<platform::LPARAM>(static_cast<classWindow*>(&target));
  // Because these start at -1, a request that was never answered cannot pass as the expected 0.
  std::atomic<platform::LRESULT> created{-1};
  std::atomic<platform::LRESULT> destroyed{-1};
  std::atomic<bool> done{false};
  std::thread game([&] {
    created = platform::SendMessage(window, MsgWindowCreate, 0, object);
    destroyed = platform::SendMessage(window, MsgWindowDestroy, 0, object);
    done = true;
  });
  // SendMessage blocks the other thread until the window procedure runs here, so RunUntil must
  // serve this thread's queue until done is set.
  EXPECT_TRUE(platform::RunUntil([&] { return done.load(); }));
  game.join();
  EXPECT_EQ(created, 0);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(target.createdOn, std::this_thread::get_id());
  EXPECT_EQ(target.destroyedOn, std::this_thread::get_id());
}

struct WriteCase {
  const char* name;
  platform::UINT message;
  const char* file;
  bool unwritable;  // and FileWriteFalseContinue set
  platform::LRESULT expected;
};

class WriteRequest : public ApplicationWindow, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteRequest, AnswersTheSaveResult) {
  const WriteCase& test = GetParam();
  if (test.unwritable) {
    theSystemData.FileWriteFalseContinue = 1;
    theAlreadyData.SetQuiet(true);
    // Opens of the case's file fail with access denied, so the save finds the file unwritable.
    platform::InjectFileFault(test.file, platform::FileOp::Open, platform::ERROR_ACCESS_DENIED, 1000);
  }
  const uint64_t start = clock.NowMs();
  EXPECT_EQ(platform::SendMessage(window, test.message, 0, 0), test.expected);
  EXPECT_EQ(dir.Exists(test.file), !test.unwritable);
  // A retry would have advanced the virtual clock.
  EXPECT_EQ(clock.NowMs(), start);  // not one retry
  EXPECT_TRUE(boxes.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    ApplicationWindow, WriteRequest,
    ::testing::Values(WriteCase{"SystemData", MsgSystemDataWrite, "System.dat", false, 1},
                      WriteCase{"SystemDataUnwritable", MsgSystemDataWrite, "System.dat", true, 0},
                      WriteCase{"AlreadyData", MsgAlreadyDataWrite, "Already.dat", false, 1},
                      WriteCase{"AlreadyDataUnwritable", MsgAlreadyDataWrite, "Already.dat", true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplicationWindow, DestroyFromAnotherThreadSavesAndEndsTheLoop) {
  // The thread is joined before the loop, so the message is already queued when GetMessage starts.
  std::thread([this] { platform::PostMessage(window, platform::WM_DESTROY, 0, 0); }).join();
  platform::MSG msg;
  while (platform::GetMessage(&msg)) platform::DispatchMessage(&msg);
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(theSystemData.AppClosing, 1);
  EXPECT_TRUE(dir.Exists("System.dat"));
  EXPECT_TRUE(dir.Exists("Already.dat"));
  EXPECT_TRUE(platform::IsWindow(window));  // only told, never destroyed
}

}  // namespace
