/*
 * Tests how graphic layers animate: scroll, fade, rotation, scale and raster wave, advanced by
 * TickLayers with elapsed milliseconds times the list's TimeScale, and the dirty rectangle each
 * tick leaves. The LayerAnimation fixture owns a list with one shown layer and splits time into 10
 * ms ticks. AnimationClock then runs the real frame thread on a virtual clock while the test
 * thread takes ScreenLock as the game thread would. It checks that a fade and a scroll reach exact
 * values at every tick, in software and through a recording 3D device.
 */
#include "graphics/layer_animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "platform/ui/window.h"
#include "shell/system_data.h"
#include "support/recording_graphics_device.h"
#include "surface_helpers.h"

namespace {

// Turned into a vector so EXPECT_EQ compares and prints all four sides.
std::vector<int32_t> Sides(const platform::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
const std::vector<int32_t> kNothing = {0, 0, 0, 0};
// The dirty rectangle a fade leaves, since it redraws the whole screen.
const std::vector<int32_t> kEverything = Sides(kWholeScreen);

// One shown layer in a list of its own, ticked as the frame thread does it.
class LayerAnimation : public testing::Test {
 protected:
  LayerAnimation() {
    layer_ = list_.CreateLayer(1);
    layer_->SetVisible(1);
    // Creating and showing the layer marks it dirty; cleared so only the animation counts.
    list_.ClearDirty();
    // Set to 1 because at 0 the raster wave stands still.
    theSystemData.TransitionMode = 1;
  }
  ~LayerAnimation() override { theSystemData.TransitionMode = savedQuality_; }

  // Ticks of at most 10 ms until the time has passed; true when one of them changed.
  bool Run(uint32_t ms) {
    bool changed = false;
    // Run(25) ticks 10, 10 and 5 ms, and the results of all ticks are ORed together.
    for (; ms > 0; ms -= std::min(ms, 10u)) changed |= list_.TickLayers(std::min(ms, 10u));
    return changed;
  }
  // How long the animation ran, in steps of 10 ms, until done holds; 0 when it never did
  // within the limit.
  template <typename Done>
  uint32_t TimeUntil(Done done, uint32_t limit = 5000) {
    // Returns the first multiple of 10 ms after whose tick done holds.
    for (uint32_t ms = 10; ms <= limit; ms += 10) {
      list_.TickLayers(10);
      if (done()) return ms;
    }
    return 0;
  }

  // Member initializers run before the constructor body, so this holds the value from before the
  // fixture set it.
  const int32_t savedQuality_ = theSystemData.TransitionMode;
  classGraphicLayerList list_;
  classGraphicLayer* layer_ = nullptr;
};

// Fields are mode, X and Y speed per ms, then left, top, right and bottom bounds. After 60 ms X is
// 60 and Y is -6. X reaches 100 at 100 ms without stopping; the tick at 110 ms would carry it
// past, so X is clamped to 100, Y stops at -11 (near because of summed 0.1 steps) and the mode
// ends.
TEST_F(LayerAnimation, OneShotScrollClampsAndStops) {
  SetScrollMotion(*layer_, {kScrollOnce, 1.0, -0.1, 0, -20, 100, 0});
  EXPECT_TRUE(Run(60));
  EXPECT_EQ(layer_->X, 60);
  EXPECT_DOUBLE_EQ(layer_->Y, -6);
  EXPECT_EQ(layer_->ScrollMode, kScrollOnce);
  EXPECT_TRUE(Run(60));
  EXPECT_EQ(layer_->X, 100);
  EXPECT_NEAR(layer_->Y, -11, 1e-9);
  EXPECT_EQ(layer_->ScrollMode, kScrollNone);
  list_.ClearDirty();
  EXPECT_FALSE(Run(60));
  EXPECT_EQ(layer_->X, 100);
  EXPECT_EQ(Sides(list_.Dirty()), kNothing);
}

// A layer starts at from and moves step per ms for ms, inside bounds 0 to 100.
struct WrapCase {
  double from;
  double step;
  uint32_t ms;
  double to;
};

class WrappingScroll : public LayerAnimation, public testing::WithParamInterface<WrapCase> {};

TEST_P(WrappingScroll, MovesBackByTheWidth) {
  const WrapCase& c = GetParam();
  layer_->X = c.from;
  SetScrollMotion(*layer_, {kScrollWrap, c.step, 0, 0, 0, 100, 0});
  EXPECT_TRUE(list_.TickLayers(c.ms));
  EXPECT_DOUBLE_EQ(layer_->X, c.to);
  EXPECT_EQ(layer_->ScrollMode, kScrollWrap);
}

// 90+20=110 wraps to 10 and 5-10=-5 wraps to 95, while landing exactly on 100 does not wrap. 350
// wraps three widths to 50, and -250 also ends at 50.
INSTANTIATE_TEST_SUITE_P(Cases, WrappingScroll,
                         testing::Values(WrapCase{90, 1, 20, 10}, WrapCase{5, -1, 10, 95}, WrapCase{50, 1, 50, 100},
                                         WrapCase{50, 1, 60, 10},
                                         // More than a width in one tick still lands inside.
                                         WrapCase{0, 1, 350, 50}, WrapCase{0, -1, 250, 50}));

TEST_F(LayerAnimation, SubPixelStepsAndHiddenLayersDoNotCount) {
  SetScrollMotion(*layer_, {kScrollOnce, 0.01, 0, 0, 0, 100, 0});
  // 0.01 per ms for 50 ms moves X by 0.5 and no whole pixel, so the tick reports no change and
  // dirties nothing.
  EXPECT_FALSE(list_.TickLayers(50));
  EXPECT_DOUBLE_EQ(layer_->X, 0.5);
  EXPECT_EQ(Sides(list_.Dirty()), kNothing);
  layer_->SetVisible(0);
  list_.ClearDirty();
  // A hidden layer does not scroll at all, even over 1000 ms.
  EXPECT_FALSE(list_.TickLayers(1000));
  EXPECT_DOUBLE_EQ(layer_->X, 0.5);
}

TEST_F(LayerAnimation, ScrollUsesTheTimeScale) {
  list_.TimeScale = 3;
  SetScrollMotion(*layer_, {kScrollOnce, 1, 0, 0, 0, 100, 0});
  list_.TickLayers(10);
  // At TimeScale 3 a 10 ms tick counts as 30 ms, so X moves by 30.
  EXPECT_EQ(layer_->X, 30);
}

struct FadeCase {
  double timeScale;
  uint32_t endsAfter;
};

class Fade : public LayerAnimation, public testing::WithParamInterface<FadeCase> {};

TEST_P(Fade, OfOnePerMillisecondEndsOnTime) {
  list_.TimeScale = GetParam().timeScale;
  SetFade(*layer_, 1000, 1);
  // 1000 units at 1 per ms end after 1000 ms at scale 1, 500 at scale 2 and 2000 at 0.5.
  EXPECT_EQ(TimeUntil([&] { return layer_->FadeSpeed == 0; }), GetParam().endsAfter);
  EXPECT_EQ(layer_->Transparency, 1000);
  EXPECT_EQ(Sides(list_.Dirty()), kEverything);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fade, testing::Values(FadeCase{1, 1000}, FadeCase{2, 500}, FadeCase{0.5, 2000}));

TEST_F(LayerAnimation, FadeDownStopsAtItsTarget) {
  SetTransparency(*layer_, 800);
  // 700 units at 0.3 per ms take about 2333 ms, well inside 5000; the last step is clamped to the
  // target.
  SetFade(*layer_, 100, -0.3);
  Run(5000);
  EXPECT_EQ(layer_->Transparency, 100);
  EXPECT_EQ(layer_->FadeSpeed, 0);
}

TEST_F(LayerAnimation, FadeWithinOneAlphaStepDrawsNothingNew) {
  layer_->Alpha = 0;
  // 0.001 per ms for 10 ms changes Transparency by 0.01, too little to change Alpha, so nothing is
  // redrawn.
  SetFade(*layer_, 1000, 0.001);
  list_.ClearDirty();
  list_.TickLayers(10);
  EXPECT_EQ(Sides(list_.Dirty()), kNothing);
}

TEST_F(LayerAnimation, RotationToATargetWithANegativeSpeed) {
  // From 500 to -500 at -1 per ms takes 1000 ms, and the angle stops exactly on the target.
  SetRotation(*layer_, 500, kRotateToTarget, -1, -500);
  EXPECT_EQ(TimeUntil([&] { return layer_->RotateMode == kRotateNone; }), 1000u);
  EXPECT_EQ(layer_->Angle, -500);
}

TEST_F(LayerAnimation, EndlessRotationGoesPastItsTarget) {
  SetRotation(*layer_, 0, kRotateEndless, 2, 100);
  Run(1000);
  // 2 per ms for 1000 ms gives 2000; an endless rotation ignores its target of 100.
  EXPECT_EQ(layer_->Angle, 2000);
  EXPECT_EQ(layer_->RotateMode, kRotateEndless);
}

TEST_F(LayerAnimation, ScaleAnimationEndsAtItsTargets) {
  SetScaleAnimation(*layer_, 2.0, 0.5, 0.001, -0.0005);
  // X goes from 1 to 2 at 0.001 per ms and Y from 1 to 0.5 at -0.0005, so both take 1000 ms. The
  // tolerance covers rounding in the summed steps.
  EXPECT_NEAR(TimeUntil([&] { return layer_->ScaleAnimating == 0; }), 1000u, 10u);
  EXPECT_EQ(layer_->ScaleX, 2.0);
  EXPECT_EQ(layer_->ScaleY, 0.5);
  EXPECT_EQ(layer_->Scaled, 1);
  // Back to 1 at 0.01 per ms takes 100 ms, and Scaled drops to 0 once both scales are 1.
  SetScaleAnimation(*layer_, 1.0, 1.0, -0.01, 0.01);
  EXPECT_NEAR(TimeUntil([&] { return layer_->ScaleAnimating == 0; }), 100u, 10u);
  EXPECT_EQ(layer_->Scaled, 0);
}

TEST_F(LayerAnimation, RasterFadingToZeroEnds) {
  StartRasterWave(*layer_, 10, 2, 100, 0);
  // Restarting a running wave keeps its period of 100 and ramps to amplitude 0 over 1000 ms. After
  // 500 ms the phase is 500/100 = 5 and 500 ms of ramp remain; once the ramp ends at amplitude 0
  // the raster turns off.
  StartRasterWave(*layer_, 0, 9, 9, 1000);
  EXPECT_EQ(layer_->RasterPeriod, 100);
  Run(500);
  EXPECT_EQ(layer_->Raster, 1);
  EXPECT_NEAR(layer_->RasterPhase, 5, 1e-9);
  EXPECT_EQ(layer_->RasterRampLeft, 500);
  Run(500);
  EXPECT_EQ(layer_->Raster, 0);
}

TEST_F(LayerAnimation, RasterStandsStillAtQualityZeroAndWithoutAPeriod) {
  theSystemData.TransitionMode = 0;
  StartRasterWave(*layer_, 0, 2, 100, 100);
  list_.ClearDirty();
  // At quality 0 neither the phase nor the ramp moves, and nothing is dirtied.
  Run(1000);
  EXPECT_EQ(layer_->Raster, 1);
  EXPECT_EQ(layer_->RasterPhase, 0);
  EXPECT_EQ(layer_->RasterRampLeft, 100);
  EXPECT_EQ(Sides(list_.Dirty()), kNothing);
  theSystemData.TransitionMode = 1;
  StopRasterWave(*layer_);
  // With a period of 0 the phase stays 0 and the wave keeps running.
  StartRasterWave(*layer_, 4, 2, 0, 0);
  Run(100);
  EXPECT_EQ(layer_->RasterPhase, 0);
  EXPECT_EQ(layer_->Raster, 1);
}

struct FirstTickCase {
  const char* name;
  double from;
  double step;
  double to;
};

class OneShotFirstTick : public LayerAnimation, public testing::WithParamInterface<FirstTickCase> {};

TEST_P(OneShotFirstTick, EndsAtOnce) {
  const FirstTickCase& c = GetParam();
  layer_->X = c.from;
  SetScrollMotion(*layer_, {kScrollOnce, c.step, 0, 0, 0, 100, 0});
  list_.TickLayers(10);
  EXPECT_EQ(layer_->X, c.to);
  EXPECT_EQ(layer_->ScrollMode, kScrollNone);
}

// Starting at 500, outside 0 to 100, is clamped to 100 on the first tick whichever way it moves;
// with no speed the motion ends where it is.
INSTANTIATE_TEST_SUITE_P(Cases, OneShotFirstTick,
                         testing::Values(FirstTickCase{"beyondItsBoundsMovingAway", 500, 1, 100},
                                         FirstTickCase{"beyondItsBoundsMovingBack", 500, -1, 100},
                                         FirstTickCase{"withoutASpeed", 50, 0, 50}),
                         [](const testing::TestParamInfo<FirstTickCase>& info) { return std::string(info.param.name); });

TEST_F(LayerAnimation, HiddenLayerKeepsItsScrollAndStillFades) {
  layer_->SetVisible(0);
  SetScrollMotion(*layer_, {kScrollOnce, 1, 0, 0, 0, 100, 0});
  SetFade(*layer_, 1000, 1);
  // While hidden the scroll is paused but not ended, and the fade still advances 50 units in 50
  // ms.
  Run(50);
  EXPECT_EQ(layer_->X, 0);
  EXPECT_EQ(layer_->Transparency, 50);
  layer_->SetVisible(1);
  // Shown again, the scroll resumes from 0 and reaches 50.
  Run(50);
  EXPECT_EQ(layer_->X, 50);
  EXPECT_EQ(layer_->ScrollMode, kScrollOnce);
}

struct ScaledTimeCase {
  const char* name;
  void (*start)(classGraphicLayer& layer);
  double (*read)(const classGraphicLayer& layer);
  double after100ms;  // at TimeScale 2
};

class ScaledTime : public LayerAnimation, public testing::WithParamInterface<ScaledTimeCase> {};

TEST_P(ScaledTime, DrivesAllButTheRasterWave) {
  const ScaledTimeCase& c = GetParam();
  list_.TimeScale = 2;
  c.start(*layer_);
  Run(100);
  EXPECT_DOUBLE_EQ(c.read(*layer_), c.after100ms);
}

// At TimeScale 2, 100 ms count as 200: scroll 0.5×200 = 100, fade 200, scale 1+0.001×200 = 1.2 and
// rotation 200. The raster phase (100/10 = 10) and ramp (300-100 = 200) run on unscaled time.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaledTime,
    testing::Values(
        ScaledTimeCase{"scroll", [](classGraphicLayer& l) { SetScrollMotion(l, {kScrollOnce, 0.5, 0, 0, 0, 1000, 0}); },
                       [](const classGraphicLayer& l) { return l.X; }, 100},
        ScaledTimeCase{"fade", [](classGraphicLayer& l) { SetFade(l, 1000, 1); },
                       [](const classGraphicLayer& l) { return l.Transparency; }, 200},
        ScaledTimeCase{"scale", [](classGraphicLayer& l) { SetScaleAnimation(l, 3, 3, 0.001, 0.001); },
                       [](const classGraphicLayer& l) { return l.ScaleX; }, 1.2},
        ScaledTimeCase{"rotation", [](classGraphicLayer& l) { SetRotation(l, 0, kRotateEndless, 1, 0); },
                       [](const classGraphicLayer& l) { return l.Angle; }, 200},
        ScaledTimeCase{"rasterPhase", [](classGraphicLayer& l) { StartRasterWave(l, 5, 2, 10, 0); },
                       [](const classGraphicLayer& l) { return l.RasterPhase; }, 10},
        ScaledTimeCase{"rasterRamp", [](classGraphicLayer& l) { StartRasterWave(l, 5, 2, 10, 300); },
                       [](const classGraphicLayer& l) { return l.RasterRampLeft; }, 200}),
    [](const testing::TestParamInfo<ScaledTimeCase>& info) { return std::string(info.param.name); });

TEST_F(LayerAnimation, RasterWithoutAmplitudeOrRampEndsOnTheNextTick) {
  StartRasterWave(*layer_, 0, 2, 100, 0);
  EXPECT_EQ(layer_->Raster, 1);
  list_.ClearDirty();
  // Amplitude 0 with no ramp turns the raster off on the next tick. That tick returns false yet
  // dirties the whole screen.
  EXPECT_FALSE(list_.TickLayers(16));
  EXPECT_EQ(layer_->Raster, 0);
  EXPECT_EQ(Sides(list_.Dirty()), kEverything);
}

TEST_F(LayerAnimation, FinishedOneShotMotionEndsAtTheFarEdge) {
  SetScrollMotion(*layer_, {kScrollOnce, 0, 0, 10, 20, 30, 40});
  // Direction 1 puts X on the right bound, 30, and -1 puts Y on the top bound, 20. In the second
  // call a direction of 0 puts X and Y on right and bottom, both 5.
  FinishScrollMotion(*layer_, 1, -1);
  EXPECT_EQ(layer_->X, 30);
  EXPECT_EQ(layer_->Y, 20);
  EXPECT_EQ(layer_->ScrollMode, kScrollNone);
  SetScrollMotion(*layer_, {kScrollOnce, 0, 0, 0, 0, 5, 5});
  FinishScrollMotion(*layer_, 0, 0);
  EXPECT_EQ(layer_->X, 5);
  EXPECT_EQ(layer_->Y, 5);
}

// How the demo opens: a picture is loaded while ScreenLock is held, then faded in over
// 1000 ms while another layer scrolls on.
enum class FadeStart {
  RightAfterATick,
  BetweenTwoTicks,
  // The lock is held across a whole frame period plus 600 ms, so no tick can run; the fade must
  // count from the moment it is set, not from the last tick.
  AfterALongHoldOfTheLock,
};

struct ClockCase {
  const char* name;
  // 0 draws in software; 1 also creates the recording 3D device.
  int32_t graphicMode;
  FadeStart start;
};

// The frame thread on the virtual clock ticks a list of its own, in software or through
// a recording 3D device; the test thread plays the game thread.
class AnimationClock : public quon_test::DeviceFixture {
 protected:
  static constexpr int kSide = 8;

