// The click that brings the game window back to the front acts as well: on an X server
// with a window manager that gives the focus on a click, the player works in another
// window, then clicks the title's start button once, and the play begins.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "demo_play.h"
#include "support/child_process.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kOtherWindowName = "another program";

size_t LinesIn(const fs::path& file) {
  std::istringstream lines(quon_test::ReadFile(file));
  size_t count = 0;
  for (std::string line; std::getline(lines, line);) ++count;
  return count;
}

// openbox manages the display's windows, and another program's window stands beside
// the game's.
class FocusClickPlay : public e2e::DemoPlayTest {
 protected:
  void SetUp() override {
    const std::string missing = e2e::MissingProgram({"Xvfb", "openbox", "xdotool", "xmessage", "xprop"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (scripts/install-deps installs it)";
    display_ = std::make_unique<e2e::XDisplay>(folder_.path());
    ASSERT_TRUE(display_->Started()) << quon_test::ReadFile(folder_.path() / "xvfb.log");
    ASSERT_TRUE(display_->Start("openbox", "openbox"));
    // The root window names its check window once it manages the display.
    ASSERT_TRUE(e2e::Eventually(
        [&] { return display_->Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
        e2e::kRunLimit))
        << "openbox did not take the display";
    ASSERT_TRUE(display_->Start(
        "xmessage", std::string("xmessage -geometry +0+0 -title '") + kOtherWindowName + "' 'another window'"));
    ASSERT_TRUE(e2e::Eventually([&] { return !OtherWindow().empty(); }, e2e::kRunLimit))
        << "the other window was not shown\n"
        << display_->Output("xwininfo -root -tree 2>&1");
  }

  // The game is killed: asked to end, it would ask the player first.
  void TearDown() override {
    if (game_.pid != 0) quon_test::FinishChild(game_, std::chrono::milliseconds{0});
    display_.reset();
    e2e::DemoPlayTest::TearDown();
  }

  // The game on the display; its mix's capture marks each of its waits.
  const quon_test::ChildProcess& StartGameOnTheDisplay() {
    const std::string capture = (folder_.path() / "mix.wav").string();
    game_ = quon_test::StartChild(QUONGAME_BINARY, game(), display_->Environment({"QUONGAME_TEST_AUDIO=" + capture}),
                                  folder_.path() / "game.log");
    return game_;
  }

  size_t WaitsMarked() const { return LinesIn(folder_.path() / "mix.wav.marks"); }

  // xdotool's errors are dropped: a search that finds nothing yet is no fault.
  std::string Xdotool(const std::string& arguments) const {
    return display_->Output("xdotool " + arguments + " 2>/dev/null");
  }

  std::string OtherWindow() const {
    return Xdotool(std::string("search --onlyvisible --name '^") + kOtherWindowName + "$'");
  }

  std::unique_ptr<e2e::XDisplay> display_;
  quon_test::ChildProcess game_;
};

TEST_F(FocusClickPlay, TheClickThatFocusesTheWindowTakesTheTitlesStart) {
  const quon_test::ChildProcess& program = StartGameOnTheDisplay();
  ASSERT_NE(program.pid, 0);
  // The title waits once its window is shown.
  std::string window;
  ASSERT_TRUE(e2e::Eventually(
      [&] {
        window = Xdotool("search --onlyvisible --pid " + std::to_string(program.pid));
        return !window.empty() && WaitsMarked() >= 1;
      },
      e2e::kRunLimit))
      << quon_test::ReadFile(program.logFile);
  ASSERT_EQ(e2e::PlayCounter(game()).value_or(0), 0);

  // The player works in the other window...
  Xdotool("mousemove --window " + OtherWindow() + " 10 10 click 1");
  ASSERT_TRUE(e2e::Eventually([&] { return Xdotool("getwindowfocus getwindowname") == kOtherWindowName; }, e2e::kRunLimit))
      << "the other window did not take the focus";
  // ... and clicks the title's start button once.
  Xdotool("mousemove --window " + window + " " + std::to_string(e2e::kTitleStart.x) + " " +
          std::to_string(e2e::kTitleStart.y) + " click 1");
  EXPECT_TRUE(e2e::Eventually([&] { return e2e::PlayCounter(game()).value_or(0) == 1; }, e2e::kRunLimit))
      << "the click only gave the window the focus\n"
      << quon_test::ReadFile(program.logFile);
}

}  // namespace
