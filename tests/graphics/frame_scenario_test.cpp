#include <gtest/gtest.h>

#include <vector>

#include "frame_scenario_scene.h"
#include "frame_thread_fixture.h"
#include "graphics/frame_thread.h"
#include "platform/core/clock.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/window.h"
#include "surface_helpers.h"

namespace {

using Scene = quon_test::FrameScenarioScene;
constexpr int kSide = Scene::kSide;
constexpr platform::Rect kSpriteRect = Scene::kSpriteRect;

// What the window shows with the sprite's cell filled with cellColour: the three
// layers composed, then the whole screen through sepia.
std::vector<uint32_t> SepiaScene(uint32_t cellColour) {
  classSurface picture;
  quon_test::Paint(picture, kSide, kSide, Scene::Unfiltered(cellColour));
  classSurface::Sepia(picture, {0, 0, kSide, kSide});
  return quon_test::Colours(picture);
}

// theFrameThread on a virtual clock drawing a real scene into a small window of its own.
class FrameScenario : public quon_test::FrameThreadFixture {
 protected:
  FrameScenario() : FrameThreadFixture(kSide) {}
  void TearDown() override {
    FrameThreadFixture::TearDown();
    window_.layers.reset();  // before the sheet its sprite draws from
  }
  std::unique_ptr<WindowLayers> MakeLayers() override { return scene_.Build(); }

  std::vector<uint32_t> Shown() const { return platform::PresentedPixels(window_.hwnd); }

  Scene scene_;
};

TEST_F(FrameScenario, PresentedFramesFollowTheSpriteThroughTheFilter) {
  const std::vector<uint32_t> whiteCell = SepiaScene(Scene::kWhite);
  const std::vector<uint32_t> greyCell = SepiaScene(Scene::kMidGrey);
  ASSERT_NE(whiteCell, greyCell);
  Start();

  Cycle(classFrameThread::kPeriodMs);  // 16 ms, past the white cell's 10: everything drawn
  EXPECT_EQ(Shown(), greyCell);
  EXPECT_EQ(Shown()[kSpriteRect.top * kSide + kSpriteRect.left], 0x947D56u);

  Cycle(classFrameThread::kPeriodMs);  // 16 of the grey cell's 20
  EXPECT_EQ(Shown(), greyCell);

  Cycle(classFrameThread::kPeriodMs);  // back to the first cell
  EXPECT_EQ(Shown(), whiteCell);
  EXPECT_EQ(Shown()[kSpriteRect.top * kSide + kSpriteRect.left], 0xFFFCD5u);

  Cycle(classFrameThread::kPeriodMs);
  EXPECT_EQ(Shown(), greyCell);
}

}  // namespace
