/*
 * Drives UpdateThreadProc on the test thread through the UpdaterTest fixture, with a recording
 * dialog and message boxes answered from a scripted list. Each test writes an update list and
 * files into the update folder and the install folder, runs the worker, and then checks four
 * things: the boxes it asked, every installed file through Snapshot, archive entries read by both
 * the updater's reader and the game's reader, and the globals g_updatedCount and g_updating.
 * Injected file faults and a file-operation observer make failures or cancel requests happen
 * partway through the apply pass.
 */
#include "updater/update_worker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/last_error.h"
#include "shell/archive.h"
#include "updater/archive.h"
#include "updater_fixture.h"

namespace {

using quon_test::ArchiveOf;

// The number of a process that has ended.
pid_t EndedProcess() {
  // The child exits at once and waitpid reaps it, so the returned number belongs to a process that
  // has already ended, as a killed updater run would have.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// The name a ReplaceWriter of that process gives its temporary.
std::string TemporaryOf(pid_t writer, int n) {
  // For example, writer 4242 and n 0 give ".replace-4242-0.tmp".
  return ".replace-" + std::to_string(writer) + "-" + std::to_string(n) + ".tmp";
}

class UpdateWorker : public quon_test::UpdaterTest {
 protected:
  std::optional<std::string> InstalledEntry(const std::string& archive, const std::string& name) const {
    // Reads with the updater's own classArchive, using Player path rules on the Shift-JIS install
    // folder, where EngineEntry-style checks use the game's reader instead.
    updater::classArchive reader(platform::JoinShiftJisPath(installFolder, archive), platform::PathRules::Player);
    std::vector<uint8_t> bytes;
    if (!reader.ReadFile(name.c_str(), bytes)) return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
  }
};

// Every case must stop in the check pass: exactly one abort box, both folders byte-identical to
// before, the dialog closed once and g_updating back at zero.
TEST_F(UpdateWorker, EveryAbortBeforeTheApplyPassChangesNothing) {
  const struct {
    const char* label;
    std::optional<std::string> list;  // none: no list at all
    const std::string& text;
  } cases[] = {
      {"no list", std::nullopt, quon_test::kListErrorLead},
      {"empty list", "", quon_test::kListErrorLead},
      {"all lines skipped", "x a\nc b\nC\n", quon_test::kListErrorLead},
      {"a line leaving the folder", "C a.txt\nC ..\\b.txt\n", quon_test::kListErrorLead},
      {"a long line read as two", "C a.txt\nC " + std::string(300, 'x') + "\n", quon_test::kSourceMissingLead},
      {"missing source", "C a.txt\nC nothing.txt\n", quon_test::kSourceMissingLead},
      {"missing source in the archive and the folder", "P patch.qnc\nI data01.qnc none.txt\n",
       quon_test::kSourceMissingLead},
      {"missing destination", "C a.txt\nR new.txt\n", quon_test::kDestinationMissingLead},
      {"missing archive", "C a.txt\nI data09.qnc a.txt\n", quon_test::kDestinationMissingLead},
      {"foreign magic", "C a.txt\nI foreign.qnc a.txt\n", quon_test::kArchiveDamagedLead},
      {"damaged index", "C a.txt\nI damaged.qnc a.txt\n", quon_test::kArchiveDamagedLead},
      {"empty archive", "C a.txt\nI empty.qnc a.txt\n", quon_test::kArchiveDamagedLead},
      {"damaged archive after an N line", "N\nI empty.qnc a.txt\nE\nI damaged.qnc a.txt\n",
       quon_test::kArchiveDamagedLead},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    // The loop shares one fixture, so the worker globals, the recorded boxes and the dialog are
    // reset for each case.
    updater::ResetUpdaterForTest();
    asked.clear();
    dialog = quon_test::RecordingDialog();
    // The list is removed first so that the "no list" case really finds none.
    std::filesystem::remove(update.path() / "UpDate.lst");
    if (test.list) WriteList(*test.list);
    update.Write("a.txt", "new a");
    update.Write("new.txt", "new");
    update.Write("patch.qnc", ArchiveOf({{"other.txt", "x"}}));
    install.Write("a.txt", "old a");
    install.Write("data01.qnc", ArchiveOf({{"a.txt", "alpha"}}));
    // The first six bytes are swapped for another tag while the rest of a valid archive is kept,
    // so only the magic is wrong.
    install.Write("foreign.qnc", "QNC002" + ArchiveOf({{"a.txt", "alpha"}}).substr(6));
    std::string damaged = ArchiveOf({{"a.txt", "alpha"}});
    // Byte 20 is the low byte of the index-size field that ReadIndex loads at kIndexFields + 4, so
    // the index the header names no longer matches what was written.
    damaged[20] = '\x7f';
    install.Write("damaged.qnc", damaged);
    // A zero-length file is shorter than the 24-byte header, so ReadIndex leaves it not intact.
    install.Write("empty.qnc", "");
    // A stale temporary is planted on purpose: the snapshot comparison shows that an aborted run
    // does not clean it up either.
    install.Write(TemporaryOf(EndedProcess(), 0), "left by a killed run");
    const auto installBefore = quon_test::Snapshot(install.path());
    const auto updateBefore = quon_test::Snapshot(update.path());

    // UpdateThreadProc returns 0 for every run that ends without applying the list.
    EXPECT_EQ(RunWorker(), 0u);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(LastCaption(), quon_test::kAbortCaption);
    EXPECT_TRUE(LastText().starts_with(test.text)) << LastText();
    EXPECT_EQ(quon_test::Snapshot(install.path()), installBefore);
    EXPECT_EQ(quon_test::Snapshot(update.path()), updateBefore);
    EXPECT_EQ(dialog.closes, 1);
    EXPECT_EQ(updater::g_updating.load(), 0);
  }
}

// A killed run leaves the temporary of the file it was writing; the next run of the
// list takes away those of ended writers in the folders it writes into, and nothing
// else.
TEST_F(UpdateWorker, ARunTakesAwayTheTemporariesOfKilledRuns) {
  const pid_t ended = EndedProcess();
  WriteList("C a.txt\nR sub\\b.txt\n");
  update.Write("a.txt", "new a");
  update.Write("sub/b.txt", "new b");
  install.Write("sub/b.txt", "old b");
  // The stale temporaries sit in the install root and in sub, the two folders the C and R lines
  // write into.
  const std::string stale[] = {TemporaryOf(ended, 0), "sub/" + TemporaryOf(ended, 7)};
  const std::string kept[] = {
      TemporaryOf(getpid(), 0),              // a writer that still runs
      ".replace-x-0.tmp",                    // not a name a writer gives
      ".replace-" + std::to_string(ended) + "-0.tmp.bak",
      "other/" + TemporaryOf(ended, 1),      // a folder the list does not write into
      "keep.tmp",
  };
  for (const std::string& name : stale) install.Write(name, "partial");
  for (const std::string& name : kept) install.Write(name, "someone's");
  // A folder bearing a stale temporary's name must survive, because only files are taken away.
  std::filesystem::create_directories(install.path() / TemporaryOf(ended, 2));

  // 1 is the return of a run that applied the list.
  EXPECT_EQ(RunWorker(), 1u);
  EXPECT_EQ(LastText(), quon_test::kDoneUpdated);
  for (const std::string& name : stale) EXPECT_FALSE(install.Exists(name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(install.Read(name), "someone's") << name;
  EXPECT_TRUE(std::filesystem::is_directory(install.path() / TemporaryOf(ended, 2)));
  EXPECT_EQ(install.Read("a.txt"), "new a");
  EXPECT_EQ(install.Read("sub/b.txt"), "new b");
}

TEST_F(UpdateWorker, DestinationPastTheSystemLimitIsRefusedBeforeAnyChange) {
  update.Write("a.txt", "a");
  WriteList("C a.txt\n");
  // The 4000-byte folder name makes the joined destination longer than the platform allows, so the
  // check pass refuses it.
  installFolder += std::string(4000, 'd') + "\\";
  EXPECT_EQ(RunWorker(), 0u);
  EXPECT_TRUE(LastText().starts_with(quon_test::kDestinationMissingLead));
  // An empty snapshot means not a single file was made, not even the long folder's contents.
  EXPECT_TRUE(quon_test::Snapshot(install.path()).empty());
}

TEST_F(UpdateWorker, RefusedListNamesTheLine) {
  // The list uses CRLF endings; the box shows the refused line after a blank line, without its CR.
  WriteList("C a.txt\r\nR ..\\..\\etc\\passwd\r\n");
  EXPECT_EQ(RunWorker(), 0u);
  EXPECT_TRUE(LastText().ends_with("\n\nR ..\\..\\etc\\passwd")) << LastText();
}

TEST_F(UpdateWorker, CopiesFromTheSourceArchiveAndFromTheFolder) {
  // both.txt exists in the patch archive and in the folder, so the archive is expected to win
  // while a P line names it.
  update.Write("patch.qnc", ArchiveOf({{"in_archive.txt", "from the archive"}, {"both.txt", "archive copy"}}));
  update.Write("both.txt", "folder copy");
  update.Write("in_folder.txt", "from the folder");
  update.Write("entry.txt", "entry bytes");
  install.Write("data01.qnc", ArchiveOf({{"a.txt", "alpha"}}));
  install.Write("replaced.txt", "old");
  WriteList(
      "P\tpatch.qnc\n"
      "C\tin_archive.txt\n"
      "C\tboth.txt\n"
      "C\tin_folder.txt\n"
      "P\n"
      "R\treplaced.txt\n"
      "I\tdata01.qnc\tentry.txt\ta.txt\n");
  update.Write("replaced.txt", "new");

  EXPECT_EQ(RunWorker(), 1u);
  EXPECT_EQ(install.Read("in_archive.txt"), "from the archive");
  EXPECT_EQ(install.Read("both.txt"), "archive copy");
  EXPECT_EQ(install.Read("in_folder.txt"), "from the folder");
  EXPECT_EQ(install.Read("replaced.txt"), "new");
  // The uppercase lookup still finds a.txt, because the index matches names without regard to
  // ASCII case.
  EXPECT_EQ(InstalledEntry("data01.qnc", "A.TXT"), "entry bytes");
  EXPECT_EQ(updater::g_updatedCount.load(), 5);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(LastCaption(), quon_test::kDoneCaption);
  EXPECT_EQ(LastText(), quon_test::kDoneUpdated);
  EXPECT_EQ(dialog.closes, 1);
  ASSERT_FALSE(dialog.progress.empty());
  EXPECT_EQ(dialog.progress.front(), 0);
  // Progress runs from 0 to 1000 and never goes back.
  EXPECT_EQ(dialog.progress.back(), 1000);
  EXPECT_TRUE(std::is_sorted(dialog.progress.begin(), dialog.progress.end()));
  // trunc(1000 / 7 x 5) after the sixth line.
  EXPECT_NE(std::find(dialog.progress.begin(), dialog.progress.end(), 714), dialog.progress.end());
}

// Every line names bytes identical to what is installed, so the worker reports that all was
// current and writes nothing.
TEST_F(UpdateWorker, SameBytesEverywhereSaysAllWasCurrent) {
  update.Write("a.txt", "same");
  update.Write("b.txt", "entry");
  install.Write("a.txt", "same");
  install.Write("data01.qnc", ArchiveOf({{"b.txt", "entry"}}));
  WriteList("C a.txt\nR a.txt\nI data01.qnc b.txt\n");
  const auto before = quon_test::Snapshot(install.path());
  EXPECT_EQ(RunWorker(), 1u);
  EXPECT_EQ(LastText(), quon_test::kDoneNothing);
  EXPECT_EQ(quon_test::Snapshot(install.path()), before);
}

TEST_F(UpdateWorker, NewFilesAreLoggedOnlyWhereTheLogExists) {
  const struct {
    bool logExists;
    bool destinationExists;
    bool logged;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.logExists << test.destinationExists);
    updater::ResetUpdaterForTest();
    // The install folder is rebuilt empty for each case so files from earlier cases don't count.
    std::filesystem::remove_all(install.path());
    std::filesystem::create_directories(install.path());
    // The existing CRLF line is kept as it stands, and the new line is appended with LF only.
    if (test.logExists) install.Write("Setup.log", "F\told\r\n");
    if (test.destinationExists) install.Write("new.txt", "old");
    update.Write("new.txt", "");
    WriteList("C new.txt\n");
    EXPECT_EQ(RunWorker(), 1u);
    EXPECT_TRUE(install.Exists("new.txt"));
    EXPECT_EQ(install.Read("new.txt"), "") << "an empty source makes an empty file";
    EXPECT_EQ(install.Exists("Setup.log"), test.logExists);
    if (test.logExists) {
      EXPECT_EQ(install.Read("Setup.log"), test.logged ? "F\told\r\nF\t" + shownFolder + "new.txt\n" : "F\told\r\n");
    }
  }
}

TEST_F(UpdateWorker, FailedLineOffersRetryAndCancelKeepsTheLinesBefore) {
  const struct {
    const char* label;
    const char* list;
    const char* caption;
  } cases[] = {
      {"R without destination after N", "C first.txt\nN\nR missing.txt\n", "Copy File Access Error"},
      {"C into a missing folder", "C first.txt\nC nofolder\\x.txt\n", "Copy File Access Error"},
      {"I into a missing archive after N", "C first.txt\nN\nI data09.qnc first.txt\n", "Update File Access Error"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    updater::ResetUpdaterForTest();
    asked.clear();
    std::filesystem::remove_all(install.path());
    std::filesystem::create_directories(install.path());
    update.Write("first.txt", "first");
    update.Write("missing.txt", "m");
    std::filesystem::create_directories(update.path() / "nofolder");
    update.Write("nofolder/x.txt", "x");
    WriteList(test.list);
    // Retry, then Cancel, gives three boxes: the error, the same error again, and the abort.
    answers = {platform::IDRETRY, platform::IDCANCEL};

    EXPECT_EQ(RunWorker(), 0u);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].caption, test.caption);
    EXPECT_EQ(asked[0].flags, platform::MB_ICONERROR | platform::MB_RETRYCANCEL);
    EXPECT_EQ(asked[0].owner, nullptr);
    EXPECT_TRUE(asked[0].text.find("\n\nfilename:" + shownFolder) != std::string::npos) << asked[0].text;
    EXPECT_TRUE(asked[0].text.find("\nerrorcode:") != std::string::npos);
    EXPECT_EQ(asked[1].text, asked[0].text) << "Retry tries the same line again";
    EXPECT_EQ(asked[2].caption, quon_test::kAbortCaption);
    EXPECT_TRUE(asked[2].text.starts_with(quon_test::kUpdateFailedLead));
    EXPECT_EQ(install.Read("first.txt"), "first");
    EXPECT_FALSE(std::filesystem::exists(install.path() / "nofolder")) << "no folder is made";
    EXPECT_EQ(quon_test::Snapshot(install.path()).size(), 1u);
  }
}

TEST_F(UpdateWorker, SourceGoneAfterTheChecksKeepsTheEntry) {
  update.Write("entry.txt", "new bytes");
  install.Write("data01.qnc", ArchiveOf({{"entry.txt", "old bytes"}}));
  WriteList("I data01.qnc entry.txt\n");
  const auto before = quon_test::Snapshot(install.path());
  // The checks look without opening; the file vanishes before the apply pass opens it.
  platform::InjectFileFault("entry.txt", platform::FileOp::Open, platform::ERROR_FILE_NOT_FOUND, 1);
  EXPECT_EQ(RunWorker(), 0u);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].caption, "Update File Access Error");
  // 2 is the code of ERROR_FILE_NOT_FOUND shown in the box.
  EXPECT_TRUE(asked[0].text.find("errorcode:2\n") != std::string::npos) << asked[0].text;
  EXPECT_TRUE(asked[0].text.find(platform::ErrorText(platform::ERROR_FILE_NOT_FOUND)) != std::string::npos);
  EXPECT_EQ(quon_test::Snapshot(install.path()), before);
  // Nothing was put into the archive, so the entry still has its old bytes.
  EXPECT_EQ(InstalledEntry("data01.qnc", "entry.txt"), "old bytes");
}

