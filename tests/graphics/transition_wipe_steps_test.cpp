// Step counts, step times, strip sizes and the 3D masks of the sweeping transitions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "graphics/transition_ramps.h"
#include "graphics/transition_tiles.h"
#include "graphics/transition_wipes.h"
#include "transition_wipe_rig.h"

namespace {

using quon_test::TransitionRig;

// Frame-based runs on the virtual clock: one sleep a step, each the step time.
TEST(TransitionWipeSteps, FrameBasedRunsTakeTheirStepsAndStepTimes) {
  struct Case {
    int32_t type;
    int width;
    int height;
    int32_t d;  // after the effect-quality scaling
    int32_t mode;
    size_t steps;
    uint32_t stepMs;
  };
  const Case cases[] = {
      {3, 640, 480, 50, 2, 160, 25},  // d / 2 keeps 16 ms: strips of 4
      {3, 640, 480, 25, 1, 80, 25},   // normal priority keeps strips of 8
      {4, 100, 48, 50, 1, 13, 50},
      {7, 64, 48, 100, 2, 16, 100},
      {11, 640, 48, 50, 2, 56, 50},
      {12, 640, 48, 50, 2, 56, 50},
      {15, 640, 480, 25, 1, 172, 25},  // s = 8
      {15, 640, 480, 12, 0, 43, 48},   // t doubled twice, s = 32
      {15, 640, 480, 200, 2, 1375, 25},  // t > 128: t / 8, s = 1
      {20, 640, 480, 10, 2, 300, 10},
      {19, 640, 480, 50, 2, 80, 50},
      {21, 640, 480, 100, 2, 80, 12},
      {21, 640, 40, 100, 2, 80, 12},  // no balancing: hh / 32 is 0
      {22, 640, 480, 50, 1, 20, 25},
      {23, 640, 480, 100, 2, 80, 12},
      {23, 640, 480, 50, 1, 20, 25},
      {23, 640, 480, 25, 0, 10, 25},
      {27, 640, 480, 100, 2, 40, 12},
      {28, 64, 480, 100, 2, 30, 12},
  };
  for (const Case& c : cases) {
    TransitionRig rig(c.width, c.height);
    rig.numberSteps = false;
    theSystemData.TransitionMode = c.mode;
    ASSERT_TRUE(rig.Run(c.type, {0, 0, c.width, c.height}, c.d, false)) << c.type;
    EXPECT_EQ(rig.sleeps.size(), c.steps) << c.type << " mode " << c.mode;
    ASSERT_FALSE(rig.sleeps.empty()) << c.type;
    EXPECT_EQ(rig.sleeps.front(), c.stepMs) << c.type << " mode " << c.mode;
    EXPECT_EQ(rig.Elapsed(), c.steps * c.stepMs) << c.type << " mode " << c.mode;
  }
}

TEST(TransitionWipeSteps, TimeBasedStripsFollowTheDuration) {
  EXPECT_EQ(SplitWipeSetup(1000, 2, true, 480).strip, 5);  // 4800 / 1001 + 1
  EXPECT_EQ(CeilDivide(480, SplitWipeSetup(1000, 2, true, 480).strip), 96);
  EXPECT_EQ(CenterOutSetup(1000, 2, true, 640).strip, 7);
  const QuadrantSlideSteps slide = QuadrantSlideSetup(1000, 2, true, 320, 240);
  EXPECT_EQ(slide.dx, 4);
  EXPECT_EQ(slide.dy, 3);
  EXPECT_EQ(slide.count, 80);
  // Extent and duration at the i32 limit: no overflow.
  EXPECT_EQ(SplitWipeSetup(INT32_MAX, 2, true, INT32_MAX).strip, 10);
  EXPECT_EQ(StripWipeSetup(1000, 2, true).strip, 8);
  EXPECT_EQ(DiagonalSetup(1000, 0, true).band, 8);

  // Type 25 time-based over 480 rows: 96 steps, the last due at 95 x 1000 / 96.
  TransitionRig rig(64, 480);
  ASSERT_TRUE(rig.Run(25, {0, 0, 64, 480}, 1000, true));
  EXPECT_EQ(rig.Elapsed(), 95u * 1000 / 96);
}

// Speed priority follows the position; normal and quality priority advance at least a
// pixel a frame however long the scroll, and jump by a limited distance after a lag.
TEST(TransitionWipeSteps, ScrollOffsetsByQuality) {
  struct Case {
    int64_t offset;
    int64_t position;
    int64_t extent;
    int64_t d;
    int32_t quality;
    int64_t next;
  };
  const Case cases[] = {
      {10, 35, 640, 1000, 0, 35},
      {10, 35, 640, 1000, 2, 31},   // lag 25 >= 10: jump 21
      {10, 15, 640, 1000, 2, 15},   // lag 5: follow
      {10, 35, 640, 1000, 1, 35},   // o' = 31, 35 < 41: follow
      {10, 80, 640, 1000, 1, 52},   // o' = 31, 80 >= 41: 31 + 21
      {1, 2, 640, 30000, 2, 2},     // 640 x 33 / 30000 is 0: at least 1
      {1, 2, 640, 30000, 1, 2},
      {5, 6, 64, INT32_MAX, 2, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextScrollOffset(c.offset, c.position, c.extent, c.d, c.quality), c.next)
        << c.offset << " " << c.position << " " << c.d << " q" << c.quality;
  }
}

struct MaskCase {
  const char* family;
  bool reverse;
  int64_t p;
  int m;
};

uint8_t MaskOf(const MaskCase& c, int64_t size) {
  const std::string family = c.family;
  if (family == "strip") return StripWipeMaskValue(c.p, size, c.reverse);
  if (family == "blinds") return BlindsMaskValue(c.p, c.reverse);
  return SoftWipeMaskValue(c.p, size, c.reverse);
}

// By window column (or row) of a 640-pixel window: the ends and the band offsets 0, 1, 15.
TEST(TransitionWipeSteps, MasksAtTheEndsAndBandOffsets) {
  const MaskCase cases[] = {
      {"strip", false, 0, 255}, {"strip", false, 1, 254}, {"strip", false, 15, 249}, {"strip", false, 639, 0},
      {"strip", true, 0, 0},    {"strip", true, 1, 0},    {"strip", true, 15, 5},    {"strip", true, 639, 254},
      {"blinds", false, 0, 255}, {"blinds", false, 1, 239}, {"blinds", false, 15, 15}, {"blinds", false, 16, 255},
      {"blinds", true, 0, 0},    {"blinds", true, 1, 15},   {"blinds", true, 15, 239}, {"blinds", true, 639, 239},
      // The front that copies the column: 0, 256, 32, 656 over 896.
      {"soft", false, 0, 255}, {"soft", false, 1, 183}, {"soft", false, 15, 246}, {"soft", false, 639, 69},
      // Not inverted for the reverse members: the right-hand columns give way first.
      {"soft", true, 0, 0},    {"soft", true, 1, 72},   {"soft", true, 15, 9},    {"soft", true, 639, 186},
  };
  for (const MaskCase& c : cases) EXPECT_EQ(MaskOf(c, 640), c.m) << c.family << " " << c.reverse << " " << c.p;
}

int VertexAlpha(double transparency) { return static_cast<int>(255 - 0.255 * std::min(transparency, 1000.0)); }

// Through the threshold rule (old drawn where m <= a): at blind step j the new scene
// shows at band offsets below j; a strip wipe's old picture stays right of about
// x = w i / n.
TEST(TransitionWipeSteps, ThresholdRevealsFollowTheSteps) {
  for (int j = 0; j < 16; ++j) {
    const int alpha = VertexAlpha(62.5 * j);
    for (int offset = 0; offset < 16; ++offset) {
      EXPECT_EQ(BlindsMaskValue(offset, false) > alpha, offset < j) << j << " " << offset;
    }
  }
  const int64_t n = 80;
  for (int64_t i : {20, 40, 60, 79}) {
    const int alpha = VertexAlpha(1000.0 / n * i);
    int64_t firstOld = 640;
    for (int64_t x = 639; x >= 0 && StripWipeMaskValue(x, 640, false) <= alpha; --x) firstOld = x;
    EXPECT_NEAR(firstOld, 640 * i / n, 3) << i;
  }
}

}  // namespace
