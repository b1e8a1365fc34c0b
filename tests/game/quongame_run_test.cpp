// Runs of the built program, headless, each in a game folder of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/instance_lock.h"
#include "game/win_main.h"
#include "platform/core/path.h"
#include "support/already_data_builder.h"
#include "support/child_process.h"
#include "support/picture_writer.h"
#include "support/temp_dir.h"
#include "win_main_fixture.h"

namespace {

namespace fs = std::filesystem;

using ProgramRun = quon_test::ChildRun;

// Starts the built program in the given folder with a headless environment carrying a
// QUONGAME_BOX_ANSWERS entry, logging into a fresh temporary folder. A failed start is reported as
// a test failure but still handed to FinishChild, so the caller always gets a result.
ProgramRun RunQuongame(const fs::path& folder) {
  const quon_test::TempDir logs(false);
  const quon_test::ChildProcess child = quon_test::StartChild(
      QUONGAME_BINARY, folder, quon_test::HeadlessEnvironment({"QUONGAME_BOX_ANSWERS="}), logs.path() / "log");
  if (child.pid == 0) ADD_FAILURE() << "cannot start " << child.program;
  return quon_test::FinishChild(child);
}

// The loaded System.dat of the folder, or null.
std::unique_ptr<SystemData> SavedSystemData(const fs::path& folder) {
  // Defaults are set first so that any field Load leaves alone has a known value. InFolder makes
  // Load read that folder's file, and a failed load yields null.
  auto saved = std::make_unique<SystemData>();
  saved->SetDefaults(nullptr);
  const quon_test::InFolder in(folder);
  return saved->Load() ? std::move(saved) : nullptr;
}

// Whether a box of the run was about System.dat: the write test's, or a write that failed.
bool BoxAboutSystemDat(const std::string& log) {
  return log.find("SystemFile Write Error") != std::string::npos ||
         log.find("System.dat") != std::string::npos;
}

std::string MutexNameOf(const fs::path& folder) {
  // The mutex name comes from the canonical folder path converted to Shift JIS. The same folder
  // therefore gives the same name whichever path spelling is used, and a different folder gives a
  // different name.
  return BuildMutexName(platform::ToShiftJisPath(fs::canonical(folder).string()));
}

// The missing start script's box is answered Ignore: there is no game to run.
TEST(QuongameRun, EmptyFolderLeavesSystemDatAndFails) {
  const quon_test::TempDir game(false);
  const ProgramRun run = RunQuongame(game.path());
  EXPECT_EQ(run.exitCode, kGameCouldNotRun) << run.log;
  EXPECT_NE(run.log.find("message box \"File Access Error\" [abort retry ignore]: ignore"), std::string::npos)
      << run.log;
  // System.dat is created even though no script ran, and no box in the log concerns it.
  EXPECT_TRUE(game.Exists("System.dat"));
  EXPECT_FALSE(BoxAboutSystemDat(run.log)) << run.log;
}

TEST(QuongameRun, AlreadyDatRewrittenByteForByte) {
  const quon_test::TempDir game(false);
  quon_test::AlreadyDataBuilder builder;
  builder.Add("start.qns", std::string("\x05\x00\x00\x80", 4));
  const std::string image = builder.Build();
  game.Write("Already.dat", image);
  // A different inode after the run shows the file was replaced rather than left in place. Equal
  // contents show the rewrite kept every byte.
  const ino_t before = quon_test::PinnedInode(game.path() / "Already.dat");
  const ProgramRun run = RunQuongame(game.path());
  EXPECT_EQ(run.exitCode, kGameCouldNotRun) << run.log;  // no start script
  EXPECT_NE(quon_test::InodeOf(game.path() / "Already.dat"), before);  // replaced, not left alone
  EXPECT_EQ(game.Read("Already.dat"), image);
}

TEST(QuongameRun, ScrolledLayerEndsWhereTheScriptSentIt) {
  const quon_test::TempDir game(false);
  game.Write("bg.bmp", quon_test::Bmp24(4, 4, std::vector<uint32_t>(16, 0x336699)));
  // The layer's position after the scroll wait is stored in GlobalFlag[10] and written to
  // System.dat, so it can be read back from the file once the program has exited.
  game.Write("start.qns",
             "GraphicLoad(20, \"bg.bmp\");"
             "GraphicScroll(20, 500, 300, 0);"
             "GraphicScrollWait(20);"
             "GlobalFlag[10] = GraphicPositionX(20);"
             "SystemDataWrite();"
             "ScriptExit(1);");
  const ProgramRun run = RunQuongame(game.path());
  EXPECT_EQ(run.exitCode, 0) << run.log;

  const std::unique_ptr<SystemData> saved = SavedSystemData(game.path());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GlobalFlag[10], 300);
}

