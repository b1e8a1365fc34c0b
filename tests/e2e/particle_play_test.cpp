// Snow and cherry blossoms played by the built program in both graphic modes on a copy
// of the demo with a start.qns of its own: the flakes fall, go on falling through a
// crossfade to another picture, and the cherry blossoms go with their layers.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_play.h"
#include "game/test_frames.h"
#include "graphics/particle_picture.h"
#include "graphics/surface.h"
#include "support/picture_writer.h"

namespace particle_play {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kGameWidth = 640;
constexpr int32_t kGameHeight = 480;
constexpr std::array<uint32_t, 3> kSnow = quon_test::kParticleColour;
constexpr std::array<uint32_t, 3> kCherry = {0xFF60A0, 0xFF80C0, 0xFFA0E0};

constexpr uint32_t kFirstPicture = 0x204080;
constexpr uint32_t kSecondPicture = 0x806020;

// Each wait fades the hidden layer 5, so that the particles have that long to fall; a
// frame is written at each KeyWait. The snow falls over one picture, then, at the
// highest effect quality, through a crossfade onto another.
constexpr char kScript[] = R"(
GraphicLoad(1, "first.bmp", 0, 0);
GraphicLoadHide(5, "window.png", 0, 0);
TransitionMode(1);
Snow("snow.qng", 20, 0, 0, 640, 480, 20, 21);
GraphicTransmittanceScroll(5, 1000, 2000);
GraphicTransmittanceScrollWait(5);
KeyWait();
DrawStop();
GraphicLoad(1, "second.bmp", 0, 0);
Transition(2, 1000);
GraphicTransmittanceScroll(5, 0, 300);
GraphicTransmittanceScrollWait(5);
KeyWait();
GraphicDelete(20);
GraphicDelete(21);
SakuraEffect("sakura.qng", 20, 30, 31);
GraphicTransmittanceScroll(5, 1000, 1500);
GraphicTransmittanceScrollWait(5);
KeyWait();
SakuraEffect();
KeyWait();
ScriptExit(1);
)";

uint8_t Channel(uint32_t colour, int shift) { return static_cast<uint8_t>(colour >> shift & 0xFF); }

bool Near(uint32_t a, uint32_t b, int levels = 3) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>(Channel(a, shift)) - static_cast<int>(Channel(b, shift))) > levels) return false;
  }
  return true;
}

// a and b weighed w : 1 - w.
uint32_t Mix(uint32_t a, uint32_t b, double w) {
  uint32_t mixed = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    mixed |= static_cast<uint32_t>(std::lround(Channel(a, shift) * w + Channel(b, shift) * (1 - w))) << shift;
  }
  return mixed;
}

class Shot {
 public:
  explicit Shot(const fs::path& file) {
    const std::string bytes = e2e::ReadFile(file);
    classSurface surface;
    if (!surface.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) ||
        surface.width != kGameWidth || surface.height != kGameHeight) {
      ADD_FAILURE() << file << " does not decode as a game picture";
      return;
    }
    pixels_.assign(surface.imagePixels, surface.imagePixels + static_cast<size_t>(kGameWidth) * kGameHeight);
  }

  // Pixels within 3 levels a channel of one of the colours.
  size_t CountOf(const std::array<uint32_t, 3>& colours) const { return PlacesOf(colours).size(); }
  // Where they are, as indices.
  std::vector<size_t> PlacesOf(const std::array<uint32_t, 3>& colours) const {
    std::vector<size_t> places;
    for (size_t i = 0; i < pixels_.size(); ++i) {
      if (std::any_of(colours.begin(), colours.end(), [&](uint32_t colour) { return Near(pixels_[i], colour); })) {
        places.push_back(i);
      }
    }
    return places;
  }
  // The colour most pixels have.
  uint32_t Ground() const {
    std::map<uint32_t, size_t> counts;
    for (const uint32_t pixel : pixels_) ++counts[pixel & 0xFFFFFF];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  }
  bool operator==(const Shot& other) const { return pixels_ == other.pixels_; }

 private:
  std::vector<uint32_t> pixels_;
};

