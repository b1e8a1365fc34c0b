#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/direct3d.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "graphics/texture_tile.h"
#include "graphics/transition.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/ui_fixture.h"
#include "shell/system_data.h"
#include "support/recording_graphics_device.h"
#include "surface_helpers.h"

namespace quon_test {

// Sleeps move the clock on at once, each by lag ms more than asked (a loaded machine),
// and are shown to onSleep first, with the transition as it stands then.
class SteppingClock : public platform::VirtualClock {
 public:
  explicit SteppingClock(uint64_t startMs) : VirtualClock(startMs, 0, true), previous_(&platform::CurrentTimeSource()) {
    platform::SetTimeSource(this);
  }
  ~SteppingClock() override { platform::SetTimeSource(previous_); }

  // Every read of the clock costs readCost ms, as drawing between reads would.
  uint64_t NowMs() override {
    if (readCost != 0) Advance(readCost);
    return VirtualClock::NowMs();
  }
  uint64_t Raw() { return VirtualClock::NowMs(); }

  void SleepMs(uint32_t ms) override {
    sleeps.push_back(ms);
    if (onSleep) onSleep(ms);
    VirtualClock::SleepMs(ms + lag);
  }

  std::function<void(uint32_t)> onSleep;
  uint32_t lag = 0;
  uint32_t readCost = 0;
  std::vector<uint32_t> sleeps;

 private:
  platform::TimeSource* previous_;
};

// Old picture on screen, new picture in layer 0; channel differences stay below 128 so
// that a few milliseconds of pacing apart move a blend by at most a level or two.
inline uint32_t OldAt(int x, int y) {
  return static_cast<uint32_t>(20 + x * 2) << 16 | static_cast<uint32_t>(30 + y * 3) << 8 |
         static_cast<uint32_t>(200 - x - y);
}
inline uint32_t NewAt(int x, int y) {
  return static_cast<uint32_t>(140 - x) << 16 | static_cast<uint32_t>(150 - y * 2) << 8 |
         static_cast<uint32_t>(90 + x + y);
}

// A small game window whose screen shows the old picture and whose layers compose the new
// one, on a clock that the sleeps move.
class TransitionFixture : public platform::UiTest {
 protected:
  static constexpr int kWidth = 40;
  static constexpr int kHeight = 30;
  static constexpr uint64_t kStartMs = 10000;

  void SetUp() override {
    UiTest::SetUp();
    saved_ = {theSystemData.TransitionMode, theSystemData.TransitionSkip, theSystemData.TransitionWaitType};
    theSystemData.TransitionMode = 2;
    theSystemData.TransitionSkip = 0;
    theSystemData.TransitionWaitType = 0;
    theSystemData.QuitRequested = 0;
    window_.width = kWidth;
    window_.height = kHeight;
    auto list = std::make_unique<classGraphicLayerList>();
    classGraphicLayer* layer = list->CreateLayer(0);
    Paint(layer->Image, kWidth, kHeight, Picture(NewAt));
    layer->Visible = 1;
    list_ = list.get();
    window_.layers = std::move(list);
    ASSERT_TRUE(window_.Create());
    ShowOld();
  }
  void TearDown() override {
    window_.Destroy();
    window_.layers.reset();
    theSystemData.TransitionMode = saved_.mode;
    theSystemData.TransitionSkip = saved_.skip;
    theSystemData.TransitionWaitType = saved_.waitType;
    theSystemData.QuitRequested = 0;
    UiTest::TearDown();
  }

  static std::vector<uint32_t> Picture(uint32_t (*at)(int, int)) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(at(x, y));
    }
    return pixels;
  }
  void ShowOld() {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) window_.currentScreen.At(x, y) = OldAt(x, y);
    }
  }
  // The screen, top row first.
  std::vector<uint32_t> Screen() const {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(window_.currentScreen.At(x, y) & 0xFFFFFF);
    }
    return pixels;
  }
  uint64_t Elapsed() { return clock_.Raw() - kStartMs; }
  uint64_t Presents() const { return platform::PresentedFrameCount(window_.hwnd); }

  SteppingClock clock_{kStartMs};
  classWindow window_;
  classGraphicLayerList* list_ = nullptr;

 private:
  struct Saved {
    int32_t mode;
    uint8_t skip;
    int32_t waitType;
  };
  Saved saved_{};
};

// The same window with the 3D mode on a device that records what it is asked (or, with
// MakeContext overridden, on another one), made on this thread as the frame thread makes
// it. The frame captured at the freeze is the old picture.
class TransitionDeviceFixture : public TransitionFixture {
 protected:
  void SetUp() override {
    TransitionFixture::SetUp();
    ResetDirect3DForTest();
    theDirect3D = MakeContext();
    ASSERT_NE(theDirect3D, nullptr);
    D3DServeDeviceRequest();
    ASSERT_TRUE(D3DCreateDevice(DeviceWindow(), kWidth, kHeight, false, false, false));
    ASSERT_TRUE(Direct3DMode());
    if (context_ != nullptr) device_ = context_->lastDevice;
    theCaptureSurface = std::make_unique<classSurface>();
    Paint(*theCaptureSurface, kWidth, kHeight, Picture(OldAt));
  }
  void TearDown() override {
    if (parked_) ParkDevice(false);
    window_.layers.reset();
    theCaptureSurface.reset();
    D3DReleaseOnFrameThreadExit();
    theDirect3D.reset();
    ResetDirect3DForTest();
    TransitionFixture::TearDown();
  }
  virtual std::unique_ptr<platform::GraphicsContext> MakeContext() {
    auto context = std::make_unique<platform::testing::RecordingGraphicsContext>();
    context_ = context.get();
    return context;
  }

