/*
 * Tests the graphic-layer script commands against a layer list owned by the fixture, which the
 * engine is pointed at for each test. Most tests run script text through Run and then read layer
 * fields. They cover loading pictures into each surface kind; starting motion, fade, scale,
 * rotation and raster animations; zero and negative durations; swaps, copies, deletes, caches and
 * the integer results some commands return. Other tests call command functions directly, some on
 * their own thread under a virtual clock, so that a wait can be seen blocking and then let go by
 * moving the clock. The fixture saves and restores the system-data fields tests change, and
 * FakeWindow puts a counting WindowLayers into the global main window to count screen updates.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/main_window.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/layer_animation.h"
#include "graphics/surface_helpers.h"
#include "integer_arguments.h"
#include "platform/core/clock.h"
#include "script/commands/commands.h"
#include "script/commands/layer_command_rules.h"
#include "script_run_support.h"
#include "shell/system_data.h"
#include "support/picture_writer.h"

namespace quon_test {
namespace {

// Created hidden by the fixture; scripts below write it as the literal 20.
constexpr int32_t kLayer = 20;
// The one layer the fixture makes visible; scripts write it as 30.
constexpr int32_t kShownLayer = 30;

// Wraps the values as integer script arguments for commands called directly, without a script.
CommandArguments Integers(std::initializer_list<int32_t> values) { return IntegerArguments(values); }

// Stands for the game window's native window; only its address is compared.
char fakeNativeWindow;

// Puts the sides in left, top, right, bottom order, so two rectangles compare as vectors and print
// readably on failure.
std::vector<int32_t> Sides(const platform::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Counts the game window's screen updates: each reads the dirty rectangle once.
class CountingLayers : public WindowLayers {
 public:
  // It returns an empty rectangle, so an update that is counted composes nothing.
  platform::Rect Dirty() override {
    ++updates;
    return {0, 0, 0, 0};
  }
  void ClearDirty() override {}
  void InvalidateAll() override {}
  bool Tick(uint32_t) override { return false; }
  bool Compose(ScreenPlane&, const platform::Rect&, uint32_t) override { return true; }
  bool ParticleEffectOn() override { return false; }

  int updates = 0;
};

// Layer 20 hidden, layer 30 shown, an opaque BMP and an RGBA PNG in the game folder.
class GraphicLayerCommands : public ScriptRunTest {
 protected:
  // Only layer 30 is made visible, so layer 20 starts hidden, as the load and wait cases rely on.
  GraphicLayerCommands() {
    layer_ = list_.CreateLayer(kLayer);
    shown_ = list_.CreateLayer(kShownLayer);
    shown_->SetVisible(1);
    engine_->layerList = &list_;
    folder_.Write("opaque.bmp", Bmp24(2, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC}));
    PngSpec png;
    png.width = 2;
    png.height = 1;
    // Colour type 6 is PNG's RGBA. The second pixel's alpha of 128 makes the picture partly
    // transparent.
    png.colorType = 6;
    png.samples = {255, 0, 0, 255, 0, 255, 0, 128};
    folder_.Write("alpha.png", WritePng(png));
  }

  // The real layers are restored only when FakeWindow ran, since only then were they moved into
  // savedLayers_.
  ~GraphicLayerCommands() override {
    engine_->layerList = nullptr;
    theSystemData.SkipDrawSmooth = saved_.skipDrawSmooth;
    theSystemData.SpriteWithoutGraphicAttributeList = saved_.attributeList;
    theSystemData.TransitionMode = saved_.quality;
    if (countingLayers_ != nullptr) {
      theMainWindow.layers = std::move(savedLayers_);
      theMainWindow.hwnd = nullptr;
    }
  }

  // ASSERT_TRUE inside a helper that returns void ends only the helper; the calling test goes on
  // past a failed run.
  void RunScript(const std::string& script) { ASSERT_TRUE(Run(script)) << script; }

  // The game window as far as the redraw rule sees it.
  CountingLayers& FakeWindow() {
    // Call at most once per test: a second call would save the first counting layers in place of
    // the real ones.
    auto counting = std::make_unique<CountingLayers>();
    countingLayers_ = counting.get();
    savedLayers_ = std::exchange(theMainWindow.layers, std::move(counting));
    // Any non-null address will do, because only its address is compared.
    theMainWindow.hwnd = reinterpret_cast<platform::HWND>(&fakeNativeWindow);
    return *countingLayers_;
  }

  // The layers in list order as (number, x).
  std::vector<std::pair<int32_t, double>> Order() const {
    std::vector<std::pair<int32_t, double>> order;
    for (const classGraphicLayer* layer = list_.First; layer != nullptr; layer = layer->Next) {
      order.emplace_back(layer->Number, layer->X);
    }
    return order;
  }

  // The default initializers read the globals when the fixture is built, before any test body
  // changes them.
  struct Saved {
    uint8_t skipDrawSmooth = theSystemData.SkipDrawSmooth;
    std::vector<int32_t> attributeList = theSystemData.SpriteWithoutGraphicAttributeList;
    int32_t quality = theSystemData.TransitionMode;
  } saved_;
  classGraphicLayerList list_;
  classGraphicLayer* layer_ = nullptr;
  classGraphicLayer* shown_ = nullptr;
  CountingLayers* countingLayers_ = nullptr;
  std::unique_ptr<WindowLayers> savedLayers_;
};

struct LoadCase {
  const char* script;
  int32_t number;
  SurfaceKind kind;
  uint8_t visible;
  double x, y;
};

class LoadKinds : public GraphicLayerCommands, public testing::WithParamInterface<LoadCase> {};

// The test also requires that no error.log was written, so each listed load must find its picture
// or have no picture argument.
TEST_P(LoadKinds, GiveKindVisibilityAndPlace) {
  const LoadCase& c = GetParam();
  RunScript(c.script);
  const classGraphicLayer* layer = list_.FindLayer(c.number);
  ASSERT_NE(layer, nullptr) << c.script;
  EXPECT_EQ(layer->Image.kind, c.kind) << c.script;
  EXPECT_EQ(layer->Visible, c.visible) << c.script;
  EXPECT_EQ(layer->X, c.x) << c.script;
  EXPECT_EQ(layer->Y, c.y) << c.script;
  EXPECT_FALSE(folder_.Exists("error.log")) << c.script;
}

// The expected kinds: a BMP loads opaque and the RGBA PNG loads masked, and an extra "" argument
// makes either a colour-keyed surface. For the ADD and SUB forms, the PNG takes the blend kind
// while the BMP loads opaque except in the bare ADD form. Forms with no picture leave layer 22 or
// 30 empty, and the Hide forms' visibility is listed case by case.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadKinds,
    testing::Values(LoadCase{"GraphicLoad(20, \"opaque.bmp\");", 20, SurfaceOpaque, 1, 0, 0},
                    LoadCase{"GraphicLoad(20, \"alpha.png\");", 20, SurfaceMasked, 1, 0, 0},
                    LoadCase{"GraphicLoad(20, \"opaque.bmp\", \"\");", 20, SurfaceColorKey, 1, 0, 0},
                    LoadCase{"GraphicLoad(20, \"opaque.bmp\", 7, -8);", 20, SurfaceOpaque, 1, 7, -8},
                    LoadCase{"GraphicLoad(21, \"alpha.png\", \"\", 3, 4);", 21, SurfaceColorKey, 1, 3, 4},
                    LoadCase{"GraphicLoadADD(20, \"opaque.bmp\");", 20, SurfaceAdditive, 1, 0, 0},
                    LoadCase{"GraphicLoadADD(20, \"opaque.bmp\", \"\");", 20, SurfaceColorKey, 1, 0, 0},
                    LoadCase{"GraphicLoadADD(20, \"opaque.bmp\", 1, 2);", 20, SurfaceOpaque, 1, 1, 2},
                    LoadCase{"GraphicLoadADD(20, \"alpha.png\", 1, 2);", 20, SurfaceAdditive, 1, 1, 2},
                    LoadCase{"GraphicLoadADD(22, 1, 2, 3, 4, 5);", 22, SurfaceEmpty, 0, 0, 0},
                    LoadCase{"GraphicLoadSUB(20, \"opaque.bmp\");", 20, SurfaceOpaque, 1, 0, 0},
                    LoadCase{"GraphicLoadSUB(20, \"alpha.png\");", 20, SurfaceSubtractive, 1, 0, 0},
                    LoadCase{"GraphicLoadSUB(20, \"alpha.png\", \"\");", 20, SurfaceColorKey, 1, 0, 0},
                    LoadCase{"GraphicLoadHide(30, \"opaque.bmp\");", 30, SurfaceOpaque, 0, 0, 0},
                    LoadCase{"GraphicLoadHide(30, \"opaque.bmp\", \"\", 5, 6);", 30, SurfaceColorKey, 0, 5, 6},
                    LoadCase{"GraphicLoadHide(30);", 30, SurfaceEmpty, 0, 0, 0},
                    LoadCase{"GraphicLoadHideADD(30, \"opaque.bmp\");", 30, SurfaceAdditive, 0, 0, 0},
                    LoadCase{"GraphicLoadHideADD(30);", 30, SurfaceEmpty, 1, 0, 0},
                    LoadCase{"GraphicLoadHideSUB(30, \"alpha.png\", 9, 9);", 30, SurfaceSubtractive, 0, 9, 9},
                    LoadCase{"GraphicLoadHideSUB(30, 1, 2, 3, 4, 5, 6);", 30, SurfaceEmpty, 1, 0, 0}));

// Only layers whose numbers are in the list get the flag: 20 is listed together with 99, which
// names no layer, while 30 is not listed.
TEST_F(GraphicLayerCommands, ListedLayerDrawsItsSpritesWithoutItsTransparency) {
  theSystemData.SpriteWithoutGraphicAttributeList = {kLayer, 99};
  RunScript("GraphicLoadADD(20, 1, 2, 3, 4, 5, 6); GraphicLoad(30, \"opaque.bmp\");");
  EXPECT_EQ(layer_->SpritesIgnoreTransparency, 1);
  EXPECT_EQ(shown_->SpritesIgnoreTransparency, 0);
}

// A missing file leaves the layer empty but still shown, and puts one line with the file name into
// error.log.
TEST_F(GraphicLayerCommands, MissingPictureIsLoggedOnceAndTheLayerShown) {
  RunScript("GraphicLoad(20, \"missing.bmp\");");
  EXPECT_EQ(folder_.Read("error.log"), "Graphic Access Error[missing.bmp]\n");
  EXPECT_EQ(layer_->Visible, 1);
  EXPECT_EQ(layer_->Image.kind, SurfaceEmpty);
}

// The arguments follow the layer number in the script command; wrap picks the looping variant of
// the command.
struct MotionCase {
  const char* name;
  double x, y;
  std::vector<int32_t> arguments;  // after the layer number
  bool wrap;
  MotionSetup::Action action;
  ScrollMotion motion;
};

// SetUpMotion is a plain function, so these cases need neither an engine nor layers.
class MotionSetups : public testing::TestWithParam<MotionCase> {};

TEST_P(MotionSetups, GiveStepsBoundsAndMode) {
  const MotionCase& c = GetParam();
  const MotionSetup setup = SetUpMotion(c.x, c.y, c.arguments, c.wrap);
  EXPECT_EQ(setup.action, c.action);
  // A None setup has no defined motion, so only the action is compared.
  if (c.action == MotionSetup::Action::None) return;
  EXPECT_EQ(setup.motion.mode, c.motion.mode);
  EXPECT_DOUBLE_EQ(setup.motion.stepX, c.motion.stepX);
  EXPECT_DOUBLE_EQ(setup.motion.stepY, c.motion.stepY);
  EXPECT_EQ(setup.motion.minX, c.motion.minX);
  EXPECT_EQ(setup.motion.minY, c.motion.minY);
  EXPECT_EQ(setup.motion.maxX, c.motion.maxX);
  EXPECT_EQ(setup.motion.maxY, c.motion.maxY);
}

using Action = MotionSetup::Action;
// Both ways between (100.7, 50.7) and (50, 100), the distance of the first way.
const double kDistance = std::sqrt(50.7 * 50.7 + 49.3 * 49.3);

// Trace for targetDown: (100.7, 50.7) moves to (50, 100) in 10 steps, giving -5.07 and 4.93 per
// step. The bounds are the two points rounded outward to 50, 50, 101, 100. The velocity form
// divides by 1000: 1500 becomes 1.5. A duration of zero or less finishes at once with zero steps.
// A target that is already reached, a target form asked to wrap, and an unlisted argument count
// all give None.
INSTANTIATE_TEST_SUITE_P(
    Cases, MotionSetups,
    testing::Values(
        MotionCase{"targetDown",
                   100.7,
                   50.7,
                   {10, 50, 100},
                   false,
                   Action::Start,
                   {kScrollOnce, -5.07, 4.93, 50, 50, 101, 100}},
        MotionCase{
            "targetUp", 50.7, 100.7, {10, 100, 50}, false, Action::Start, {kScrollOnce, 4.93, -5.07, 50, 50, 100, 101}},
        MotionCase{"speed",
                   100.7,
                   50.7,
                   {10, -5, 50, 100},
                   false,
                   Action::Start,
                   {kScrollOnce, -50.7 * 5 / kDistance / 10, 49.3 * 5 / kDistance / 10, 50, 50, 101, 100}},
        MotionCase{"velocity",
                   100.7,
                   50.7,
                   {1500, -250, 0, 10, 640, 480},
                   false,
                   Action::Start,
                   {kScrollOnce, 1.5, -0.25, 0, 10, 640, 480}},
        MotionCase{"velocityWraps",
                   50.7,
                   100.7,
                   {1500, -250, 0, 10, 640, 480},
                   true,
                   Action::Start,
                   {kScrollWrap, 1.5, -0.25, 0, 10, 640, 480}},
        MotionCase{"distance",
                   100.7,
                   50.7,
                   {100, 50, -20, 0, 0, 640, 480},
                   false,
                   Action::Start,
                   {kScrollOnce, 0.5, -0.2, 0, 0, 640, 480}},
        MotionCase{"distanceWraps",
                   100.7,
                   50.7,
                   {100, 50, -20, 0, 0, 640, 480},
                   true,
                   Action::Start,
                   {kScrollWrap, 0.5, -0.2, 0, 0, 640, 480}},
        MotionCase{"ownPosition", 50, 100, {10, 50, 100}, false, Action::None, {}},
        MotionCase{"ownPositionBySpeed", 50, 100, {10, 3, 50, 100}, false, Action::None, {}},
        MotionCase{"targetFormsDoNotWrap", 100.7, 50.7, {10, 50, 100}, true, Action::None, {}},
        MotionCase{
            "noDuration", 100.7, 50.7, {0, 50, 100}, false, Action::Finish, {kScrollOnce, 0, 0, 50, 50, 101, 100}},
        MotionCase{"negativeDuration",
                   100.7,
                   50.7,
                   {-3, 7, 50, 100},
                   false,
                   Action::Finish,
                   {kScrollOnce, 0, 0, 50, 50, 101, 100}},
        MotionCase{"noDurationInBounds",
                   1,
                   1,
                   {0, 5, 5, 0, 0, 640, 480},
                   false,
                   Action::Finish,
                   {kScrollOnce, 0, 0, 0, 0, 640, 480}},
        MotionCase{"wrapWithoutDuration", 1, 1, {0, 5, 5, 0, 0, 640, 480}, true, Action::None, {}},
        MotionCase{"still", 1, 1, {0, 0, 0, 0, 640, 480}, false, Action::Finish, {kScrollOnce, 0, 0, 0, 0, 640, 480}},
        MotionCase{"otherCount", 1, 1, {1, 2}, false, Action::None, {}}),
    [](const testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });

// Trace: the looping velocity of 1000 is 1 per ms, bounded at x 100. GraphicScroll with only the
// layer makes it a one-shot motion, so 150 ms of ticks would reach x 150 but stop at 100, and the
// motion ends.
TEST_F(GraphicLayerCommands, LayerAloneTurnsAWrappingMotionIntoAOneShotOne) {
  RunScript("GraphicScrollLoop(30, 1000, 0, 0, 0, 100, 0); GraphicScroll(30);");
  EXPECT_EQ(shown_->ScrollMode, kScrollOnce);
  list_.TickLayers(150);
  EXPECT_EQ(shown_->ScrollMode, kScrollNone);
  EXPECT_EQ(shown_->X, 100);
}

// The first scroll moves 2000 in 100 ms, a speed of 20. The later scroll to the layer's own
// position sets up nothing, so that speed stays.
TEST_F(GraphicLayerCommands, OwnPositionLeavesTheRunningMotion) {
  RunScript(
      "GraphicMove(30, 50, 100); GraphicScroll(30, 100, 2000, 0, 0, 0, 640, 480);"
      "GraphicScroll(30, 10, 50, 100);");
  EXPECT_EQ(shown_->ScrollMode, kScrollOnce);
  EXPECT_DOUBLE_EQ(shown_->ScrollSpeedX, 20);
}

struct DurationCase {
  const char* script;
  std::vector<double> (*read)(const classGraphicLayer& layer);
  std::vector<double> expected;
};

class ZeroDurations : public GraphicLayerCommands, public testing::WithParamInterface<DurationCase> {};

// Every case starts from (10, 20), so a case that lands there shows the layer did not move.
TEST_P(ZeroDurations, ApplyTheTargetAtOnce) {
  const DurationCase& c = GetParam();
  RunScript(std::string("GraphicMove(30, 10, 20);") + c.script);
  EXPECT_EQ(c.read(*shown_), c.expected) << c.script;
}

// Each reader turns the fields one kind of animation touches into doubles, so every case compares
// with one vector equality.
std::vector<double> Motion(const classGraphicLayer& l) {
  return {l.X, l.Y, static_cast<double>(l.ScrollMode), l.ScrollSpeedX, l.ScrollSpeedY};
}
std::vector<double> Fade(const classGraphicLayer& l) { return {l.Transparency, l.FadeSpeed}; }
std::vector<double> Scale(const classGraphicLayer& l) {
  return {l.ScaleX, l.ScaleY, static_cast<double>(l.ScaleAnimating), static_cast<double>(l.Scaled)};
}
std::vector<double> Rotation(const classGraphicLayer& l) {
  return {l.Angle, static_cast<double>(l.RotateMode), l.RotateSpeed};
}
std::vector<double> Raster(const classGraphicLayer& l) {
  return {static_cast<double>(l.Raster), static_cast<double>(l.RasterAmplitude), l.RasterRampLeft, l.RasterRampRate};
}

// With a zero or negative duration, the target is applied at once and the animation stays off. For
// example, scale 2000 and 500 become 2 and 0.5 with Scaled set, and scaling back to 1000 clears
// Scaled. A looping scroll with zero duration leaves the layer at (10, 20). A raster with a zero
// ramp takes its amplitude at once, and a second raster of amplitude 0 ends at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZeroDurations,
    testing::Values(
        DurationCase{"GraphicScroll(30, 0, 300, -200);", Motion, {300, -200, 0, 0, 0}},
        DurationCase{"GraphicScroll(30, -5, 3, 300, 200);", Motion, {300, 200, 0, 0, 0}},
        DurationCase{"GraphicScroll(30, 0, 10, -10, 0, 0, 640, 480);", Motion, {640, 0, 0, 0, 0}},
        DurationCase{"GraphicScroll(30, 0, 0, 100, 100, 640, 480);", Motion, {100, 100, 0, 0, 0}},
        DurationCase{"GraphicScrollLoop(30, 0, 10, 10, 0, 0, 640, 480);", Motion, {10, 20, 0, 0, 0}},
        DurationCase{"GraphicTransmittanceScroll(30, 700, 0);", Fade, {700, 0}},
        DurationCase{"GraphicTransmittanceScroll(30, 700, -1);", Fade, {700, 0}},
        DurationCase{"GraphicScaleScroll(30, 2000, 500, 0);", Scale, {2, 0.5, 0, 1}},
        DurationCase{"GraphicScale(30, 3000, 3000); GraphicScaleScroll(30, 1000, 1000, -7);", Scale, {1, 1, 0, 0}},
        DurationCase{"GraphicRotateScroll(30, 500, 0);", Rotation, {500, 0, 0}},
        DurationCase{"GraphicRotateScrollLoop(30, -500, -10);", Rotation, {-500, 0, 0}},
        DurationCase{"GraphicRasterScroll(30, 8, 2, 100);", Raster, {1, 8, 0, 0}},
        DurationCase{"GraphicRasterScroll(30, 8, 2, 100, -50);", Raster, {1, 8, 0, 0}},
        DurationCase{
            "GraphicRasterScroll(30, 8, 2, 100); GraphicRasterScroll(30, 0, 2, 100, 0);", Raster, {1, 0, 0, 0}}));

// Trace: a fade from 200 to 1200 in 500 ms steps 2 per ms, and a rotation from 100 to -300 in 200
// ms steps -2. Scale goes from 1 to 3 and from 1 to 0 over 1000 ms, stepping 0.002 and -0.001. The
// second raster call ramps amplitude 10 down to 0 over 1000 ms, a rate of -0.01, while the waves
// and period of the first call stay.
TEST_F(GraphicLayerCommands, AnimationsSetTheirSteps) {
  RunScript(
      "GraphicTransmittance(30, 200); GraphicTransmittanceScroll(30, 1200, 500);"
      "GraphicRotate(30, 100); GraphicRotateScroll(30, -300, 200);"
      "GraphicScaleScroll(30, 3000, 0, 1000);"
      "GraphicRasterScroll(30, 10, 3, 400, 100); GraphicRasterScroll(30, 0, 9, 9, 1000);");
  EXPECT_EQ(Fade(*shown_), (std::vector<double>{200, 2}));
  EXPECT_EQ(shown_->FadeTarget, 1200);
  EXPECT_EQ(Rotation(*shown_), (std::vector<double>{100, kRotateToTarget, -2}));
  EXPECT_DOUBLE_EQ(shown_->ScaleSpeedX, 0.002);
  EXPECT_DOUBLE_EQ(shown_->ScaleSpeedY, -0.001);
  EXPECT_EQ(shown_->ScaleAnimating, 1);
  EXPECT_EQ(Raster(*shown_), (std::vector<double>{1, 0, 1000, -0.01}));
  EXPECT_EQ(shown_->RasterWaves, 3);
  EXPECT_EQ(shown_->RasterPeriod, 400);
}

// Extreme integers are fed to positions, speeds, raster periods and scales, and the layers are
// then ticked in both modes, which must leave no NaN. Transparency keeps the -5000 it was given,
// without clamping.
TEST_F(GraphicLayerCommands, BadValuesLeaveNoNaN) {
  RunScript(
      "GraphicMove(30, 2147483647, -2147483647-1); GraphicTransmittance(30, -5000);"
      "GraphicScroll(30, 1, 2147483647, -2147483647-1, 5);"
      "GraphicRasterScroll(30, 5, 0, 0, 1); GraphicScaleScroll(30, 2147483647, -2147483647-1, 1);");
  // Switches the transition mode so the second round of ticks runs under a different setting.
  theSystemData.TransitionMode = 1;
  for (int i = 0; i < 3; ++i) list_.TickLayers(16);
  RunScript("GraphicScrollLoop(30, 2147483647, 2147483647, 10, 0, 0, 0);");
  for (int i = 0; i < 3; ++i) list_.TickLayers(16);
  for (double value :
       {shown_->X, shown_->Y, shown_->Transparency, shown_->RasterPhase, shown_->ScaleX, shown_->ScaleY}) {
    EXPECT_FALSE(std::isnan(value));
  }
  EXPECT_EQ(shown_->Transparency, -5000);
}

struct SwapCase {
  const char* name;
  std::vector<std::pair<int32_t, double>> before;  // number and x of each layer made
  const char* script;
  std::vector<std::pair<int32_t, double>> after;
};

class Swaps : public ScriptRunTest, public testing::WithParamInterface<SwapCase> {};

// Uses its own list, so each case sets up exactly the layers it names.
TEST_P(Swaps, ExchangeNumbersAndPlaces) {
  const SwapCase& c = GetParam();
  classGraphicLayerList list;
  for (const auto& [number, x] : c.before) list.CreateLayer(number)->X = x;
  engine_->layerList = &list;
  ASSERT_TRUE(Run(c.script));
  // Unhooks the local list so that the engine does not point at it after the test returns.
  engine_->layerList = nullptr;
  std::vector<std::pair<int32_t, double>> after;
  for (const classGraphicLayer* layer = list.First; layer != nullptr; layer = layer->Next) {
    after.emplace_back(layer->Number, layer->X);
  }
  EXPECT_EQ(after, c.after);
}

// Numbers are exchanged and the list stays ordered by number. In the "both" case, 20 (x 1) and 30
// (x 2) trade numbers, so x 2 now sits first. With one side missing, the layer that exists is
// renamed and moved into place. With repeated numbers, only the first layer found is swapped, and
// a single argument changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Swaps,
    testing::Values(
        SwapCase{"both", {{20, 1}, {25, 5}, {30, 2}}, "GraphicSwap(20, 30);", {{20, 2}, {25, 5}, {30, 1}}},
        SwapCase{"onlyA", {{20, 1}, {25, 5}}, "GraphicSwap(20, 30);", {{25, 5}, {30, 1}}},
        SwapCase{"onlyB", {{25, 5}, {30, 2}}, "GraphicSwap(20, 30);", {{20, 2}, {25, 5}}},
        SwapCase{"neither", {{25, 5}}, "GraphicSwap(20, 30);", {{25, 5}}},
        SwapCase{"same", {{20, 1}}, "GraphicSwap(20, 20);", {{20, 1}}},
        SwapCase{"sameMissing", {{25, 5}}, "GraphicSwap(20, 20);", {{25, 5}}},
        SwapCase{"repeatedNumber", {{20, 1}, {20, 3}, {30, 2}}, "GraphicSwap(30, 20);", {{20, 2}, {20, 3}, {30, 1}}},
        SwapCase{"repeatedNumberOneSided", {{30, 1}, {30, 3}}, "GraphicSwap(20, 30);", {{20, 1}, {30, 3}}},
        SwapCase{"tooFew", {{20, 1}}, "GraphicSwap(20);", {{20, 1}}}),
    [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

struct RedrawCase {
  uint8_t skip;
  uint8_t skipDrawSmooth;
  int updates;
};

class RedrawRule : public GraphicLayerCommands, public testing::WithParamInterface<RedrawCase> {};

// The update is skipped only when skip mode and smooth skip drawing are both on. The whole screen
// is marked dirty in every case.
TEST_P(RedrawRule, UpdatesAtOnceUnlessSkippingSmoothly) {
  const RedrawCase& c = GetParam();
  CountingLayers& window = FakeWindow();
  // RedrawsAtOnce reads the top frame, so a frame with skipMode 1 is pushed first.
  ScriptFramePush(*engine_)->skipMode = 1;
  theSystemData.SkipMode = c.skip;
  theSystemData.SkipDrawSmooth = c.skipDrawSmooth;
  EXPECT_EQ(RedrawsAtOnce(*engine_), c.updates == 1);
  CommandGraphicShow(*engine_, Integers({kLayer}));
  EXPECT_EQ(window.updates, c.updates);
  EXPECT_EQ(layer_->Visible, 1);
  EXPECT_EQ(Sides(list_.Dirty()), Sides(kWholeScreen));
}

INSTANTIATE_TEST_SUITE_P(Cases, RedrawRule,
                         testing::Values(RedrawCase{1, 1, 0}, RedrawCase{1, 0, 1}, RedrawCase{0, 1, 1},
                                         RedrawCase{0, 0, 1}));

struct FrameWaitCase {
  const char* name;
  CommandResult (*command)(ScriptEngine&, const CommandArguments&);
  std::vector<int32_t> arguments;
  int32_t storedQuality;
  bool waits;
};

class FrameWaits : public GraphicLayerCommands, public testing::WithParamInterface<FrameWaitCase> {};

// The command runs on its own thread. When it should wait, the test requires exactly one waiter on
// the virtual clock and an unfinished future, and then moves the clock on by one frame.
TEST_P(FrameWaits, WaitForTheNextFrameAsTheRuleSays) {
  const FrameWaitCase& c = GetParam();
  theSystemData.TransitionMode = c.storedQuality;
  const CommandArguments arguments = IntegerArguments(c.arguments);
  platform::ScopedVirtualClock clock;
  auto done = std::async(std::launch::async, [&] { c.command(*engine_, arguments); });
  if (c.waits) {
    ASSERT_TRUE(clock.AwaitWaiters(1));
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    clock.Advance(classFrameThread::kPeriodMs);
  }
  const bool ended = done.wait_for(kWaitEnds) == std::future_status::ready;
  // An extra frame lets a thread that is still waiting finish, because the future's destructor
  // blocks until the thread returns.
  if (!ended) clock.Advance(classFrameThread::kPeriodMs);
  EXPECT_TRUE(ended);
}

// Move waits except at transition mode 0; Copy waits at 1; Copy2 waits at -1. Filter and
// Transmittance wait even at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameWaits,
    testing::Values(FrameWaitCase{"moveAtNoTransitions", CommandGraphicMove, {20, 1, 2}, -1, true},
                    FrameWaitCase{"moveAtZero", CommandGraphicMove, {20, 1, 2}, 0, false},
                    FrameWaitCase{"moveAtTwo", CommandGraphicMove, {20, 1, 2}, 2, true},
                    FrameWaitCase{"copyAtZero", CommandGraphicCopy, {20, 0, 0, 30, 0, 0, 1, 1}, 0, false},
                    FrameWaitCase{"copyAtOne", CommandGraphicCopy, {20, 0, 0, 30, 0, 0, 1, 1}, 1, true},
                    FrameWaitCase{"copy2AtZero", CommandGraphicCopy2, {20, 0, 0, 30, 0, 0, 1, 1}, 0, false},
                    FrameWaitCase{"copy2AtNoTransitions", CommandGraphicCopy2, {20, 0, 0, 30, 0, 0, 1, 1}, -1, true},
                    FrameWaitCase{"filterAtZero", CommandGraphicFilter, {20, 1}, 0, true},
                    FrameWaitCase{"transmittanceAtZero", CommandGraphicTransmittance, {20, 500}, 0, true}),
    [](const testing::TestParamInfo<FrameWaitCase>& info) { return std::string(info.param.name); });

struct OtherCountCase {
  const char* name;
  const char* script;
};

class OtherCounts : public GraphicLayerCommands, public testing::WithParamInterface<OtherCountCase> {
 protected:
  // What the commands below could change: the cache, the screen updates and each layer.
  std::vector<int64_t> SceneState() const {
    std::vector<int64_t> state = {reinterpret_cast<intptr_t>(list_.Cache.get()), list_.CachedUpTo,
                                  countingLayers_->updates};
    for (const classGraphicLayer* l = list_.First; l != nullptr; l = l->Next) {
      state.insert(state.end(), {l->Number, static_cast<int64_t>(l->X), static_cast<int64_t>(l->Y), l->Visible,
                                 l->TextRect.left, l->TextRect.right, l->CursorX, l->ScrollMode, l->RotateMode,
                                 l->Raster, l->Sepia, l->Image.kind, static_cast<int64_t>(l->Transparency)});
    }
    return state;
  }
};

// A built cache is in place so that a command dropping or rebuilding it would show up in the
// state.
TEST_P(OtherCounts, ChangeNothing) {
  FakeWindow();
  list_.BuildCache(5, 4, 4);
  const std::vector<int64_t> before = SceneState();
  RunScript(GetParam().script);
  EXPECT_EQ(SceneState(), before) << GetParam().script;
}

// Each script gives its command an argument count that must change nothing at all, including the
// cache and the number of screen updates.
INSTANTIATE_TEST_SUITE_P(
    Cases, OtherCounts,
    testing::Values(OtherCountCase{"move", "GraphicMove(30, 5, 6, 7);"},
                    OtherCountCase{"show", "GraphicShow(20, 1);"}, OtherCountCase{"hide", "GraphicHide(30, 0);"},
                    OtherCountCase{"textRect", "GraphicTextRect(20, 1, 2, 3, 4, 5);"},
                    OtherCountCase{"cache", "GraphicCache(25, 1);"},
                    OtherCountCase{"cacheDelete", "GraphicCacheDelete(1);"},
                    OtherCountCase{"refresh", "GraphicRefresh(1);"}, OtherCountCase{"filter", "GraphicFilter(20);"},
                    OtherCountCase{"visible", "GraphicVisible(30, 0, 0);"},
                    OtherCountCase{"scrollLoop", "GraphicScrollLoop(30, 1, 2, 3, 4);"},
                    OtherCountCase{"rotateScrollLoop", "GraphicRotateScrollLoop(30, 5);"},
                    OtherCountCase{"rasterScroll", "GraphicRasterScroll(30, 1, 2);"},
                    OtherCountCase{"sepia", "GraphicSepia(30);"},
                    OtherCountCase{"copy", "GraphicCopy(20, 0, 0, 30, 0, 0, 1);"}),
    [](const testing::TestParamInfo<OtherCountCase>& info) { return std::string(info.param.name); });

// Trace: layer 30's 4x4 picture holds 1 to 16. Copying from (2, 2) into (1, 1) with size 4x4 is
// clipped to the 2x2 that exists, so 11, 12, 15 and 16 land at (1, 1) through (2, 2). The dirty
// area joins the picture area (1, 1, 3, 3) with the same area on screen at the layer's position
// (100, 50), which gives 1, 1, 103, 53.
TEST_F(GraphicLayerCommands, CopyBlitsAndMarksPictureAndScreenAreas) {
  Paint(layer_->Image, 4, 4, std::vector<uint32_t>(16, 0x111111));
  Paint(shown_->Image, 4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  layer_->X = 100;
  layer_->Y = 50;
  theSystemData.TransitionMode = 0;
  list_.ClearDirty();
  RunScript("GraphicCopy(20, 1, 1, 30, 2, 2, 4, 4);");
  EXPECT_EQ(Colours(layer_->Image),
            (std::vector<uint32_t>{0x111111, 0x111111, 0x111111, 0x111111, 0x111111, 11, 12, 0x111111, 0x111111, 15, 16,
                                   0x111111, 0x111111, 0x111111, 0x111111, 0x111111}));
  EXPECT_EQ(Sides(list_.Dirty()), (std::vector<int32_t>{1, 1, 103, 53}));
  // Within one picture a row written ahead of where it is read repeats its first pixel;
  // negative sizes copy nothing.
  RunScript(
      "GraphicCopy2(20, 1, 1, 20, 0, 1, 3, 1); GraphicCopy(20, 0, 0, 30, 3, 3, 1, 1);"
      "GraphicCopy2(20, 0, 0, 30, 0, 0, -1, 5);");
  EXPECT_EQ(Colours(layer_->Image),
            (std::vector<uint32_t>{0x111111, 0x111111, 0x111111, 0x111111, 0x111111, 0x111111, 0x111111, 0x111111,
                                   0x111111, 15, 16, 0x111111, 0x111111, 0x111111, 0x111111, 0x111111}));
}

// Coordinates near the integer limits must copy only what both pictures hold: here all four 9s.
// The dirty rectangle stops at INT32_MAX instead of wrapping.
TEST_F(GraphicLayerCommands, CopyOfHugeAreasSaturates) {
  Paint(layer_->Image, 2, 2, std::vector<uint32_t>(4, 7));
  Paint(shown_->Image, 2, 2, std::vector<uint32_t>(4, 9));
  theSystemData.TransitionMode = 0;
  list_.ClearDirty();
  RunScript(
      "GraphicCopy2(20, 2147483647, -2147483647-1, 30, 2147483647, 1, 2147483647, 2147483647);"
      "GraphicCopy(20, 0, 0, 30, 0, 0, 2147483647, 2147483647);");
  EXPECT_EQ(Colours(layer_->Image), (std::vector<uint32_t>(4, 9)));
  EXPECT_EQ(Sides(list_.Dirty()), (std::vector<int32_t>{0, 0, INT32_MAX, INT32_MAX}));
}

// Expected results in order: -1 with no layer argument and -1 for a missing layer; then 0 for
// hidden and 1 for shown. Setting visibility with two arguments returns 1. With three arguments
// nothing is assigned, so the preset 99 stays, and the same holds for PositionX given an extra
// argument or a missing layer.
TEST_F(GraphicLayerCommands, ResultsOfVisibleAndPosition) {
  RunScript(
      "Flag[1]=GraphicVisible(); Flag[2]=GraphicVisible(99); Flag[3]=GraphicVisible(20);"
      "Flag[4]=GraphicVisible(30); Flag[5]=GraphicVisible(20, 7); Flag[6]=99; Flag[6]=GraphicVisible(20, 0, 1);"
      "GraphicMove(30, -3, 4); Flag[7]=GraphicPositionX(30); Flag[8]=GraphicPositionY(30);"
      "Flag[9]=99; Flag[9]=GraphicPositionX(30, 1); Flag[10]=99; Flag[10]=GraphicPositionX(99);");
  EXPECT_EQ((std::vector<int32_t>(engine_->Flag + 1, engine_->Flag + 11)),
            (std::vector<int32_t>{-1, -1, 0, 1, 1, 99, -3, 4, 99, 99}));
  // Positions go to integers by truncation, -2.7 to -2, and out-of-range values saturate, 1e300 to
  // INT32_MAX.
  shown_->X = -2.7;
  shown_->Y = 1e300;
  RunScript("Flag[1]=GraphicPositionX(30); Flag[2]=GraphicPositionY(30);");
  EXPECT_EQ(engine_->Flag[1], -2);
  EXPECT_EQ(engine_->Flag[2], INT32_MAX);
}

// Filter replaces an existing layer with an empty, visible one, creates layer 31 as a monochrome
// filter, and creates no layer for the form with three arguments.
TEST_F(GraphicLayerCommands, FilterMakesAFreshVisibleLayer) {
  RunScript("GraphicMove(20, 5, 5); GraphicFilter(20, 5); GraphicFilter(31, 2); GraphicFilter(32, 0, 1);");
  classGraphicLayer* filter = list_.FindLayer(kLayer);
  ASSERT_NE(filter, nullptr);
  // The old layer is freed first, so the new one may take its address: its fields show it
  // is new (the move to 5, 5 is gone).
  layer_ = nullptr;
  EXPECT_EQ(filter->Image.kind, SurfaceEmpty);
  EXPECT_EQ(filter->Visible, 1);
  EXPECT_EQ(filter->X, 0);
  ASSERT_NE(list_.FindLayer(31), nullptr);
  EXPECT_EQ(list_.FindLayer(31)->Image.kind, SurfaceFilterMonochrome);
  EXPECT_EQ(list_.FindLayer(32), nullptr);
}

// A text rectangle also puts the cursor at its left and top. A scale of 1000 by 1000 leaves Scaled
// at 0, and deleting the missing layer 99 changes nothing.
TEST_F(GraphicLayerCommands, DeleteShowHideAndTextSettings) {
  RunScript(
      "GraphicShow(20); GraphicHide(30); GraphicTextRect(20, 5, 6, 100, 80); GraphicTextNoWait(20);"
      "GraphicTextNoWait(30, 0); GraphicScale(30, 1000, 1000); GraphicScaleCenter(20, 7, 8);"
      "GraphicRotateCenter(20, 9, 10); GraphicDelete(99);");
  EXPECT_EQ(layer_->Visible, 1);
  EXPECT_EQ(shown_->Visible, 0);
  EXPECT_EQ(Sides(layer_->TextRect), (std::vector<int32_t>{5, 6, 100, 80}));
  EXPECT_EQ(layer_->CursorX, 5);
  EXPECT_EQ(layer_->CursorY, 6);
  EXPECT_EQ(layer_->TextNoWait, 1);
  EXPECT_EQ(shown_->TextNoWait, 0);
  EXPECT_EQ(shown_->Scaled, 0);
  EXPECT_EQ(layer_->ScaleCenterX, 7);
  EXPECT_EQ(layer_->RotateCenterY, 10);
  RunScript("GraphicDelete(20);");
  EXPECT_EQ(list_.FindLayer(kLayer), nullptr);
  // Layer 20 was freed by the delete, so the fixture's pointer to it is cleared before any further
  // use.
  layer_ = nullptr;
  EXPECT_EQ(list_.FindLayer(kShownLayer), shown_);
}

// Only calls with two arguments apply: Sepia 5 is stored as 1, while Negaposi(30) and
// Monochrome(30, 0, 0) are ignored, so Monochrome stays 1.
TEST_F(GraphicLayerCommands, ColourEffectsTakeExactlyTwoArguments) {
  RunScript(
      "GraphicSepia(30, 5); GraphicMonochrome(30, 1); GraphicNegaposi(30, 0); GraphicAddColor(30, 0x102030);"
      "GraphicSubColor(30, 0x010203); GraphicNegaposi(30); GraphicMonochrome(30, 0, 0); GraphicSepia(99, 1);");
  EXPECT_EQ(shown_->Sepia, 1);
  EXPECT_EQ(shown_->Monochrome, 1);
  EXPECT_EQ(shown_->Negative, 0);
  EXPECT_EQ(shown_->AddColor, 0x102030u);
  EXPECT_EQ(shown_->SubColor, 0x010203u);
}

TEST_F(GraphicLayerCommands, CacheIsBuiltAtTheWindowSizeAndFreed) {
  RunScript("GraphicCache(25);");
  ASSERT_NE(list_.Cache, nullptr);
  EXPECT_EQ(list_.Cache->width, theMainWindow.width);
  EXPECT_EQ(list_.CachedUpTo, 25);
  RunScript("GraphicCacheDelete();");
  EXPECT_EQ(list_.Cache, nullptr);
}

// Runs a command on its own thread under a virtual clock, so its 100 ms polls can be
// counted and let pass.
class LayerWaits : public GraphicLayerCommands {
 protected:
  // The waits read the top frame's skipMode, so every test here starts with a frame in skip mode
  // 1.
  LayerWaits() { ScriptFramePush(*engine_)->skipMode = 1; }

  // The arguments are kept in a member because the thread reads them after Start returns, so only
  // one Start may run at a time.
  std::future<void> Start(CommandResult (*command)(ScriptEngine&, const CommandArguments&),
                          std::initializer_list<int32_t> values) {
    arguments_ = Integers(values);
    return std::async(std::launch::async, [this, command] { command(*engine_, arguments_); });
  }

  // True when the command ended without the clock moving; else it is ended by a request.
  bool EndsAtOnce(std::future<void>& done) {
    // On a timeout, a quit request plus 100 ms clock steps release the thread, so the future's
    // destructor never blocks.
    const bool ended = done.wait_for(kWaitEnds) == std::future_status::ready;
    if (!ended) theSystemData.QuitRequested = 1;
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock_.Advance(100);
    return ended;
  }

  // As the frame thread ticks: under ScreenLock.
  void Tick(uint32_t ms) {
    std::lock_guard lock(ScreenLock);
    list_.TickLayers(ms);
  }

  platform::ScopedVirtualClock clock_;
  CommandArguments arguments_;
};

// Trace: the scroll takes 500 ms. After 250 ms of ticks and one poll, the wait is still blocked.
// Another 300 ms, 550 in total, ends the motion at x 300, and the next poll returns. Layer 99 in
// the arguments names no layer.
TEST_F(LayerWaits, ScrollWaitEndsWithTheMotion) {
  CommandGraphicScroll(*engine_, Integers({kShownLayer, 500, 300, 0}));
  std::future<void> done = Start(CommandGraphicScrollWait, {99, kShownLayer});
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  Tick(250);
  clock_.Advance(100);
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  EXPECT_EQ(done.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  Tick(300);
  clock_.Advance(100);
  EXPECT_TRUE(EndsAtOnce(done));
  EXPECT_EQ(shown_->X, 300);
}

// A fade of 100 ms ends within one 100 ms tick, so the next poll returns.
TEST_F(LayerWaits, FadeWaitEndsWithTheFade) {
  CommandGraphicTransmittanceScroll(*engine_, Integers({kLayer, 1000, 100}));
  std::future<void> done = Start(CommandGraphicTransmittanceScrollWait, {kLayer});
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  Tick(100);
  clock_.Advance(100);
  EXPECT_TRUE(EndsAtOnce(done));
  EXPECT_EQ(layer_->Transparency, 1000);
}

struct AtOnceCase {
  const char* name;
  void (*prepare)(ScriptEngine& engine);
  std::vector<int32_t> awaited;
  bool fade;
};

class WaitsThatEndAtOnce : public LayerWaits, public testing::WithParamInterface<AtOnceCase> {};

// Motions and a fade are started first, so only the prepared condition can let the wait return
// without the clock moving. The cases are no layer argument, the hidden layer 20, the missing
// layer 99, each request or closing flag, and skipping while the frame is in skip mode 2.
TEST_P(WaitsThatEndAtOnce, DoNotPoll) {
  const AtOnceCase& c = GetParam();
  CommandGraphicScroll(*engine_, Integers({kShownLayer, 500, 300, 0}));
  CommandGraphicScroll(*engine_, Integers({kLayer, 500, 300, 0}));
  CommandGraphicTransmittanceScroll(*engine_, Integers({kShownLayer, 1000, 100}));
  c.prepare(*engine_);
  arguments_ = IntegerArguments(c.awaited);
  auto command = c.fade ? CommandGraphicTransmittanceScrollWait : CommandGraphicScrollWait;
  std::future<void> done = std::async(std::launch::async, [&] { command(*engine_, arguments_); });
  EXPECT_TRUE(EndsAtOnce(done));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitsThatEndAtOnce,
    testing::Values(AtOnceCase{"noArgument", [](ScriptEngine&) {}, {}, false},
                    AtOnceCase{"hiddenLayer", [](ScriptEngine&) {}, {20}, false},
                    AtOnceCase{"missingLayer", [](ScriptEngine&) {}, {99}, true},
                    AtOnceCase{"quit", [](ScriptEngine&) { theSystemData.QuitRequested = 1; }, {30}, false},
                    AtOnceCase{"load", [](ScriptEngine&) { theSystemData.LoadRequested = 1; }, {30}, true},
                    AtOnceCase{"title", [](ScriptEngine&) { theSystemData.TitleRequested = 1; }, {30}, false},
                    AtOnceCase{"closing", [](ScriptEngine&) { theSystemData.AppClosing = 1; }, {30}, true},
                    AtOnceCase{"skippingInSkipModeTwo",
                               [](ScriptEngine& engine) {
                                 engine.frameTop->skipMode = 2;
                                 theSystemData.SkipMode = 1;
                               },
                               {30},
                               false}),
    [](const testing::TestParamInfo<AtOnceCase>& info) { return std::string(info.param.name); });

// Skip mode 1 on the frame does not cut the wait short: it returns only after the 150 ms tick
// passes the 100 ms motion.
TEST_F(LayerWaits, SkippingOutsideSkipModeTwoStillWaits) {
  theSystemData.SkipMode = 1;
  CommandGraphicScroll(*engine_, Integers({kShownLayer, 100, 300, 0}));
  std::future<void> done = Start(CommandGraphicScrollWait, {kShownLayer});
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  Tick(150);
  clock_.Advance(100);
  EXPECT_TRUE(EndsAtOnce(done));
}

// Trace: with skipMode 1, the wait acknowledges decide and both buttons; with 2, it leaves them
// unseen. The window-erase counter is never acknowledged. ResetRunFlags clears state between the
// two rounds.
TEST_F(LayerWaits, PressesAreMarkedSeenExceptInSkipModeTwo) {
  for (uint32_t skipMode : {1u, 2u}) {
    engine_->frameTop->skipMode = skipMode;
    for (PressCounter* counter :
         {&theMainWindow.decide, &theMainWindow.leftButton, &theMainWindow.rightButton, &theMainWindow.windowErase}) {
      ++counter->presses;
    }
    std::future<void> done = Start(CommandGraphicScrollWait, {});
    ASSERT_TRUE(EndsAtOnce(done));
    const bool seen = skipMode != 2;
    EXPECT_EQ(theMainWindow.decide.acknowledged == theMainWindow.decide.presses, seen) << skipMode;
    EXPECT_EQ(theMainWindow.leftButton.acknowledged == theMainWindow.leftButton.presses, seen) << skipMode;
    EXPECT_EQ(theMainWindow.rightButton.acknowledged == theMainWindow.rightButton.presses, seen) << skipMode;
    EXPECT_NE(theMainWindow.windowErase.acknowledged, theMainWindow.windowErase.presses) << skipMode;
    ResetRunFlags();
  }
}

}  // namespace
}  // namespace quon_test