  AnimationClock() : DeviceFixture(kSide) {}
  // The window holds a layer list, so the frame thread ticks these layers.
  std::unique_ptr<WindowLayers> MakeLayers() override { return std::make_unique<classGraphicLayerList>(); }
  void SetUp() override {
    DeviceFixture::SetUp();
    // Device mode gets a recording context and so needs no real 3D hardware.
    SetGraphicsContextMakerForTest([](std::string*, bool*) -> std::unique_ptr<platform::GraphicsContext> {
      return std::make_unique<platform::testing::RecordingGraphicsContext>();
    });
    auto& list = static_cast<classGraphicLayerList&>(*window_.layers);
    scrolling_ = list.CreateLayer(1);
    fading_ = list.CreateLayer(2);
    scrolling_->SetVisible(1);
    // The fading layer is painted opaque so that each fade level changes the composed pixels.
    quon_test::Paint(fading_->Image, kSide, kSide, std::vector<uint32_t>(kSide * kSide, 0x3080F0));
    fading_->SetVisible(1);
  }

  double Level() {
    // The frame thread changes these fields during a tick, so every read takes ScreenLock.
    std::lock_guard hold(ScreenLock);
    return fading_->Transparency;
  }
  double ScrolledX() {
    std::lock_guard hold(ScreenLock);
    return scrolling_->X;
  }
  // What the window shows in software: the layers as they stand composed on black.
  std::vector<uint32_t> OnBlack() {
    std::lock_guard hold(ScreenLock);
    classSurface frame;
    quon_test::Paint(frame, kSide, kSide, std::vector<uint32_t>(kSide * kSide, 0));
    // Composes the current layers onto an all-black frame the size of the window.
    List().Compose(frame, {0, 0, kSide, kSide}, INT32_MAX, INT32_MIN, 0);
    return quon_test::Colours(frame);
  }
  double FadeSpeed() {
    std::lock_guard hold(ScreenLock);
    return fading_->FadeSpeed;
  }
  void StartFade() {
    std::lock_guard hold(ScreenLock);
    fading_->Transparency = 1000;
    // Fades from 1000 to 0 at -1 per ms, so the level t ms later is 1000 - t.
    SetFade(*fading_, 0, -1.0);
  }

