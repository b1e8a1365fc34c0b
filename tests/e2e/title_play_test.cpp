// The demo's title played with the mouse alone: start plays the first scene, the scene
// list plays the scene picked and comes back, load brings back a slot saved before,
// and end ends the game with both files written.

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "demo_play.h"

namespace title_play {
namespace {

namespace fs = std::filesystem;
using e2e::DemoPicture;
using e2e::ExpectShows;
using e2e::FramePicture;
using e2e::StepAt;
using platform::Point;

// Clear of the logo, the buttons and the tree on the title; clear of the clouds, the sun,
// the character and the windows on the meadow.
constexpr Point kTitleBackground[] = {{600, 20}, {560, 220}, {600, 465}};
constexpr Point kMeadowBackground[] = {{5, 5}, {630, 5}, {100, 250}, {600, 280}};
// Inside the scene list's panel, clear of its texts.
constexpr Point kListPanel[] = {{30, 450}, {610, 30}, {560, 250}};
// What the demo's text is drawn in, before and once it was read, and the text window's
// first line.
constexpr uint32_t kTextColour = 0xFFFFFF;
constexpr uint32_t kReadColour = 0xA0C8FF;
constexpr int32_t kFirstLine[] = {40, 352, 600, 378};

// The colour of the scene under the pointer in the list.
constexpr uint32_t kPointedScene = 0xFFE0A0;
// The scene list's last scene, and on the load screen the slots 1 and 9.
constexpr Point kListLastScene{300, 398};
constexpr Point kLoadSlot9{170, 385};
constexpr Point kSlot1Middle{172, 85};
constexpr Point kSlot9Thumbnail{70, 385};

size_t TextOnTheFirstLine(const FramePicture& frame) {
  size_t count = 0;
  for (const uint32_t colour : {kTextColour, kReadColour}) {
    count += frame.CountOf(colour, kFirstLine[0], kFirstLine[1], kFirstLine[2], kFirstLine[3]);
  }
  return count;
}

class TitlePlay : public e2e::DemoPlayTest {};

class TitleInEachMode : public TitlePlay, public ::testing::WithParamInterface<e2e::DrawingMode> {};

// The title shows first; start leaves it for the first scene, faded in and waiting, and
// counts the play.
TEST_P(TitleInEachMode, StartPlaysTheFirstScene) {
  const e2e::DrawingMode& mode = GetParam();
  UseDrawingMode(mode);
  const e2e::GameRun run = Play(1, StepAt("click", e2e::kTitleStart) + "click 100 100\n");
  EXPECT_EQ(run.log.find("3D mode on ") != std::string::npos, mode.graphicMode != 0) << run.log;
  const FramePicture title = Frame(1, 1);
  ExpectShows(title, DemoPicture("title_back.png"), kTitleBackground, true, mode.tolerance);
  ExpectShows(title, DemoPicture("title_back.png"), std::span<const Point>{{e2e::kTitleStart}}, false, mode.tolerance);
  const FramePicture firstScene = Frame(1, 2);
  ExpectShows(firstScene, DemoPicture("bg_meadow.png"), kMeadowBackground, true, mode.tolerance);
  EXPECT_GT(TextOnTheFirstLine(firstScene), 100u) << "no text on the first page";
  EXPECT_EQ(e2e::PlayCounter(game()), 1);
}

INSTANTIATE_TEST_SUITE_P(TitlePlay, TitleInEachMode, ::testing::ValuesIn(e2e::kDrawingModes),
                         [](const auto& info) { return std::string(info.param.name); });

// The list plays the last scene alone, then the title is back; only start counts a play.
TEST_F(TitlePlay, ScenesPlaysThePickedSceneThenTheTitle) {
  Play(1, StepAt("click", e2e::kTitleScenes) + StepAt("move", kListLastScene) + "then " +
              StepAt("click", kListLastScene) + "click 100 100\nclick 100 100\n");
  ASSERT_GE(e2e::FramesIn(frames(1)).size(), 6u);
  const FramePicture title = DemoPicture("title_back.png");
  const FramePicture list = Frame(1, 2);
  ExpectShows(list, title, kListPanel, false);
  EXPECT_EQ(list.CountOf(kPointedScene, 40, 385, 600, 412), 0u);
  EXPECT_GT(Frame(1, 3).CountOf(kPointedScene, 40, 385, 600, 412), 20u) << "the pointer's scene is not highlighted";
  const FramePicture lastScene = Frame(1, 4);
  ExpectShows(lastScene, DemoPicture("bg_meadow.png"), kMeadowBackground, true);
  EXPECT_GT(TextOnTheFirstLine(lastScene), 100u);
  ExpectShows(Frame(1, 6), title, kTitleBackground, true);
  EXPECT_EQ(e2e::PlayCounter(game()), 0);
}

// A slot saved by the saves scene in an earlier play is offered with its thumbnail, an
// empty one as empty, and the pick goes on in the saved scene: the meadow that was
// saved, not the room that came after.
TEST_F(TitlePlay, LoadBringsBackASlotSavedBefore) {
  StartAtScene("saves.qns");
  Play(1, "click 100 100\nclick 100 100\nclick 100 100\nclick 100 100\n");
  ASSERT_TRUE(fs::exists(game() / "savedata.009"));
  RestoreTitle();

  Play(2, StepAt("click", e2e::kTitleLoad) + StepAt("click", kLoadSlot9) + "click 100 100\n");
  const FramePicture slots = Frame(2, 2);
  const FramePicture panel = DemoPicture("title_back.png");
  const uint32_t emptySlot = slots.At(kSlot1Middle.x, kSlot1Middle.y);
  EXPECT_NE(slots.At(kSlot9Thumbnail.x, kSlot9Thumbnail.y), emptySlot) << "no thumbnail in slot 9";
  EXPECT_NE(emptySlot, panel.At(kSlot1Middle.x, kSlot1Middle.y)) << "slot 1 is not drawn";
  const FramePicture loaded = Frame(2, 3);
  ExpectShows(loaded, DemoPicture("bg_meadow.png"), kMeadowBackground, true);
  EXPECT_GT(TextOnTheFirstLine(loaded), 100u);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 101), 1) << "the flag of the save";
}

TEST_F(TitlePlay, EndEndsTheGameWithBothFilesWritten) {
  Play(1, StepAt("click", e2e::kTitleEnd) + "click 100 100\n");
  EXPECT_LE(e2e::FramesIn(frames(1)).size(), 2u) << "the second step was reached";
  EXPECT_TRUE(fs::exists(game() / "System.dat"));
  EXPECT_TRUE(fs::exists(game() / "Already.dat"));
  EXPECT_EQ(e2e::PlayCounter(game()), 0);
}

}  // namespace
}  // namespace title_play
