// A play of the built program in which the player types a name into a text box through
// the input method's composition.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "game_run.h"

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kRunLimit{60};

// Shift-JIS: a red box, one wait, then the box's text kept in GlobalString[5].
constexpr char kNameScript[] =
    "TextBoxSet(100, 200, 300, 32, 255);\r\n"
    "KeyWait();\r\n"
    "GlobalString[5] = TextBoxStringGet();\r\n"
    "SystemDataWrite();\r\n"
    "KeyWait();\r\n";

TEST(TextBoxPlay, ANameTypedThroughTheCompositionReadsBackAsShiftJis) {
  quon_test::TempDir folder(false);
  const fs::path game = folder.path() / "game";
  e2e::CopyDemo(game);
  std::ofstream(game / "start.qns", std::ios::binary | std::ios::trunc) << kNameScript;
  const e2e::GameRun run =
      e2e::RunGame(game, "compose やまだ\ntype 山田\nclick 600 50\n", folder.path() / "frames", kRunLimit);
  EXPECT_FALSE(run.timedOut) << run.log;
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_FALSE(e2e::HasSanitizerReport(run.log)) << run.log;
  EXPECT_EQ(e2e::StoredGlobalString(game, 5), std::optional<std::string>("\x8E\x52\x93\x63")) << run.log;
  if (HasFailure()) {
    folder.Keep();
    std::cerr << "the game folder and frames are kept in " << folder.path() << "\n";
  }
}

}  // namespace