TEST_F(UpdateWorker, ShortWriteIsAFailureAndRetrySucceeds) {
  update.Write("entry.txt", "new bytes");
  install.Write("data01.qnc", ArchiveOf({{"entry.txt", "old bytes"}}));
  WriteList("I data01.qnc entry.txt\n");
  // Only the first Write to the installed archive fails with disk-full, so the Retry that follows
  // succeeds.
  platform::InjectFileFault(platform::JoinShiftJisPath(installFolder, "data01.qnc").c_str(), platform::FileOp::Write,
                            platform::ERROR_DISK_FULL, 1, platform::PathRules::Player);
  answers = {platform::IDRETRY, platform::IDOK};
  EXPECT_EQ(RunWorker(), 1u);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[0].text.find("errorcode:70\n") != std::string::npos) << asked[0].text;
  EXPECT_EQ(asked[1].text, quon_test::kDoneUpdated);
  EXPECT_EQ(InstalledEntry("data01.qnc", "entry.txt"), "new bytes");
  // The count is 1 and not 2, because the failed try counted nothing.
  EXPECT_EQ(updater::g_updatedCount.load(), 1);
}

TEST_F(UpdateWorker, CancelRequestStopsBeforeTheNextLine) {
  update.Write("a.txt", "a");
  WriteList("C a.txt\n");
  // The request was given while the gate was closed: the worker sees it at the gate.
  updater::theUpdateThread.stop = 1;
  updater::theUpdateThread.installFolder = installFolder;
  updater::g_dialog = &dialog;
  EXPECT_EQ(updater::UpdateThreadProc(updater::theUpdateThread), 0u);
  EXPECT_TRUE(LastText().starts_with(quon_test::kCancelledLead));
  EXPECT_FALSE(install.Exists("a.txt"));
}

