// The click that brings the game window back to the front acts as well: on an X server
// with a window manager that gives the focus on a click, the player works in another
// window, then clicks the title's start button once, and the play begins.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_play.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using quon_test::ChildProcess;

// Generous: the game starts under the sanitizers on a loaded machine.
constexpr auto kLimit = std::chrono::seconds{90};
constexpr auto kPoll = std::chrono::milliseconds{50};
constexpr const char* kOtherWindowName = "another program";

bool OnPath(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

// What the command writes to standard output, without its last line end.
std::string OutputOf(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// Asked again until it holds or the limit has passed.
bool Eventually(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

size_t LinesIn(const fs::path& file) {
  std::istringstream lines(quon_test::ReadFile(file));
  size_t count = 0;
  for (std::string line; std::getline(lines, line);) ++count;
  return count;
}

// An X server of its own with openbox managing its windows, and another program's
// window beside the game's; all ended with the fixture.
class FocusClickPlay : public e2e::DemoPlayTest {
 protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "openbox", "xdotool", "xmessage", "xprop"}) {
      if (!OnPath(program)) GTEST_SKIP() << program << " is not installed (scripts/install-deps installs it)";
    }
    // Xvfb writes the number of the display it found free to the descriptor named.
    const fs::path serverLog = Log("xvfb");
    ASSERT_NO_FATAL_FAILURE(Start("xvfb", "Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp"));
    ASSERT_TRUE(Eventually([&] { return !DisplayNumberIn(serverLog).empty(); })) << quon_test::ReadFile(serverLog);
    display_ = ":" + DisplayNumberIn(serverLog);
    ASSERT_NO_FATAL_FAILURE(Start("openbox", "openbox"));
    // The root window names its check window once it manages the display.
    ASSERT_TRUE(Eventually([&] {
      return OutputOf("DISPLAY=" + display_ + " xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
             std::string::npos;
    })) << "openbox did not take the display";
    ASSERT_NO_FATAL_FAILURE(
        Start("xmessage", std::string("xmessage -geometry +0+0 -title '") + kOtherWindowName + "' 'another window'"));
    ASSERT_TRUE(Eventually([&] { return !OtherWindow().empty(); }))
        << "the other window was not shown\n"
        << OutputOf("DISPLAY=" + display_ + " xwininfo -root -tree 2>&1");
  }

  void TearDown() override {
    // The game is killed: asked to end, it would ask the player first. The others end
    // when asked, the server last, taking its lock file with it.
    if (game_.pid != 0) quon_test::FinishChild(game_, std::chrono::milliseconds{0});
    for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
      quon_test::AskChildToEnd(*child);
      quon_test::FinishChild(*child, std::chrono::seconds{10});
    }
    e2e::DemoPlayTest::TearDown();
  }

  // The last line of the log that is only digits: what -displayfd wrote.
  static std::string DisplayNumberIn(const fs::path& log) {
    std::istringstream lines(quon_test::ReadFile(log));
    std::string number;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) number = line;
    }
    return number;
  }

  std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> variables = quon_test::HeadlessEnvironment({"DISPLAY=", "QUONGAME_", "SDL_"});
    std::erase(variables, "SDL_VIDEODRIVER=offscreen");
    variables.push_back("DISPLAY=" + display_);
    variables.insert(variables.end(), extra.begin(), extra.end());
    return variables;
  }

  // The command line run by the shell, which finds the program on the path; exec keeps
  // the child's id the program's own.
  void Start(const std::string& name, const std::string& commandLine) {
    const fs::path script = folder_.path() / (name + ".sh");
    std::ofstream(script) << "#!/bin/sh\nexec " << commandLine << "\n";
    fs::permissions(script, fs::perms::owner_all);
    children_.push_back(quon_test::StartChild(script.string(), folder_.path(), Environment(), Log(name)));
    ASSERT_NE(children_.back().pid, 0) << "cannot start " << commandLine;
  }

  fs::path Log(const std::string& name) const { return folder_.path() / (name + ".log"); }

  // The game on this display; its mix's capture marks each of its waits.
  const ChildProcess& StartGameOnTheDisplay() {
    const std::string capture = (folder_.path() / "mix.wav").string();
    game_ = quon_test::StartChild(
        QUONGAME_BINARY, game(),
        Environment({"SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software", "QUONGAME_TEST_AUDIO=" + capture}),
        Log("game"));
    return game_;
  }

  size_t WaitsMarked() const { return LinesIn(folder_.path() / "mix.wav.marks"); }

  // xdotool on this display; with `quiet` its errors are dropped (a search that finds
  // nothing yet).
  std::string Xdotool(const std::string& arguments, bool quiet = false) const {
    return OutputOf("DISPLAY=" + display_ + " xdotool " + arguments + (quiet ? " 2>/dev/null" : ""));
  }

  std::string OtherWindow() const {
    return Xdotool(std::string("search --onlyvisible --name '^") + kOtherWindowName + "$'", true);
  }

  std::string display_;
  std::vector<ChildProcess> children_;
  ChildProcess game_;
};

TEST_F(FocusClickPlay, TheClickThatFocusesTheWindowTakesTheTitlesStart) {
  const ChildProcess& program = StartGameOnTheDisplay();
  ASSERT_NE(program.pid, 0);
  // The title waits once its window is shown.
  std::string window;
  ASSERT_TRUE(Eventually([&] {
    window = Xdotool("search --onlyvisible --pid " + std::to_string(program.pid), true);
    return !window.empty() && WaitsMarked() >= 1;
  })) << quon_test::ReadFile(program.logFile);
  ASSERT_EQ(e2e::PlayCounter(game()).value_or(0), 0);

  // The player works in the other window...
  Xdotool("mousemove --window " + OtherWindow() + " 10 10 click 1");
  ASSERT_TRUE(Eventually([&] { return Xdotool("getwindowfocus getwindowname") == kOtherWindowName; }))
      << "the other window did not take the focus";
  // ... and clicks the title's start button once.
  Xdotool("mousemove --window " + window + " " + std::to_string(e2e::kTitleStart.x) + " " +
          std::to_string(e2e::kTitleStart.y) + " click 1");
  EXPECT_TRUE(Eventually([&] { return e2e::PlayCounter(game()).value_or(0) == 1; }))
      << "the click only gave the window the focus\n"
      << quon_test::ReadFile(program.logFile);
}

}  // namespace
