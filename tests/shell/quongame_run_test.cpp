// Runs of the built program, headless, each in a game folder of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/path.h"
#include "shell/instance_lock.h"
#include "support/already_data_builder.h"
#include "support/child_process.h"
#include "support/picture_writer.h"
#include "support/temp_dir.h"
#include "win_main_fixture.h"

namespace {

namespace fs = std::filesystem;

using ProgramRun = quon_test::ChildRun;

// Starts the built program in folder with QUONGAME_BOX_ANSWERS set empty and its log in a separate
// temporary folder. A failed start is recorded, yet the run is still finished and returned.
ProgramRun RunQuongame(const fs::path& folder) {
  const quon_test::TempDir logs(false);
  const quon_test::ChildProcess child = quon_test::StartChild(
      QUONGAME_BINARY, folder, quon_test::HeadlessEnvironment({"QUONGAME_BOX_ANSWERS="}), logs.path() / "log");
  if (child.pid == 0) ADD_FAILURE() << "cannot start " << child.program;
  return quon_test::FinishChild(child);
}

// Whether a box of the run was about System.dat: the write test's, or a write that failed.
bool BoxAboutSystemDat(const std::string& log) {
  return log.find("SystemFile Write Error") != std::string::npos ||
         log.find("System.dat") != std::string::npos;
}

// The folder is made canonical and converted to Shift-JIS, so the name equals the one the program
// builds for that folder; the refusal test depends on this.
std::string MutexNameOf(const fs::path& folder) {
  return BuildMutexName(platform::ToShiftJisPath(fs::canonical(folder).string()));
}

TEST(QuongameRun, EmptyFolderLeavesSystemDat) {
  const quon_test::TempDir game(false);
  // A run in an empty folder must exit 0 and create System.dat.
  const ProgramRun run = RunQuongame(game.path());
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_TRUE(game.Exists("System.dat"));
  EXPECT_FALSE(BoxAboutSystemDat(run.log)) << run.log;
}

TEST(QuongameRun, AlreadyDatRewrittenByteForByte) {
  const quon_test::TempDir game(false);
  quon_test::AlreadyDataBuilder builder;
  // The archive holds one script, start.qns, of four bytes.
  builder.Add("start.qns", std::string("\x05\x00\x00\x80", 4));
  const std::string image = builder.Build();
  game.Write("Already.dat", image);
  const ino_t before = quon_test::PinnedInode(game.path() / "Already.dat");
  const ProgramRun run = RunQuongame(game.path());
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_NE(quon_test::InodeOf(game.path() / "Already.dat"), before);  // replaced, not left alone
  // The new file holds exactly the bytes of the old one.
  EXPECT_EQ(game.Read("Already.dat"), image);
}

TEST(QuongameRun, ScrolledLayerEndsWhereTheScriptSentIt) {
  const quon_test::TempDir game(false);
  game.Write("bg.bmp", quon_test::Bmp24(4, 4, std::vector<uint32_t>(16, 0x336699)));
  // The script stores layer 20's X position after the scroll finishes in GlobalFlag[10], saves
  // System.dat and exits.
  game.Write("start.qns",
             "GraphicLoad(20, \"bg.bmp\");"
             "GraphicScroll(20, 500, 300, 0);"
             "GraphicScrollWait(20);"
             "GlobalFlag[10] = GraphicPositionX(20);"
             "SystemDataWrite();"
             "ScriptExit(1);");
  const ProgramRun run = RunQuongame(game.path());
  EXPECT_EQ(run.exitCode, 0) << run.log;

  auto saved = std::make_unique<SystemData>();
  // Defaults are set before Load, and Load reads from the current folder, hence the InFolder
  // scope.
  saved->SetDefaults(nullptr);
  bool loaded = false;
  {
    const quon_test::InFolder in(game.path());
    loaded = saved->Load();
  }
  ASSERT_TRUE(loaded);
  EXPECT_EQ(saved->GlobalFlag[10], 300);
}

TEST(QuongameRun, SecondCopyRefusedOnlyInTheSameFolder) {
  const quon_test::TempDir game(false);
  const quon_test::TempDir elsewhere(false);
  game.Write("System.dat", "old");
  InstanceLock held;
  // This test process takes the instance lock that a program in game's folder would take.
  ASSERT_EQ(held.Acquire(MutexNameOf(game.path())), InstanceLock::Result::Taken);

  const ProgramRun refused = RunQuongame(game.path());
  // The refused copy still exits 0, shows the double-start box and leaves System.dat as it was.
  EXPECT_EQ(refused.exitCode, 0);
  EXPECT_NE(refused.log.find("message box \"２重起動 Error\""), std::string::npos) << refused.log;
  EXPECT_EQ(game.Read("System.dat"), "old");

  // Another folder gives a different lock name, so that run goes ahead.
  const ProgramRun other = RunQuongame(elsewhere.path());
  EXPECT_EQ(other.exitCode, 0) << other.log;
  EXPECT_TRUE(elsewhere.Exists("System.dat"));
}

struct UnwritableCase {
  const char* name;
  bool readOnlyFolder;  // else System.dat is a folder
  bool quiet;           // FileWriteFalseContinue=1
};

class QuongameRunUnwritable : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(QuongameRunUnwritable, RefusesUnlessQuiet) {
  const UnwritableCase& test = GetParam();
  if (test.readOnlyFolder && geteuid() == 0) {
    GTEST_SKIP() << "permission bits do not stop root; the System.dat-is-a-folder cases cover this";
  }
  const quon_test::TempDir game(false);
  if (test.quiet) game.Write("default.ini", "FileWriteFalseContinue=1\r\n");
  if (test.readOnlyFolder) {
    // With read and execute but no write, files in the folder can be opened but none created.
    fs::permissions(game.path(), fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    // A folder named System.dat blocks writing the file while the game folder itself stays
    // writable.
    fs::create_directory(game.path() / "System.dat");
  }
  const ProgramRun run = RunQuongame(game.path());
  // Permissions are restored right after the run, before any check, so the folder can be removed
  // whatever the checks find.
  fs::permissions(game.path(), fs::perms::owner_all);
  EXPECT_EQ(run.exitCode, 0) << run.log;
  // With FileWriteFalseContinue=1 no box about System.dat may appear; otherwise the write error
  // box must.
  if (test.quiet) {
    EXPECT_FALSE(BoxAboutSystemDat(run.log)) << run.log;
  } else {
    EXPECT_NE(run.log.find("message box \"SystemFile Write Error\""), std::string::npos) << run.log;
  }
}

// Each case's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(QuongameRun, QuongameRunUnwritable,
                         ::testing::Values(UnwritableCase{"SystemDatIsAFolder", false, false},
                                           UnwritableCase{"SystemDatIsAFolderQuiet", false, true},
                                           UnwritableCase{"ReadOnlyFolder", true, false},
                                           UnwritableCase{"ReadOnlyFolderQuiet", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