// Consecutive I lines into one archive put their data in and commit one index for all
// of them; a line of another kind between them starts a new group.
TEST_F(UpdateWorker, ConsecutiveLinesIntoOneArchiveShareOneIndex) {
  std::vector<std::pair<std::string, std::string>> entries;
  // e0..e19 are installed; the first group replaces e0, e2, …, e18 with s0..s9.
  for (int i = 0; i < 20; ++i) entries.emplace_back("e" + std::to_string(i), "old " + std::to_string(i));
  install.Write("data01.qnc", ArchiveOf(entries));
  const size_t before = install.Read("data01.qnc").size();
  std::string list;
  size_t data = 0;
  for (int i = 0; i < 10; ++i) {
    const std::string bytes = "new bytes of " + std::to_string(i);
    update.Write("s" + std::to_string(i), bytes);
    list += "I\tdata01.qnc\ts" + std::to_string(i) + "\te" + std::to_string(i * 2) + "\n";
    data += bytes.size();
  }
  update.Write("c.txt", "c");
  update.Write("added", "an added entry");
  // The C line breaks the group; the next group replaces e19 with s0's bytes and adds a new entry
  // named "added".
  list += "C\tc.txt\nI\tdata01.qnc\ts0\te19\nI\tdata01.qnc\tadded\n";
  // A new entry also stores its name and a zero byte: "added" plus 1.
  data += std::string("new bytes of 0").size() + std::string("added").size() + 1 + std::string("an added entry").size();
  WriteList(list);

  EXPECT_EQ(RunWorker(), 1u);
  // Old indexes stay in the file as dead bytes. Each group appends a full index: 20 records for
  // the first, 21 for the second, 20 bytes per record.
  EXPECT_EQ(install.Read("data01.qnc").size(), before + data + 20 * 20 + 21 * 20) << "one index per group";
  const quon_test::InFolder in(install.path());
  for (int i = 0; i < 20; ++i) {
    ::classArchive reader;
    std::strcpy(reader.path, "data01.qnc");
    std::vector<uint8_t> bytes;
    ASSERT_EQ(reader.ReadFileToVector(("e" + std::to_string(i)).c_str(), bytes), 1);
    // e19 holds s0's bytes, each even entry holds s(i/2), and each odd entry keeps its old bytes.
    const std::string expected = i == 19 ? "new bytes of 0"
                                 : i % 2 == 0 ? "new bytes of " + std::to_string(i / 2)
                                              : "old " + std::to_string(i);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected) << i;
  }
  EXPECT_EQ(InstalledEntry("data01.qnc", "added"), "an added entry");
  EXPECT_EQ(updater::g_updatedCount.load(), 13);
}

