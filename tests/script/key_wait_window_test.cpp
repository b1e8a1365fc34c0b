#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "game/main_window.h"
#include "game_window_fixture.h"
#include "platform/core/clock.h"
#include "platform/ui/held_keys.h"
#include "script/key_waits.h"
#include "script/selecter.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

// The real game window (hidden, offscreen) with the real selecter: the test thread
// serves the window while the key wait runs as the game thread would.
class KeyWaitOnTheGameWindow : public GameWindowTest {
 protected:
  KeyWaitOnTheGameWindow()
      : created_(CreateGameWindow(window_test::kWidth, window_test::kHeight,
                                  std::make_unique<window_test::FakeLayers>())) {}

  // Serves the window until the wait is hooked, pushes the events, then serves it until
  // the wait is over; false when it never ends.
  bool Serve(std::future<void>& wait, const std::vector<SDL_Event>& events, platform::VirtualClock* clock = nullptr) {
    if (!ServeUntil(Hooked)) return false;
    for (const SDL_Event& event : events) Push(event);
    return ServeUntil([&] { return wait.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, clock);
  }

  // Serves the window until the key wait is over; when it never ends, the quit that the
  // failed serve asked for ends it with the next message.
  static bool ServeUntilOver(std::future<void>& wait) {
    const auto isOver = [&] { return wait.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; };
    if (ServeUntil(isOver)) return true;
    Click();
    ServeUntil(isOver);
    return false;
  }

  static void PressSkipKey() {
    Push(Key(SDL_SCANCODE_TAB, SDLK_TAB, true));
    Push(Key(SDL_SCANCODE_TAB, SDLK_TAB, false));
    platform::DispatchAll();
  }

  bool created_ = false;
};

TEST_F(KeyWaitOnTheGameWindow, AClickEndsTheWait) {
  ASSERT_TRUE(created_);
  std::future<void> wait = std::async(std::launch::async, [this] { KeyWaitRun(*engine_); });
  ASSERT_TRUE(Serve(wait, {Button(true), Button(false)}));
  EXPECT_EQ(theMainWindow.leftButton.presses, theMainWindow.leftButton.acknowledged);
  EXPECT_FALSE(Hooked());
  EXPECT_EQ(theSystemData.SkipMode, 0);
}

// The window turns skip on and ends the running wait; the wait keeps the mode and passes.
TEST_F(KeyWaitOnTheGameWindow, TheSkipKeyTurnsSkipOnAndPasses) {
  ASSERT_TRUE(created_);
  std::future<void> wait = std::async(std::launch::async, [this] { KeyWaitRun(*engine_); });
  ASSERT_TRUE(Serve(wait, {Key(SDL_SCANCODE_TAB, SDLK_TAB, true), Key(SDL_SCANCODE_TAB, SDLK_TAB, false)}));
  EXPECT_EQ(theSystemData.SkipMode, 1);
}

// Passes the waits to the selecter, counting them. before runs after the key wait
// decided to wait and before the selecter's wait begins, after once that wait is over
// and before the key wait looks at it; both get the pass's number.
class SteppingHost : public KeyWaitHost {
 public:
  SelecterOutcome Wait(classSelecter& selecter, std::optional<uint32_t> timeoutMs) override {
    ++passes;
    if (before) before(passes);
    const SelecterOutcome outcome = KeyWaitHost::Wait(selecter, timeoutMs);
    if (after) after(passes);
    return outcome;
  }
  std::atomic<int> passes{0};
  std::function<void(int)> before;
  std::function<void(int)> after;
};

// Puts back the default host and takes the seam away, also when a test stops early.
struct SteppingReset {
  ~SteppingReset() {
    SetSelecterBeforeHookSeam(nullptr);
    SetKeyWaitHost(nullptr);
  }
};

// Runs on the game thread: tells the test thread it got here, then waits until the test
// thread has done what it wanted done at this point.
class Rendezvous {
 public:
  void Meet() {
    reached_.set_value();
    done_.get_future().wait();
  }
  bool Reached() { return reachedLater_.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }
  void Release() { done_.set_value(); }

