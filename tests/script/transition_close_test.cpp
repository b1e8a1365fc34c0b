#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "game_window_fixture.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/surface_helpers.h"
#include "graphics/transition.h"
#include "platform/core/clock.h"
#include "platform/ui/message_box.h"

namespace quon_test {
namespace {

// Escape during a running transition on the real game window: the question comes at
// once, for the game thread never waits on the UI thread; OK ends the transition within
// one sleep slice, even in a step of seconds; Cancel lets it run to its end.
class TransitionClose : public GameWindowTest {
 protected:
  TransitionClose() {
    saved_ = {theSystemData.TransitionMode, theSystemData.TransitionWaitType};
    theSystemData.TransitionMode = 2;
    theSystemData.TransitionWaitType = 1;
    auto list = std::make_unique<classGraphicLayerList>();
    classGraphicLayer* layer = list->CreateLayer(0);
    Paint(layer->Image, 32, 24, std::vector<uint32_t>(32 * 24, 0x336699));
    layer->Visible = 1;
    created_ = CreateGameWindow(32, 24, std::move(list));
  }
  ~TransitionClose() override {
    theSystemData.TransitionMode = saved_.mode;
    theSystemData.TransitionWaitType = saved_.waitType;
  }

  uint64_t EscapeDuring(int32_t type, int answer);

  static constexpr uint64_t kStartMs = 5000;
  struct Saved {
    int32_t mode;
    int32_t waitType;
  };
  Saved saved_{};
  bool created_ = false;
};

// Runs the transition with 3000 ms (the crossfade's total, the dissolve's step time),
// presses Escape 200 ms in and answers the question with answer; returns how long after
// the answer the transition ended, on the clock.
uint64_t TransitionClose::EscapeDuring(int32_t type, int answer) {
  platform::ScopedVirtualClock clock(kStartMs);
  std::vector<std::string> asked;
  uint64_t askedAt = 0;
  platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& box) {
    asked.push_back(box.caption);
    askedAt = clock.NowMs();
    return answer;
  });
  theMainWindow.transitionRunning = 1;
  std::future<bool> run =
      std::async(std::launch::async, [type] { return RunTransition(theMainWindow, type, 3000, nullptr); });
  // A failed step leaves the transition to end on a quit and a clock that runs on.
  struct EndOnFailure {
    platform::VirtualClock& clock;
    std::future<bool>& run;
    ~EndOnFailure() {
      if (!run.valid()) return;
      theSystemData.QuitRequested = 1;
      while (run.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock.Advance(100);
    }
  } endOnFailure{clock, run};
  EXPECT_TRUE(clock.AwaitWaiters(1));
  clock.Advance(200);
  Push(Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true));
  Push(Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false));
  EXPECT_TRUE(ServeUntil([&] { return !asked.empty(); }));
  EXPECT_EQ(askedAt, kStartMs + 200) << "the question came while the clock stood still";
  const auto over = [&] { return run.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; };
  EXPECT_TRUE(ServeUntil(over, &clock));
  EXPECT_TRUE(run.get());
  return clock.NowMs() - askedAt;
}

// The OK closes the window, so each transition gets a window of its own.
TEST_F(TransitionClose, EscapeAnsweredOkEndsTheCrossfadeWithinASleepSlice) {
  ASSERT_TRUE(created_);
  EXPECT_LE(EscapeDuring(2, platform::IDOK), 110u);
  EXPECT_EQ(theSystemData.QuitRequested, 1);
}

TEST_F(TransitionClose, EscapeAnsweredOkEndsALongDissolveStepWithinASleepSlice) {
  ASSERT_TRUE(created_);
  EXPECT_LE(EscapeDuring(1, platform::IDOK), 110u);
  EXPECT_EQ(theSystemData.QuitRequested, 1);
}

TEST_F(TransitionClose, EscapeAnsweredCancelLetsTheCrossfadeRunOn) {
  ASSERT_TRUE(created_);
  EXPECT_GE(EscapeDuring(2, platform::IDCANCEL), 3000u - 200u);
  EXPECT_EQ(theSystemData.QuitRequested, 0);
}

}  // namespace
}  // namespace quon_test