// A cancel request seen in the middle of a group keeps what the lines before put in.
TEST_F(UpdateWorker, CancelInAGroupCommitsTheLinesBefore) {
  install.Write("data01.qnc", ArchiveOf({{"a", "old a"}, {"b", "old b"}}));
  update.Write("a", "new a");
  update.Write("b", "new b");
  WriteList("I\tdata01.qnc\ta\nI\tdata01.qnc\tb\n");
  // The request comes while the first line's data goes in.
  platform::SetFileOperationObserver([](const platform::FileOperation& operation) {
    // Any operation on the archive sets stop, so the request lands while the first line's data is
    // being written.
    if (operation.path.ends_with("data01.qnc")) updater::theUpdateThread.stop = 1;
  });
  EXPECT_EQ(RunWorker(), 0u);
  // The observer is cleared so that it cannot affect later tests.
  platform::SetFileOperationObserver(nullptr);
  EXPECT_TRUE(LastText().starts_with(quon_test::kCancelledLead));
  EXPECT_EQ(InstalledEntry("data01.qnc", "a"), "new a");
  EXPECT_EQ(InstalledEntry("data01.qnc", "b"), "old b");
}

// The install folder and the list's names meet in the paths the player reads with one
// separator; a trail byte that equals the backslash stays as it is.
TEST_F(UpdateWorker, PathsThePlayerReadsHaveOneSeparator) {
  install.Write("Setup.log", "");
  std::filesystem::create_directories(install.path() / "sub");
  update.Write("sub/表.txt", "made");  // \x95\x5c in Shift-JIS
  update.Write("nofolder/x.txt", "x");
  // With no answers queued, the retry box of the second line gets Cancel, so there are two boxes:
  // the error and the abort.
  WriteList("C\tsub\\\x95\x5c.txt\nC\tnofolder\\x.txt\n");
  EXPECT_EQ(RunWorker(), 0u);
  // The file made before the abort is logged with the shown folder and a single slash, with its
  // backslash trail byte unchanged.
  EXPECT_EQ(install.Read("Setup.log"), "F\t" + shownFolder + "sub/\x95\x5c.txt\n");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[0].text.find("\nfilename:" + shownFolder + "nofolder/x.txt\n") != std::string::npos)
      << asked[0].text;
}

