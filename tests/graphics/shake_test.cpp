#include "graphics/screen_shake.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/window.h"
#include "shell/system_data.h"
#include "transition_wipe_rig.h"

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 6;
// Where the test clock starts.
constexpr uint64_t kStart = 5000;

// A picture in which every pixel differs: x in the green byte, y + 1 in the blue.
uint32_t OldPixel(int x, int y) { return (static_cast<uint32_t>(x) << 8) | static_cast<uint32_t>(y + 1); }

// What a frame shows at an offset: the old picture moved by it over black, top-down.
std::vector<uint32_t> Shifted(int64_t dx, int64_t dy) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int64_t sx = x - dx;
      const int64_t sy = y - dy;
      const bool inside = sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight;
      pixels.push_back(inside ? OldPixel(static_cast<int>(sx), static_cast<int>(sy)) : 0);
    }
  }
  return pixels;
}

// Counts compositions; its whole-screen invalidation is what the frame thread redraws.
class CountingLayers : public WindowLayers {
 public:
  platform::Rect Dirty() override { return dirty; }
  void ClearDirty() override { dirty = {0, 0, 0, 0}; }
  void InvalidateAll() override { dirty = kWholeScreen; }
  bool Tick(uint32_t) override { return false; }
  bool Compose(ScreenPlane&, const platform::Rect&, uint32_t) override {
    ++composed;
    return true;
  }
  bool ParticleEffectOn() override { return false; }

  platform::Rect dirty{0, 0, 0, 0};
  int composed = 0;
};

struct Seen {
  uint64_t at;
  std::vector<uint32_t> presented;
  float cameraX;
  float cameraY;
  uint8_t frozen;
  // The layer list's dirty rectangle covered the window (then it is cleared again).
  bool wholeDirty;
};

class ShakeTest : public platform::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_.width = kWidth;
    window_.height = kHeight;
    window_.layers = Layers();
    ASSERT_TRUE(window_.Create());
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) window_.currentScreen.At(x, y) = OldPixel(x, y);
    }
    clock_.beforeSleep = [this](uint32_t) { Record(); };
  }
  void TearDown() override {
    SetDirect3DModeForTest(false);
    theSystemData.TransitionWaitType = 0;
    theSystemData.TransitionMode = 2;
    theSystemData.TransitionSkip = 0;
    theSystemData.QuitRequested = 0;
    theSystemData.AppClosing = 0;
    window_.Destroy();
    UiTest::TearDown();
  }
  virtual std::unique_ptr<WindowLayers> Layers() { return std::make_unique<CountingLayers>(); }

  // One record a frame: a frame sleeps once unless it lasts longer than a slice.
  void Record() {
    auto* list = dynamic_cast<classGraphicLayerList*>(window_.layers.get());
    const platform::Rect dirty = list ? list->Dirty() : platform::Rect{0, 0, 0, 0};
    if (list) list->ClearDirty();
    const bool whole = dirty.left <= 0 && dirty.top <= 0 && dirty.right >= kWidth && dirty.bottom >= kHeight;
    seen_.push_back({clock_.NowMs(), platform::PresentedPixels(window_.hwnd), list ? list->CameraX : 0,
                     list ? list->CameraY : 0, window_.transitionRunning.load(), whole});
  }
  CountingLayers& counting() { return static_cast<CountingLayers&>(*window_.layers); }

  quon_test::SleepHookClock clock_;
  classWindow window_;
  std::vector<Seen> seen_;
};

TEST(ShakeFrames, OffsetsOfEachTypeFollowTheAmplitude) {
  using F = std::vector<ShakeOffset>;
  struct Case {
    int32_t type;
    int32_t b;
    F frames;
  };
  const Case cases[] = {
      {1, 5, {{0, 5}, {0, -5}, {0, 5}, {0, -5}}},
      {2, 8, {{8, 0}, {-8, 0}, {8, 0}, {-8, 0}}},
      {3, -5, {{-5, 5}, {5, -5}, {-5, 5}, {5, -5}}},
      {4, 5, {{-5, -5}, {5, 5}, {-5, -5}, {5, 5}}},
      // F = 2, G = 1.
      {5, 5, {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}, {-1, -1}, {2, 2}, {2, -2}, {-2, -2}, {-2, 1}, {0, -2}, {-1, 2}, {2, -2}}},
      // Signed halvings round towards zero: F = -2, G = -1.
      {5, -5, {{2, 2}, {-2, 2}, {2, -2}, {-2, -2}, {1, 1}, {-2, -2}, {-2, 2}, {2, 2}, {2, -1}, {0, 2}, {1, -2}, {-2, 2}}},
      // F = 8, G = 4.
      {6, 8, {{-8, -8}, {8, -8}, {-8, 8}, {8, 8}, {-4, -4}, {8, 8}, {8, -8}, {-8, -8}, {-8, 4}, {0, -8}, {-4, 8}, {8, -8}}},
      // The negation of the lowest amplitude is exact.
      {1, INT32_MIN, {{0, INT32_MIN}, {0, 2147483648LL}, {0, INT32_MIN}, {0, 2147483648LL}}},
      {0, 5, {}},
      {7, 5, {}},
      {-1, 5, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ShakeFrames(c.type, c.b), c.frames) << c.type << " " << c.b;
  const F type6 = ShakeFrames(6, 5);
  ASSERT_EQ(type6.size(), 12u);
  EXPECT_EQ(type6[0], (ShakeOffset{-5, -5}));
  EXPECT_EQ(type6[4], (ShakeOffset{-2, -2}));
}

