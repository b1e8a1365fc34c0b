#include "graphics/transition.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/transition_dissolve.h"
#include "transition_fixture.h"

namespace {

using quon_test::NewAt;
using quon_test::OldAt;

class Transition : public quon_test::TransitionFixture {};

// Positions changed from the old picture; they must all show the new one.
std::vector<bool> Changed(const std::vector<uint32_t>& screen, int width) {
  std::vector<bool> changed;
  for (size_t i = 0; i < screen.size(); ++i) {
    const int x = static_cast<int>(i) % width;
    const int y = static_cast<int>(i) / width;
    changed.push_back(screen[i] != OldAt(x, y));
  }
  return changed;
}

// Type, duration, pacing and effect quality give the kernel's time on the clock and the
// presents; types without a kernel cut at once.
TEST_F(Transition, DurationFollowsTypeDefaultPacingAndEffectQuality) {
  struct Case {
    int32_t type;
    int32_t duration;
    int32_t waitType;
    int32_t mode;
    uint64_t elapsedLow;
    uint64_t elapsedHigh;
    bool ran;
    // The timed crossfade's last step may fall due after its last draw; the frame
    // thread then draws the new scene.
    bool endsOnNew = ran;
  };
  const Case cases[] = {
      {1, -1, 0, 2, 800, 800, true},      // 16 steps of the default 50
      {1, -1, 0, 0, 192, 192, true},      // 50 / 4 = 12
      {1, -1, 0, 1, 400, 400, true},      // 50 / 2 = 25
      {1, -1, 2, 2, 937, 937, true},      // 1000 in all; the last step is due at 937
      {1, -1, 1, 2, 800, 800, true},      // mixed: only the crossfade takes 1000
      {1, 0, 0, 2, 0, 0, true},           // 0 stays 0 in quality priority
      {1, 0, 0, 0, 16, 16, true},         // and is 1 otherwise
      {2, -1, 0, 2, 800, 800, true},      // 32 steps of 25
      {2, -1, 0, 1, 400, 400, true},      // 8 steps of 50
      {2, -1, 0, 0, 200, 200, true},      // 2 steps of 100
      {2, 1000, 0, 2, 7936, 7936, true},  // 256 steps of 31
      {2, -1, 1, 2, 1000, 1016, true, false},  // timed, 1000 in all
      {0, -1, 0, 2, 0, 0, false},
      {33, -1, 0, 2, 0, 0, false},
      {-5, 100, 0, 2, 0, 0, false},
      {1, -1, 0, -1, 0, 0, false},  // no transitions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " d " << c.duration << " wait " << c.waitType
                                    << " mode " << c.mode);
    theSystemData.TransitionWaitType = c.waitType;
    theSystemData.TransitionMode = c.mode;
    ShowOld();
    list_->ClearDirty();
    const uint64_t before = clock_.Raw();
    EXPECT_EQ(RunTransition(window_, c.type, c.duration, nullptr), c.ran);
    const uint64_t elapsed = clock_.Raw() - before;
    EXPECT_GE(elapsed, c.elapsedLow);
    EXPECT_LE(elapsed, c.elapsedHigh);
    EXPECT_EQ(window_.transitionRunning, 0);
    EXPECT_EQ(list_->Dirty().right, 9999) << "the whole screen is drawn again";
    EXPECT_EQ(Screen() == Picture(NewAt), c.endsOnNew);
    EXPECT_EQ(Screen() == Picture(OldAt), !c.ran);
  }
}

TEST_F(Transition, SkipSettingAndMissingLayersRunNothing) {
  theSystemData.TransitionSkip = 1;
  EXPECT_FALSE(RunTransition(window_, 1, -1, nullptr));
  EXPECT_EQ(Elapsed(), 0u);
  EXPECT_EQ(window_.transitionRunning, 0);
  theSystemData.TransitionSkip = 0;
  window_.transitionRunning = 1;
  auto layers = std::move(window_.layers);
  EXPECT_FALSE(RunTransition(window_, 1, -1, nullptr));
  EXPECT_EQ(window_.transitionRunning, 1) << "without layers nothing is touched";
  window_.layers = std::move(layers);
}

