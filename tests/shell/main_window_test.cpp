/*
 * Tests the main window's close confirmation and its full-screen commands by driving it through
 * the platform message queue. Escape and the close box each ask with an OK/Cancel box. Cancel
 * keeps the window, while OK destroys it, sets theSystemData.QuitRequested and ends the loop with
 * WM_QUIT. Because that flag lives in the global theSystemData, the fixture clears it before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"
#include "shell/main_window.h"
#include "shell/private_messages.h"
#include "window_fixture.h"

namespace window_test {
namespace {

class MainWindowClose : public WindowTest {
 protected:
  void SetUp() override {
    theSystemData.QuitRequested = 0;
    WindowTest::SetUp();
  }
  void TearDown() override {
    theSystemData.QuitRequested = 0;
    WindowTest::TearDown();
  }

  // Builds the main window with the fixture's size and fake layers in place of real ones.
  std::unique_ptr<classWindow> MakeWindow() override {
    auto window = std::make_unique<classMainWindow>();
    window->width = kWidth;
    window->height = kHeight;
    window->layers = std::make_unique<FakeLayers>();
    return window;
  }

  // Dispatches what is queued; true when the loop was told to end.
  static bool DispatchSeeingQuit() {
    bool quit = false;
    platform::MSG msg;
    while (platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
      // WM_QUIT is still dispatched, so draining continues past it and the quit is reported
      // afterwards.
      if (msg.message == platform::WM_QUIT) quit = true;
      platform::DispatchMessage(&msg);
    }
    return quit;
  }
};

TEST_F(MainWindowClose, EscapeAndTheCloseBoxAskAndCancelKeepsPlaying) {
  const platform::ScopedMessageBoxResponder cancel([](const platform::MessageBoxRequest&) {
    return platform::IDCANCEL;
  });
  const platform::MessageBoxRecorder boxes;
  PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
  PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_FALSE(DispatchSeeingQuit());

  // Escape's press and release give one box between them and the close event gives another, for
  // two in all.
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  for (const platform::RecordedMessageBox& box : boxes.Boxes()) {
    // Box strings are Shift-JIS, so they are converted before comparing.
    EXPECT_EQ(platform::ShiftJisToUtf8(box.request.text), "終了します。よろしいですか？");
    EXPECT_EQ(platform::ShiftJisToUtf8(box.request.caption), "確認");
    EXPECT_EQ(box.request.flags, platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
  }
  EXPECT_TRUE(platform::IsWindow(hwnd()));
  EXPECT_EQ(theSystemData.QuitRequested, 0);
}

TEST_F(MainWindowClose, OkEndsTheGameAndTheMessageLoop) {
  const platform::ScopedMessageBoxResponder ok([](const platform::MessageBoxRequest&) { return platform::IDOK; });
  // The handle is saved first because the close destroys the window.
  const HWND closed = hwnd();
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(DispatchSeeingQuit());
  EXPECT_FALSE(platform::IsWindow(closed));
  EXPECT_EQ(theSystemData.QuitRequested, 1);
  EXPECT_EQ(window_->destroyed, 1);
}

using MainWindowCommands = MainWindowClose;

// Each command switches only from the other mode, then gives the display half a second
// before the window is painted again. The game thread sends them; so does the menu.
TEST_F(MainWindowCommands, FullScreenCommandsSwitchFromTheOtherModeAndLetTheDisplaySettle) {
  struct Step {
    int command;
    bool fullScreen;
    uint64_t clockAfter;
  };
  // Trace: window mode while windowed changes nothing and does not wait. Full screen switches and
  // waits 500 ms, and repeating it changes nothing. Window mode then switches back at 1000 ms, and
  // repeating that changes nothing.
  const Step steps[] = {{kMenuWindowMode, false, 0},
                        {kMenuFullScreenMode, true, 500},
                        {kMenuFullScreenMode, true, 500},
                        {kMenuWindowMode, false, 1000},
                        {kMenuWindowMode, false, 1000}};
  platform::ScopedVirtualClock clock(0, 0, true);
  for (const Step& step : steps) {
    EXPECT_EQ(platform::SendMessage(hwnd(), platform::WM_COMMAND, step.command, 0), 0);
    EXPECT_EQ(theSystemData.FullScreen, step.fullScreen ? 1 : 0) << step.command;
    EXPECT_EQ(platform::IsWindowFullScreen(hwnd()), step.fullScreen) << step.command;
    EXPECT_EQ(clock.NowMs(), step.clockAfter) << step.command;
  }
  // The commands post no quit, and the window stays shown.
  EXPECT_FALSE(DispatchSeeingQuit());
  EXPECT_TRUE(platform::IsWindowVisible(hwnd()));
}

}  // namespace
}  // namespace window_test