  static platform::HWND DeviceWindow() {
    static int window = 0;
    return reinterpret_cast<platform::HWND>(&window);
  }
  classGraphicLayer* Layer() const { return list_->FindLayer(TransitionLayerNumber); }
  // The tile texel (0xAARRGGBB) of the transition layer at a window pixel.
  static uint32_t TexelAt(const classSurface& image, int x, int y) {
    for (const TextureTile& tile : image.tiles) {
      if (x >= tile.x && x < tile.x + 32 && y >= tile.y && y < tile.y + 32 && tile.HasContent()) {
        return tile.texels[static_cast<size_t>((y - tile.y) * 32 + (x - tile.x))];
      }
    }
    ADD_FAILURE() << "no tile at " << x << "," << y;
    return 0;
  }
  static uint32_t AlphaAt(const classSurface& image, int x, int y) { return TexelAt(image, x, y) >> 24; }
  // The software path runs while the device is parked here.
  void ParkDevice(bool park) {
    theD3DDevice.swap(parked_);
    SetDirect3DDeviceExists(!park);
  }

  platform::testing::RecordingGraphicsContext* context_ = nullptr;
  platform::testing::RecordingGraphicsDevice* device_ = nullptr;
  std::unique_ptr<platform::GraphicsDevice> parked_;
};

// What the software path shows from each sleep of a run on: (ms since its start, picture
// top row first).
using Timeline = std::vector<std::pair<uint64_t, std::vector<uint32_t>>>;

// Runs transition type (rule type -type with the rule) over 1000 ms, time-based, from the
// old to the new picture (side x side, top row first) on a window of its own that is not
// shown; software only, so before any device exists.
inline Timeline SoftwareTimeline(int32_t type, const classSurface* rule, const std::vector<uint32_t>& oldPicture,
                                 const std::vector<uint32_t>& newPicture, int side) {
  const int32_t savedWaitType = theSystemData.TransitionWaitType;
  theSystemData.TransitionWaitType = 2;
  SteppingClock clock(1000);
  classWindow reference;
  reference.width = side;
  reference.height = side;
  EXPECT_TRUE(reference.currentScreen.Create(side, side));
  EXPECT_TRUE(reference.newScreen.Create(side, side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) reference.currentScreen.At(x, y) = oldPicture[static_cast<size_t>(y * side + x)];
  }
  auto list = std::make_unique<classGraphicLayerList>();
  classGraphicLayer* fresh = list->CreateLayer(0);
  Paint(fresh->Image, side, side, newPicture);
  fresh->Visible = 1;
  reference.layers = std::move(list);
  Timeline timeline;
  clock.onSleep = [&](uint32_t) {
    std::vector<uint32_t> screen;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) screen.push_back(reference.currentScreen.At(x, y) & 0xFFFFFF);
    }
    timeline.emplace_back(clock.Raw() - 1000, screen);
  };
  EXPECT_FALSE(Direct3DMode());
  EXPECT_TRUE(type > 0 ? RunTransition(reference, type, 1000, nullptr)
                       : RunUserTransition(reference, -type, rule, 1000, nullptr));
  theSystemData.TransitionWaitType = savedWaitType;
  return timeline;
}

// The picture of the timeline at ms: that of the last sleep begun by then; null before.
inline const std::vector<uint32_t>* PictureAt(const Timeline& timeline, uint64_t ms) {
  const std::vector<uint32_t>* picture = nullptr;
  for (const auto& [when, shown] : timeline) {
    if (when <= ms) picture = &shown;
  }
  return picture;
}

// Work run as the game thread on a virtual clock that the test moves on a millisecond a
// round, with the frame thread as the other waiter. Once the work is over the thread
// keeps waiting on the clock, so that each round has both threads to wait for; a test
// that leaves early ends the work with a quit.
class ClockedGameThread {
 public:
  ClockedGameThread(platform::VirtualClock& clock, std::function<bool()> work) : clock_(clock) {
    result_ = std::async(std::launch::async, [this, work = std::move(work)] {
      const bool done = work();
      ended_ = true;
      while (!release_) platform::Sleep(1);
      return done;
    });
  }
  ~ClockedGameThread() {
    if (!result_.valid()) return;
    theSystemData.QuitRequested = 1;
    release_ = true;
    while (result_.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock_.Advance(10);
  }
  ClockedGameThread(const ClockedGameThread&) = delete;
  ClockedGameThread& operator=(const ClockedGameThread&) = delete;

  bool Ended() const { return ended_; }
  void Round() {
    clock_.Advance(1);
    clock_.AwaitWaiters(2);
  }
  // The work's result, once Ended.
  bool Finish() {
    release_ = true;
    clock_.Advance(1);
    return result_.get();
  }

 private:
  platform::VirtualClock& clock_;
  std::atomic<bool> ended_{false};
  std::atomic<bool> release_{false};
  std::future<bool> result_;
};

}  // namespace quon_test