// The line of a created file reaches the log before the file appears, once however
// often the line is tried; a failed write is offered again, never copied past the box.
TEST_F(UpdateWorker, ACreatedFileIsLoggedOnceBeforeItAppears) {
  install.Write("Setup.log", "F\told\n");
  update.Write("new.txt", "new");
  WriteList("C\tnew.txt\n");
  const std::string dest = (install.path() / "new.txt").string();
  // Only the first commit of new.txt fails, so the Retry commits it.
  platform::InjectFileFault(dest.c_str(), platform::FileOp::Commit, platform::ERROR_DISK_FULL, 1,
                            platform::PathRules::Player);
  // These are static so that the capture-less observer lambda can reach them.
  static std::string logAtCommit;
  static std::filesystem::path log;
  log = install.path() / "Setup.log";
  logAtCommit.clear();
  platform::SetFileOperationObserver([](const platform::FileOperation& operation) {
    // Each commit records the log as it is then; the last record comes from the successful retry.
    if (operation.op == platform::FileOp::Commit) logAtCommit = quon_test::ReadFile(log);
  });
  answers = {platform::IDRETRY, platform::IDOK};
  EXPECT_EQ(RunWorker(), 1u);
  platform::SetFileOperationObserver(nullptr);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].caption, "Copy File Access Error");
  EXPECT_TRUE(asked[0].text.find("errorcode:70\n") != std::string::npos) << asked[0].text;
  EXPECT_EQ(asked[1].text, quon_test::kDoneUpdated);
  // The log already holds the line at commit time, and holds it once although the line was tried
  // twice.
  EXPECT_EQ(logAtCommit, "F\told\nF\t" + dest + "\n");
  EXPECT_EQ(install.Read("Setup.log"), "F\told\nF\t" + dest + "\n");
  EXPECT_EQ(install.Read("new.txt"), "new");
  EXPECT_EQ(updater::g_updatedCount.load(), 1);
}

}  // namespace
