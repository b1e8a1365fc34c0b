/*
 * Drives the cursor auto-hide unit through a test window whose procedure hands pointer moves and
 * cursor requests to CursorAutoHideNoteMove, and timers to CursorAutoHideOnTimer. The fixture
 * moves the pointer and advances a virtual clock, dispatching queued messages after each step. It
 * saves and restores the theSystemData.CursorAutoHide value that the tests set.
 */
#include "game/cursor_auto_hide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "graphics/window_fixture.h"
#include "platform/core/clock.h"
#include "platform/ui/message_queue.h"

namespace window_test {
namespace {

using platform::LRESULT;

// The game window's rows as they call the unit.
class AutoHidingWindow : public classWindow {
 public:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case platform::WM_SETCURSOR:
      case platform::WM_MOUSEMOVE:
        CursorAutoHideNoteMove(window);
        break;
      case platform::WM_TIMER:
        // A timer the unit claims ends here with 0; every other timer falls through to the base
        // procedure.
        if (CursorAutoHideOnTimer(window, wParam)) return 0;
        break;
      default:
        break;
    }
    return classWindow::WindowProc(window, message, wParam, lParam);
  }
};

class CursorAutoHideTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    savedAutoHide_ = theSystemData.CursorAutoHide;
  }
  void TearDown() override {
    theSystemData.CursorAutoHide = savedAutoHide_;
    WindowTest::TearDown();
  }

  std::unique_ptr<classWindow> MakeWindow() override {
    auto window = std::make_unique<AutoHidingWindow>();
    window->width = kWidth;
    window->height = kHeight;
    window->layers = std::make_unique<FakeLayers>();
    return window;
  }

  void Move(int x) {
    platform::PushMotionEvent(hwnd(), x, 10);
    platform::DispatchAll();
  }
  // Dispatching after the clock moves lets any timer that fell due in that span fire.
  void Wait(uint64_t ms) {
    clock_.Advance(ms);
    platform::DispatchAll();
  }
  bool Hidden() const { return window_->cursorHidden != 0; }

  platform::ScopedVirtualClock clock_{1000};
  int32_t savedAutoHide_ = 0;
};

TEST_F(CursorAutoHideTest, ThePointerHidesAfterTheLastMoveAndShowsOnTheNext) {
  theSystemData.CursorAutoHide = 3000;
  Move(5);
  EXPECT_FALSE(Hidden());
  Wait(2000);
  Move(6);  // the three seconds count from here
  // The count restarted at the last move, so 2999 ms is one short of the 3000 setting; the next 1
  // ms hides the pointer.
  Wait(2999);
  EXPECT_FALSE(Hidden());
  Wait(1);
  EXPECT_TRUE(Hidden());
  // The timer went with the hide: nothing more comes of it.
  Wait(10000);
  EXPECT_TRUE(Hidden());
  Move(7);
  EXPECT_FALSE(Hidden());
  Wait(3000);
  EXPECT_TRUE(Hidden());
}

TEST_F(CursorAutoHideTest, ZeroAndBelowNeverHide) {
  // INT32_MIN and the other negatives must act as zero rather than wrap into a long delay.
  for (const int32_t setting : {0, -1, -3000, INT32_MIN}) {
    SCOPED_TRACE(setting);
    theSystemData.CursorAutoHide = setting;
    Move(5);
    // Past the time an unsigned reading of the setting would have waited.
    Wait(uint64_t{1} << 32);
    EXPECT_FALSE(Hidden());
  }
}

TEST_F(CursorAutoHideTest, TurningItOffDropsTheHideStillPending) {
  theSystemData.CursorAutoHide = 3000;
  Move(5);
  theSystemData.CursorAutoHide = 0;
  // This move comes while the setting is 0, so the timer armed by the first move must not hide the
  // pointer later.
  Move(6);
  Wait(3000);
  EXPECT_FALSE(Hidden());
}

}  // namespace
}  // namespace window_test
