// Transitions played by the built program in both graphic modes on a copy of the demo
// with a start.qns of its own and time-based pacing: each transition ends on the new
// scene, with nothing of the old picture or the transition layer left.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_play.h"
#include "support/picture_writer.h"

namespace transition_play {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

uint32_t FirstAt(int32_t x, int32_t y) {
  return static_cast<uint32_t>(x * 255 / kWidth) << 16 | static_cast<uint32_t>(40 + y * 100 / kHeight) << 8 | 0x30;
}
uint32_t SecondAt(int32_t x, int32_t y) {
  return 0x20u << 16 | static_cast<uint32_t>(200 - y * 150 / kHeight) << 8 | static_cast<uint32_t>(x * 200 / kWidth);
}

std::string Picture(uint32_t (*at)(int32_t, int32_t)) {
  std::vector<uint32_t> colours;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) colours.push_back(at(x, y));
  }
  return quon_test::Bmp24(kWidth, kHeight, colours);
}

// Grey bands 32, 96, 160, 224 across the window.
std::string Rule() {
  std::vector<uint32_t> colours;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) colours.push_back(0x010101u * static_cast<uint32_t>(32 + 64 * (x * 4 / kWidth)));
  }
  return quon_test::Bmp24(kWidth, kHeight, colours);
}

// The layer is drawn again between the freeze and each transition, and every KeyWait
// writes a frame: the first picture, then the picture each transition changes to.
constexpr char kScript[] = R"(
GraphicLoad(0, "first.bmp", 0, 0);
KeyWait();
DrawStop();
GraphicLoad(0, "second.bmp", 0, 0);
Transition(2, 1000);
KeyWait();
DrawStop();
GraphicLoad(0, "first.bmp", 0, 0);
UserTransition(2, "rule.bmp", 1000);
KeyWait();
DrawStop();
GraphicLoad(0, "second.bmp", 0, 0);
Transition(3, 400);
KeyWait();
DrawStop();
GraphicLoad(0, "first.bmp", 0, 0);
Transition(7, 400);
KeyWait();
DrawStop();
GraphicLoad(0, "second.bmp", 0, 0);
Transition(19, 400);
KeyWait();
DrawStop();
GraphicLoad(0, "first.bmp", 0, 0);
Transition(21, 400);
KeyWait();
DrawStop();
GraphicLoad(0, "second.bmp", 0, 0);
Transition(15, 400);
KeyWait();
DrawStop();
GraphicLoad(0, "first.bmp", 0, 0);
Transition(23, 400);
KeyWait();
ScriptExit(1);
)";

// The largest difference of a channel between the frame and the picture.
int Distance(const e2e::FramePicture& frame, uint32_t (*at)(int32_t, int32_t)) {
  int most = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t shown = frame.At(x, y);
      const uint32_t expected = at(x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        most = std::max(most, std::abs(static_cast<int>(shown >> shift & 0xFF) - static_cast<int>(expected >> shift & 0xFF)));
      }
    }
  }
  return most;
}

class TransitionPlay : public e2e::DemoPlayTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(TransitionPlay, EachTransitionEndsOnTheNewScene) {
  WriteStart(kScript);
  std::ofstream(game() / "first.bmp", std::ios::binary) << Picture(FirstAt);
  std::ofstream(game() / "second.bmp", std::ios::binary) << Picture(SecondAt);
  std::ofstream(game() / "rule.bmp", std::ios::binary) << Rule();
  std::ofstream(game() / "default.ini", std::ios::binary | std::ios::app) << "TransitionWaitType = 2\r\n";
  ASSERT_TRUE(e2e::WriteSystemDatWithGraphicMode(game(), GetParam()));

  constexpr size_t kWaits = 9;
  std::string steps;
  for (size_t i = 0; i < kWaits; ++i) steps += "click 320 240\n";
  const auto start = std::chrono::steady_clock::now();
  const e2e::GameRun run = Play(1, steps, {}, e2e::kRunLimit);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(run.timedOut);
  EXPECT_FALSE(fs::exists(game() / "error.log")) << e2e::ReadFile(game() / "error.log");
  // Two transitions of a second and seven of 400 ms ran, none cut.
  EXPECT_GE(took, std::chrono::milliseconds(2000 + 7 * 400));

  const std::vector<fs::path> files = e2e::FramesIn(frames(1));
  ASSERT_GE(files.size(), kWaits) << run.log;
  for (size_t i = 0; i < kWaits; ++i) {
    SCOPED_TRACE(testing::Message() << files[i]);
    const e2e::FramePicture frame(files[i], kWidth, kHeight);
    EXPECT_LE(Distance(frame, i % 2 == 0 ? FirstAt : SecondAt), 3) << "wait " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(GraphicModes, TransitionPlay, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int32_t>& mode) {
                           return mode.param == 0 ? std::string("Software") : std::string("Direct3D");
                         });

}  // namespace
}  // namespace transition_play
