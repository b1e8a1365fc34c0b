/*
 * Drives theFrameThread on the virtual clock against a window whose layers record each tick's
 * elapsed milliseconds and count their composes. The tests check how elapsed time is split between
 * ticks, held back while paused or while ScreenLock is taken, that a clean scene is not composed,
 * and how WaitFrame is released. Each Cycle advances the clock and returns once the thread is
 * waiting again.
 */
#include "graphics/frame_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "frame_thread_fixture.h"
#include "graphics/graphic_layer_list.h"
#include "platform/core/clock.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/window.h"
#include "surface_helpers.h"

namespace {

constexpr int kFrameSide = 4;

// Records the ticks; moves when told to.
class CountingLayers : public WindowLayers {
 public:
  platform::Rect Dirty() override { return dirty; }
  void ClearDirty() override { dirty = {0, 0, 0, 0}; }
  void InvalidateAll() override { dirty = kWholeScreen; }
  // Each tick's elapsed time is appended; the return value tells the thread whether the scene
  // moved.
  bool Tick(uint32_t elapsedMs) override {
    ticks.push_back(elapsedMs);
    return moves;
  }
  bool Compose(ScreenPlane&, const platform::Rect&, uint32_t) override {
    ++composed;
    return true;
  }
  bool ParticleEffectOn() override { return false; }

  platform::Rect dirty{0, 0, 0, 0};
  bool moves = false;
  std::vector<uint32_t> ticks;
  int composed = 0;
};

class FrameThreadTest : public quon_test::FrameThreadFixture {
 protected:
  FrameThreadTest() : FrameThreadFixture(kFrameSide) {}
  std::unique_ptr<WindowLayers> MakeLayers() override { return std::make_unique<CountingLayers>(); }
  CountingLayers& layers() { return static_cast<CountingLayers&>(*window_.layers); }
};

// A wait for ScreenLock goes to the tick that waited, not to the next one.
TEST_F(FrameThreadTest, ElapsedIsTheTimeSinceTheLastTick) {
  Start();
  Cycle(16);
  Cycle(40);
  {
    // While the test holds ScreenLock the thread wakes for both advances but cannot tick, so it
    // ticks once afterwards with 16 + 300 = 316.
    std::lock_guard hold(ScreenLock);
    clock_.Advance(16);
    clock_.Advance(300);
  }
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  Cycle(16);
  EXPECT_EQ(layers().ticks, (std::vector<uint32_t>{16, 40, 316, 16}));
}

// A motion started between two ticks counts from its start: the scene is ticked up to
// then, and the next tick gives the rest.
TEST_F(FrameThreadTest, TickingUpToNowSplitsTheNextTick) {
  Start();
  Cycle(16);
  clock_.Advance(10);
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  // Ticks the window's layers with the 10 ms since the last tick, so the periodic tick 6 ms later
  // gets only the rest.
  theFrameThread.TickUpToNow(layers());
  CountingLayers other;
  // These layers are not the thread's window's, so they are never ticked.
  theFrameThread.TickUpToNow(other);
  clock_.Advance(6);
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  EXPECT_EQ(layers().ticks, (std::vector<uint32_t>{16, 10, 6}));
  EXPECT_TRUE(other.ticks.empty());
}

TEST_F(FrameThreadTest, PausedTimeGoesToTheFirstTickAfter) {
  Start();
  Cycle(16);
  window_.updatesPaused = 1;
  Cycle(5000);
  // While paused, neither the periodic ticks nor TickUpToNow reach the scene, so the first tick
  // after resuming gets 5000 + 16 + 16 = 5032.
  theFrameThread.TickUpToNow(layers());
  Cycle(16);
  window_.updatesPaused = 0;
  Cycle(16);
  ASSERT_EQ(layers().ticks.size(), 2u);
  EXPECT_EQ(layers().ticks[1], 5032u);
}

TEST_F(FrameThreadTest, StaticSceneIsNotRedrawn) {
  Start();
  Cycle(16);
  Cycle(16);
  // The dirty rectangle starts empty, so nothing is composed; after InvalidateAll one frame
  // composes, and ClearDirty empties it again for the next.
  EXPECT_EQ(layers().composed, 0);
  layers().InvalidateAll();
  Cycle(16);
  Cycle(16);
  EXPECT_EQ(layers().composed, 1);
}

TEST_F(FrameThreadTest, WaitFrame) {
  Start();
  Cycle(16);
  theFrameThread.WaitFrame();  // the tick's event is still set
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    theFrameThread.WaitFrame();
    returned = true;
  });
  // The frame thread and this waiter both wait on the clock until the next tick.
  ASSERT_TRUE(clock_.AwaitWaiters(2));
  EXPECT_FALSE(returned);
  clock_.Advance(16);
  waiter.join();
  EXPECT_TRUE(returned);
}

TEST_F(FrameThreadTest, WaitFrameWithoutAThreadEndsAfterAPeriod) {
  // No thread runs, so WaitFrame returns only when the clock passes one 16 ms period.
  std::thread waiter([] { theFrameThread.WaitFrame(); });
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  clock_.Advance(16);
  waiter.join();
}

TEST_F(FrameThreadTest, TicksBeforeTheWindowExistsDoNothing) {
  window_.Destroy();
  window_.hwnd = nullptr;
  Start();
  Cycle(16);
  EXPECT_TRUE(layers().ticks.empty());
}

// The real list, replaced again and again while the thread composes it.
class LayerDeletionRun : public FrameThreadTest {
 protected:
  std::unique_ptr<WindowLayers> MakeLayers() override { return std::make_unique<classGraphicLayerList>(); }
};

TEST_F(LayerDeletionRun, ListsReplacedWhileTheFrameThreadComposes) {
  // Sleeps advance the clock, so the thread runs freely while the loop replaces the window's list
  // fifty times.
  clock_.SetSleepAdvances(true);
  FrameThreadStart();
  started_ = true;
  for (int run = 0; run < 50; ++run) {
    classGraphicLayerList* list = StartSceneOn(window_);
    classGraphicLayer* layer = list->FindLayer(kTextWindowLayerNumber);
    quon_test::Paint(layer->Image, 2, 2, std::vector<uint32_t>(4, 0xFF));
    auto sprite = std::make_unique<classSprite>();
    sprite->Source = &list->FindLayer(kSecondStartLayerNumber)->Image;
    sprite->Visible = 1;
    layer->AddSprite(std::move(sprite));
    list->InvalidateAll();
    std::this_thread::yield();
  }
}

}  // namespace
