/*
 * Tests the file commands by calling them through CommandCaller from a game folder made inside a
 * temporary parent. The fixture builds the archive data01.qnc with two entries, a writable old
 * file, a read-only file and an empty folder. It then enters the game folder and puts
 * FakeGameWindow in the game window's place, so that boxes and the save dialog are answered on the
 * test thread. Cases check that names resolve only below the game folder, that a failed write
 * leaves the old bytes with no temporary file, and when boxes appear. Execute starts a
 * shell-script opener placed on PATH and reads back what it recorded.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "command_call.h"
#include "fake_game_window.h"
#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "platform/core/file.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/ui/save_file_dialog.h"
#include "script_run_support.h"
#include "shell/archive.h"
#include "support/archive_builder.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace quon_test {
namespace {

namespace fs = std::filesystem;

// Caption of the box shown when no archive holds the entry.
constexpr char kMissingCaption[] = "ComponentFile Access Error";

// Everything below the folder, as relative paths.
std::set<std::string> Tree(const fs::path& folder) {
  std::set<std::string> entries;
  // Folders are listed as well as files, so a stray folder or temporary file changes the set.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    entries.insert(fs::relative(entry.path(), folder).string());
  }
  return entries;
}

// The game folder is a folder of its own inside a parent, so that a name escaping it
// would land where the test can see it.
class FileCommands : public ScriptRunTest {
 protected:
  // game_ is declared after parent_, so the parent's path exists when game_ is built, and call
  // binds to the engine made by the base fixture.
  FileCommands() : parent_(false), game_(parent_.path() / "game"), call(*engine_) {
    fs::create_directory(game_);
    entered_.emplace(game_);
    ArchiveBuilder archive;
    archive.Add("dir\\a.txt", "hello");
    archive.Add("empty.txt", "");
    archive.AppendIndex();
    Write("data01.qnc", archive.Bytes());
    fs::create_directory(game_ / "out");
    fs::create_directory(game_ / "folder");
    Write("out/old.txt", "old bytes");
    Write("out/readonly.txt", "kept");
    // Readable only, so any replacement of this file has to fail.
    fs::permissions(game_ / "out/readonly.txt", fs::perms::owner_read | fs::perms::group_read);
    // Drops any archive state read before data01.qnc existed, so the new archive is the one used.
    ResetArchivesForTest();
  }
  ~FileCommands() override {
    // Clears injected faults before resetting archives, then leaves the game folder explicitly
    // before the temporary folders are destroyed.
    platform::ClearFileFaults();
    ResetArchivesForTest();
    entered_.reset();
  }

  void Write(const std::string& relative, const std::string& bytes) const {
    std::ofstream(game_ / relative, std::ios::binary) << bytes;
  }
  std::optional<std::string> Read(const std::string& relative) const {
    // Gives nullopt for a missing path or a folder, so a case can tell nothing written from an
    // empty file.
    if (!fs::is_regular_file(game_ / relative)) return std::nullopt;
    return ReadFile(game_ / relative);
  }
  std::vector<platform::RecordedMessageBox> Boxes() const { return recorder_->Boxes(); }

  TempDir parent_;
  fs::path game_;
  std::optional<InFolder> entered_;
  FakeGameWindow window;
  CommandCaller call;
};

struct ExtractCase {
  const char* label;
  std::vector<Argument> arguments;
  int32_t result;
  const char* target;                 // where the bytes are looked for; null: none
  std::optional<std::string> bytes;   // the target's bytes after the call
};

TEST_F(FileCommands, FileExtractWritesTheEntryOnlyInsideTheGameFolder) {
  const std::string a = "dir\\a.txt";
  // A result of -1 marks a call that gives no value at all. With three arguments nothing is
  // written, so out/c.txt stays absent.
  const ExtractCase cases[] = {
      {"new file", {a, std::string("out\\a.txt")}, 1, "out/a.txt", "hello"},
      {"existing file", {a, std::string("out\\old.txt")}, 1, "out/old.txt", "hello"},
      {"other case of the folder", {a, std::string("OUT\\b.txt")}, 1, "out/b.txt", "hello"},
      {"empty entry", {std::string("empty.txt"), std::string("out\\e.txt")}, 1, "out/e.txt", ""},
      {"read-only target", {a, std::string("out\\readonly.txt")}, 0, "out/readonly.txt", "kept"},
      {"folder target", {a, std::string("folder")}, 0, "folder", std::nullopt},
      {"missing folder", {a, std::string("nowhere\\a.txt")}, 0, "nowhere", std::nullopt},
      {"parent folder", {a, std::string("..\\x.txt")}, 0, "../x.txt", std::nullopt},
      {"rooted", {a, std::string("\\x.txt")}, 0, nullptr, std::nullopt},
      {"drive", {a, std::string("C:x.txt")}, 0, "C:x.txt", std::nullopt},
      {"one argument, no folder", {a}, 0, "dir", std::nullopt},
      {"no arguments", {}, -1, nullptr, std::nullopt},
      {"path of another kind", {a, 5}, 0, nullptr, std::nullopt},
      {"three arguments", {a, std::string("out\\c.txt"), 1}, -1, "out/c.txt", std::nullopt},
  };
  for (const ExtractCase& c : cases) {
    const std::optional<int32_t> result = call("FileExtract", c.arguments);
    if (c.result < 0) {
      EXPECT_EQ(result, std::nullopt) << c.label;
    } else {
      EXPECT_EQ(result, c.result) << c.label;
    }
    if (c.target != nullptr) {
      EXPECT_EQ(Read(c.target), c.bytes) << c.label;
    }
  }
  // Names with "..", a leading backslash or a drive were refused, so nothing appears in the parent
  // or at the root.
  EXPECT_FALSE(fs::exists(parent_.path() / "x.txt"));
  EXPECT_FALSE(fs::exists("/x.txt"));
  EXPECT_FALSE(fs::exists(game_ / "nowhere")) << "no folder is made";
  EXPECT_TRUE(Boxes().empty());
  const std::set<std::string> expected = {"data01.qnc", "folder", "out",       "out/a.txt", "out/b.txt",
                                          "out/e.txt",  "out/old.txt", "out/readonly.txt"};
  EXPECT_EQ(Tree(game_), expected) << "no temporary file stays behind";
  // The parent holds the game folder and its tree, exactly one more entry than the game folder's
  // own set.
  EXPECT_EQ(Tree(parent_.path()).size(), expected.size() + 1);
}

TEST_F(FileCommands, OneArgumentWritesAFileOfTheSameName) {
  // With one argument the target is the entry's own name, so its folder has to exist first.
  fs::create_directory(game_ / "dir");
  EXPECT_EQ(call("FileExtract", {std::string("dir\\a.txt")}), 1);
  EXPECT_EQ(Read("dir/a.txt"), "hello");
}

TEST_F(FileCommands, AnEntryNoArchiveHoldsShowsTheBoxAndWritesNothing) {
  EXPECT_EQ(call("FileExtract", {std::string("nope.txt"), std::string("out\\old.txt")}), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  // The text is "filename:" plus the name and a newline, and only the icon bits of the flags are
  // compared.
  EXPECT_EQ(Boxes()[0].request.text, "filename:nope.txt\n");
  EXPECT_EQ(Boxes()[0].request.caption, kMissingCaption);
  EXPECT_EQ(Boxes()[0].request.flags & 0xF0, platform::MB_ICONEXCLAMATION);
  EXPECT_EQ(Read("out/old.txt"), "old bytes");
}

TEST_F(FileCommands, ADamagedArchiveHoldsNothing) {
  ArchiveBuilder archive;
  archive.Add("dir\\a.txt", "hello");
  archive.AppendIndex();
  // An index offset far past the end of the file leaves the archive holding nothing, both for
  // extraction and for the existence check.
  archive.indexOffset = 0x7FFFFFF0;
  Write("data01.qnc", archive.Bytes());
  ResetArchivesForTest();
  EXPECT_EQ(call("FileExtract", {std::string("dir\\a.txt"), std::string("out\\a.txt")}), 0);
  EXPECT_EQ(Read("out/a.txt"), std::nullopt);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().request.caption, kMissingCaption);
  EXPECT_EQ(call("FileExistCheckFromQNC", {std::string("dir\\a.txt")}), 0);
}

TEST_F(FileCommands, AFailureAtAnyStepLeavesTheOldFileAsItWas) {
  for (const platform::FileOp op : {platform::FileOp::Open, platform::FileOp::Write, platform::FileOp::Commit}) {
    // Each pass injects a disk-full error into one step for this target: opening it, writing it,
    // or committing the replacement.
    platform::InjectFileFault("out\\old.txt", op, platform::ERROR_DISK_FULL, 1);
    EXPECT_EQ(call("FileExtract", {std::string("dir\\a.txt"), std::string("out\\old.txt")}), 0)
        << static_cast<int>(op);
    EXPECT_EQ(Read("out/old.txt"), "old bytes") << static_cast<int>(op);
    EXPECT_EQ(Tree(game_ / "out"), (std::set<std::string>{"old.txt", "readonly.txt"})) << "no temporary";
    platform::ClearFileFaults();
  }
}

TEST_F(FileCommands, AHeldTargetIsNotReplaced) {
  platform::ReplaceWriter holder;
  // While another writer holds the same target, the replacement fails. Abandon then releases the
  // holder, and the old bytes are checked afterwards.
  ASSERT_TRUE(holder.Open("out\\old.txt"));
  EXPECT_EQ(call("FileExtract", {std::string("dir\\a.txt"), std::string("out\\old.txt")}), 0);
  holder.Abandon();
  EXPECT_EQ(Read("out/old.txt"), "old bytes");
}

// The dialog: the player's pick may lie anywhere; the chooser asked about replacing.

TEST_F(FileCommands, TheDialogAsksWithTheSuggestedNameAndWritesThePick) {
  std::vector<platform::SaveFileName> requests;
  const std::string picked = (parent_.path() / "picked.txt").string();
  // The responder supplies the chooser's answer and returns the pick as a Shift-JIS path.
  platform::ScopedSaveFileResponder responder([&](const platform::SaveFileName& request) {
    requests.push_back(request);
    return std::optional<std::string>(platform::ToShiftJisPath(picked));
  });
  EXPECT_EQ(call("FileExtractDialog", {std::string("dir\\a.txt"), std::string("a.txt")}), 1);
  EXPECT_EQ(ReadFile(picked), "hello");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(platform::ShiftJisToUtf8(requests[0].title), "ファイル出力先の選択");
  EXPECT_EQ(requests[0].file, "a.txt");
  EXPECT_EQ(requests[0].owner, window.handle);
  // The dialog is owned by the game window, asks before overwriting, keeps the working folder and
  // hides the read-only box.
  EXPECT_EQ(requests[0].flags,
            platform::OFN_OVERWRITEPROMPT | platform::OFN_NOCHANGEDIR | platform::OFN_HIDEREADONLY);

  EXPECT_EQ(call("FileExtractDialog", {std::string("dir\\a.txt")}), 1);
  EXPECT_EQ(requests.back().file, "dir\\a.txt") << "one argument suggests the name";
}

TEST_F(FileCommands, TheDialogWritesNothingOnCancelOrForAnOverlongSuggestion) {
  int asked = 0;
  platform::ScopedSaveFileResponder responder([&](const platform::SaveFileName&) {
    ++asked;
    return std::optional<std::string>();
  });
  EXPECT_EQ(call("FileExtractDialog", {std::string("dir\\a.txt"), std::string("out\\x.txt")}), 0);
  EXPECT_EQ(asked, 1);
  // 2049 characters are more than the suggestion buffer holds, so the command returns 0 without
  // asking.
  EXPECT_EQ(call("FileExtractDialog", {std::string("dir\\a.txt"), std::string(2049, 'x')}), 0);
  EXPECT_EQ(asked, 1) << "no dialog for a suggestion beyond its buffer";
  EXPECT_EQ(call("FileExtractDialog", {std::string("nope.txt"), std::string("out\\x.txt")}), 0);
  EXPECT_EQ(asked, 1) << "no dialog for a missing entry";
  // Only the missing entry showed a box; a cancel and an overlong suggestion show none.
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Read("out/x.txt"), std::nullopt);
}

TEST_F(FileCommands, ThePickedFileIsReplacedWholeOrNotAtAll) {
  // The pick is the read-only file, so the replacement fails and "kept" stays.
  const std::string picked = (game_ / "out/readonly.txt").string();
  platform::ScopedSaveFileResponder responder(
      [&](const platform::SaveFileName&) { return std::optional<std::string>(platform::ToShiftJisPath(picked)); });
  EXPECT_EQ(call("FileExtractDialog", {std::string("dir\\a.txt"), std::string("x.txt")}), 0);
  EXPECT_EQ(Read("out/readonly.txt"), "kept");
}

TEST_F(FileCommands, TheAnswersVariableChoosesForARun) {
  const std::string picked = (game_ / "out/run.txt").string();
  // The variable lists answers separated by "|". The first call writes to the path, the second
  // cancels, and calls after the list runs out cancel too.
  ScopedVariable answers("QUONGAME_SAVE_FILE_ANSWERS", (picked + "|cancel").c_str());
  platform::ResetSaveFileAnswersForTest();
  EXPECT_EQ(call("FileExtractDialog", {std::string("dir\\a.txt"), std::string("x.txt")}), 1);
  EXPECT_EQ(Read("out/run.txt"), "hello");
  EXPECT_EQ(call("FileExtractDialog", {std::string("dir\\a.txt"), std::string("x.txt")}), 0);
  EXPECT_EQ(call("FileExtractDialog", {std::string("dir\\a.txt"), std::string("x.txt")}), 0)
      << "a used-up list cancels";
  platform::ResetSaveFileAnswersForTest();
}

// Tests for files.

TEST_F(FileCommands, FileExistCheckFindsFilesByNameOrPattern) {
  Write("out/B.txt", "b");
  Write("save01.dat", "s");
  // Matching ignores case and accepts * and ? wildcards, where ? takes exactly one character.
  // Folders do not count, and names leaving the game folder, rooted names, drive names and an
  // empty name give 0.
  const std::pair<const char*, int32_t> cases[] = {
      {"out\\old.txt", 1}, {"OUT\\OLD.TXT", 1}, {"out\\b.TXT", 1},   {"folder", 0},       {"out", 0},
      {"missing.txt", 0},  {"*.dat", 1},        {"*.DAT", 1},        {"out\\?.txt", 1},   {"out\\??.txt", 0},
      {"*.png", 0},        {"fold*", 0},        {"..\\game\\save01.dat", 0}, {"\\etc\\passwd", 0}, {"C:save01.dat", 0},
      {"", 0},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(call("FileExistCheck", {std::string(name)}), expected) << name;
  }
  EXPECT_EQ(call("FileExistCheck"), std::nullopt);
  // A number in place of the name gives 0 instead of no value.
  EXPECT_EQ(call("FileExistCheck", {3}), 0);
}

TEST_F(FileCommands, FileExistCheckFromQNCAsksTheArchives) {
  EXPECT_EQ(call("FileExistCheckFromQNC", {std::string("dir\\a.txt")}), 1);
  EXPECT_EQ(call("FileExistCheckFromQNC", {std::string("DIR\\A.TXT")}), 1);
  EXPECT_EQ(call("FileExistCheckFromQNC", {std::string("empty.txt")}), 1);
  // Only archive entries count here, not files on disk.
  EXPECT_EQ(call("FileExistCheckFromQNC", {std::string("out\\old.txt")}), 0) << "a file on disk only";
  EXPECT_EQ(call("FileExistCheckFromQNC"), std::nullopt);
  EXPECT_TRUE(Boxes().empty());
}

// Execute, with a stand-in opener on PATH that writes down how it was started.

class Execute : public FileCommands {
 protected:
  // PATH holds only bin_ for the fixture's life, so the opener that is found is the script written
  // there.
  Execute() : bin_(false), path_("PATH", bin_.path().c_str()) {
    fs::create_directory(game_ / "manual");
    Write("manual/index.html", "<html>");
  }

  // Ends with the code, after the seconds given.
  void InstallOpener(int exitCode, int seconds = 0) const {
    const fs::path opener = bin_.path() / "xdg-open";
    // The script writes its argument count, first argument and working folder, one per line, then
    // sleeps and exits with the given code.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$PWD\" > '" << record_.string()
                          << "'\n/bin/sleep " << seconds << "\nexit " << exitCode << "\n";
    fs::permissions(opener, fs::perms::owner_all);
  }

  // The count of arguments, the first and the working folder; empty when not started.
  std::vector<std::string> Started() const {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir bin_;
  ScopedVariable path_;
  // Declared after bin_, so its path is ready when this is initialised.
  fs::path record_ = bin_.path() / "started.txt";
};

TEST_F(Execute, AGameFileOpensByItsAbsolutePathInTheGivenFolder) {
  InstallOpener(0);
  EXPECT_EQ(call("Execute", {std::string("manual\\index.html"), std::string("manual")}), 1);
  // The expected paths use the canonical form of the game folder.
  const std::string absolute = fs::canonical(game_).string();
  EXPECT_EQ(Started(), (std::vector<std::string>{"1", absolute + "/manual/index.html", absolute + "/manual"}));
}

TEST_F(Execute, AnAddressGoesAsGivenFromTheGameFolder) {
  InstallOpener(0);
  EXPECT_EQ(call("Execute", {std::string("https://x")}), 1);
  EXPECT_EQ(Started(), (std::vector<std::string>{"1", "https://x", fs::canonical(game_).string()}));
  // Removed so that Started reads only what the next call records.
  fs::remove(record_);
  EXPECT_EQ(call("Execute", {std::string("mailto:a@b")}), 1);
  EXPECT_EQ(Started()[1], "mailto:a@b");
}

TEST_F(Execute, NamesOutsideTheGameFolderStartNothing) {
  InstallOpener(0);
  // A real file just outside the game folder, so "..\\x.html" names something that exists.
  Write("../x.html", "x");
  // Each list is refused: escaping, rooted or drive names, a missing file, a working folder
  // outside the game folder or absent, a name starting with a dash, and a number.
  const std::vector<std::vector<Argument>> refused = {
      {std::string("..\\x.html")},
      {std::string("\\etc\\passwd")},
      {std::string("C:x.html")},
      {std::string("missing.html")},
      {std::string("manual\\index.html"), std::string("..")},
      {std::string("manual\\index.html"), std::string("nowhere")},
      {std::string("-x")},
      {7},
  };
  for (const std::vector<Argument>& arguments : refused) {
    EXPECT_EQ(call("Execute", arguments), 0) << arguments.size();
  }
  EXPECT_EQ(call("Execute"), std::nullopt);
  EXPECT_TRUE(Started().empty());
}

// An opener still running two seconds on shows the document: it may stay open.
TEST_F(Execute, AnOpenerStillRunningAfterTwoSecondsCountsAsStarted) {
  InstallOpener(3, 2);
  platform::ScopedVirtualClock clock(0, 0, true);
  EXPECT_EQ(call("Execute", {std::string("https://x")}), 1);
  // The command waited at least 2000 ms of clock time before counting the opener as started.
  EXPECT_GE(clock.NowMs(), 2000u);
  // Not a measure of time: the opener must have read its script before the folders go.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Started().size() < 3 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Started().size(), 3u);
}

TEST_F(Execute, AFailingOrMissingOpenerGivesZero) {
  // An opener that exits at once with code 3 counts as a failure even though it ran.
  InstallOpener(3);
  EXPECT_EQ(call("Execute", {std::string("manual\\index.html")}), 0);
  EXPECT_EQ(Started().size(), 3u) << "it was started";
  fs::remove(bin_.path() / "xdg-open");
  // With no opener on PATH at all, the call gives 0.
  EXPECT_EQ(call("Execute", {std::string("https://x")}), 0);
}

}  // namespace
}  // namespace quon_test
