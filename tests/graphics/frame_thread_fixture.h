#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/main_window.h"
#include "graphics/frame_thread.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "platform/ui/ui_fixture.h"

namespace quon_test {

// theFrameThread on a virtual clock, driving a small window of its own whose layers
// the test supplies.
class FrameThreadFixture : public platform::UiTest {
 protected:
  explicit FrameThreadFixture(int side) : side_(side) {}

  void SetUp() override {
    UiTest::SetUp();
    window_.width = side_;
    window_.height = side_;
    window_.layers = MakeLayers();
    ASSERT_TRUE(window_.Create());
    theFrameThread.window = &window_;
  }
  void TearDown() override {
    // A stop wakes the thread at once, whatever the clock shows.
    if (started_) FrameThreadStop();
    theFrameThread.window = &theMainWindow;
    theFrameThread.frameDone.Reset();
    window_.Destroy();
    UiTest::TearDown();
  }
  virtual std::unique_ptr<WindowLayers> MakeLayers() = 0;

  void Start() {
    FrameThreadStart();
    started_ = true;
    ASSERT_TRUE(clock_.AwaitWaiters(1));
  }
  // Moves the clock on and waits until the thread waits again, its tick done.
  void Cycle(uint32_t ms) {
    clock_.Advance(ms);
    ASSERT_TRUE(clock_.AwaitWaiters(1));
  }

  platform::ScopedVirtualClock clock_;
  classWindow window_;
  bool started_ = false;

 private:
  int side_;
};

}  // namespace quon_test
