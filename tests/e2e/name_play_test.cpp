// The demo's name scene played by the built program: the text-input box starts with the
// default name, the name typed over it goes into the text and into System.dat, the next
// play's box starts with the name kept there, and an emptied box gives the default.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "demo_play.h"
#include "scene_frames.h"

namespace name_play {
namespace {

namespace fs = std::filesystem;
using e2e::FrameArea;

// Shift-JIS.
const std::string kTyped = "\x83\x86\x83\x45";    // ユウ
const std::string kDefault = "\x83\x5C\x83\x89";  // ソラ

// The box's text is white on the dark field of the name panel.
constexpr uint32_t kBoxText = 0xFFFFFF;
constexpr FrameArea kField{164, 170, 476, 202};
constexpr FrameArea kTextWindow{20, 340, 620, 470};
constexpr FrameArea kAboveTextWindow{0, 0, 640, 300};

constexpr char kPage[] = "click 300 200\n";
constexpr char kOk[] = "click 320 257\n";
// After a key that left the box's wait running.
constexpr char kThenOk[] = "then click 320 257\n";
// End, then two Backspaces: the default's two characters go.
constexpr char kEmptyTheBox[] = "key 35\nthen key 8\nthen key 8\n";

class NameScenePlay : public e2e::DemoPlayTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    StartAtScene("name.qns");
    ASSERT_TRUE(e2e::WriteSystemDatWithGraphicMode(game(), GetParam()));
  }
  size_t BoxText(int play, size_t frame) const { return e2e::CountNear(Frame(play, frame), kBoxText, kField); }
};

TEST_P(NameScenePlay, TheNameTypedIsShownKeptAndOfferedAgain) {
  // Play 1: the default replaced by a typed name. Frames: 2 the box, 5 emptied, 6 typed
  // into, 7 the line that speaks the name.
  Play(1, std::string(kPage) + kEmptyTheBox + "then type \xe3\x83\xa6\xe3\x82\xa6\n" + kOk + kPage + kPage);
  EXPECT_EQ(e2e::StoredGlobalString(game(), 10), std::optional<std::string>(kTyped));
  EXPECT_GT(BoxText(1, 2), 60u) << "the default in the box";
  EXPECT_LT(BoxText(1, 5), 40u) << "the emptied box shows at most its caret";
  EXPECT_GT(BoxText(1, 6), 60u);
  EXPECT_EQ(BoxText(1, 7), 0u) << "the box went with the answer";

  // Play 2: the box starts with the kept name, which OK takes as it is; the line that
  // speaks it is the first play's. Without Already.dat the lines are not read text,
  // whose colour would differ.
  fs::remove(game() / "Already.dat");
  Play(2, std::string(kPage) + kOk + kPage + kPage);
  EXPECT_EQ(e2e::StoredGlobalString(game(), 10), std::optional<std::string>(kTyped));
  EXPECT_GT(BoxText(2, 2), 60u);
  EXPECT_LT(e2e::Differing(Frame(2, 2), Frame(1, 6), kField), 60u) << "the same name, the caret aside";
  EXPECT_EQ(e2e::Differing(Frame(2, 3), Frame(1, 7), kTextWindow), 0u);

  // Play 3: an emptied box gives the default, which the line then speaks instead.
  fs::remove(game() / "Already.dat");
  Play(3, std::string(kPage) + kEmptyTheBox + kThenOk + kPage + kPage);
  EXPECT_EQ(e2e::StoredGlobalString(game(), 10), std::optional<std::string>(kDefault));
  EXPECT_GT(e2e::Differing(Frame(3, 6), Frame(1, 7), kTextWindow), 100u);
  EXPECT_EQ(e2e::Differing(Frame(3, 6), Frame(1, 7), kAboveTextWindow), 0u);
}

// The box starts with its caret before the default: a name composed there stands before
// it, the default moved on, and the commit leaves the box as the composition showed it.
// Frames: 2 the default, 3 the composition open, 4 committed.
TEST_P(NameScenePlay, ANameComposedOverTheDefaultStandsBeforeIt) {
  Play(1, std::string(kPage) + "compose \xe3\x81\x8b\xe3\x81\xaa\nthen type \xe3\x81\x8b\xe3\x81\xaa\n" +
              kThenOk + kPage + kPage);
  const std::string composed = "\x82\xA9\x82\xC8" + kDefault;  // かなソラ
  EXPECT_EQ(e2e::StoredGlobalString(game(), 10), std::optional<std::string>(composed));
  EXPECT_GT(e2e::Differing(Frame(1, 3), Frame(1, 2), kField), 300u) << "the composition shows";
  EXPECT_GT(BoxText(1, 3), BoxText(1, 2) + 60) << "beside the default, not over it";
  EXPECT_LT(e2e::Differing(Frame(1, 3), Frame(1, 4), kField), 150u) << "the same text, the underline and caret aside";
}

INSTANTIATE_TEST_SUITE_P(GraphicModes, NameScenePlay, ::testing::Values(0, 1),
                         e2e::GraphicModeParamName);

}  // namespace
}  // namespace name_play