TEST(ShakeFrames, FrameTimeByWaitTypeAndArgument) {
  struct Case {
    int32_t type;
    int32_t a;
    int32_t waitType;
    uint32_t ms;
  };
  const Case cases[] = {
      {1, -1, 0, 100}, {5, -1, 0, 50},  {2, 0, 0, 0},    {6, 600, 0, 600}, {1, -1, 2, 100}, {6, 600, 2, 600},
      // With wait type 1 the argument is the whole shake's length.
      {6, 600, 1, 50}, {2, 600, 1, 150}, {6, -1, 1, 0},  {2, 0, 1, 0},     {4, 3, 1, 0},    {5, INT32_MAX, 1, 178956970},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShakeFrameTime(c.type, c.a, c.waitType), c.ms) << c.type << " " << c.a << " " << c.waitType;
  }
}

TEST_F(ShakeTest, SoftwareFramesShowTheOldPictureMovedOverBlackThenAtRest) {
  const std::vector<uint32_t> atRest = Shifted(0, 0);
  ASSERT_TRUE(RunEffect(window_, 3, 40, 2));
  ASSERT_EQ(seen_.size(), 4u);
  const ShakeOffset offsets[] = {{2, -2}, {-2, 2}, {2, -2}, {-2, 2}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen_[i].presented, Shifted(offsets[i].x, offsets[i].y)) << i;
    EXPECT_EQ(seen_[i].at, kStart + 40 * i) << i;
    EXPECT_EQ(seen_[i].frozen, 1) << i;
  }
  EXPECT_EQ(platform::PresentedPixels(window_.hwnd), atRest);
  EXPECT_EQ(clock_.NowMs(), kStart + 160);
  EXPECT_EQ(window_.transitionRunning, 0);
  EXPECT_EQ(counting().composed, 2);
  EXPECT_EQ(counting().dirty.right, kWholeScreen.right);
}

// Each named kernel shows the frames of its own type and comes back to rest.
TEST_F(ShakeTest, EachKernelShowsTheFramesOfItsType) {
  using Kernel = bool (*)(classWindow&, int32_t, int32_t);
  const std::pair<int32_t, Kernel> kernels[] = {{1, ShakeVertical},  {2, ShakeHorizontal}, {3, ShakeDiagonalA},
                                                {4, ShakeDiagonalB}, {5, ShakePatternA},   {6, ShakePatternB}};
  for (const auto& [type, kernel] : kernels) {
    seen_.clear();
    ASSERT_TRUE(kernel(window_, 20, 4)) << type;
    const std::vector<ShakeOffset> frames = ShakeFrames(type, 4);
    ASSERT_EQ(seen_.size(), frames.size()) << type;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(seen_[i].presented, Shifted(frames[i].x, frames[i].y)) << type << " " << i;
    }
    EXPECT_EQ(platform::PresentedPixels(window_.hwnd), Shifted(0, 0)) << type;
  }
}

// The freeze of DrawStop is lifted by a shake in software.
TEST_F(ShakeTest, SoftwareShakeLiftsAFreeze) {
  window_.transitionRunning = 1;
  ASSERT_TRUE(RunEffect(window_, 2, 0, 1));
  EXPECT_EQ(window_.transitionRunning, 0);
}

