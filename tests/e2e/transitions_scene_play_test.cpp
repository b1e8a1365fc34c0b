// The demo's transitions scene played in both graphic modes: every family, caught in
// the frames written while the screen changes, shows its own pattern between the
// meadow and the room half-way, each wait shows the new background whole, and the
// scene leaves nothing behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "demo_play.h"
#include "scene_frames.h"
#include "transition_patterns.h"

namespace transitions_scene_play {
namespace {

namespace fs = std::filesystem;

// One wait before the first transition, one after each of the ten and the shakes, one
// at the end.
constexpr size_t kWaits = 13;

struct Family {
  const char* name;
  bool toRoom;  // else to the meadow
  std::function<bool(const e2e::TransitionFrame&)> shows;
};

using TransitionsScenePlay = e2e::ScenePlay;

TEST_P(TransitionsScenePlay, EachFamilyShowsItsPatternHalfWay) {
  const e2e::GameRun run = PlayScene("transitions.qns", kWaits);

  const e2e::FramePicture meadow = Picture("bg_meadow.png");
  const e2e::FramePicture room = Picture("bg_room.png");
  const e2e::FramePicture clock = Picture("rule_clock.png");
  const e2e::FramePicture iris = Picture("rule_iris.png");

  // The waits alternate between the backgrounds, each whole above the text window; the
  // shakes and the end are on the meadow; at exit the scene's layers are gone.
  ASSERT_EQ(e2e::FramesIn(frames(1)).size(), kWaits + 1) << run.log;
  for (size_t wait = 1; wait <= kWaits; ++wait) {
    SCOPED_TRACE(testing::Message() << "wait " << wait);
    const bool onRoom = wait <= 11 && wait % 2 == 0;
    const e2e::FramePicture shown = Frame(1, wait);
    const e2e::TransitionFrame against(shown, onRoom ? meadow : room, onRoom ? room : meadow);
    EXPECT_GE(against.FractionNew(), 0.99);
  }
  const e2e::FramePicture left = Frame(1, kWaits + 1);
  EXPECT_EQ(left.CountOf(0xFF000000u, 0, 0, e2e::kDemoWidth, e2e::kDemoHeight) +
                left.CountOf(0, 0, 0, e2e::kDemoWidth, e2e::kDemoHeight),
            static_cast<size_t>(e2e::kDemoWidth) * e2e::kDemoHeight)
      << "the scene left a layer on screen";

  const std::vector<Family> families = {
      {"crossfade", true, [](const e2e::TransitionFrame& f) { return e2e::ShowsCrossfade(f); }},
      {"dither", false, e2e::ShowsDither},
      {"hard rule (clock)", true, [&](const e2e::TransitionFrame& f) { return e2e::ShowsHardRule(f, clock); }},
      {"soft rule (iris)", false, [&](const e2e::TransitionFrame& f) { return e2e::ShowsSoftRule(f, iris); }},
      {"wipe", true, e2e::ShowsWipeLeftToRight},
      {"blinds", false, e2e::ShowsVerticalBlinds},
      {"tiles", true, e2e::ShowsRandomTiles},
      {"slide", false, e2e::ShowsQuadrantSlide},
      {"scroll", true, e2e::ShowsScrollOutLeft},
      {"split wipe", false, e2e::ShowsSplitWipe},
  };
  std::vector<bool> seen(families.size(), false);
  bool shakeSeen = false;
  const std::vector<fs::path> caught = e2e::FramesIn(frozen());
  for (const fs::path& file : caught) {
    const e2e::FramePicture frame(file, e2e::kDemoWidth, e2e::kDemoHeight);
    const e2e::TransitionFrame toRoom(frame, meadow, room);
    const e2e::TransitionFrame toMeadow(frame, room, meadow);
    for (size_t i = 0; i < families.size(); ++i) {
      if (!seen[i]) seen[i] = families[i].shows(families[i].toRoom ? toRoom : toMeadow);
    }
    if (!shakeSeen) shakeSeen = e2e::ShowsShake(frame, meadow);
  }
  for (size_t i = 0; i < families.size(); ++i) {
    EXPECT_TRUE(seen[i]) << families[i].name << " half-way in none of the " << caught.size() << " frames caught";
  }
  EXPECT_TRUE(shakeSeen) << "the scene shook in none of the " << caught.size() << " frames caught";
}

INSTANTIATE_TEST_SUITE_P(GraphicModes, TransitionsScenePlay, ::testing::Values(0, 1), e2e::GraphicModeParamName);

}  // namespace
}  // namespace transitions_scene_play