// The frame before the first step shows that the game waits for the player; the key
// given then does not end a key wait.
TEST(QuongameRun, TerminatedInAKeyWaitEndsAtOnceWithBothFilesWritten) {
  const quon_test::TempDir game(false);
  const quon_test::TempDir work(false);
  game.Write("start.qns", "GlobalFlag[7] = 7; KeyWait(); GlobalFlag[7] = 8;");
  // The test input holds one step, a key with code 65. Per the test's comment, it does not end the
  // key wait.
  std::ofstream(work.path() / "steps") << "key 65\n";
  const fs::path frames = work.path() / "frames";
  const quon_test::ChildProcess child = quon_test::StartChild(
      QUONGAME_BINARY, game.path(),
      quon_test::HeadlessEnvironment({"QUONGAME_"}, {"QUONGAME_TEST_INPUT=" + (work.path() / "steps").string(),
                                                     "QUONGAME_TEST_FRAMES=" + frames.string()}),
      work.path() / "log");
  ASSERT_NE(child.pid, 0);
  // Real time: the bound only keeps a game that never waits from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The first frame file appearing is taken as the sign that the game stands in its key wait.
  while (!fs::exists(frames / "frame0001.bmp") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const bool waiting = fs::exists(frames / "frame0001.bmp");
  // SIGTERM is sent whether or not the frame appeared, so the child is always ended and collected
  // before the asserts can stop the test.
  kill(child.pid, SIGTERM);
  const ProgramRun run = quon_test::FinishChild(child, std::chrono::seconds(60));
  ASSERT_TRUE(waiting) << run.log;

  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_EQ(run.log.find("did not end"), std::string::npos) << run.log;
  const std::unique_ptr<SystemData> saved = SavedSystemData(game.path());
  ASSERT_NE(saved, nullptr);
  // 7 rather than 8: the assignment after KeyWait never ran before the exit wrote the file.
  EXPECT_EQ(saved->GlobalFlag[7], 7);  // written at exit, from the wait
  EXPECT_TRUE(game.Exists("Already.dat"));
}

TEST(QuongameRun, SecondCopyRefusedOnlyInTheSameFolder) {
  const quon_test::TempDir game(false);
  const quon_test::TempDir elsewhere(false);
  game.Write("System.dat", "old");
  InstanceLock held;
  // The test itself holds the lock for the game folder, so a run there finds the name already
  // taken.
  ASSERT_EQ(held.Acquire(MutexNameOf(game.path())), InstanceLock::Result::Taken);

  const ProgramRun refused = RunQuongame(game.path());
  EXPECT_EQ(refused.exitCode, kGameCouldNotRun);
  EXPECT_NE(refused.log.find("message box \"２重起動 Error\""), std::string::npos) << refused.log;
  // The old contents survive, so the refused copy wrote no System.dat.
  EXPECT_EQ(game.Read("System.dat"), "old");

  const ProgramRun other = RunQuongame(elsewhere.path());
  EXPECT_EQ(other.exitCode, kGameCouldNotRun) << other.log;  // it ran, and found no start script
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
    // Only read and search rights for the owner: the program can enter the folder but cannot
    // create or replace files in it.
    fs::permissions(game.path(), fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    fs::create_directory(game.path() / "System.dat");
  }
  const ProgramRun run = RunQuongame(game.path());
  // Rights are restored right after the run and before any check, so the folder can still be
  // removed even when an expectation fails.
  fs::permissions(game.path(), fs::perms::owner_all);
  EXPECT_EQ(run.exitCode, kGameCouldNotRun) << run.log;  // refused, or no start script
  if (test.quiet) {
    EXPECT_FALSE(BoxAboutSystemDat(run.log)) << run.log;
  } else {
    EXPECT_NE(run.log.find("message box \"SystemFile Write Error\""), std::string::npos) << run.log;
  }
}

// Each instance of the suite is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(QuongameRun, QuongameRunUnwritable,
                         ::testing::Values(UnwritableCase{"SystemDatIsAFolder", false, false},
                                           UnwritableCase{"SystemDatIsAFolderQuiet", false, true},
                                           UnwritableCase{"ReadOnlyFolder", true, false},
                                           UnwritableCase{"ReadOnlyFolderQuiet", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