TEST_F(ShakeTest, RefusedShakesMoveNothingAndRecomposeTheScreen) {
  struct Case {
    int32_t type;
    uint8_t skip;
    int32_t mode;
    bool runs;
  };
  const Case cases[] = {{0, 0, 2, false}, {7, 0, 2, false}, {-1, 0, 2, false},
                        {1, 1, 2, false}, {1, 0, -1, true}};
  for (const Case& c : cases) {
    seen_.clear();
    counting().composed = 0;
    counting().dirty = {0, 0, 0, 0};
    theSystemData.TransitionSkip = c.skip;
    theSystemData.TransitionMode = c.mode;
    EXPECT_EQ(RunEffect(window_, c.type, 10, 3), c.runs) << c.type;
    EXPECT_EQ(seen_.size(), c.runs ? 4u : 0u) << c.type;
    EXPECT_EQ(counting().composed, 2) << c.type;
    EXPECT_EQ(counting().dirty.right, kWholeScreen.right) << c.type;
    EXPECT_EQ(window_.transitionRunning, 0) << c.type;
  }
}

// No shake runs; the software mode still recomposes the scene, which without layers is
// the black the compositor starts from, and leaves the frame thread free again.
TEST_F(ShakeTest, WindowWithoutLayersShakesNothingButRecomposesInSoftware) {
  window_.layers.reset();
  for (const bool direct3d : {false, true}) {
    SCOPED_TRACE(direct3d ? "3D" : "software");
    SetDirect3DModeForTest(direct3d);
    window_.newScreen.Fill(0x123456);
    EXPECT_FALSE(RunEffect(window_, 1, 10, 3));
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(window_.transitionRunning, 0);
    EXPECT_EQ(window_.currentScreen.At(0, 0), OldPixel(0, 0));
    EXPECT_EQ(window_.newScreen.At(kWidth - 1, kHeight - 1), direct3d ? 0x123456u : 0u);
  }
}

// Frames sleep in slices, so a quit or a closing application ends even a shake of
// twelve minutes within one slice; the picture is back at rest.
TEST_F(ShakeTest, QuitEndsALongShakeWithinOneSlice) {
  for (std::atomic<uint8_t>* flag : {&theSystemData.QuitRequested, &theSystemData.AppClosing}) {
    *flag = 0;
    const uint64_t start = clock_.NowMs();
    uint64_t askedAt = 0;
    clock_.beforeSleep = [&](uint32_t) {
      if (askedAt == 0 && clock_.NowMs() >= start + 30000) {
        askedAt = clock_.NowMs();
        *flag = 1;
      }
    };
    ASSERT_TRUE(RunEffect(window_, 5, 60000, 5));
    EXPECT_NE(askedAt, 0u);
    EXPECT_LE(clock_.NowMs() - askedAt, 100u);
    EXPECT_EQ(platform::PresentedPixels(window_.hwnd), Shifted(0, 0));
    *flag = 0;
  }
}

class CameraShakeTest : public ShakeTest {
 protected:
  void SetUp() override {
    SetDirect3DModeForTest(true);
    ShakeTest::SetUp();
  }
  std::unique_ptr<WindowLayers> Layers() override { return std::make_unique<classGraphicLayerList>(); }
  classGraphicLayerList& list() { return static_cast<classGraphicLayerList&>(*window_.layers); }
};

// The frame thread draws the camera's offsets, the whole scene anew at each (it draws
// only what changed); a frame lasts at least 15 ms even when the frame time is 0, and
// the vertical offsets are the software table's (mirrored on screen).
TEST_F(CameraShakeTest, CameraTakesEachOffsetForAFrameThenRests) {
  const std::vector<uint32_t> before = platform::PresentedPixels(window_.hwnd);
  ASSERT_TRUE(RunEffect(window_, 1, 0, 5));
  ASSERT_EQ(seen_.size(), 4u);
  const float ys[] = {5, -5, 5, -5};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen_[i].cameraX, 0) << i;
    EXPECT_EQ(seen_[i].cameraY, ys[i]) << i;
    EXPECT_EQ(seen_[i].at, kStart + 15 * i) << i;
    EXPECT_EQ(seen_[i].frozen, 0) << i;
    EXPECT_TRUE(seen_[i].wholeDirty) << i;
  }
  EXPECT_EQ(list().CameraX, 0);
  EXPECT_EQ(list().CameraY, 0);
  EXPECT_EQ(list().CameraZ, 0);
  EXPECT_EQ(platform::PresentedPixels(window_.hwnd), before);
}

TEST_F(CameraShakeTest, LongFramesSleepTheirWholeTime) {
  theSystemData.TransitionWaitType = 1;
  ASSERT_TRUE(RunEffect(window_, 6, 600, 8));
  ASSERT_GE(seen_.size(), 12u);
  EXPECT_EQ(clock_.NowMs(), kStart + 12 * 50);
  EXPECT_EQ(seen_[0].cameraX, -8);
  EXPECT_EQ(seen_[0].cameraY, -8);
}

}  // namespace
