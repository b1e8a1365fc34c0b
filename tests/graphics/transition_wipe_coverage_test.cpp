// What the sweeping transitions leave on screen: step by step and at the end, inside and
// outside the rectangle, for degenerate rectangles and when stopped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "graphics/transition.h"
#include "platform/core/crt.h"
#include "transition_wipe_rig.h"

namespace {

using quon_test::IsNew;
using quon_test::PositionedOldAt;
using quon_test::TransitionRig;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

bool Inside(const platform::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A column or row that an odd size leaves outside the four quadrants.
bool QuadrantLeftover(const platform::Rect& r, int x, int y) {
  const int hw = (r.right - r.left) / 2;
  const int hh = (r.bottom - r.top) / 2;
  return x >= r.left + 2 * hw || y >= r.top + 2 * hh;
}

bool IsQuadrantSlide(int32_t type) { return type == 21 || type == 22; }
bool IsRamp(int32_t type) { return type >= 15 && type <= 18; }

// The last line of an odd extent, which a centre-out reveal may leave to the redraw
// after the transition.
bool CenterOutLastLine(int32_t type, const platform::Rect& r, int x, int y) {
  if (type == 27) return (r.right - r.left) % 2 == 1 && x == r.right - 1;
  if (type == 28) return (r.bottom - r.top) % 2 == 1 && y == r.bottom - 1;
  return false;
}

// The ramps' last step leaves the far corner at a level of at least 257 - s (s = 16
// here), which the redraw after the transition completes.
bool NearlyNew(uint32_t pixel) { return ((pixel >> 16) & 0xFF) >= (0x80 * (257 - 16)) >> 8; }
// Types that copy each pixel once: all but the ramps (which blend on the way), the
// slides and the scroll-outs (which draw old and new again each step).
bool CopiesOnce(int32_t type) { return !(type >= 15 && type <= 18) && !IsQuadrantSlide(type) && type < 29; }

// The quadrant (0..3) of a position, -1 outside them.
int QuadrantOf(const platform::Rect& r, int x, int y) {
  const int hw = (r.right - r.left) / 2;
  const int hh = (r.bottom - r.top) / 2;
  if (!Inside(r, x, y) || QuadrantLeftover(r, x, y)) return -1;
  return (x >= r.left + hw ? 1 : 0) + (y >= r.top + hh ? 2 : 0);
}

std::vector<uint32_t> Snapshot(const ScreenPlane& plane) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) pixels.push_back(plane.At(x, y));
  }
  return pixels;
}

