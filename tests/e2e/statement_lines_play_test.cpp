// A small scene written as a new author writes it, one statement a line and no ";",
// played by the built program: every line shows what it did, in the frames or in
// System.dat, the lines after an assignment from a call or a group included.

#include <gtest/gtest.h>

#include <optional>

#include "demo_play.h"

namespace statement_lines_play {
namespace {

using e2e::DemoPicture;
using e2e::ExpectShows;
using e2e::FramePicture;
using platform::Point;

constexpr char kScene[] = R"(ScriptCall("setup.qns")
GraphicLoad(0, "bg_room.png")
GlobalFlag[1] = TextSpeedGet()
GraphicShow(10)
GlobalFlag[2] = 3
GlobalFlag[3] = 10 - (3 - 2)
StrOut("The room is quiet.")
GlobalFlag[4] = 4
KeyWait()
GlobalFlag[5] = Random(5, 5)
GraphicLoad(0, "bg_night.png")
KeyWait()
GlobalFlag[6] = (GlobalFlag[5] + 1)
GraphicHide(10)
KeyWait()
GlobalFlag[7] = SystemDataWrite()
ScriptExit(1)
)";

constexpr char kPage[] = "click 300 200\n";

// Clear of the text window; inside it, clear of its text.
constexpr Point kBackground[] = {{5, 5}, {630, 5}, {100, 250}, {600, 280}};
constexpr Point kTextWindow[] = {{40, 400}, {600, 460}, {200, 350}, {450, 420}};
// The demo's text colour, and the text window's first line.
constexpr uint32_t kTextColour = 0xFFFFFF;
constexpr int32_t kFirstLine[] = {40, 352, 600, 378};

class StatementLinesPlay : public e2e::DemoPlayTest {
 protected:
  void SetUp() override { WriteStart(kScene); }

  size_t TextOnTheFirstLine(const FramePicture& frame) const {
    return frame.CountOf(kTextColour, kFirstLine[0], kFirstLine[1], kFirstLine[2], kFirstLine[3]);
  }
};

TEST_F(StatementLinesPlay, EveryLineOfASceneWithoutSeparatorsShowsItsEffect) {
  const e2e::GameRun run = Play(1, std::string(kPage) + kPage + kPage);
  const FramePicture room = DemoPicture("bg_room.png");
  const FramePicture night = DemoPicture("bg_night.png");

  const FramePicture first = Frame(1, 1);
  ExpectShows(first, room, kBackground, true);
  ExpectShows(first, room, kTextWindow, false);
  EXPECT_GT(TextOnTheFirstLine(first), 50u) << "no text\n" << run.log;

  const FramePicture second = Frame(1, 2);
  ExpectShows(second, night, kBackground, true);
  ExpectShows(second, night, kTextWindow, false);

  ExpectShows(Frame(1, 3), night, kTextWindow, true);

  const std::optional<int32_t> textSpeed = e2e::StoredTextSpeed(game());
  ASSERT_TRUE(textSpeed.has_value()) << run.log;
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 1), textSpeed);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 2), 3);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 3), 9);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 4), 4);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 5), 5);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 6), 6);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 7), 1) << "System.dat written by the script";
}

}  // namespace
}  // namespace statement_lines_play