// Frame based: a present per step and one of the whole window; time based: step 0 is
// due at once and is not presented, and on a loaded machine late steps are dropped while
// the total stays near the duration.
TEST_F(Transition, PacingPresentsAndDropsLateSteps) {
  struct Case {
    int32_t waitType;
    uint32_t lag;
    uint64_t presents;
    uint64_t elapsedHigh;
  };
  const Case cases[] = {
      {0, 0, 17, 800},
      {0, 100, 17, 16 * 150},
      {2, 0, 16, 937},
      {2, 100, 9, 937 + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wait " << c.waitType << " lag " << c.lag);
    theSystemData.TransitionWaitType = c.waitType;
    clock_.lag = c.lag;
    ShowOld();
    const uint64_t presents = Presents();
    const uint64_t before = clock_.Raw();
    RunTransition(window_, 1, c.waitType == 0 ? 50 : 1000, nullptr);
    EXPECT_EQ(Presents() - presents, c.presents);
    EXPECT_EQ(clock_.Raw() - before, c.elapsedHigh);
  }
}

TEST(TransitionPacing, DifferencesSurviveTheClockWrapAndDueTimesDoNotOverflow) {
  quon_test::SteppingClock clock(0xFFFFFFF0ull);
  TransitionPacing pacing(TransitionPacingKind::TimeBased, INT32_MAX);
  pacing.Start();
  clock.Advance(0x20);
  EXPECT_EQ(pacing.SinceStart(), 0x20u);
  EXPECT_EQ(pacing.DueTime(255, 256), 255LL * INT32_MAX / 256);
  EXPECT_TRUE(pacing.Ahead(0x21));
  EXPECT_FALSE(pacing.Ahead(0x20));
  pacing.SleepUntil(0x30);
  EXPECT_EQ(pacing.SinceStart(), 0x30u);
  // A step already past its time sleeps nothing, never 49 days.
  pacing.BeginStep();
  clock.Advance(500);
  pacing.SleepRestOfStep(100);
  pacing.SleepUntil(0x10);
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{0x10});
  EXPECT_EQ(TransitionPacing(TransitionPacingKind::FrameBased, -5).Duration(), 0);
}

// Frame-based steps that draw 30, 250, 10 and 10 ms of 100 each. Kept, each step
// presents and sleeps the rest of its own time, so a late one delays all after it;
// merged, they end on the schedule of their summed times: a late step presents nothing
// and tells how late it is, and the next sleeps only what is left, so the four end
// at 400 as planned.
TEST(TransitionPacing, MergedStepsKeepTheirSummedTime) {
  struct Step {
    uint32_t drawMs;
    bool presented;
    int64_t lateMs;
    uint32_t endsAt;
  };
  struct Case {
    bool merged;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {false, {{30, true, 0, 100}, {250, true, 0, 350}, {10, true, 0, 450}, {10, true, 0, 550}}},
      {true, {{30, true, 0, 100}, {250, false, 150, 350}, {10, false, 60, 360}, {10, true, 0, 400}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.merged ? "merged" : "kept");
    quon_test::SteppingClock clock(1000);
    TransitionPacing pacing(TransitionPacingKind::FrameBased, 100);
    if (c.merged) pacing.MergeLateSteps();
    pacing.Start();
    for (const Step& step : c.steps) {
      pacing.BeginStep();
      clock.Advance(step.drawMs);
      int presents = 0;
      EXPECT_EQ(pacing.EndStep(pacing.Duration(), 0, [&] { ++presents; }), step.presented);
      EXPECT_EQ(presents, step.presented ? 1 : 0);
      EXPECT_EQ(pacing.LateMs(), step.lateMs);
      EXPECT_EQ(pacing.SinceStart(), step.endsAt);
    }
  }
}

TEST(TransitionPacing, SleepsInSlicesAndEndsOnQuit) {
  quon_test::SteppingClock clock(0);
  TransitionPacing pacing(TransitionPacingKind::TimeBased, 5000);
  pacing.Start();
  pacing.SleepUntil(350);
  EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{100, 100, 100, 50}));
  clock.sleeps.clear();
  clock.onSleep = [](uint32_t) { theSystemData.QuitRequested = 1; };
  pacing.SleepUntil(5000);
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{100});
  theSystemData.QuitRequested = 0;
}

