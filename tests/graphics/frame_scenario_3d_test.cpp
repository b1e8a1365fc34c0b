#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

#include "device_fixture.h"
#include "frame_scenario_scene.h"
#include "graphics/direct3d.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "platform/ui/window.h"
#include "shell/system_data.h"
#include "support/temp_dir.h"
#include "surface_helpers.h"

namespace {

using quon_test::Distance;
using Scene = quon_test::FrameScenarioScene;

// The device's sepia: the grey of the texel times the tint, rounded to the nearest level
// as the target stores it. The software filter has its own offsets and truncates.
std::vector<uint32_t> DeviceSepia(const std::vector<uint32_t>& pixels) {
  std::vector<uint32_t> filtered;
  for (const uint32_t pixel : pixels) {
    const float red = static_cast<float>(pixel >> 16 & 0xFF) / 255.0f;
    const float green = static_cast<float>(pixel >> 8 & 0xFF) / 255.0f;
    const float blue = static_cast<float>(pixel & 0xFF) / 255.0f;
    const float grey = 0.299f * red + 0.587f * green + 0.114f * blue;
    const auto channel = [grey](float tint) {
      return static_cast<uint32_t>(std::lround(std::clamp(grey * tint, 0.0f, 1.0f) * 255.0f));
    };
    filtered.push_back(channel(0.941f) << 16 | channel(0.784f) << 8 | channel(0.569f));
  }
  return filtered;
}

// The software scenario's scene, shown through the device: System.dat of an earlier run
// asks for graphic mode 1, the program starts with it, and the frame thread draws each
// change on the driver the test runs on.
class FrameScenario3D : public quon_test::DeviceFixture {
 protected:
  FrameScenario3D() : DeviceFixture(Scene::kSide) {}
  void TearDown() override {
    DeviceFixture::TearDown();
    window_.layers.reset();  // before the sheet its sprite draws from
  }
  std::unique_ptr<WindowLayers> MakeLayers() override { return scene_.Build(); }

  static int32_t GraphicModeOfSystemDat() {
    {
      SystemData earlierRun;
      earlierRun.SetDefaults(nullptr);
      EXPECT_FALSE(earlierRun.Load()) << "a fresh game folder";
      earlierRun.GraphicMode = 1;
      EXPECT_TRUE(earlierRun.Save());
    }
    SystemData atStart;
    atStart.SetDefaults(nullptr);
    EXPECT_TRUE(atStart.Load());
    return atStart.GraphicMode;
  }

  void StartIn3D() {
    const int32_t graphicMode = GraphicModeOfSystemDat();
    ASSERT_EQ(graphicMode, 1);
    ASSERT_NO_FATAL_FAILURE(Start(graphicMode));
    ASSERT_NE(theDirect3D, nullptr) << "no OpenGL 3.3 core context here";
    std::printf("GL renderer: %s\n", theDirect3D->Renderer().c_str());
    ASSERT_TRUE(CreateDevice(Scene::kSide, Scene::kSide));
    ASSERT_TRUE(Direct3DMode());
  }

  std::vector<uint32_t> Shown() const { return platform::PresentedPixels(window_.hwnd); }
  // What the software compositor makes of the scene as it stands, up to layer last.
  std::vector<uint32_t> SoftwareFrame(int32_t last) {
    std::lock_guard screen(ScreenLock);
    classSurface frame;
    quon_test::Paint(frame, Scene::kSide, Scene::kSide, std::vector<uint32_t>(Scene::kSide * Scene::kSide, 0));
    auto& list = static_cast<classGraphicLayerList&>(*window_.layers);
    EXPECT_TRUE(list.Compose(frame, {0, 0, Scene::kSide, Scene::kSide}, last, INT32_MIN, kComposeSoftware));
    return quon_test::Colours(frame);
  }
  void SetScene(bool sepia, double spriteTransparency) {
    std::lock_guard screen(ScreenLock);
    auto& list = static_cast<classGraphicLayerList&>(*window_.layers);
    list.FindLayer(Scene::kSepiaLayer)->Visible = sepia ? 1 : 0;
    list.FindLayer(Scene::kSpriteLayer)->Transparency = spriteTransparency;
    list.InvalidateAll();
  }

