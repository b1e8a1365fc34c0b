#pragma once

// Runs one transition kernel on a window of its own, on the virtual clock, with the new
// picture numbered by step and a look at the picture on screen before every sleep.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "graphics/graphic_layer_list.h"
#include "graphics/transition.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "shell/system_data.h"

namespace quon_test {

// The virtual clock, moved on by every sleep; before each sleep it tells the rig.
class SleepHookClock : public platform::ScopedVirtualClock {
 public:
  SleepHookClock() : ScopedVirtualClock(5000, 0, true) {}
  void SleepMs(uint32_t ms) override {
    if (beforeSleep) beforeSleep(ms);
    ScopedVirtualClock::SleepMs(ms);
  }
  // Each read of the clock, but those made from within the hook.
  uint64_t NowMs() override {
    if (onRead && !reading_) {
      reading_ = true;
      onRead();
      reading_ = false;
    }
    return ScopedVirtualClock::NowMs();
  }
  std::function<void(uint32_t)> beforeSleep;
  std::function<void()> onRead;

 private:
  bool reading_ = false;
};

// Old pixels carry their own position (x in the red and green bytes, y in the blue); new
// pixels have red 0x80 and the number of sleeps so far in the low bytes, so a pixel
// copied twice shows it.
constexpr uint32_t kNewMark = 0x800000;
inline uint32_t PositionedOldAt(int x, int y) { return (static_cast<uint32_t>(x & 0x7FFF) << 8) | static_cast<uint32_t>(y & 0xFF); }
inline int OldX(uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0x7FFF); }
inline int OldY(uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }
inline bool IsNew(uint32_t pixel) { return (pixel & 0xFF0000) == kNewMark; }

class TransitionRig {
 public:
  TransitionRig(int width, int height) {
    window.width = width;
    window.height = height;
    window.currentScreen.Create(width, height);
    window.newScreen.Create(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) window.currentScreen.At(x, y) = PositionedOldAt(x, y);
    }
    window.newScreen.Fill(kNewMark);
    window.transitionRunning = 1;
    clock.beforeSleep = [this](uint32_t ms) {
      sleeps.push_back(ms);
      if (onSleep) onSleep(ms);
      if (numberSteps) window.newScreen.Fill(kNewMark | static_cast<uint32_t>(sleeps.size()));
    };
  }
  ~TransitionRig() {
    theSystemData.TransitionMode = 2;
    theSystemData.QuitRequested = 0;
  }

  // The kernel of the type over the rectangle; false when it did not end within a
  // minute of real time (a quit then ends it).
  bool Run(int32_t type, const platform::Rect& rect, int32_t duration, bool timeBased) {
    start = clock.NowMs();
    TransitionPacing pacing(timeBased ? TransitionPacingKind::TimeBased : TransitionPacingKind::FrameBased, duration);
    TransitionRun run{window, layers, rect, pacing, nullptr};
    const TransitionKernel kernel = TransitionKernelFor(type);
    EXPECT_NE(kernel, nullptr) << type;
    if (kernel == nullptr) return false;
    auto ran = std::async(std::launch::async, [&] {
      if (onStart) onStart();
      return kernel(run);
    });
    if (ran.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      theSystemData.QuitRequested = 1;
      ran.wait();
      return false;
    }
    return ran.get();
  }
  uint64_t Elapsed() { return clock.NowMs() - start; }

  SleepHookClock clock;
  classWindow window;
  classGraphicLayerList layers;
  std::vector<uint32_t> sleeps;
  std::function<void(uint32_t)> onSleep;
  // Whether the new picture carries the step number (a whole-picture fill a sleep).
  bool numberSteps = true;
  // On the kernel's thread before it starts.
  std::function<void()> onStart;
  uint64_t start = 0;
};

}  // namespace quon_test
