// Both paths of the transitions at the same virtual times, the 3D one drawn by the real
// device: the live scene (the new picture in layer 0) with the transition layer above
// it, read back from the frame target.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "device_fixture.h"
#include "gl_context.h"
#include "graphics/compositor_3d.h"
#include "graphics/direct3d.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "graphics/transition.h"
#include "platform/core/crt.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/window.h"
#include "transition_fixture.h"

namespace {

using quon_test::Distance;
using quon_test::NewAt;

class TransitionOnGl : public quon_test::TransitionDeviceFixture {
 protected:
  std::unique_ptr<platform::GraphicsContext> MakeContext() override {
    if (quon_test::GlContext() == nullptr) return nullptr;
    return std::make_unique<quon_test::BorrowedContext>(*quon_test::GlContext());
  }

  // The frame as the frame thread draws it, top row first, colours only.
  std::vector<uint32_t> DrawnFrame() {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight));
    EXPECT_TRUE(D3DBeginFrame(0, 0, 0));
    EXPECT_TRUE(ComposeD3DFrame(*list_));
    EXPECT_TRUE(theD3DDevice->ReadPixels(platform::RenderTarget::Frame, pixels.data()));
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
  }

  // Runs the transition (type > 0; rule types as -1 and -2) from the old picture, and
  // takes the picture that take gives while the sleep that spans `at` ms of it begins.
  std::vector<uint32_t> SampleAt(int32_t type, uint64_t at, const std::function<std::vector<uint32_t>()>& take) {
    ShowOld();
    // The random tiles come in the same order on both paths.
    platform::srand(7);
    std::vector<uint32_t> sample;
    clock_.onSleep = [&, start = clock_.Raw()](uint32_t ms) {
      const uint64_t now = clock_.Raw() - start;
      if (sample.empty() && now <= at && now + ms > at) sample = take();
    };
    const bool ran =
        type > 0 ? RunTransition(window_, type, 1000, nullptr) : RunUserTransition(window_, -type, &rule_, 1000, nullptr);
    EXPECT_TRUE(ran);
    clock_.onSleep = nullptr;
    EXPECT_EQ(Layer(), nullptr) << "no transition layer is left";
    return sample;
  }

  void SetUp() override {
    TransitionDeviceFixture::SetUp();
    std::vector<uint32_t> bands;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) bands.push_back(quon_test::Grey(32u + 64u * static_cast<uint32_t>(x * 4 / kWidth)));
    }
    quon_test::Paint(rule_, kWidth, kHeight, bands);
    theSystemData.TransitionWaitType = 2;
  }

  classSurface rule_;
};

// Whole-screen runs of 1000 ms at a quarter, half and three quarters: the timed
// crossfade, both rules on a picture of grey bands, and every type that draws its steps
// on the transition layer's picture; the software blend weighs by w / 256 and rounds
// down, the device by alpha / 255. Each 3D sample is taken with the layer up, so the
// device drew it; after the run the device shows the new scene.
TEST_F(TransitionOnGl, BothPathsAgreeAtTheSameTimes) {
  std::vector<int32_t> types = {2, -1, -2};
  for (int32_t type = 15; type <= 28; ++type) types.push_back(type);
  for (const int32_t type : types) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    for (const uint64_t at : {250u, 500u, 750u}) {
      ParkDevice(true);
      const std::vector<uint32_t> software = SampleAt(type, at, [&] { return Screen(); });
      ParkDevice(false);
      const std::vector<uint32_t> device = SampleAt(type, at, [&] {
        EXPECT_NE(Layer(), nullptr) << "at " << at;
        return DrawnFrame();
      });
      ASSERT_EQ(software.empty(), device.empty()) << "at " << at;
      // The random tiles have one or two tiles on this window, and sleep little.
      if (software.empty() && (type == 19 || type == 20)) continue;
      ASSERT_FALSE(software.empty()) << "at " << at;
      EXPECT_NE(software, Picture(quon_test::OldAt)) << "at " << at << ": the transition has begun";
      EXPECT_LE(Distance(software, device), 3) << "at " << at;
    }
    EXPECT_LE(Distance(DrawnFrame(), Picture(NewAt)), 1);
  }
}

}  // namespace

namespace {

constexpr int kSide = 48;

uint32_t OldOf(int x, int y) { return quon_test::OldAt(x % 40, y % 30); }
uint32_t NewOf(int x, int y) { return quon_test::NewAt(x % 40, y % 30); }

std::vector<uint32_t> SidePicture(uint32_t (*at)(int, int)) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) pixels.push_back(at(x, y));
  }
  return pixels;
}