  quon_test::TempDir gameFolder_;
  Scene scene_;
};

// Each step moves the clock on by ms (none: the frame the device's creation draws),
// shows or hides the filter, gives the sprite's layer a transparency, and names the cell
// the frame shows. Each frame is compared with the software compositor's frame of the
// same scene, within the step's tolerance: the software blend weighs by w / 256 and
// rounds down, the device by alpha / 255, up to 3 levels apart; the software sepia
// differs by design, so through the filter the frame is the device's sepia of the
// software frame below it.
TEST_F(FrameScenario3D, PresentedFramesFollowTheSpriteAsInTheSoftwarePath) {
  struct Step {
    uint32_t ms;
    bool sepia;
    double transparency;
    uint32_t cell;
    int tolerance;
  };
  constexpr uint32_t kPeriod = classFrameThread::kPeriodMs;
  const Step steps[] = {
      {0, true, 0, Scene::kWhite, 1},          {kPeriod, true, 0, Scene::kMidGrey, 1},
      {kPeriod, true, 0, Scene::kMidGrey, 1},  {kPeriod, false, 0, Scene::kWhite, 0},
      {kPeriod, false, 0, Scene::kMidGrey, 0}, {kPeriod, false, 0, Scene::kMidGrey, 0},
      {kPeriod, true, 0, Scene::kWhite, 1},    {kPeriod, false, 500, Scene::kMidGrey, 3},
      {kPeriod, true, 500, Scene::kMidGrey, 3}, {kPeriod, true, 0, Scene::kWhite, 1},
  };
  ASSERT_NO_FATAL_FAILURE(StartIn3D());
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    if (step.ms != 0) {
      SetScene(step.sepia, step.transparency);
      Cycle(step.ms);
    }
    const std::vector<uint32_t> belowFilter = SoftwareFrame(Scene::kSepiaLayer - 1);
    const std::vector<uint32_t> software = step.sepia ? DeviceSepia(belowFilter) : SoftwareFrame(INT32_MAX);
    EXPECT_LE(Distance(Shown(), software), step.tolerance) << "step " << i;
    SetScene(step.sepia, 0);
    EXPECT_EQ(SoftwareFrame(Scene::kSepiaLayer - 1), Scene::Unfiltered(step.cell)) << "step " << i;
  }
  EXPECT_TRUE(Direct3DMode()) << "no failure, no call off the frame thread";
}

// The frame target keeps its picture, so that a frame draws and shows again only the
// rectangle marked as changed, and the pixel around it: a change left unmarked shows
// only there, until the whole scene is marked.
TEST_F(FrameScenario3D, AFrameDrawsAgainOnlyTheMarkedRectangle) {
  ASSERT_NO_FATAL_FAILURE(StartIn3D());
  auto& list = static_cast<classGraphicLayerList&>(*window_.layers);
  const auto change = [&](const std::function<void()>& what) {
    {
      std::lock_guard screen(ScreenLock);
      what();
    }
    Cycle(classFrameThread::kPeriodMs);
  };
  change([&] {
    list.FindLayer(Scene::kSpriteLayer)->Visible = 0;
    list.FindLayer(Scene::kSepiaLayer)->Visible = 0;
    list.InvalidateAll();
  });
  std::vector<uint32_t> background;
  for (int y = 0; y < Scene::kSide; ++y) {
    for (int x = 0; x < Scene::kSide; ++x) background.push_back(Scene::BackgroundAt(x, y));
  }
  ASSERT_EQ(Shown(), background);

  change([&] {
    list.FindLayer(0)->Visible = 0;
    list.AddDirtyRect({5, 1, 7, 3});
  });
  std::vector<uint32_t> expected = background;
  for (int y = 0; y < 4; ++y) {
    for (int x = 4; x < Scene::kSide; ++x) expected[y * Scene::kSide + x] = 0;
  }
  EXPECT_EQ(Shown(), expected);

  change([&] { list.InvalidateAll(); });
  EXPECT_EQ(Shown(), std::vector<uint32_t>(Scene::kSide * Scene::kSide, 0));
}

// The rectangles are the scene's: with the camera away from the rest, and for the frame
// after, every frame is drawn whole.
TEST_F(FrameScenario3D, ACameraAwayFromTheRestDrawsWholeFrames) {
  ASSERT_NO_FATAL_FAILURE(StartIn3D());
  auto& list = static_cast<classGraphicLayerList&>(*window_.layers);
  const auto change = [&](const std::function<void()>& what) {
    {
      std::lock_guard screen(ScreenLock);
      what();
      list.AddDirtyRect({0, 0, 1, 1});
    }
    Cycle(classFrameThread::kPeriodMs);
  };
  change([&] {
    list.FindLayer(Scene::kSpriteLayer)->Visible = 0;
    list.FindLayer(Scene::kSepiaLayer)->Visible = 0;
    list.CameraX = 2;
  });
  EXPECT_EQ(Shown()[5 * Scene::kSide + 5], Scene::BackgroundAt(3, 5)) << "the picture moved two pixels right";
  change([&] { list.CameraX = 0; });
  std::vector<uint32_t> background;
  for (int y = 0; y < Scene::kSide; ++y) {
    for (int x = 0; x < Scene::kSide; ++x) background.push_back(Scene::BackgroundAt(x, y));
  }
  EXPECT_EQ(Shown(), background);
}

}  // namespace
