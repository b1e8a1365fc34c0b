/*
 * Draws snow through the device on the frame thread and checks that the presented frame matches a
 * software composition of the same layers. The fixture builds a gradient back layer and two effect
 * layers, and EffectLayerTable sends depths 0 and 1 to layers 2 and 1. It also loads the
 * three-group particle picture and makes SeededDraw the generator, restarting its seed at 5, so
 * the scene repeats. TearDown clears the generator, the particle state and the layer table before
 * the device fixture tears down, and drops the layers last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "graphics/direct3d.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/particles.h"
#include "graphics/render_mode.h"
#include "particle_picture.h"
#include "platform/ui/window.h"
#include "surface_helpers.h"

namespace {

using quon_test::Distance;

constexpr int kParticleSide = 64;

uint32_t seed = 1;
// A generator of its own, so that no other use of the frame thread's changes the scene.
int SeededDraw() {
  // Unsigned wraparound keeps each step modulo 2^32. From seed 5 the next seed is 3601076, and
  // shifting by 16 gives a draw of 54. Every draw lies from 0 to 32767.
  seed = seed * 214013u + 2531011u;
  return static_cast<int>(seed >> 16 & 0x7FFF);
}

// Pixels of the frame in one of the flakes' colours.
int FlakePixels(const std::vector<uint32_t>& frame) {
  return static_cast<int>(std::ranges::count_if(frame, [](uint32_t pixel) {
    return std::ranges::find(quon_test::kParticleColour, pixel) != quon_test::kParticleColour.end();
  }));
}

// Snow of two depths over a dark gradient, ticked and drawn by the frame thread through
// the device.
class Particles3D : public quon_test::DeviceFixture {
 protected:
  Particles3D() : DeviceFixture(kParticleSide) {}
  void TearDown() override {
    SetParticleDrawForTest(nullptr);
    ResetParticleState();
    std::ranges::fill(EffectLayerTable, -1);
    DeviceFixture::TearDown();
    window_.layers.reset();
  }
  std::unique_ptr<WindowLayers> MakeLayers() override {
    auto list = std::make_unique<classGraphicLayerList>();
    std::vector<uint32_t> background;
    for (int y = 0; y < kParticleSide; ++y) {
      // x goes in bits 16 and up and y in the low bits, so every value stays below 0x400000. None
      // can match a flake colour, which lets FlakePixels count only flakes.
      for (int x = 0; x < kParticleSide; ++x) background.push_back(static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y));
    }
    classGraphicLayer* back = list->CreateLayer(0);
    quon_test::Paint(back->Image, kParticleSide, kParticleSide, background);
    back->Visible = 1;
    list->CreateLayer(1);
    list->CreateLayer(2);
    const std::string qng = quon_test::ParticleQng();
    EXPECT_TRUE(ParticleImage.Decode(reinterpret_cast<const uint8_t*>(qng.data()), qng.size()));
    EffectLayerTable[0] = 2;
    EffectLayerTable[1] = 1;
    ParticleArea = {0, 0, kParticleSide, kParticleSide};
    ParticleInterval = 40;
    // With the countdown at 0 and a 40 ms interval, flakes start with the first tick.
    ParticleCountdown = 0;
    ParticleMode = kParticlesSnow;
    seed = 5;
    SetParticleDrawForTest(SeededDraw);
    theSystemData.TransitionMode = 2;
    list->InvalidateAll();
    return list;
  }

  std::vector<uint32_t> SoftwareFrame() {
    std::lock_guard screen(ScreenLock);
    classSurface frame;
    // The composition starts from an all-zero 64 x 64 surface.
    quon_test::Paint(frame, kParticleSide, kParticleSide, std::vector<uint32_t>(kParticleSide * kParticleSide, 0));
    auto& list = static_cast<classGraphicLayerList&>(*window_.layers);
    EXPECT_TRUE(list.Compose(frame, {0, 0, kParticleSide, kParticleSide}, INT32_MAX, INT32_MIN, kComposeSoftware));
    return quon_test::Colours(frame);
  }

  const int32_t savedQuality_ = theSystemData.TransitionMode;
};

TEST_F(Particles3D, FlakesFallAlikeOnBothPaths) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  ASSERT_NE(theDirect3D, nullptr) << "no OpenGL 3.3 core context here";
  ASSERT_TRUE(CreateDevice(kParticleSide, kParticleSide));
  ASSERT_TRUE(Direct3DMode());
  uint32_t now = 0;
  std::vector<uint32_t> previous;
  for (const uint32_t at : {500u, 1000u, 1500u}) {
    // Time moves in whole frame periods up to each of the three marks.
    for (; now < at; now += classFrameThread::kPeriodMs) Cycle(classFrameThread::kPeriodMs);
    const std::vector<uint32_t> software = SoftwareFrame();
    EXPECT_GT(FlakePixels(software), 20) << at;
    // The frame must differ from the one at the last mark, so the flakes have moved.
    EXPECT_NE(software, previous) << at;
    // The presented pixels may differ from the software frame by a Distance of at most 3.
    EXPECT_LE(Distance(platform::PresentedPixels(window_.hwnd), software), 3) << at;
    previous = software;
  }
  // The device must still be in use after all the cycles.
  EXPECT_TRUE(Direct3DMode()) << "no failure, no call off the frame thread";
  theSystemData.TransitionMode = savedQuality_;
}

}  // namespace