// The frame thread draws through the device on the virtual clock while the transition
// runs on a game thread of its own, from the frame it captured at the freeze; the scene
// beneath is the new picture in layer 1.
class TransitionFrames : public quon_test::DeviceFixture {
 protected:
  TransitionFrames() : DeviceFixture(kSide) {}
  void SetUp() override {
    saved_ = {theSystemData.TransitionMode, theSystemData.TransitionWaitType};
    theSystemData.TransitionMode = 2;
    theSystemData.TransitionWaitType = 2;
    DeviceFixture::SetUp();
  }
  void TearDown() override {
    DeviceFixture::TearDown();
    window_.layers.reset();
    theCaptureSurface.reset();
    theSystemData.TransitionMode = saved_.mode;
    theSystemData.TransitionWaitType = saved_.waitType;
  }
  std::unique_ptr<WindowLayers> MakeLayers() override {
    auto list = std::make_unique<classGraphicLayerList>();
    classGraphicLayer* old = list->CreateLayer(0);
    quon_test::Paint(old->Image, kSide, kSide, SidePicture(OldOf));
    old->Visible = 1;
    classGraphicLayer* fresh = list->CreateLayer(1);
    quon_test::Paint(fresh->Image, kSide, kSide, SidePicture(NewOf));
    list->InvalidateAll();
    return list;
  }
  classGraphicLayerList& List() { return static_cast<classGraphicLayerList&>(*window_.layers); }
  std::vector<uint32_t> Shown() const { return platform::PresentedPixels(window_.hwnd); }

  struct Saved {
    int32_t mode;
    int32_t waitType;
  };
  Saved saved_{};
};

// Each frame the frame thread presents while the transition runs is the software
// path's picture at the same time since the start, within the blends' rounding; frames
// keep coming as the steps change the transition layer (a frame draws only what was
// marked as changed), and after the run the new scene is shown.
TEST_F(TransitionFrames, FramesDrawnDuringTheRunFollowTheSoftwarePath) {
  const std::vector<int32_t> types = {2, 15, 23};
  std::vector<quon_test::Timeline> references;
  for (const int32_t type : types) {
    references.push_back(quon_test::SoftwareTimeline(type, nullptr, SidePicture(OldOf), SidePicture(NewOf), kSide));
  }
  ASSERT_NO_FATAL_FAILURE(Start(1));
  ASSERT_NE(theDirect3D, nullptr) << "no OpenGL 3.3 core context here";
  ASSERT_TRUE(CreateDevice(kSide, kSide));
  for (size_t t = 0; t < types.size(); ++t) {
    const int32_t type = types[t];
    SCOPED_TRACE(testing::Message() << "type " << type);
    const quon_test::Timeline& software = references[t];
    ASSERT_FALSE(software.empty());
    {
      std::lock_guard lock(ScreenLock);
      List().FindLayer(0)->Visible = 1;
      List().FindLayer(1)->Visible = 0;
      List().InvalidateAll();
      List().CaptureRequest = 1;
    }
    Cycle(classFrameThread::kPeriodMs);
    ASSERT_EQ(List().CaptureRequest.load(), 0);
    {
      // The freeze, and the new scene composed beneath it.
      std::lock_guard lock(ScreenLock);
      window_.transitionRunning = 1;
      List().FindLayer(0)->Visible = 0;
      List().FindLayer(1)->Visible = 1;
      List().InvalidateAll();
    }
    quon_test::ClockedGameThread run(clock_, [&] { return RunTransition(window_, type, 1000, nullptr); });
    std::optional<uint64_t> start;
    uint64_t presents = platform::PresentedFrameCount(window_.hwnd);
    int compared = 0;
    std::vector<uint32_t> last;
    int changes = 0;
    for (uint64_t now = 0; !run.Ended(); ++now) {
      ASSERT_LE(now, 5000u) << "the transition did not end";
      run.Round();
      if (!start) {
        std::lock_guard lock(ScreenLock);
        if (List().FindLayer(TransitionLayerNumber) != nullptr) start = now;
      }
      const uint64_t count = platform::PresentedFrameCount(window_.hwnd);
      if (!start || count == presents) continue;
      presents = count;
      const std::vector<uint32_t> shown = Shown();
      if (shown != last) ++changes;
      last = shown;
      const std::vector<uint32_t>* expected = quon_test::PictureAt(software, now - *start);
      if (expected == nullptr || now - *start >= 1000) continue;
      ++compared;
      EXPECT_LE(Distance(shown, *expected), 3) << "at " << now - *start << " ms";
    }
    EXPECT_TRUE(run.Finish());
    EXPECT_GT(compared, 40);
    EXPECT_GT(changes, 20) << "the frames follow the steps";
    Cycle(classFrameThread::kPeriodMs);
    Cycle(classFrameThread::kPeriodMs);
    EXPECT_LE(Distance(Shown(), SidePicture(NewOf)), 1) << "the new scene after the run";
  }
}

}  // namespace