// In software mode the crossfade draws the falling flakes onto both pictures at every
// step: over the pictures' mix they stand whole, where the flakes of both pictures
// are, and they move from step to step. Flakes kept from the frozen old picture would
// show as their mix with the new one.
void ExpectFlakesMoveOnBothPictures(const fs::path& frozenFrames) {
  // The frames of the crossfade's middle: the ground between the pictures' mixes.
  std::vector<Shot> middle;
  for (const fs::path& file : e2e::FramesIn(frozenFrames)) {
    Shot frame(file);
    const uint32_t ground = frame.Ground();
    for (double w = 0.2; w <= 0.8; w += 0.01) {
      if (Near(ground, Mix(kSecondPicture, kFirstPicture, w), 2)) {
        middle.push_back(std::move(frame));
        break;
      }
    }
  }
  ASSERT_GE(middle.size(), 2u) << "frames written during the crossfade";
  std::vector<std::vector<size_t>> flakes;
  for (const Shot& frame : middle) {
    const uint32_t ground = frame.Ground();
    std::array<uint32_t, 3> oldOnly{};
    std::array<uint32_t, 3> newOnly{};
    double w = 0.5;
    for (double t = 0.0; t <= 1.0; t += 0.005) {
      if (Near(ground, Mix(kSecondPicture, kFirstPicture, t), 2)) w = t;
    }
    for (size_t i = 0; i < kSnow.size(); ++i) {
      oldOnly[i] = Mix(kSecondPicture, kSnow[i], w);
      newOnly[i] = Mix(kSnow[i], kFirstPicture, w);
    }
    flakes.push_back(frame.PlacesOf(kSnow));
    EXPECT_GT(flakes.back().size(), 200u) << "whole flakes, on both pictures";
    EXPECT_LT(frame.CountOf(oldOnly) + frame.CountOf(newOnly), flakes.back().size() / 100)
        << "flakes on one picture only";
  }
  EXPECT_NE(flakes.front(), flakes.back()) << "the flakes moved during the crossfade";
}

class ParticlePlay : public e2e::DemoPlayTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  fs::path frozenFrames() const { return folder_.path() / "frozen"; }
};

TEST_P(ParticlePlay, FlakesFallAndBlossomsGoWithTheirLayers) {
  WriteStart(kScript);
  std::ofstream(game() / "snow.qng", std::ios::binary) << quon_test::ParticleQng(4, kSnow);
  std::ofstream(game() / "sakura.qng", std::ios::binary) << quon_test::ParticleQng(4, kCherry);
  for (const auto& [name, colour] : {std::pair{"first.bmp", kFirstPicture}, std::pair{"second.bmp", kSecondPicture}}) {
    std::ofstream(game() / name, std::ios::binary)
        << quon_test::Bmp24(kGameWidth, kGameHeight, std::vector<uint32_t>(kGameWidth * kGameHeight, colour));
  }
  ASSERT_TRUE(e2e::WriteSystemDatWithGraphicMode(game(), GetParam()));

  const e2e::GameRun run = Play(1, "click 320 240\nclick 320 240\nclick 320 240\nclick 320 240\n",
                                {"QUONGAME_TEST_FROZEN_FRAMES=" + frozenFrames().string()}, e2e::kRunLimit);
  ASSERT_FALSE(run.timedOut);
  EXPECT_FALSE(fs::exists(game() / "error.log")) << e2e::ReadFile(game() / "error.log");

  const std::vector<fs::path> files = e2e::FramesIn(frames(1));
  ASSERT_GE(files.size(), 4u) << run.log;
  const Shot snowing(files[0]);
  const Shot later(files[1]);
  const Shot blossoming(files[2]);
  const Shot stopped(files[3]);
  EXPECT_EQ(snowing.Ground(), kFirstPicture);
  EXPECT_EQ(later.Ground(), kSecondPicture);
  EXPECT_GT(snowing.CountOf(kSnow), 200u);
  EXPECT_GT(later.CountOf(kSnow), 200u);
  EXPECT_FALSE(snowing == later) << "the flakes moved";
  EXPECT_EQ(blossoming.CountOf(kSnow), 0u) << "the snow's layers went";
  EXPECT_GT(blossoming.CountOf(kCherry), 100u);
  EXPECT_EQ(stopped.CountOf(kCherry), 0u) << "no layer of the blossoms is left";
  if (GetParam() == 0) ExpectFlakesMoveOnBothPictures(frozenFrames());
}

INSTANTIATE_TEST_SUITE_P(GraphicModes, ParticlePlay, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int32_t>& mode) {
                           return mode.param == 0 ? std::string("Software") : std::string("Direct3D");
                         });

}  // namespace
}  // namespace particle_play
