// Choices played by the built program on a copy of the demo with a start.qns of its own:
// the second item picked by a click, by the keys and by the wheel takes the second
// branch, and the next play shows that item as taken.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "demo_play.h"

namespace choice_play {
namespace {

namespace fs = std::filesystem;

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

class ChoicePlay : public e2e::DemoPlayTest {
 protected:
  // The second branch ran: its flag is stored and its text is on the last frame.
  void ExpectSecondBranch(int play) const {
    EXPECT_EQ(e2e::StoredGlobalFlag(game(), 1), 2);
    const std::vector<fs::path> files = e2e::FramesIn(frames(play));
    ASSERT_FALSE(files.empty());
    const e2e::FramePicture last(files.back(), e2e::kDemoWidth, e2e::kDemoHeight);
    EXPECT_GT(CountIn(last, kBranchColours[1], kTextWindow), 20u);
    EXPECT_EQ(CountIn(last, kBranchColours[0], kTextWindow), 0u);
    EXPECT_EQ(CountIn(last, kBranchColours[2], kTextWindow), 0u);
  }
};

TEST_F(ChoicePlay, AClickOnTheSecondItemTakesItsBranchAndTheNextPlayShowsItTaken) {
  WriteStart(Script(kSecondCase));
  Play(1, "click 100 397\n");
  ExpectSecondBranch(1);

  // Of the three bodies only the second's "{" is read.
  const std::optional<std::vector<uint32_t>> braces = e2e::BraceIndices(game(), "start.qns");
  const std::optional<std::vector<uint8_t>> marks = e2e::ReadMarks(game(), "start.qns");
  ASSERT_TRUE(braces && marks);
  ASSERT_EQ(braces->size(), 4u) << "the block's and the three bodies'";
  EXPECT_EQ((*marks)[(*braces)[1]], 0);
  EXPECT_EQ((*marks)[(*braces)[2]], 1);
  EXPECT_EQ((*marks)[(*braces)[3]], 0);

  // A click beside the items is ignored: the choice waits again, and ends with the steps.
  Play(2, "click 600 200\n");
  const e2e::FramePicture shown = Frame(2, 1);
  EXPECT_GT(CountIn(shown, kTakenNormal, kItemRows[1]), 20u);
  EXPECT_EQ(CountIn(shown, kNormal, kItemRows[1]), 0u);
  EXPECT_GT(CountIn(shown, kNormal, kItemRows[0]), 20u);
  EXPECT_GT(CountIn(shown, kNormal, kItemRows[2]), 20u);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 1), 2);
}

TEST_F(ChoicePlay, TheKeysMoveToTheSecondItemAndReturnDecidesIt) {
  WriteStart(Script(kSecondCase));
  Play(1, "move 600 200\nthen key 40\nthen key 40\nthen key 13\n");
  ExpectSecondBranch(1);
  // The frame before the Return: the second item in the selected colour, alone.
  const e2e::FramePicture beforeReturn = Frame(1, 4);
  EXPECT_GT(CountIn(beforeReturn, kSelected, kItemRows[1]), 20u);
  EXPECT_EQ(CountIn(beforeReturn, kSelected, kItemRows[0]), 0u);
  EXPECT_EQ(CountIn(beforeReturn, kSelected, kItemRows[2]), 0u);
}

TEST_F(ChoicePlay, TheWheelTurnedAwayPicksTheWheelItem) {
  WriteStart(Script(kSecondWheel));
  Play(1, "wheel 1\n");
  ExpectSecondBranch(1);
}

}  // namespace
}  // namespace choice_play