  void StartIn(int32_t graphicMode) {
    ASSERT_NO_FATAL_FAILURE(Start(graphicMode));
    if (graphicMode == 1) {
      ASSERT_TRUE(CreateDevice(kSide, kSide));
      ASSERT_TRUE(Direct3DMode());
    }
  }
  classGraphicLayerList& List() { return static_cast<classGraphicLayerList&>(*window_.layers); }

  classGraphicLayer* scrolling_ = nullptr;
  classGraphicLayer* fading_ = nullptr;
};

// A new time scale counts from the moment it is set: 26 ms at 1, then 6 ms at 4.
TEST_F(AnimationClock, ATimeScaleSetBetweenTwoTicksCountsFromThen) {
  ASSERT_NO_FATAL_FAILURE(StartIn(0));
  SetScrollMotion(*scrolling_, {kScrollOnce, 0.25, 0, 0, 0, 1000000, 0});
  Cycle(classFrameThread::kPeriodMs);
  clock_.Advance(10);
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  List().SetTimeScale(4);
  clock_.Advance(6);
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  // 0.25×26 + 0.25×4×6 = 6.5 + 6 = 12.5.
  EXPECT_EQ(ScrolledX(), 0.25 * 26 + 0.25 * 4 * 6);
}

class FadeClock : public AnimationClock, public testing::WithParamInterface<ClockCase> {};

TEST_P(FadeClock, AFadeReachesEachLevelAtItsTime) {
  const ClockCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartIn(c.graphicMode));
  // The scroll is checked against all virtual time since this point, at 0.25 per ms.
  const uint64_t scrollFrom = clock_.NowMs();
  SetScrollMotion(*scrolling_, {kScrollOnce, 0.25, 0, 0, 0, 1000000, 0});
  Cycle(classFrameThread::kPeriodMs);
  switch (c.start) {
    case FadeStart::RightAfterATick:
      StartFade();
      break;
    case FadeStart::BetweenTwoTicks:
      clock_.Advance(10);
      ASSERT_TRUE(clock_.AwaitWaiters(1));
      StartFade();
      break;
    case FadeStart::AfterALongHoldOfTheLock: {
      std::lock_guard loading(ScreenLock);
      clock_.Advance(classFrameThread::kPeriodMs);
      clock_.Advance(600);
      StartFade();
      break;
    }
  }
  const uint64_t fadeFrom = clock_.NowMs();
  // Waits until the frame thread blocks on the clock again before anything is checked.
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  // Runs 100 ms past the fade's end, so the clamp at 0 is checked as well.
  while (clock_.NowMs() < fadeFrom + 1100) {
    Cycle(classFrameThread::kPeriodMs);
    const auto since = static_cast<double>(clock_.NowMs() - fadeFrom);
    ASSERT_EQ(Level(), std::max(0.0, 1000 - since)) << since << " ms into the fade";
    ASSERT_EQ(ScrolledX(), 0.25 * static_cast<double>(clock_.NowMs() - scrollFrom));
    if (c.graphicMode == 0) {
      // In software the presented pixels must equal a fresh compose, so the window shows the state
      // of the latest tick.
      ASSERT_EQ(platform::PresentedPixels(window_.hwnd), OnBlack()) << since << " ms into the fade";
    }
  }
  EXPECT_EQ(FadeSpeed(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FadeClock,
    testing::Values(ClockCase{"softwareAfterATick", 0, FadeStart::RightAfterATick},
                    ClockCase{"softwareBetweenTicks", 0, FadeStart::BetweenTwoTicks},
                    ClockCase{"softwareAfterALoad", 0, FadeStart::AfterALongHoldOfTheLock},
                    ClockCase{"deviceAfterATick", 1, FadeStart::RightAfterATick},
                    ClockCase{"deviceBetweenTicks", 1, FadeStart::BetweenTwoTicks},
                    ClockCase{"deviceAfterALoad", 1, FadeStart::AfterALongHoldOfTheLock}),
    [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

}  // namespace
