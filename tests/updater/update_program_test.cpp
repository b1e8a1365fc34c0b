// The built Update program, run as a player would: started in the update folder, the
// install folder found in the settings store, the run button clicked, every box
// answered OK.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/key_value_store.h"
#include "platform/core/path.h"
#include "resources/update_dialog.h"
#include "resources/update_strings.h"
#include "shell/archive.h"
#include "support/child_process.h"
#include "updater_fixture.h"

namespace {

namespace fs = std::filesystem;

// The game's own reader, in the install folder.
std::optional<std::string> EngineEntry(const fs::path& install, const char* archive, const char* name) {
  const quon_test::InFolder in(install);
  ::classArchive reader;
  // At most one byte less than the buffer is copied, so the name never fills reader.path.
  std::strncpy(reader.path, archive, sizeof reader.path - 1);
  std::vector<uint8_t> bytes;
  // A zero return, for an entry that is missing or unreadable, becomes nullopt, so EXPECT_EQ
  // against a string fails and shows the mismatch.
  if (reader.ReadFileToVector(name, bytes) == 0) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

class UpdateProgram : public ::testing::Test {
 protected:
  UpdateProgram() {
    update.Write("UpDate.lst",
                 "C\told.txt\nC\tnew.txt\nC\tsub\\added.txt\nI\tdata01.qnc\ta.bin\tx\nI\tdata01.qnc\tb.bin\tfresh\n");
    update.Write("old.txt", "old, updated");
    update.Write("new.txt", "new");
    update.Write("sub/added.txt", "added");
    update.Write("a.bin", "x, updated");
    update.Write("b.bin", "fresh entry");
    // The install folder has old.txt to overwrite, sub/keep.txt that no line touches, an archive
    // whose entry y must survive, and a Setup.log to which created files are appended.
    install.Write("old.txt", "old");
    install.Write("sub/keep.txt", "kept");
    install.Write("data01.qnc", quon_test::ArchiveOf({{"x", "x before"}, {"y", "y stays"}}));
    install.Write("Setup.log", "F\tinstalled.txt\n");
  }

  quon_test::ChildRun Run(const std::vector<std::string>& extra) {
    const std::string store = (config.path() / "settings").string();
    // The program finds the install folder under the Directory value of this key, in the settings
    // store below the config folder.
    EXPECT_TRUE(platform::WriteStoredValue(std::string(resources::kUpdateString3) + "\\Directory", installFolder, store));
    std::vector<std::string> variables = {"QUONGAME_CONFIG_HOME=" + config.path().string()};
    // The extra variables come after the config home, so each test adds its clicks and box
    // answers.
    variables.insert(variables.end(), extra.begin(), extra.end());
    const quon_test::ChildProcess child =
        quon_test::StartChild(UPDATE_PROGRAM, update.path(),
                              quon_test::HeadlessEnvironment({"QUONGAME_", "XDG_CONFIG_HOME"}, variables),
                              config.path() / "log.txt");
    // The run is given at most 60 seconds before FinishChild reports on it.
    return quon_test::FinishChild(child, std::chrono::seconds(60));
  }

  quon_test::TempDir update{false};
  quon_test::TempDir install{false};
  quon_test::TempDir config{false};
  // Stored as the program expects it: a Shift-JIS path ending in a backslash.
  const std::string installFolder = platform::ToShiftJisPath(install.path().string()) + "\\";
};

TEST_F(UpdateProgram, RunClickedAndAnsweredOkUpdatesTheInstalledGame) {
  // One click on the run button; the two OK answers go to the run question and the final box.
  const quon_test::ChildRun run =
      Run({"QUONGAME_TEST_CLICKS=" + std::to_string(kUpdateRunButtonId), "QUONGAME_BOX_ANSWERS=ok,ok"});
  ASSERT_EQ(run.exitCode, 0) << run.log;
  // The log records each box as its caption, the answer and its source, then the text indented on
  // the next line.
  EXPECT_NE(run.log.find("\"アップデート終了\" [ok]: ok (from QUONGAME_BOX_ANSWERS)\n  ファイル更新処理が終了しました"),
            std::string::npos)
      << "the final box\n"
      << run.log;

  EXPECT_EQ(install.Read("old.txt"), "old, updated");
  EXPECT_EQ(install.Read("new.txt"), "new");
  EXPECT_EQ(install.Read("sub/added.txt"), "added");
  EXPECT_EQ(install.Read("sub/keep.txt"), "kept");
  EXPECT_EQ(EngineEntry(install.path(), "data01.qnc", "x"), "x, updated");
  EXPECT_EQ(EngineEntry(install.path(), "data01.qnc", "fresh"), "fresh entry");
  EXPECT_EQ(EngineEntry(install.path(), "data01.qnc", "y"), "y stays");
  // Created files are logged with forward slashes after the install path. old.txt existed already
  // and archive entries are not files, so neither gets a line.
  const std::string shown = install.path().string() + "/";
  EXPECT_EQ(install.Read("Setup.log"), "F\tinstalled.txt\nF\t" + shown + "new.txt\nF\t" + shown + "sub/added.txt\n")
      << "one line for each file the update made";
}

// The run question answered Cancel, then the dialog closed: nothing changes.
TEST_F(UpdateProgram, RunQuestionAnsweredCancelChangesNothing) {
  const auto before = quon_test::Snapshot(install.path());
  // Run is clicked and the run question is answered Cancel; the second click closes the dialog.
  const quon_test::ChildRun run = Run({"QUONGAME_TEST_CLICKS=" + std::to_string(kUpdateRunButtonId) + "," +
                                           std::to_string(platform::IDCANCEL),
                                       "QUONGAME_BOX_ANSWERS=cancel"});
  ASSERT_EQ(run.exitCode, 0) << run.log;
  // The snapshot compares every file and its bytes.
  EXPECT_EQ(quon_test::Snapshot(install.path()), before);
}

}  // namespace