// Every type on the test rectangle, the whole window and a single pixel: outside the
// rectangle nothing changes, inside everything ends new (but the slides' leftover line),
// and the copying kernels copy each pixel once; a quadrant shows only its own old picture.
TEST(TransitionWipeCoverage, EveryTypeEndsNewInsideAndChangesNothingOutside) {
  const platform::Rect rects[] = {{3, 5, 40, 28}, {0, 0, kWidth, kHeight}, {7, 7, 8, 8}};
  for (int32_t type = 3; type <= 32; ++type) {
    for (const platform::Rect& rect : rects) {
      TransitionRig rig(kWidth, kHeight);
      std::vector<std::vector<uint32_t>> frames;
      rig.onSleep = [&](uint32_t) { frames.push_back(Snapshot(rig.window.currentScreen)); };
      ASSERT_TRUE(rig.Run(type, rect, 1, false)) << type;
      frames.push_back(Snapshot(rig.window.currentScreen));
      std::vector<int> changes(kWidth * kHeight, 0);
      for (size_t f = 0; f < frames.size(); ++f) {
        for (int y = 0; y < kHeight; ++y) {
          for (int x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y * kWidth + x);
            const uint32_t pixel = frames[f][i];
            const uint32_t before = f == 0 ? PositionedOldAt(x, y) : frames[f - 1][i];
            if (pixel != before) ++changes[i];
            if (!Inside(rect, x, y)) {
              ASSERT_EQ(pixel, PositionedOldAt(x, y)) << "type " << type << " outside at " << x << "," << y;
            } else if (IsQuadrantSlide(type) && !IsNew(pixel) && QuadrantOf(rect, x, y) >= 0) {
              const int fromX = quon_test::OldX(pixel);
              const int fromY = quon_test::OldY(pixel);
              ASSERT_EQ(QuadrantOf(rect, fromX, fromY), QuadrantOf(rect, x, y)) << "type " << type << " at " << x << "," << y;
            }
          }
        }
      }
      for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
          const uint32_t last = frames.back()[static_cast<size_t>(y * kWidth + x)];
          if (CenterOutLastLine(type, rect, x, y)) continue;
          const bool keepsOld = IsQuadrantSlide(type) && QuadrantLeftover(rect, x, y);
          const bool isNew = IsRamp(type) ? NearlyNew(last) : IsNew(last);
          EXPECT_EQ(isNew, !keepsOld) << "type " << type << " at " << x << "," << y;
          if (CopiesOnce(type)) {
            EXPECT_EQ(changes[static_cast<size_t>(y * kWidth + x)], 1) << "type " << type << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

// The step in which a line is copied, from the step number the new picture carries:
// the direction of each member and the order of the blinds' band offsets.
TEST(TransitionWipeCoverage, EachMemberCopiesItsLinesInItsOrder) {
  struct Case {
    int32_t type;
    platform::Rect rect;
    int32_t d;  // 1: strips of 8 (64 for the halving kinds); 100: halved to 8
    int x;
    int y;
    uint32_t step;
  };
  const platform::Rect window{0, 0, kWidth, kHeight};
  const platform::Rect fromFive{5, 5, 60, 40};
  const Case cases[] = {
      {3, window, 1, 0, 0, 0},      {3, window, 1, 8, 9, 1},      {4, {0, 0, 60, 48}, 1, 59, 0, 0},
      {4, {0, 0, 60, 48}, 1, 52, 0, 0}, {4, {0, 0, 60, 48}, 1, 51, 0, 1}, {4, {0, 0, 60, 48}, 1, 3, 0, 7},
      {5, window, 1, 4, 8, 1},      {6, window, 1, 4, 47, 0},     {6, window, 1, 4, 39, 1},
      {7, fromFive, 1, 5, 9, 0},    {7, fromFive, 1, 21, 9, 0},   {7, fromFive, 1, 6, 9, 1},
      {7, fromFive, 1, 20, 9, 15},  {8, fromFive, 1, 5, 9, 0},    {8, fromFive, 1, 20, 9, 1},
      {8, fromFive, 1, 36, 9, 1},   {8, fromFive, 1, 6, 9, 15},   {9, fromFive, 1, 9, 6, 1},
      {10, fromFive, 1, 9, 20, 1},  {10, fromFive, 1, 9, 6, 15},  {11, window, 1, 0, 3, 0},
      {11, window, 1, 1, 3, 16},    {11, window, 1, 16, 3, 1},    {12, window, 1, 63, 3, 0},
      {12, window, 1, 62, 3, 16},   {13, window, 1, 3, 1, 16},    {14, window, 1, 3, 47, 0},
      {23, window, 100, 8, 0, 1},   {23, window, 100, 63, 47, 0}, {23, window, 100, 55, 47, 1},
      {24, window, 100, 63, 0, 0},  {24, window, 100, 0, 47, 0},  {25, window, 100, 0, 8, 1},
      {25, window, 100, 63, 47, 0}, {26, window, 100, 0, 47, 0},  {26, window, 100, 63, 0, 0},
      {27, window, 100, 31, 0, 0},  {27, window, 100, 24, 0, 0},  {27, window, 100, 23, 0, 1},
      {27, window, 100, 40, 0, 1},  {28, window, 100, 0, 23, 0},  {28, window, 100, 0, 32, 1},
  };
  for (const Case& c : cases) {
    TransitionRig rig(kWidth, kHeight);
    ASSERT_TRUE(rig.Run(c.type, c.rect, c.d, false)) << c.type;
    const uint32_t pixel = rig.window.currentScreen.At(c.x, c.y);
    ASSERT_TRUE(IsNew(pixel)) << "type " << c.type << " at " << c.x << "," << c.y;
    EXPECT_EQ(pixel & 0xFFFF, c.step) << "type " << c.type << " at " << c.x << "," << c.y;
  }
}

TEST(TransitionWipeCoverage, RandomTilesComeInTheGeneratorsOrder) {
  std::set<std::vector<uint32_t>> orders;
  for (uint32_t seed : {1u, 2u, 3u}) {
    TransitionRig rig(256, 256);
    rig.onStart = [seed] { platform::srand(seed); };
    std::vector<uint32_t> firstSteps;
    rig.onSleep = [&](uint32_t) {
      if (firstSteps.empty()) firstSteps = Snapshot(rig.window.currentScreen);
    };
    ASSERT_TRUE(rig.Run(20, {0, 0, 256, 256}, 1, false));
    EXPECT_EQ(rig.sleeps.size(), 8u * 8u);
    orders.insert(firstSteps);
  }
  EXPECT_GT(orders.size(), 1u);
}

// Step 40 of type 15 with s = 8 on 640 x 480: the front is at 320, so (0, 0) is new and
// (100, 0) a blend of weight 220.
TEST(TransitionWipeCoverage, DiagonalLevelsAtStepForty) {
  TransitionRig rig(640, 480);
  theSystemData.TransitionMode = 1;
  uint32_t origin = 0;
  uint32_t blended = 0;
  uint32_t untouched = 0;
  rig.onSleep = [&](uint32_t) {
    if (rig.sleeps.size() != 41) return;
    origin = rig.window.currentScreen.At(0, 0);
    blended = rig.window.currentScreen.At(100, 0);
    untouched = rig.window.currentScreen.At(320, 0);
  };
  ASSERT_TRUE(rig.Run(15, {0, 0, 640, 480}, 25, false));
  const uint32_t fresh = quon_test::kNewMark | 40;
  EXPECT_EQ(origin & 0xFF0000, quon_test::kNewMark);
  uint32_t expected = 0;
  for (int shift : {0, 8, 16}) {
    const int o = static_cast<int>((PositionedOldAt(100, 0) >> shift) & 0xFF);
    const int n = static_cast<int>((fresh >> shift) & 0xFF);
    expected |= static_cast<uint32_t>(o + (((n - o) * 220) >> 8)) << shift;
  }
  EXPECT_EQ(blended, expected);
  EXPECT_EQ(untouched, PositionedOldAt(320, 0));
}

// Through RunTransition with time-based pacing: inverted, empty and out-of-range
// rectangles clamp to an empty one, and each type keeps its empty timing.
TEST(TransitionWipeCoverage, DegenerateRectanglesKeepTheirTiming) {
  theSystemData.TransitionWaitType = 2;
  auto elapsedFor = [](int32_t type) -> uint64_t {
    if (type >= 7 && type <= 10) return 15 * 1000 / 16;
    if (type == 11 || type == 13) return 16 * 15 * 1000 / 256;
    if (type == 12 || type == 14) return 16 * 15 * 1000 / 255;
    if (type >= 15 && type <= 18) return 31 * 8 * 1000 / 255;
    return 0;
  };
  const platform::Rect rects[] = {{40, 28, 3, 5}, {3, 5, 3, 5}, {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}};
  for (int32_t type = 3; type <= 32; ++type) {
    for (const platform::Rect& rect : rects) {
      TransitionRig rig(kWidth, kHeight);
      rig.window.layers = std::make_unique<classGraphicLayerList>();
      rig.start = rig.clock.NowMs();
      ASSERT_TRUE(RunTransition(rig.window, type, 1000, &rect) || type >= 29) << type;
      EXPECT_EQ(rig.Elapsed(), elapsedFor(type)) << "type " << type;
    }
  }
  theSystemData.TransitionWaitType = 0;
}

// Called directly, past the framework's clamp, an inverted rectangle times as an
// empty one and divides by nothing.
TEST(TransitionWipeCoverage, InvertedRectanglesReachingTheKernelsCountAsEmpty) {
  for (int32_t type = 3; type <= 32; ++type) {
    TransitionRig inverted(kWidth, kHeight);
    ASSERT_TRUE(inverted.Run(type, {40, 28, 3, 5}, 1000, true)) << type;
    TransitionRig empty(kWidth, kHeight);
    ASSERT_TRUE(empty.Run(type, {3, 5, 3, 5}, 1000, true)) << type;
    EXPECT_EQ(inverted.Elapsed(), empty.Elapsed()) << "type " << type;
    EXPECT_EQ(Snapshot(inverted.window.currentScreen), Snapshot(empty.window.currentScreen)) << "type " << type;
  }
}

// A quit during a step ends every kernel within that step, even one of INT32_MAX ms.
TEST(TransitionWipeCoverage, QuitEndsEveryTypeWithinAStep) {
  for (int32_t type = 3; type <= 32; ++type) {
    for (const bool timeBased : {false, true}) {
      TransitionRig rig(kWidth, kHeight);
      size_t quitAt = 0;
      rig.onSleep = [&](uint32_t) {
        if (rig.Elapsed() >= 300 && quitAt == 0) {
          theSystemData.QuitRequested = 1;
          quitAt = rig.sleeps.size();
        }
      };
      ASSERT_TRUE(rig.Run(type, {3, 5, 40, 28}, INT32_MAX, timeBased)) << type;
      if (quitAt != 0) {
        EXPECT_LE(rig.sleeps.size(), quitAt + 1) << "type " << type;
      }
      EXPECT_LT(rig.Elapsed(), 300u + 200) << "type " << type;
      theSystemData.QuitRequested = 0;
    }
  }
}

}  // namespace

namespace {

// What the scroll-out showed at each read of the clock (every frame reads it): the
// offset of the old picture (the extent once it has gone) and the time since the start.
struct ScrollFrame {
  uint64_t at;
  int offset;
};

std::vector<ScrollFrame> RunScrollOut(TransitionRig& rig, int32_t mode, int32_t d, uint64_t lagAt) {
  theSystemData.TransitionMode = mode;
  std::vector<ScrollFrame> frames;
  bool lagged = false;
  rig.clock.onRead = [&] {
    if (rig.start == 0) return;
    const uint32_t pixel = rig.window.currentScreen.At(0, 0);
    const int offset = IsNew(pixel) ? rig.window.width : quon_test::OldX(pixel);
    if (frames.empty() || frames.back().offset != offset) frames.push_back({rig.Elapsed(), offset});
    // One slow frame: the clock jumps on while it is drawn.
    if (!lagged && lagAt != 0 && rig.Elapsed() >= lagAt) {
      lagged = true;
      rig.clock.Advance(100);
    }
  };
  EXPECT_TRUE(rig.Run(29, {0, 0, rig.window.width, rig.window.height}, d, true));
  rig.clock.onRead = nullptr;
  return frames;
}

int LargestStep(const std::vector<ScrollFrame>& frames) {
  int largest = 0;
  for (size_t i = 1; i < frames.size(); ++i) largest = std::max(largest, frames[i].offset - frames[i - 1].offset);
  return largest;
}

}  // namespace

// Speed priority: the offset follows 0.64 px/ms and the scroll ends once it passes 640.
TEST(TransitionWipeScroll, SpeedPriorityFollowsTheClock) {
  TransitionRig rig(640, 4);
  const std::vector<ScrollFrame> frames = RunScrollOut(rig, 0, 1000, 0);
  ASSERT_FALSE(frames.empty());
  for (const ScrollFrame& frame : frames) {
    EXPECT_NEAR(frame.offset, 0.64 * static_cast<double>(frame.at), 2.0) << frame.at;
  }
  EXPECT_GE(rig.Elapsed(), 1001u);
  EXPECT_LE(rig.Elapsed(), 1003u);
}

// After a slow frame speed priority jumps to the position; normal priority moves at
// most about 66 ms of distance a frame, quality priority 33 ms.
TEST(TransitionWipeScroll, QualityLimitsTheStepAfterALag) {
  struct Case {
    int32_t mode;
    int atLeast;
    int atMost;
  };
  for (const Case c : {Case{0, 60, 70}, Case{1, 22, 42}, Case{2, 21, 21}}) {
    TransitionRig rig(640, 4);
    const std::vector<ScrollFrame> frames = RunScrollOut(rig, c.mode, 1000, 300);
    const int largest = LargestStep(frames);
    EXPECT_GE(largest, c.atLeast) << "mode " << c.mode;
    EXPECT_LE(largest, c.atMost) << "mode " << c.mode;
    EXPECT_EQ(frames.back().offset, 640) << "mode " << c.mode;
  }
}

// 64 x 33 / 30000 is 0: without a floor the offset would never move in quality and
// normal priority.
TEST(TransitionWipeScroll, LongScrollsEndInEveryQuality) {
  for (const int32_t mode : {0, 1, 2}) {
    TransitionRig rig(64, 2);
    const std::vector<ScrollFrame> frames = RunScrollOut(rig, mode, 30000, 0);
    EXPECT_GE(rig.Elapsed(), 30000u) << "mode " << mode;
    EXPECT_LE(rig.Elapsed(), 30000u + 470) << "mode " << mode;
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().offset, 64) << "mode " << mode;
  }
}
