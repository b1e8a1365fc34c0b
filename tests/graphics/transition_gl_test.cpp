// Both paths of the transitions at the same virtual times, the 3D one drawn by the real
// device: the live scene (the new picture in layer 0) with the transition layer above
// it, read back from the frame target.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gl_context.h"
#include "graphics/compositor_3d.h"
#include "graphics/direct3d.h"
#include "graphics/transition.h"
#include "platform/core/crt.h"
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
