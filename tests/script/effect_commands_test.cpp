/*
 * Runs Effect script commands against a 24 by 24 screen and records, at each sleep, how far the
 * old picture has shifted. Every pixel holds its own coordinates through OldAt, so the clock hook
 * can read the centre pixel back as an x and y offset. NoLayers keeps the window from composing
 * anything over the screen. Each Frame pairs the sleep length with that offset. The test compares
 * the frame sequences for each argument form and checks that the centre pixel is restored when the
 * effect ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/main_window.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/transition_wipe_rig.h"
#include "platform/core/clock.h"
#include "script_run_support.h"

namespace quon_test {
namespace {

constexpr int kSide = 24;

// Puts x in the high bits and y plus one in the low byte, so no pixel is zero. For a side of 24
// both fit in eight bits; for example, (12, 12) gives 0x0C0D.
uint32_t OldAt(int x, int y) { return (static_cast<uint32_t>(x) << 8) | static_cast<uint32_t>(y + 1); }

class NoLayers : public WindowLayers {
 public:
  platform::Rect Dirty() override { return {0, 0, 0, 0}; }
  void ClearDirty() override {}
  void InvalidateAll() override {}
  bool Tick(uint32_t) override { return false; }
  bool Compose(ScreenPlane&, const platform::Rect&, uint32_t) override { return true; }
  bool ParticleEffectOn() override { return false; }
};

struct Frame {
  uint32_t ms;
  int dx;
  int dy;
  bool operator==(const Frame&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Frame& f) {
  return out << "{" << f.ms << " ms, " << f.dx << ", " << f.dy << "}";
}

class EffectCommand : public ScriptRunTest {
 protected:
  EffectCommand() {
    theMainWindow.width = kSide;
    theMainWindow.height = kSide;
    theMainWindow.layers = std::make_unique<NoLayers>();
    theMainWindow.currentScreen.Create(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) theMainWindow.currentScreen.At(x, y) = OldAt(x, y);
    }
    // The middle pixel shows the old picture moved by the frame's offset.
    clock_.beforeSleep = [this](uint32_t ms) {
      const uint32_t pixel = theMainWindow.currentScreen.At(12, 12);
      // Decoding example: if the centre shows the pixel from (12, 7), the low byte is 8, so dx is
      // 0 and dy is 12 - 7 = 5, meaning the picture moved down by five.
      frames_.push_back({ms, 12 - static_cast<int>(pixel >> 8), 12 - static_cast<int>((pixel & 0xFF) - 1)});
    };
  }
  ~EffectCommand() override {
    // Clears the shared window's layers and screen so that later tests start without them.
    theMainWindow.layers.reset();
    theMainWindow.currentScreen.Release();
  }

  SleepHookClock clock_;
  std::vector<Frame> frames_;
};

// The forms (type), (type, ms) and (type, ms, amplitude): -1 picks the type's frame time,
// the amplitude is 5 unless given; other counts and types shake nothing.
TEST_F(EffectCommand, ArgumentFormsGiveFrameTimeAndAmplitude) {
  struct Case {
    std::string script;
    std::vector<Frame> frames;
  };
  // Type 1 shakes vertically, type 2 horizontally and type 4 diagonally, each as four frames of
  // alternating sign. Type 1 with no time uses 100 ms per frame.
  const Case cases[] = {
      {"Effect(1);", {{100, 0, 5}, {100, 0, -5}, {100, 0, 5}, {100, 0, -5}}},
      {"Effect(2, 30);", {{30, 5, 0}, {30, -5, 0}, {30, 5, 0}, {30, -5, 0}}},
      {"Effect(4, 20, 3);", {{20, -3, -3}, {20, 3, 3}, {20, -3, -3}, {20, 3, 3}}},
      {"Effect();", {}},
      {"Effect(1, 20, 3, 4);", {}},
      {"Effect(7);", {}},
  };
  for (const Case& c : cases) {
    frames_.clear();
    ASSERT_TRUE(Run(c.script)) << c.script;
    EXPECT_EQ(frames_, c.frames) << c.script;
    EXPECT_EQ(theMainWindow.currentScreen.At(12, 12), OldAt(12, 12)) << c.script;
  }
  frames_.clear();
  // Type 5 runs twelve frames, and its offset shrinks: with amplitude 8 the first frame is -4 on
  // both axes and the fifth is -2.
  ASSERT_TRUE(Run("Effect(5, 20, 8);"));
  ASSERT_EQ(frames_.size(), 12u);
  EXPECT_EQ(frames_[0], (Frame{20, -4, -4}));
  EXPECT_EQ(frames_[4], (Frame{20, -2, -2}));
}

}  // namespace
}  // namespace quon_test
