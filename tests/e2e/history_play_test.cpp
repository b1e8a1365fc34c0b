// The backlog played by the built program on a copy of the demo with a start.qns of its
// own: three pages in three colours, paged back and forth by the wheel and the keys
// from the third page's key wait, in page mode and in the history window, and opened
// from a choice's backlog button.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "game_run.h"

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kRunLimit{60};
constexpr int32_t kGameWidth = 640;
constexpr int32_t kGameHeight = 480;
constexpr uint32_t kPageColours[3] = {0xFF4040, 0x40FF40, 0x4040FF};
constexpr uint32_t kItemColour = 0x808080;

struct Area {
  int left;
  int top;
  int right;
  int bottom;
};
constexpr Area kTextWindow = {20, 340, 620, 470};
constexpr Area kHistoryWindow = {20, 10, 620, 140};

const std::string kWindows =
    "GraphicLoadHide(10, \"window.png\", 20, 340);\n"
    "TextWindowSet(10, 20, 14, 580, 100);\n"
    "DefaultFontEffect(0);\n"
    "GraphicShow(10);\n";

std::string Page(int n, const char* colour, const char* text) {
  return "TextColor(10, " + std::string(colour) + "); StrOut(\"" + text + "\"); KeyWait(); PF();  // " +
         std::to_string(n) + "\n";
}

const std::string kThreePages = Page(1, "0xFF4040", "The first page.") + Page(2, "0x40FF40", "The second page.") +
                                Page(3, "0x4040FF", "The third page.") + "GlobalFlag[1] = 7; SystemDataWrite();\n";

e2e::FramePicture Frame(const fs::path& file) { return e2e::FramePicture(file, kGameWidth, kGameHeight); }

size_t CountIn(const e2e::FramePicture& frame, uint32_t colour, const Area& area) {
  return frame.CountOf(colour, area.left, area.top, area.right, area.bottom);
}

// Which of the three pages' colours the area shows, as a string of their numbers.
std::string PagesIn(const e2e::FramePicture& frame, const Area& area) {
  std::string pages;
  for (int i = 0; i < 3; ++i) {
    if (CountIn(frame, kPageColours[i], area) > 20) pages += static_cast<char>('1' + i);
  }
  return pages;
}

class HistoryPlay : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) {
      folder_.Keep();
      std::cerr << "the game folders, logs and frames are kept in " << folder_.path() << "\n";
    }
  }

  // Plays the script with the steps; the pages that each frame shows in the area.
  std::vector<std::string> Play(const std::string& name, const std::string& script, const std::string& steps,
                                const Area& area) {
    const fs::path game = folder_.path() / name;
    e2e::CopyDemo(game);
    std::ofstream(game / "start.qns", std::ios::binary | std::ios::trunc) << script;
    const fs::path frames = folder_.path() / (name + "-frames");
    const e2e::GameRun run = e2e::RunGame(game, steps, frames, kRunLimit);
    EXPECT_FALSE(run.timedOut) << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(e2e::HasSanitizerReport(run.log)) << run.log;
    game_ = game;
    frames_ = e2e::FramesIn(frames);
    std::vector<std::string> shown;
    for (const fs::path& frame : frames_) shown.push_back(PagesIn(Frame(frame), area));
    return shown;
  }

  quon_test::TempDir folder_{false};
  fs::path game_;
  std::vector<fs::path> frames_;
};

TEST_F(HistoryPlay, WheelAndKeysPageBackAndTheGameGoesOn) {
  const std::vector<std::string> shown =
      Play("page", kWindows + kThreePages,
           "click 300 200\nclick 300 200\nwheel 1\nwheel 1\nkey 33\nkey 40\nrclick 300 200\nclick 300 200\n",
           kTextWindow);
  // Before each step: pages 1 to 3 at their waits, the viewer at 3, 2, 1, 2, the third
  // page's wait again; then the end.
  const std::vector<std::string> expected = {"1", "2", "3", "3", "2", "1", "2", "3"};
  ASSERT_GE(shown.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + expected.size()), expected);
  EXPECT_EQ(e2e::StoredGlobalFlag(game_, 1), 7);
}

TEST_F(HistoryPlay, EachNotchScrollsTheHistoryWindowOnePage) {
  const std::string window =
      "GraphicLoadHide(12, \"window.png\", 20, 10);\n"
      "HistoryWindowSet(12, 20, 10, 580, 130);\n";
  const std::vector<std::string> shown =
      Play("window", kWindows + window + kThreePages,
           "click 300 200\nclick 300 200\nwheel 1\nwheel 1\nwheel -1\nrclick 300 200\nclick 300 200\n",
           kHistoryWindow);
  // Each page takes its line and the rows margin, 54 rows: the window's 120 hold two of
  // them. The newest two, then one further back, then forward again.
  const std::vector<std::string> expected = {"", "", "", "23", "12", "23", ""};
  ASSERT_GE(shown.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + expected.size()), expected);
  EXPECT_EQ(e2e::StoredGlobalFlag(game_, 1), 7);
}

TEST_F(HistoryPlay, AChoiceOpensTheBacklogByItsButtonAndWaitsAgain) {
  const std::string script = kWindows + Page(1, "0xFF4040", "Before the choice.") +
                             "AreaSetHistoryMode(10, 500, 0, 600, 12);\n"
                             "SelectPosition(10, 0, 0, 0, 30);\n"
                             "SelectMode(0, 0xFFE060, 0x808080, -1, 0x808080);\n"
                             "SelectID(1);\n"
                             "Select() {\n"
                             "  Case(\"Go on\") { GlobalFlag[1] = 7; SystemDataWrite(); }\n"
                             "}\n";
  const std::vector<std::string> shown =
      Play("choice", script, "click 300 200\nclick 560 345\nrclick 300 200\nclick 100 367\n", kTextWindow);
  ASSERT_GE(frames_.size(), 4u);
  EXPECT_EQ(shown[2], "1") << "the backlog shows the page before the choice";
  EXPECT_EQ(CountIn(Frame(frames_[2]), kItemColour, kTextWindow), 0u) << "and not the choice";
  EXPECT_GT(CountIn(Frame(frames_[3]), kItemColour, kTextWindow), 20u) << "the choice waits again";
  EXPECT_EQ(e2e::StoredGlobalFlag(game_, 1), 7);
}

}  // namespace
