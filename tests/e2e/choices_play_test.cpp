// The demo's choice scene played twice over by the built program: the first pass takes
// the second item by a click, by the keys and by the wheel, and each branch shows its
// own text and picture; the second pass shows those items in the taken colour and look,
// and the READ button skips the text read before up to the first choice.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "demo_play.h"
#include "scene_frames.h"

namespace choices_play {
namespace {

using e2e::FrameArea;

// The looks the scene gives its choices: text items in the text window, picture cards.
constexpr uint32_t kItemNormal = 0xFFFFFF;
constexpr uint32_t kItemSelected = 0xFFE060;
constexpr uint32_t kItemTaken = 0xA0C8FF;  // also the colour of read text
constexpr uint32_t kCardNormal = 0x28325A;
constexpr uint32_t kCardSelected = 0xE6BE50;
constexpr uint32_t kCardTaken = 0x3C5A78;

constexpr FrameArea kQuestionRow{40, 354, 600, 376};
constexpr FrameArea kItemRows[2] = {{60, 380, 400, 402}, {60, 410, 400, 432}};
constexpr FrameArea kCards[2] = {{150, 110, 300, 220}, {340, 110, 490, 220}};
constexpr FrameArea kSky{0, 0, 640, 100};

// What each branch shows: the room's window glass, the letter's paper, the flowers' green.
constexpr uint32_t kRoomGlass = 0x96BEE6;
constexpr FrameArea kRoomWindow{390, 70, 470, 130};
constexpr uint32_t kLetterPaper = 0xFCFAF0;
constexpr uint32_t kFlowerGreen = 0x78B46E;
constexpr FrameArea kBranchPicture{200, 110, 440, 270};

// The READ button of the text window.
constexpr char kReadButton[] = "click 490 452\n";
constexpr char kFirstItem[] = "click 120 392\n";
constexpr char kSecondItem[] = "click 120 422\n";
constexpr char kPage[] = "click 300 200\n";
// Two passes of 21 waits, slow in the 3D mode on a loaded machine.
constexpr std::chrono::seconds kPlayLimit{240};

std::string Steps() {
  const std::string first = std::string(kPage) + kSecondItem + kPage +                       // the mouse
                            "move 600 300\nthen key 40\nthen key 40\nthen key 13\n" + kPage +  // the keys
                            "wheel -1\n" + kPage +                                            // the wheel
                            kFirstItem;                                                       // again
  const std::string second = std::string(kReadButton) + kFirstItem + kPage +
                             "move 600 300\nthen key 40\nthen key 13\n" + kPage + "wheel -1\n" + kPage + kSecondItem;
  return first + second;
}

// Frames, before each step: pass 1 from 1, pass 2 from 12.
enum FrameAt : size_t {
  kIntro = 1,
  kMouseChoice = 2,
  kRoomBranch = 3,
  kCardsFirstDown = 6,
  kCardsSecondDown = 7,
  kLetterBranch = 8,
  kWheelChoice = 9,
  kEveningBranch = 10,
  kAgainChoice = 11,
  kIntroAgain = 12,
  kMouseChoiceAgain = 13,
  kCardsAgain = 15,
  kFlowerBranch = 18,
  kLastChoice = 21,
};

class ChoicesScenePlay : public e2e::DemoPlayTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    StartAtScene("choices.qns");
    ASSERT_TRUE(e2e::WriteSystemDatWithGraphicMode(game(), GetParam()));
  }
  size_t Count(size_t frame, uint32_t colour, const FrameArea& area) const {
    return e2e::CountNear(Frame(1, frame), colour, area);
  }
};

