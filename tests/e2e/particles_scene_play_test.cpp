// The demo's particles scene played in both graphic modes: the snow falls, goes on
// falling through a crossfade (whole flakes on both pictures, in software), stops
// spawning, and goes with its layers; the petals fall through a rule transition and
// go when stopped.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_play.h"
#include "scene_frames.h"
#include "transition_patterns.h"

namespace particles_scene_play {
namespace {

namespace fs = std::filesystem;

// The middles of the generator's snowflake and petal cells.
constexpr uint32_t kFlake = 0xFAFAFF;
constexpr uint32_t kPetal = 0xFFB0CC;

enum Wait : size_t {
  kSnowBegins = 1,
  kSnowFalls,
  kSnowOnTheMeadow,
  kSnowStopped,
  kPetalsFall,
  kPetalsInTheRoom,
  kPetalsGone,
  kWaits = kPetalsGone,
};

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > e2e::kShownTolerance) {
      return false;
    }
  }
  return true;
}

// Where the frame shows the colour above the text window, as indices, from row top on.
std::vector<size_t> PlacesOf(const e2e::FramePicture& frame, uint32_t colour, int32_t top = 0,
                             int32_t bottom = e2e::kAboveTextWindow) {
  std::vector<size_t> places;
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = 0; x < e2e::kDemoWidth; ++x) {
      if (Near(frame.At(x, y), colour)) places.push_back(static_cast<size_t>(y) * e2e::kDemoWidth + x);
    }
  }
  return places;
}

using ParticlesScenePlay = e2e::ScenePlay;

TEST_P(ParticlesScenePlay, SnowAndPetalsFallAndGoWhenStopped) {
  const e2e::GameRun run = PlayScene("particles.qns", kWaits);
  ASSERT_EQ(e2e::FramesIn(frames(1)).size(), kWaits + 1) << run.log;
  const e2e::FramePicture night = Picture("bg_night.png");
  const e2e::FramePicture meadow = Picture("bg_meadow.png");

  const auto flakes = [&](size_t wait) { return PlacesOf(Frame(1, wait), kFlake); };
  const std::vector<size_t> begun = flakes(kSnowBegins);
  const std::vector<size_t> falling = flakes(kSnowFalls);
  EXPECT_GT(begun.size(), 100u);
  EXPECT_GT(falling.size(), 100u);
  EXPECT_NE(begun, falling) << "the flakes moved";
  EXPECT_GT(flakes(kSnowOnTheMeadow).size(), 100u);
  // The meadow under the snow, which covers more of it the longer it fell.
  const e2e::TransitionFrame onTheMeadow(Frame(1, kSnowOnTheMeadow), night, meadow);
  EXPECT_GE(onTheMeadow.FractionNew(), 0.7);
  EXPECT_LE(onTheMeadow.FractionOld(), 0.01) << "nothing of the night is left";

  // Three seconds after the stop even the slowest flake has left the top rows; the
  // others are still falling.
  const e2e::FramePicture stopped = Frame(1, kSnowStopped);
  EXPECT_EQ(PlacesOf(stopped, kFlake, 0, 36).size(), 0u) << "no new flakes after the stop";
  EXPECT_GT(PlacesOf(stopped, kFlake).size(), 20u) << "the flakes falling at the stop fall on";

  for (const size_t wait : {kPetalsFall, kPetalsInTheRoom}) {
    SCOPED_TRACE(testing::Message() << "wait " << wait);
    EXPECT_GT(PlacesOf(Frame(1, wait), kPetal).size(), 40u);
    EXPECT_EQ(flakes(wait).size(), 0u) << "the snow went with its layers";
  }
  EXPECT_EQ(PlacesOf(Frame(1, kPetalsGone), kPetal).size(), 0u) << "the petals went with their layers";
  EXPECT_EQ(PlacesOf(Frame(1, kWaits + 1), kPetal, 0, e2e::kDemoHeight).size(), 0u);

  // In software the crossfade draws the falling flakes onto both pictures at every
  // step, so they stand whole over the pictures' mix and move on; flakes of the frozen
  // picture alone would be mixed with the new one. In 3D the frozen frame fades above
  // the live scene, flakes and all.
  if (GetParam() != 0) return;
  std::vector<std::vector<size_t>> midway;
  for (const fs::path& file : e2e::FramesIn(frozen())) {
    const e2e::FramePicture frame(file, e2e::kDemoWidth, e2e::kDemoHeight);
    if (e2e::ShowsCrossfade(e2e::TransitionFrame(frame, night, meadow), 0.7)) midway.push_back(PlacesOf(frame, kFlake));
  }
  ASSERT_GE(midway.size(), 2u) << "frames caught half-way through the crossfade";
  for (const std::vector<size_t>& whole : midway) EXPECT_GT(whole.size(), 100u) << "whole flakes during the crossfade";
  EXPECT_NE(midway.front(), midway.back()) << "the flakes moved during the crossfade";
}

INSTANTIATE_TEST_SUITE_P(GraphicModes, ParticlesScenePlay, ::testing::Values(0, 1), e2e::GraphicModeParamName);

}  // namespace
}  // namespace particles_scene_play
