// Choices played by the built program on a copy of the demo with a start.qns of its own:
// the second item picked by a click, by the keys and by the wheel takes the second
// branch, and the next play shows that item as taken.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "game_run.h"
#include "shell/test_frames.h"

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kRunLimit{60};
constexpr int32_t kGameWidth = 640;
constexpr int32_t kGameHeight = 480;

// The colours the script gives the choices and the text of each branch.
constexpr uint32_t kNormal = 0x808080;
constexpr uint32_t kSelected = 0xFFE060;
constexpr uint32_t kTakenNormal = 0x40C040;
constexpr uint32_t kBranchColours[3] = {0xFF4040, 0x40FF40, 0x4040FF};

// The rows of the three items: the text window at (20, 340), its text from (20, 14), a
// step of 30.
struct Area {
  int left;
  int top;
  int right;
  int bottom;
};
constexpr Area kItemRows[3] = {{40, 354, 600, 380}, {40, 384, 600, 410}, {40, 414, 600, 440}};
constexpr Area kTextWindow = {20, 340, 620, 470};

std::string Script(const std::string& secondItem) {
  auto branch = [](int n, const char* colour, const char* text) {
    return "{ GlobalFlag[1] = " + std::to_string(n) + "; SystemDataWrite(); TextColor(10, " + colour +
           "); StrOut(\"" + text + "\"); KeyWait(); }\n";
  };
  return "GraphicLoadHide(10, \"window.png\", 20, 340);\n"
         "TextWindowSet(10, 20, 14, 580, 100);\n"
         "DefaultFontEffect(0);\n"
         "GraphicShow(10);\n"
         "SelectPosition(10, 0, 0, 0, 30);\n"
         "SelectMode(0, 0xFFE060, 0x808080, -1, 0x40C040);\n"
         "SelectID(1);\n"
         "Select() {\n"
         "  Case(\"Walk to the river\") " +
         branch(1, "0xFF4040", "The river is cold.") + "  " + secondItem + " " +
         branch(2, "0x40FF40", "The letter is long.") + "  Case(\"Stay at home\") " +
         branch(3, "0x4040FF", "The room is quiet.") + "}\n";
}

const std::string kSecondCase = "Case(\"Read the letter\")";
const std::string kSecondWheel = "MouseKeyCase(4)";

size_t CountIn(const e2e::FramePicture& frame, uint32_t colour, const Area& area) {
  return frame.CountOf(colour, area.left, area.top, area.right, area.bottom);
}

class ChoicePlay : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) {
      folder_.Keep();
      std::cerr << "the game folders, logs and frames are kept in " << folder_.path() << "\n";
    }
  }

  fs::path Game(const std::string& name, const std::string& secondItem) {
    const fs::path game = folder_.path() / name;
    e2e::CopyDemo(game);
    std::ofstream(game / "start.qns", std::ios::binary | std::ios::trunc) << Script(secondItem);
    return game;
  }

  fs::path Frames(const fs::path& game, int play) const {
    return folder_.path() / (game.filename().string() + "-frames-" + std::to_string(play));
  }

  void Play(const fs::path& game, int play, const std::string& steps) {
    const e2e::GameRun run = e2e::RunGame(game, steps, Frames(game, play), kRunLimit);
    EXPECT_FALSE(run.timedOut) << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(e2e::HasSanitizerReport(run.log)) << run.log;
  }

  // The second branch ran: its flag is stored and its text is on the last frame.
  void ExpectSecondBranch(const fs::path& game, int play) {
    EXPECT_EQ(e2e::StoredGlobalFlag(game, 1), 2);
    const std::vector<fs::path> frames = e2e::FramesIn(Frames(game, play));
    ASSERT_FALSE(frames.empty());
    const e2e::FramePicture last(frames.back(), kGameWidth, kGameHeight);
    EXPECT_GT(CountIn(last, kBranchColours[1], kTextWindow), 20u);
    EXPECT_EQ(CountIn(last, kBranchColours[0], kTextWindow), 0u);
    EXPECT_EQ(CountIn(last, kBranchColours[2], kTextWindow), 0u);
  }

  quon_test::TempDir folder_{false};
};

TEST_F(ChoicePlay, AClickOnTheSecondItemTakesItsBranchAndTheNextPlayShowsItTaken) {
  const fs::path game = Game("click", kSecondCase);
  Play(game, 1, "click 100 397\n");
  ExpectSecondBranch(game, 1);

  // Of the three bodies only the second's "{" is read.
  const std::optional<std::vector<uint32_t>> braces = e2e::BraceIndices(game, "start.qns");
  const std::optional<std::vector<uint8_t>> marks = e2e::ReadMarks(game, "start.qns");
  ASSERT_TRUE(braces && marks);
  ASSERT_EQ(braces->size(), 4u) << "the block's and the three bodies'";
  EXPECT_EQ((*marks)[(*braces)[1]], 0);
  EXPECT_EQ((*marks)[(*braces)[2]], 1);
  EXPECT_EQ((*marks)[(*braces)[3]], 0);

  // A click beside the items is ignored: the choice waits again, and ends with the steps.
  Play(game, 2, "click 600 200\n");
  const e2e::FramePicture shown(Frames(game, 2) / TestFrames::FileName(1), kGameWidth, kGameHeight);
  EXPECT_GT(CountIn(shown, kTakenNormal, kItemRows[1]), 20u);
  EXPECT_EQ(CountIn(shown, kNormal, kItemRows[1]), 0u);
  EXPECT_GT(CountIn(shown, kNormal, kItemRows[0]), 20u);
  EXPECT_GT(CountIn(shown, kNormal, kItemRows[2]), 20u);
  EXPECT_EQ(e2e::StoredGlobalFlag(game, 1), 2);
}

TEST_F(ChoicePlay, TheKeysMoveToTheSecondItemAndReturnDecidesIt) {
  const fs::path game = Game("keys", kSecondCase);
  Play(game, 1, "move 600 200\nthen key 40\nthen key 40\nthen key 13\n");
  ExpectSecondBranch(game, 1);
  // The frame before the Return: the second item in the selected colour, alone.
  const e2e::FramePicture beforeReturn(Frames(game, 1) / TestFrames::FileName(4), kGameWidth, kGameHeight);
  EXPECT_GT(CountIn(beforeReturn, kSelected, kItemRows[1]), 20u);
  EXPECT_EQ(CountIn(beforeReturn, kSelected, kItemRows[0]), 0u);
  EXPECT_EQ(CountIn(beforeReturn, kSelected, kItemRows[2]), 0u);
}

TEST_F(ChoicePlay, TheWheelTurnedAwayPicksTheWheelItem) {
  const fs::path game = Game("wheel", kSecondWheel);
  Play(game, 1, "wheel 1\n");
  ExpectSecondBranch(game, 1);
}

}  // namespace
