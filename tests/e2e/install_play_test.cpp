// A player's own game, played as the README's "Playing a game" says: the two programs
// installed under a prefix, then the installed quongame started in the game's folder,
// here a copy of the demo that plays its first scene and ends.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_play.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Clear of the clouds, the sun, the character and the windows on the meadow.
constexpr platform::Point kMeadowBackground[] = {{5, 5}, {630, 5}, {100, 250}, {600, 280}};
// More clicks than the first scene has key waits: those left over when the scene ends
// the game show that it ran to its end.
constexpr size_t kClicks = 16;

class InstallPlay : public e2e::DemoPlayTest {
 protected:
  // cmake --install of this build, its output kept in the log.
  int Install(const fs::path& prefix) const {
    const std::string command = std::string("'") + QUON_CMAKE_COMMAND + "' --install '" + QUON_BUILD_FOLDER +
                                "' --prefix '" + prefix.string() + "' > '" + log().string() + "' 2>&1";
    return std::system(command.c_str());
  }
  fs::path log() const { return folder_.path() / "install.log"; }
};

// Every regular file under the folder, as paths relative to it, sorted; none when there
// is no folder.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  if (!fs::is_directory(folder)) return files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(InstallPlay, TheInstalledProgramPlaysTheFirstSceneInTheGamesFolder) {
  const fs::path prefix = folder_.path() / "prefix";
  ASSERT_EQ(Install(prefix), 0) << e2e::ReadFile(log());
  EXPECT_THAT(FilesUnder(prefix), ElementsAre("bin/Update", "bin/quongame")) << "nothing but the two programs";

  StartAtScene("scene1.qns");
  std::string steps;
  for (size_t i = 0; i < kClicks; ++i) steps += "click 100 100\n";
  const e2e::GameRun run =
      e2e::FinishGame(e2e::StartProgram(prefix / "bin" / "quongame", game(), steps, frames(1)), e2e::kRunLimit);
  EXPECT_FALSE(run.timedOut) << run.log;
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_FALSE(e2e::HasSanitizerReport(run.log)) << run.log;
  // A frame before each wait's click and one at the end.
  const size_t written = e2e::FramesIn(frames(1)).size();
  EXPECT_GT(written, 2u);
  EXPECT_LT(written, kClicks + 1) << "the steps ran out before the scene ended the game";
  e2e::ExpectShows(Frame(1, 1), e2e::DemoPicture("bg_meadow.png"), kMeadowBackground, true);
  EXPECT_TRUE(fs::exists(game() / "System.dat")) << "the game's files are written in its folder";
}

}  // namespace