TEST_P(ChoicesScenePlay, BranchesDifferAndTheSecondPassShowsWhatWasTakenAndSkipsWhatWasRead) {
  Play(1, Steps(), {}, kPlayLimit);
  ASSERT_EQ(e2e::FramesIn(frames(1)).size(), 22u) << "each step reached its wait, and the scene ended";

  // The mouse: the second item taken; its branch has the room behind it.
  EXPECT_GT(Count(kMouseChoice, kItemNormal, kItemRows[0]), 20u);
  EXPECT_GT(Count(kMouseChoice, kItemNormal, kItemRows[1]), 20u);
  EXPECT_EQ(Count(kMouseChoice, kItemTaken, kItemRows[1]), 0u);
  EXPECT_GT(Count(kRoomBranch, kRoomGlass, kRoomWindow), 4000u);
  EXPECT_EQ(Count(kMouseChoice, kRoomGlass, kRoomWindow), 0u);

  // The keys: the first Down selects the first card, the second the second; Return
  // takes it, and its branch shows the letter.
  EXPECT_GT(Count(kCardsFirstDown, kCardSelected, kCards[0]), 5000u);
  EXPECT_EQ(Count(kCardsFirstDown, kCardSelected, kCards[1]), 0u);
  EXPECT_GT(Count(kCardsSecondDown, kCardNormal, kCards[0]), 5000u);
  EXPECT_GT(Count(kCardsSecondDown, kCardSelected, kCards[1]), 5000u);
  EXPECT_GT(Count(kLetterBranch, kLetterPaper, kBranchPicture), 10000u);
  EXPECT_EQ(Count(kLetterBranch, kFlowerGreen, kBranchPicture), 0u);

  // The wheel turned towards the player: the evening's sepia, gone again afterwards.
  EXPECT_GT(e2e::Differing(Frame(1, kWheelChoice), Frame(1, kEveningBranch), kSky), 50000u);
  EXPECT_EQ(e2e::Differing(Frame(1, kWheelChoice), Frame(1, kAgainChoice), kSky), 0u);

  // The second pass: the intro is read text; one click on READ skips it, straight to
  // the first choice, whose taken item is in the taken colour.
  EXPECT_EQ(Count(kIntro, kItemTaken, kQuestionRow), 0u);
  EXPECT_GT(Count(kIntroAgain, kItemTaken, kQuestionRow), 100u);
  EXPECT_GT(Count(kMouseChoiceAgain, kItemNormal, kItemRows[0]), 20u);
  EXPECT_EQ(Count(kMouseChoiceAgain, kItemTaken, kItemRows[0]), 0u);
  EXPECT_GT(Count(kMouseChoiceAgain, kItemTaken, kItemRows[1]), 20u);
  EXPECT_EQ(Count(kMouseChoiceAgain, kItemNormal, kItemRows[1]), 0u);
  EXPECT_EQ(Count(kMouseChoiceAgain, kItemSelected, kItemRows[1]), 0u);
  // The letter card in its taken look, the flower card as before; the flower's branch.
  EXPECT_GT(Count(kCardsAgain, kCardTaken, kCards[1]), 5000u);
  EXPECT_EQ(Count(kCardsAgain, kCardNormal, kCards[1]), 0u);
  EXPECT_GT(Count(kCardsAgain, kCardNormal, kCards[0]), 5000u);
  EXPECT_GT(Count(kFlowerBranch, kFlowerGreen, kBranchPicture), 10000u);
  EXPECT_GT(Count(kLastChoice, kItemTaken, kItemRows[0]), 20u) << "\"again\" was taken in the first pass";

  // Already.dat: every body entered is marked read, and only those. The braces: each
  // choice's block, then its two bodies.
  const std::optional<std::vector<uint32_t>> braces = e2e::BraceIndices(game(), "choices.qns");
  const std::optional<std::vector<uint8_t>> marks = e2e::ReadMarks(game(), "choices.qns");
  ASSERT_TRUE(braces && marks);
  ASSERT_EQ(braces->size(), 12u);
  const std::vector<uint8_t> expected = {1, 1, 1, 1, 0, 1, 1, 1};  // the wheel turned away never
  std::vector<uint8_t> bodies;
  for (size_t choice = 0; choice < 4; ++choice) {
    for (size_t body = 1; body <= 2; ++body) bodies.push_back((*marks)[(*braces)[choice * 3 + body]] != 0 ? 1 : 0);
  }
  EXPECT_EQ(bodies, expected);
}

INSTANTIATE_TEST_SUITE_P(GraphicModes, ChoicesScenePlay, ::testing::Values(0, 1),
                         e2e::GraphicModeParamName);

}  // namespace
}  // namespace choices_play