TEST_F(Transition, RectangleIsClampedAndAnInvertedOneIsEmpty) {
  struct Case {
    platform::Rect rect;
    platform::Rect changed;  // the part that shows the new picture afterwards
  };
  const Case cases[] = {
      {{-10, -10, 9999, 9999}, {0, 0, kWidth, kHeight}},
      {{5, 6, 12, 20}, {5, 6, 12, 20}},
      {{30, 20, 10, 5}, {0, 0, 0, 0}},
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, kWidth, kHeight}},
      {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
    ShowOld();
    EXPECT_TRUE(RunTransition(window_, 1, 0, &c.rect));
    const std::vector<uint32_t> screen = Screen();
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const bool inside = x >= c.changed.left && x < c.changed.right && y >= c.changed.top && y < c.changed.bottom;
        ASSERT_EQ(screen[static_cast<size_t>(y * kWidth + x)], inside ? NewAt(x, y) : OldAt(x, y)) << x << "," << y;
      }
    }
  }
}

// After step k the pixels at offsets 0..k of the order modulo 4 from the rectangle's
// corner show the new picture, and nothing outside the rectangle changes.
TEST_F(Transition, DissolveCoversTheOrderOfCellsStepByStep) {
  const platform::Rect rect = {1, 2, 38, 25};
  const int order[16][2] = {{0, 0}, {2, 2}, {0, 2}, {2, 0}, {1, 1}, {3, 3}, {1, 3}, {3, 1},
                            {1, 0}, {1, 2}, {3, 0}, {3, 2}, {0, 1}, {2, 3}, {2, 1}, {0, 3}};
  int step = 0;
  clock_.onSleep = [&](uint32_t) {
    const std::vector<bool> changed = Changed(Screen(), kWidth);
    const std::vector<uint32_t> screen = Screen();
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        bool expected = false;
        const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
        for (int k = 0; k <= step && inside; ++k) {
          expected = expected || ((x - rect.left) % 4 == order[k][0] && (y - rect.top) % 4 == order[k][1]);
        }
        ASSERT_EQ(changed[static_cast<size_t>(y * kWidth + x)], expected) << "step " << step << " at " << x << "," << y;
        if (expected) {
          ASSERT_EQ(screen[static_cast<size_t>(y * kWidth + x)], NewAt(x, y));
        }
      }
    }
    ++step;
  };
  EXPECT_TRUE(RunTransition(window_, 1, 50, &rect));
  EXPECT_EQ(step, 16);
}

TEST(CrossFadeSteps, TableRowsAtTheirBoundaries) {
  struct Case {
    int32_t mode;
    uint32_t s;
    uint32_t stepMs;
    uint32_t exponent;
  };
  const Case cases[] = {
      {2, 513, 16, 8},  {2, 512, 32, 7},  {2, 257, 16, 7}, {2, 256, 32, 6}, {2, 65, 16, 5},  {2, 64, 32, 4},
      {2, 33, 16, 4},   {2, 32, 32, 3},   {2, 1, 1, 3},    {1, 2049, 64, 8}, {1, 129, 64, 4}, {1, 128, 128, 3},
      {1, 32, 32, 3},   {1, 31, 62, 2},   {1, 16, 32, 2},  {1, 15, 60, 1},   {0, 4225, 132, 8}, {0, 265, 132, 4},
      {0, 264, 264, 3}, {0, 66, 66, 3},   {0, 65, 130, 2}, {0, 33, 66, 2},   {0, 32, 128, 1}, {0, 0, 0, 1},
      {5, 100, 100, 3}, {-1, 100, 100, 3},
  };
  for (const Case& c : cases) {
    const CrossFadeSteps steps = CrossFadeStepsFor(c.mode, c.s);
    EXPECT_EQ(steps.stepMs, c.stepMs) << c.mode << " " << c.s;
    EXPECT_EQ(steps.exponent, c.exponent) << c.mode << " " << c.s;
  }
}

