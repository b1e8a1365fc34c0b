/*
 * Tests the selecter's wait on a thread of its own, while this thread plays the window and pushes
 * input through it. Most tests start the wait with StartWait, use AwaitHooked until its message
 * hook is in, then end it by advancing the virtual clock, a click, the skip key or a request flag
 * in theSystemData. Each test then reads back the returned id, waitResult, aborted and sometimes
 * decidingMessage, and checks the hook has been removed. Cases that end before any hook goes in
 * call WaitForever directly: a held ScreenLock, an empty selecter, no free hook slot and held
 * buttons.
 */
#include <gtest/gtest.h>

#include "graphics/frame_thread.h"
#include "selecter_fixture.h"

namespace selecter_test {
namespace {

// On a thread of their own, as on the game thread, while this thread serves the window.

TEST_F(SelecterTest, ATimeOutReturnsTheSelectionAndUnhooks) {
  // The virtual clock lets the test decide to the millisecond when the timeout is reached.
  platform::ScopedVirtualClock clock;
  // The current selection is the area with id 3, which is what a timeout returns.
  selecter_->current = Rect(3, 0, 0, 9, 9);
  std::future<int32_t> wait = StartWait(500);
  AwaitHooked(wait);
  // The wait thread must already be sleeping on the clock before Advance, or the advance could
  // land before the wait started timing.
  ASSERT_TRUE(clock.AwaitWaiters(1));
  clock.Advance(499);
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_EQ(wait.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  // 499 + 1 reaches the 500 ms limit exactly.
  clock.Advance(1);
  EXPECT_EQ(Finish(wait), 3);
  EXPECT_EQ(selecter_->waitResult, platform::WAIT_TIMEOUT);
  EXPECT_EQ(selecter_->aborted, 0);
  EXPECT_FALSE(Hooked());
}

TEST_F(SelecterTest, AClickThroughTheWindowEndsTheWait) {
  Row(2);
  std::future<int32_t> wait = StartWait(platform::INFINITE);
  AwaitHooked(wait);
  PushButton(SDL_BUTTON_LEFT, true);  // at (5, 5)
  // The press ends the wait as the button goes down, so the deciding message is WM_LBUTTONDOWN.
  EXPECT_EQ(Finish(wait), 1);
  EXPECT_EQ(selecter_->waitResult, platform::WAIT_OBJECT_0);
  EXPECT_EQ(selecter_->decidingMessage, platform::WM_LBUTTONDOWN);
  EXPECT_FALSE(Hooked());
  // The release arrives with the hook already gone, so no wait receives it.
  PushButton(SDL_BUTTON_LEFT, false);
  platform::DispatchAll();
}

TEST_F(SelecterTest, ARequestMadeBeforeTheWaitEndsItWithoutAMessage) {
  Row(2);
  // The request is pending before the wait starts, so it ends with -1 and aborted set, and no
  // message decides it.
  theSystemData.LoadRequested = 1;
  std::future<int32_t> wait = StartWait(platform::INFINITE);
  EXPECT_EQ(Finish(wait, false), -1);
  EXPECT_EQ(selecter_->aborted, 1);
  EXPECT_EQ(selecter_->waitResult, platform::WAIT_OBJECT_0);
  EXPECT_FALSE(Hooked());
}

TEST_F(SelecterTest, TheSkipKeyAbortsTheWaitAndTheNextWaitReportsAfresh) {
  platform::ScopedVirtualClock clock;
  Row(2);
  std::future<int32_t> wait = StartWait(platform::INFINITE);
  AwaitHooked(wait);
  PushKey(SDL_SCANCODE_TAB, SDLK_TAB, true);
  // The skip key both turns SkipMode on and aborts the wait with -1.
  EXPECT_EQ(Finish(wait), -1);
  EXPECT_EQ(selecter_->aborted, 1);
  EXPECT_EQ(theSystemData.SkipMode, 1);
  PushKey(SDL_SCANCODE_TAB, SDLK_TAB, false);
  platform::DispatchAll();

  // A second wait on the same selecter must report only its own ending: aborted goes back to 0 and
  // a timeout is reported.
  wait = StartWait(100);
  AwaitHooked(wait);
  ASSERT_TRUE(clock.AwaitWaiters(1));
  clock.Advance(100);
  EXPECT_EQ(Finish(wait), -1);
  EXPECT_EQ(selecter_->aborted, 0);
  EXPECT_EQ(selecter_->waitResult, platform::WAIT_TIMEOUT);
}

// The skip key lands while no hook is in place, so the window ends no wait with it: after
// the caller read the count and decided to wait, or right before the hook goes in. The
// wait sees the count moved on once hooked and ends as the key would have ended it.
TEST_F(SelecterTest, AModeChangeThatFindsNoHookStillEndsTheWait) {
  platform::ScopedVirtualClock clock;
  Row(2);
  // The destructor clears the seam even when an ASSERT leaves the test early.
  struct SeamReset {
    ~SeamReset() { SetSelecterBeforeHookSeam(nullptr); }
  } const seamReset;
  for (const bool atTheHook : {false, true}) {
    SCOPED_TRACE(atTheHook ? "right before the hook" : "after the caller read the count");
    theSystemData.SkipMode = 0;
    std::promise<void> reached;
    std::promise<void> delivered;
    const auto pressSkip = [&] {
      PushKey(SDL_SCANCODE_TAB, SDLK_TAB, true);
      PushKey(SDL_SCANCODE_TAB, SDLK_TAB, false);
      platform::DispatchAll();
      EXPECT_EQ(theSystemData.SkipMode, 1);
    };
    if (atTheHook) {
      // The seam holds the wait thread just before it installs the hook until the key has been
      // dispatched.
      SetSelecterBeforeHookSeam([&] {
        reached.set_value();
        delivered.get_future().wait();
      });
    } else {
      // Stores the window's current count as the one the caller read, and only then presses the
      // key, so the count moves on after it was read.
      selecter_->waitsEndedSeen = window_->RunningWaitsEnded();
      pressSkip();
    }
    std::future<int32_t> wait = StartWait(100);
    if (atTheHook) {
      reached.get_future().wait();
      pressSkip();
      EXPECT_FALSE(Hooked());
      delivered.set_value();
    }
    // Unwoken, the wait would run out of time.
    const auto limit = std::chrono::steady_clock::now() + kPatience;
    // The clock moves in 10 ms steps until the wait ends or kPatience runs out in real time; a
    // wait that missed the key would time out with aborted 0.
    while (wait.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < limit) {
      clock.Advance(10);
    }
    EXPECT_EQ(Finish(wait), -1);
    EXPECT_EQ(selecter_->aborted, 1);
    EXPECT_EQ(selecter_->waitResult, platform::WAIT_OBJECT_0);
    EXPECT_FALSE(Hooked());
  }
}

// The hook takes ScreenLock on the UI thread, so a wait that holds it would never end.
TEST_F(SelecterTest, AWaitUnderScreenLockIsRefusedAtOnce) {
  selecter_->current = Rect(3, 0, 0, 9, 9);
  // aborted is preset to check that a refused wait still clears it.
  selecter_->aborted = 1;
  testing::internal::CaptureStderr();
  int32_t id = 0;
  {
    // This thread holds ScreenLock for the whole wait.
    std::lock_guard lock(ScreenLock);
    id = selecter_->WaitForever();
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(id, 3);
  EXPECT_EQ(selecter_->waitResult, platform::WAIT_TIMEOUT);
  EXPECT_EQ(selecter_->aborted, 0);
  EXPECT_FALSE(Hooked());
  // The refusal is reported on stderr and names the lock.
  EXPECT_NE(said.find("ScreenLock"), std::string::npos) << said;
}

TEST_F(SelecterTest, AnEmptySelecterReturnsAtOnceAndStillReportsAfresh) {
  selecter_->aborted = 1;
  // Both fields start with stale values to show an empty selecter still resets them.
  selecter_->waitResult = platform::WAIT_OBJECT_0;
  EXPECT_EQ(selecter_->WaitForever(), -1);
  EXPECT_EQ(selecter_->aborted, 0);
  EXPECT_EQ(selecter_->waitResult, platform::WAIT_TIMEOUT);
  EXPECT_FALSE(Hooked());
}

TEST_F(SelecterTest, AWaitThatFindsNoFreeHookSlotEndsAtOnce) {
  // Fills every one of kMaxHooks slots, so the selecter cannot add its own hook.
  std::vector<window_test::RecordingHook> others(classWindow::kMaxHooks);
  for (window_test::RecordingHook& hook : others) ASSERT_TRUE(window_->AddMessageHook(&hook));
  Rect(1, 0, 0, 9, 9);
  EXPECT_EQ(selecter_->WaitForever(), -1);
  EXPECT_EQ(selecter_->waitResult, platform::WAIT_TIMEOUT);
  // Frees the slots so later tests find room.
  for (window_test::RecordingHook& hook : others) window_->RemoveMessageHook(&hook);
}

TEST_F(SelecterTest, HeldButtonsDecideBeforeTheWaitHooks) {
  struct Case {
    const char* name;
    bool mouseArea;  // else a rectangle under the pointer
  };
  for (const Case& c : {Case{"held mouse area", true}, Case{"held-over rectangle", false}}) {
    SCOPED_TRACE(c.name);
    // A fresh selecter for each case, so an area from the first case is not there in the second.
    selecter_ = std::make_unique<classSelecter>(window_.get());
    selecter_->aborted = 1;
    Rect(1, 0, 0, 9, 9);
    // The rectangle spans x 10 to 19, so the pointer at (15, 5) lies over it.
    SelectArea* area = c.mouseArea ? selecter_->AddArea(7) : Rect(7, 10, 0, 19, 9);
    if (c.mouseArea) area->SetMouseButton(AreaButtonLeft);
    area->whileHeld = 1;
    PointerAt(15, 5);
    // The left button is down before the wait starts, so the whileHeld area decides it with id 7
    // and no hook is added.
    window_->leftButton.down = 1;
    EXPECT_EQ(selecter_->WaitForever(), 7);
    // Released again so the next case and later tests do not see a held button.
    window_->leftButton.down = 0;
    EXPECT_EQ(selecter_->waitResult, platform::WAIT_OBJECT_0);
    EXPECT_EQ(selecter_->aborted, 0);
    EXPECT_FALSE(Hooked());
  }
}

TEST_F(SelecterTest, TheWaitSelectsTheAreaUnderThePointerAndShowsIt) {
  platform::ScopedVirtualClock clock;
  std::vector<SelectArea*> areas = Row(2);
  AreaSprites sprites;
  sprites.Attach(areas[1]);
  areas[1]->selectSound = 5;
  // With silentPrepare set, no sound is taken, even though the selected area has selectSound 5.
  selecter_->silentPrepare = 1;
  // The pointer lies over the second area, so the 10 ms timeout returns id 2.
  PointerAt(15, 5);
  std::future<int32_t> wait = StartWait(10);
  AwaitHooked(wait);
  ASSERT_TRUE(clock.AwaitWaiters(1));
  clock.Advance(10);
  EXPECT_EQ(Finish(wait), 2);
  EXPECT_EQ(sprites.Shown(), (std::vector<int>{0, 1, 0}));
  EXPECT_TRUE(sounds_.Take().empty());
}

}  // namespace
}  // namespace selecter_test
