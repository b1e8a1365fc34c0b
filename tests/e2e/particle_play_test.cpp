// Snow and cherry blossoms played by the built program in both graphic modes on a copy
// of the demo with a start.qns of its own: the flakes fall, and the cherry blossoms go
// with their layers.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "game_run.h"
#include "graphics/particle_picture.h"
#include "graphics/surface.h"
#include "shell/test_frames.h"

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kRunLimit{90};
constexpr int32_t kGameWidth = 640;
constexpr int32_t kGameHeight = 480;
constexpr std::array<uint32_t, 3> kSnow = quon_test::kParticleColour;
constexpr std::array<uint32_t, 3> kCherry = {0xFF60A0, 0xFF80C0, 0xFFA0E0};

// Each wait fades the hidden layer 5, so that the particles have that long to fall; a
// frame is written at each KeyWait.
constexpr char kScript[] = R"(
GraphicLoadHide(5, "window.png", 0, 0);
Snow("snow.qng", 20, 0, 0, 640, 480, 20, 21);
GraphicTransmittanceScroll(5, 1000, 2000);
GraphicTransmittanceScrollWait(5);
KeyWait();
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

class Frame {
 public:
  explicit Frame(const fs::path& file) {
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
  size_t CountOf(const std::array<uint32_t, 3>& colours) const {
    size_t count = 0;
    for (const uint32_t pixel : pixels_) {
      for (const uint32_t colour : colours) {
        if (Near(pixel, colour)) {
          ++count;
          break;
        }
      }
    }
    return count;
  }
  bool operator==(const Frame& other) const { return pixels_ == other.pixels_; }

 private:
  static bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
      if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 3) return false;
    }
    return true;
  }

  std::vector<uint32_t> pixels_;
};

class ParticlePlay : public ::testing::TestWithParam<int32_t> {
 protected:
  void TearDown() override {
    if (HasFailure()) {
      folder_.Keep();
      std::cerr << "the game folder, its log and the frames are kept in " << folder_.path() << "\n";
    }
  }

  fs::path game() const { return folder_.path() / "game"; }
  fs::path frames() const { return folder_.path() / "frames"; }

  quon_test::TempDir folder_{false};
};

TEST_P(ParticlePlay, FlakesFallAndBlossomsGoWithTheirLayers) {
  e2e::CopyDemo(game());
  std::ofstream(game() / "start.qns", std::ios::binary | std::ios::trunc) << kScript;
  std::ofstream(game() / "snow.qng", std::ios::binary) << quon_test::ParticleQng(4, kSnow);
  std::ofstream(game() / "sakura.qng", std::ios::binary) << quon_test::ParticleQng(4, kCherry);
  ASSERT_TRUE(e2e::WriteSystemDatWithGraphicMode(game(), GetParam()));

  const e2e::GameRun run =
      e2e::RunGame(game(), "click 320 240\nclick 320 240\nclick 320 240\nclick 320 240\n", frames(), kRunLimit);
  ASSERT_FALSE(run.timedOut) << run.log;
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_FALSE(e2e::HasSanitizerReport(run.log)) << run.log;
  EXPECT_FALSE(fs::exists(game() / "error.log")) << e2e::ReadFile(game() / "error.log");

  const std::vector<fs::path> files = e2e::FramesIn(frames());
  ASSERT_GE(files.size(), 4u) << run.log;
  const Frame snowing(files[0]);
  const Frame later(files[1]);
  const Frame blossoming(files[2]);
  const Frame stopped(files[3]);
  EXPECT_GT(snowing.CountOf(kSnow), 200u);
  EXPECT_GT(later.CountOf(kSnow), 200u);
  EXPECT_FALSE(snowing == later) << "the flakes moved";
  EXPECT_EQ(blossoming.CountOf(kSnow), 0u) << "the snow's layers went";
  EXPECT_GT(blossoming.CountOf(kCherry), 100u);
  EXPECT_EQ(stopped.CountOf(kCherry), 0u) << "no layer of the blossoms is left";
}

INSTANTIATE_TEST_SUITE_P(GraphicModes, ParticlePlay, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int32_t>& mode) {
                           return mode.param == 0 ? std::string("Software") : std::string("Direct3D");
                         });

}  // namespace
