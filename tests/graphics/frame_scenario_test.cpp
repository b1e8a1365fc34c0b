#include <gtest/gtest.h>

#include <vector>

#include "frame_thread_fixture.h"
#include "graphics/graphic_layer_list.h"
#include "platform/core/clock.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/window.h"
#include "shell/global_objects.h"
#include "surface_helpers.h"

namespace {

using quon_test::Grey;
using quon_test::Paint;

constexpr int kSide = 8;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kMidGrey = 0x808080;
// The sprite's 4 x 4 cell stands at (3, 1).
constexpr platform::Rect kSpriteRect = {3, 1, 7, 5};

uint32_t BackgroundAt(int x, int y) { return Grey(4 * static_cast<uint32_t>(y * kSide + x)); }

// What the window shows with the sprite's cell filled with cellColour: the three
// layers composed, then the whole screen through sepia.
std::vector<uint32_t> SepiaScene(uint32_t cellColour) {
  std::vector<uint32_t> scene;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool onSprite =
          x >= kSpriteRect.left && x < kSpriteRect.right && y >= kSpriteRect.top && y < kSpriteRect.bottom;
      scene.push_back(onSprite ? cellColour : BackgroundAt(x, y));
    }
  }
  classSurface picture;
  Paint(picture, kSide, kSide, scene);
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
  std::unique_ptr<WindowLayers> MakeLayers() override { return BuildScene(); }

  // Background, a sprite flipping between a white cell for 10 ms and a grey one for
  // 20 ms, and a sepia filter over both.
  std::unique_ptr<classGraphicLayerList> BuildScene() {
    auto list = std::make_unique<classGraphicLayerList>();
    std::vector<uint32_t> background;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) background.push_back(BackgroundAt(x, y));
    }
    classGraphicLayer* back = list->CreateLayer(0);
    Paint(back->Image, kSide, kSide, background);
    back->Visible = 1;

    std::vector<uint32_t> cells;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) cells.push_back(x < 4 ? kWhite : kMidGrey);
    }
    Paint(sheet_, 8, 4, cells);
    CellTable& table = sheet_.cellTable;
    table.records = {{0, 0, 4, 4, 10, 0, 0, 0}, {4, 0, 4, 4, 20, 0, 0, 0}};
    table.groupFirstRecord = {0};
    table.groupRecordCount = {2};
    table.groupCount = 1;
    classGraphicLayer* animated = list->CreateLayer(1);
    animated->Visible = 1;
    auto sprite = std::make_unique<classSprite>();
    EXPECT_TRUE(sprite->SetCell(&sheet_, 0, kSpriteRect.left, kSpriteRect.top, 2, 1));
    animated->AddSprite(std::move(sprite));

    classGraphicLayer* sepia = list->CreateLayer(2);
    Paint(sepia->Image, 1, 1, {0});
    sepia->Image.kind = SurfaceFilterSepia;
    sepia->Visible = 1;

    list->InvalidateAll();
    return list;
  }

  std::vector<uint32_t> Shown() const { return platform::PresentedPixels(window_.hwnd); }

  classSurface sheet_;
};

TEST_F(FrameScenario, PresentedFramesFollowTheSpriteThroughTheFilter) {
  const std::vector<uint32_t> whiteCell = SepiaScene(kWhite);
  const std::vector<uint32_t> greyCell = SepiaScene(kMidGrey);
  ASSERT_NE(whiteCell, greyCell);
  Start();

  Cycle(classFrameThread::kPeriodMs);  // the first tick sees 0 ms and draws everything
  EXPECT_EQ(Shown(), whiteCell);
  EXPECT_EQ(Shown()[kSpriteRect.top * kSide + kSpriteRect.left], 0xFFFCD5u);

  Cycle(classFrameThread::kPeriodMs);  // 16 ms: past the white cell's 10
  EXPECT_EQ(Shown(), greyCell);
  EXPECT_EQ(Shown()[kSpriteRect.top * kSide + kSpriteRect.left], 0x947D56u);

  Cycle(classFrameThread::kPeriodMs);  // 32 ms: 16 of the grey cell's 20
  EXPECT_EQ(Shown(), greyCell);

  Cycle(classFrameThread::kPeriodMs);  // 48 ms: back to the first cell
  EXPECT_EQ(Shown(), whiteCell);
}

}  // namespace
