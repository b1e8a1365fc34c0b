#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/codepage.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "shell/main_window.h"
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

  ASSERT_EQ(boxes.Boxes().size(), 2u);
  for (const platform::RecordedMessageBox& box : boxes.Boxes()) {
    EXPECT_EQ(platform::ShiftJisToUtf8(box.request.text), "終了します。よろしいですか？");
    EXPECT_EQ(platform::ShiftJisToUtf8(box.request.caption), "確認");
    EXPECT_EQ(box.request.flags, platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
  }
  EXPECT_TRUE(platform::IsWindow(hwnd()));
  EXPECT_EQ(theSystemData.QuitRequested, 0);
}

TEST_F(MainWindowClose, OkEndsTheGameAndTheMessageLoop) {
  const platform::ScopedMessageBoxResponder ok([](const platform::MessageBoxRequest&) { return platform::IDOK; });
  const HWND closed = hwnd();
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(DispatchSeeingQuit());
  EXPECT_FALSE(platform::IsWindow(closed));
  EXPECT_EQ(theSystemData.QuitRequested, 1);
  EXPECT_EQ(window_->destroyed, 1);
}

}  // namespace
}  // namespace window_test