 private:
  std::promise<void> reached_;
  std::future<void> reachedLater_ = reached_.get_future();
  std::promise<void> done_;
};

// The skip key lands where the window finds no hook to end the wait with: after the
// wait decided to wait and before its hook went in, in the first pass or in the pass
// after a click stopped auto mode. The wait still sees skip on and passes.
TEST_F(KeyWaitOnTheGameWindow, ASkipKeyThatFindsNoHookStillEndsTheWait) {
  ASSERT_TRUE(created_);
  platform::ScopedVirtualClock clock;
  struct Case {
    const char* name;
    bool atTheHook;  // else as the selecter's wait begins
    int pass;
  };
  const Case cases[] = {{"after the decision, first pass", false, 1},
                        {"right before the hook, first pass", true, 1},
                        {"after the decision, second pass", false, 2},
                        {"right before the hook, second pass", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    theSystemData.QuitRequested = 0;
    theSystemData.SkipMode = 0;
    // The first pass of the later cases waits in auto mode for a click that stops it.
    theSystemData.AutoMode = c.pass == 2 ? 1 : 0;
    theSystemData.AutoSpeed = 1000000;
    Rendezvous landing;
    SteppingHost host;
    const SteppingReset reset;
    if (!c.atTheHook) {
      host.before = [&](int pass) {
        if (pass == c.pass) landing.Meet();
      };
    }
    SetKeyWaitHost(&host);
    int seamCalls = 0;
    SetSelecterBeforeHookSeam([&] {
      if (c.atTheHook && ++seamCalls == c.pass) landing.Meet();
    });
    std::future<void> wait = std::async(std::launch::async, [this] { KeyWaitRun(*engine_); });
    if (c.pass == 2) {
      ASSERT_TRUE(ServeUntil(Hooked));
      Click();
    }
    ASSERT_TRUE(ServeUntil([&] { return landing.Reached(); }));
    // Nothing is hooked: the window toggles skip and ends no wait.
    PressSkipKey();
    EXPECT_FALSE(Hooked());
    EXPECT_EQ(theSystemData.SkipMode, 1);
    landing.Release();
    EXPECT_TRUE(ServeUntilOver(wait));
    EXPECT_EQ(theSystemData.AutoMode, 0);
  }
}

// The skip key ends the first pass and, before the wait looks at it, is pressed again:
// skip is off, so the wait waits on, and the two ends it already saw do not end the
// second pass too (nor the ones after it, for ever).
TEST_F(KeyWaitOnTheGameWindow, ThePassAfterAModeChangeWaitsForTheNextOne) {
  ASSERT_TRUE(created_);
  Rendezvous looking;
  SteppingHost host;
  const SteppingReset reset;
  host.after = [&](int pass) {
    if (pass == 1) looking.Meet();
  };
  SetKeyWaitHost(&host);
  std::future<void> wait = std::async(std::launch::async, [this] { KeyWaitRun(*engine_); });
  ASSERT_TRUE(ServeUntil(Hooked));
  PressSkipKey();
  ASSERT_TRUE(ServeUntil([&] { return looking.Reached(); }));
  PressSkipKey();
  EXPECT_EQ(theSystemData.SkipMode, 0);
  looking.Release();
  ASSERT_TRUE(ServeUntil(Hooked));
  EXPECT_EQ(host.passes, 2);
  Click();
  EXPECT_TRUE(ServeUntilOver(wait));
  EXPECT_EQ(host.passes, 2);
}

// Ctrl does not repeat on the desktop; the platform repeats it, and each repeat ends
// the next wait of a frame that is never skipped.
TEST_F(KeyWaitOnTheGameWindow, CtrlHeldPassesSuccessiveWaitsInAFrameThatIsNotSkipped) {
  ASSERT_TRUE(created_);
  platform::ScopedVirtualClock clock;
  theSystemData.KeyInSkip.SetOne(platform::VK_CONTROL);
  ASSERT_NE(ScriptFramePush(*engine_), nullptr);
  for (int pass = 0; pass < 3; ++pass) {
    std::future<void> wait = std::async(std::launch::async, [this] { KeyWaitRun(*engine_); });
    const std::vector<SDL_Event> press = {Key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, true)};
    ASSERT_TRUE(Serve(wait, pass == 0 ? press : std::vector<SDL_Event>{}, &clock)) << pass;
  }
  EXPECT_EQ(theSystemData.SkipMode, 0);
  Push(Key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, false));
  platform::DispatchAll();
}

}  // namespace
}  // namespace quon_test