// The wide blend gives the per-channel rule at the ends and next to them of every scale.
TEST(Blend, WideRowEqualsTheChannelRule) {
  std::mt19937 random(7);
  std::vector<uint32_t> oldRow(37);
  std::vector<uint32_t> newRow(37);
  for (size_t i = 0; i < oldRow.size(); ++i) {
    oldRow[i] = random() | 0xFF000000u;
    newRow[i] = random();
  }
  oldRow[0] = 0x00FFFFFF;
  newRow[0] = 0;
  oldRow[1] = 0;
  newRow[1] = 0x00FFFFFF;
  for (uint32_t n = 1; n <= 8; ++n) {
    const uint32_t scale = 1u << n;
    for (const uint32_t w : {0u, 1u, scale - 1, scale}) {
      std::vector<uint32_t> out(oldRow.size());
      BlendRow(out.data(), oldRow.data(), newRow.data(), static_cast<int32_t>(out.size()), w, n);
      for (size_t i = 0; i < out.size(); ++i) {
        uint32_t expected = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          const int o = static_cast<int>(oldRow[i] >> shift & 0xFF);
          const int v = static_cast<int>(newRow[i] >> shift & 0xFF);
          const int c = o + static_cast<int>(std::floor((v - o) * static_cast<double>(w) / scale));
          expected |= static_cast<uint32_t>(c) << shift;
        }
        ASSERT_EQ(out[i], expected) << "n " << n << " w " << w << " pixel " << i;
        ASSERT_EQ(BlendPixel(oldRow[i], newRow[i], w, n), expected);
      }
    }
  }
}

// A rule picture smaller than the window gives level 0 where it does not reach; a larger
// one is read from its top-left corner, top row first, in both forms.
TEST(RuleLevels, ClipTheRulePictureAtTheWindow) {
  classSurface small;
  quon_test::Paint(small, 4, 1, {quon_test::Grey(32), quon_test::Grey(96), quon_test::Grey(160), 0x0030609F});
  const std::vector<uint8_t> levels = RuleLevels(small, 6, 2, false);
  EXPECT_EQ(levels, (std::vector<uint8_t>{32, 96, 160, (0x30 + 0x60 + 0x9F) / 3, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(RuleLevels(small, 6, 2, true)[3], 0x9F);

  classSurface large;
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) pixels.push_back(static_cast<uint32_t>(y * 10 + x));
  }
  quon_test::Paint(large, 7, 5, pixels);
  EXPECT_EQ(RuleLevels(large, 3, 2, true), (std::vector<uint8_t>{0, 1, 2, 10, 11, 12}));
  classSurface empty;
  EXPECT_EQ(RuleLevels(empty, 2, 1, false), (std::vector<uint8_t>{0, 0}));
}

void PaintUniform(classSurface& rule, int width, int height, uint32_t colour) {
  quon_test::Paint(rule, width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), colour));
}

// Hard: white changes at step 1, black at step 255. Soft on black: nothing before step
// 128, where a blend of weight 1 moves darker channels down a level.
TEST_F(Transition, RuleLevelsDecideTheStepThatChangesAPixel) {
  struct Case {
    int32_t type;
    uint32_t grey;
    int firstChangedStep;
  };
  const Case cases[] = {{1, 0xFF, 1}, {1, 0, 255}, {2, 0, 128}};
  const platform::Rect rect = {3, 4, 20, 21};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " grey " << c.grey);
    classSurface rule;
    PaintUniform(rule, kWidth, kHeight, quon_test::Grey(c.grey));
    ShowOld();
    int step = 0;
    clock_.onSleep = [&](uint32_t) {
      ++step;
      const std::vector<bool> changed = Changed(Screen(), kWidth);
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
          ASSERT_EQ(changed[static_cast<size_t>(y * kWidth + x)], inside && step >= c.firstChangedStep)
              << "step " << step << " at " << x << "," << y;
        }
      }
    };
    // 256 ms: one step a millisecond, each drawn and followed by its sleep.
    EXPECT_TRUE(RunUserTransition(window_, c.type, &rule, 256, &rect));
    clock_.onSleep = nullptr;
    EXPECT_EQ(step, 256);
  }
}

// A rule picture of 4 x 1 pixels over the window: the sampler never reads past it, and
// the pixels it does not reach change last.
TEST_F(Transition, SmallRulePictureIsNotOverRead) {
  classSurface rule;
  quon_test::Paint(rule, 4, 1, {quon_test::Grey(255), quon_test::Grey(255), quon_test::Grey(255), quon_test::Grey(255)});
  int step = 0;
  clock_.onSleep = [&](uint32_t) {
    if (++step != 1) return;
    const std::vector<bool> changed = Changed(Screen(), kWidth);
    EXPECT_TRUE(changed[0] && changed[3]);
    EXPECT_FALSE(changed[4] || changed[kWidth]);
  };
  EXPECT_TRUE(RunUserTransition(window_, 1, &rule, 256, nullptr));
  EXPECT_EQ(Screen(), Picture(NewAt));
}

TEST_F(Transition, RuleTypesOutsideOneAndTwoAndMissingRulesCut) {
  classSurface rule;
  PaintUniform(rule, kWidth, kHeight, 0);
  for (const int32_t type : {0, 3, -1}) {
    EXPECT_FALSE(RunUserTransition(window_, type, &rule, 1000, nullptr)) << type;
  }
  EXPECT_FALSE(RunUserTransition(window_, 1, nullptr, 1000, nullptr));
  EXPECT_EQ(Elapsed(), 0u);
  EXPECT_EQ(window_.transitionRunning, 0);
  EXPECT_EQ(window_.updatesPaused, 0);
  EXPECT_EQ(Screen(), Picture(NewAt)) << "the screen is updated at once";
}

// The crossfade's catch-up after overruns ends on the last step, whose weight shows the
// new picture exactly, however much each step overran.
TEST_F(Transition, CrossFadeCatchUpEndsOnTheLastStep) {
  for (const int32_t mode : {0, 1, 2}) {
    for (const uint32_t cost : {30u, 70u, 250u}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " cost " << cost);
      theSystemData.TransitionMode = mode;
      ShowOld();
      clock_.readCost = cost;
      EXPECT_TRUE(RunTransition(window_, 2, 400, nullptr));
      clock_.readCost = 0;
      EXPECT_EQ(Screen(), Picture(NewAt));
    }
  }
}

// A request flag, a click where skipping is allowed, and a freeze lifted by someone else
// stop the software paths within a step; a click where it is not allowed does not.
TEST_F(Transition, StopsEarlyWithinAStep) {
  struct Case {
    const char* what;
    std::function<void()> request;
    bool stops;
  };
  const Case cases[] = {
      {"quit", [] { theSystemData.QuitRequested = 1; }, true},
      {"load", [] { theSystemData.LoadRequested = 1; }, true},
      {"closing", [] { theSystemData.AppClosing = 1; }, true},
      {"click", [this] {
         window_.skippable = 1;
         ++window_.decide.presses;
       },
       true},
      {"click, unskippable", [this] {
         window_.skippable = 0;
         ++window_.decide.presses;
       },
       false},
      {"freeze lifted", [this] { window_.transitionRunning = 0; }, true},
  };
  for (const Case& c : cases) {
    for (const int32_t type : {1, 2}) {
      SCOPED_TRACE(testing::Message() << c.what << " type " << type);
      ShowOld();
      int sleeps = 0;
      clock_.onSleep = [&](uint32_t) {
        if (++sleeps == 3) c.request();
      };
      const uint64_t before = clock_.Raw();
      EXPECT_TRUE(RunTransition(window_, type, 100, nullptr));
      if (c.stops) {
        EXPECT_LE(clock_.Raw() - before, 3u * 100u);
      } else {
        EXPECT_GE(clock_.Raw() - before, 800u);
      }
      theSystemData.QuitRequested = 0;
      theSystemData.LoadRequested = 0;
      theSystemData.AppClosing = 0;
      window_.decide.Take();
      window_.skippable = 0;
    }
  }
}

}  // namespace
