// The updater killed at any moment leaves every installed file and archive entry as it
// was before the update or as it is after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/file.h"
#include "shell/archive.h"
#include "support/child_process.h"
#include "support/scoped_variable.h"
#include "updater/archive.h"
#include "updater_fixture.h"

namespace {

namespace fs = std::filesystem;

// StateOf probes every archive for every one of these names, so a name missing from one archive is
// recorded as nullopt there and still takes part in the old-or-new comparison; before and after
// must differ in at least one of them for the test to mean anything.
constexpr const char* kArchives[] = {"data01.qnc", "data02.qnc"};
// StateOf records these files whether or not they exist; new.bin and fromp.bin are absent from the
// pristine install, which is how ExpectLogged learns which files the update creates.
constexpr const char* kFiles[] = {"c.bin", "new.bin", "r.bin", "fromp.bin"};
constexpr const char* kEntries[] = {"x", "y", "z", "p1.bin", "added"};
// The installer's own line; every later Setup.log must still begin with it.
constexpr const char* kInstallerLog = "F\tinstalled.txt\n";

// Gives each seed its own deterministic bytes: byte i is seed + 7i + i/4096 cut to a char, so seed
// 'a' begins 'a', 'h', 'o', and the i/4096 term shifts each 4096-byte block so the blocks differ
// instead of repeating one 256-byte cycle.
std::string Bytes(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 4096);
  return bytes;
}

// The folder is created first so a fixture can write into a subfolder that does not exist yet; a
// failed open is recorded by ASSERT_NE, which returns from this helper only.
void WriteFileAt(const fs::path& folder, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder);
  std::FILE* file = std::fopen((folder / name).c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The update folder and the install folder before any run.
void MakeFixture(const fs::path& root) {
  WriteFileAt(root / "update", "UpDate.lst",
                              "C\tc.bin\nC\tnew.bin\nR\tr.bin\nI\tdata01.qnc\ta.bin\tx\nI\tdata01.qnc\tb.bin\tz\n"
                              "P\tpatch.qnc\nI\tdata02.qnc\tp1.bin\nI\tdata02.qnc\tp2.bin\tadded\nC\tfromp.bin\n");
  WriteFileAt(root / "update", "c.bin", Bytes(1 << 20, 'c'));
  WriteFileAt(root / "update", "new.bin", Bytes(300000, 'n'));
  WriteFileAt(root / "update", "r.bin", Bytes(200000, 'r'));
  WriteFileAt(root / "update", "a.bin", Bytes(1 << 20, 'a'));
  WriteFileAt(root / "update", "b.bin", Bytes(500000, 'b'));
  WriteFileAt(root / "update", "patch.qnc",
                              quon_test::ArchiveOf({{"p1.bin", Bytes(1 << 20, 'p')},
                                                    {"p2.bin", Bytes(400000, 'q')},
                                                    {"fromp.bin", Bytes(100000, 'f')}}));
  // c.bin and r.bin already exist with other bytes, so replacing them is observable; new.bin and
  // fromp.bin do not exist, so the update creates them and must log them.
  WriteFileAt(root / "install", "Setup.log", kInstallerLog);
  WriteFileAt(root / "install", "c.bin", Bytes(70000, 'C'));
  WriteFileAt(root / "install", "r.bin", Bytes(90000, 'R'));
  // data01.qnc holds x, which the update overwrites, and y, which it leaves alone; data02.qnc
  // holds a p1.bin whose bytes differ from the patch's.
  WriteFileAt(root / "install", "data01.qnc",
                              quon_test::ArchiveOf({{"x", Bytes(1 << 20, 'X')}, {"y", Bytes(1000, 'Y')}}));
  WriteFileAt(root / "install", "data02.qnc",
                              quon_test::ArchiveOf({{"p1.bin", Bytes(600000, 'P')}, {"y", Bytes(10, 'y')}}));
}

// Both read in the current folder: the game's reader takes only names inside it.
std::optional<std::string> EngineRead(const std::string& archive, const char* name) {
  ::classArchive reader;
  // The name is copied into the reader's fixed buffer, cut to fit; it is relative, which is why
  // StateOf switches the current folder before calling this.
  std::strncpy(reader.path, archive.c_str(), sizeof reader.path - 1);
  std::vector<uint8_t> bytes;
  // A zero return is taken as no such entry, so it becomes nullopt and can be compared with the
  // updater reader's result.
  if (reader.ReadFileToVector(name, bytes) == 0) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

std::optional<std::string> UpdaterRead(const std::string& archive, const char* name) {
  // The updater's own reader with the game's path rules; StateOf requires it to agree with the
  // game's reader on every probe, absence included.
  updater::classArchive reader(archive, platform::PathRules::Game);
  std::vector<uint8_t> bytes;
  if (!reader.ReadFile(name, bytes)) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

// What a player of the installed game can see: the files and the archives' entries.
struct InstallState {
  // nullopt marks a file or entry that does not exist, which is different from one that exists and
  // is empty.
  std::map<std::string, std::optional<std::string>> files;
  std::map<std::string, std::optional<std::string>> entries;  // "archive/entry"
  std::string log;                                            // Setup.log
  std::set<std::string> others;                               // every other file's name
};

// The current folder is switched to the install folder before the archive probes, because
// EngineRead takes names inside the current folder only.
InstallState StateOf(const fs::path& install) {
  InstallState state;
  for (const char* file : kFiles) {
    state.files[file] = fs::exists(install / file) ? std::optional(quon_test::ReadFile(install / file)) : std::nullopt;
  }
  const quon_test::InFolder in(install);
  for (const char* archive : kArchives) {
    for (const char* entry : kEntries) {
      const std::optional<std::string> engine = EngineRead(archive, entry);
      // Cross-checking both readers on each probe catches an archive that one reader accepts and
      // the other rejects, even when the entry itself looks old or new.
      EXPECT_TRUE(UpdaterRead(archive, entry) == engine) << archive << "/" << entry << ": the readers differ";
      state.entries[std::string(archive) + "/" + entry] = engine;
    }
  }
  state.log = quon_test::ReadFile(install / "Setup.log");
  for (const auto& entry : fs::directory_iterator(install)) {
    const std::string name = entry.path().filename().string();
    // Anything that is not a tracked file, not an archive (a name containing ".qnc") and not the
    // log is collected here; CheckCrashed accepts only the writer's temporaries among them.
    if (state.files.count(name) == 0 && name.find(".qnc") == std::string::npos && name != "Setup.log") {
      state.others.insert(name);
    }
  }
  return state;
}

// The installer's lines, then one for each file the update created, never a created
// file without its line (a line for a file not yet there is harmless).
void ExpectLogged(const InstallState& state, const InstallState& before, const fs::path& install) {
  // After the installer's line, each line must read "F", a tab and the full path of a file the
  // update creates.
  ASSERT_TRUE(state.log.starts_with(kInstallerLog)) << state.log;
  std::set<std::string> created, logged;
  for (const auto& [name, bytes] : before.files) {
    // A file absent before the update is one the update creates; its expected line uses the
    // install folder joined with the name.
    if (!bytes) created.insert("F\t" + (install / name).string());
  }
  std::istringstream lines(state.log.substr(std::strlen(kInstallerLog)));
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(created.count(line), 1u) << "a line for no file the update creates: " << line;
    logged.insert(line);
  }
  for (const auto& [name, bytes] : state.files) {
    // Only a file that exists now and did not exist before must be logged; a line for a file not
    // yet created is accepted, since a run can die between writing the line and creating the file.
    if (!before.files.at(name) && bytes) {
      EXPECT_EQ(logged.count("F\t" + (install / name).string()), 1u) << name << " was created but not logged";
    }
  }
}

// Serves both the files and the entries maps; at() throws on a missing key, which cannot happen
// here because StateOf fills the same keys into every state.
template <typename Map>
void ExpectEachOldOrNew(const Map& now, const Map& before, const Map& after, const std::string& what) {
  for (const auto& [name, value] : now) {
    EXPECT_TRUE(value == before.at(name) || value == after.at(name)) << what << " " << name << " is neither old nor new";
  }
}

class UpdateCrash : public ::testing::Test {
 protected:
  // One uninterrupted run on a copy comes first: the operation count it prints bounds the kill
  // loop, and its install folder gives the after state that every crashed run is compared against.
  UpdateCrash() {
    MakeFixture(pristine.path());
    fs::copy(pristine.path(), work.path() / "full", fs::copy_options::recursive);
    const quon_test::ChildRun full = Run(work.path() / "full", std::nullopt);
    EXPECT_EQ(full.exitCode, 0) << full.log;
    // Reads the number after the last "operations " in the child's log, 11 being that prefix's
    // length: a log ending "operations 137" gives 137.
    operations = std::atol(full.log.substr(full.log.rfind("operations ") + 11).c_str());
    before = StateOf(pristine.path() / "install");
    after = StateOf(work.path() / "full" / "install");
    ExpectLogged(after, before, work.path() / "full" / "install");
  }

  static quon_test::ChildProcess Start(const fs::path& root, std::optional<long> dieAt) {
    // The install folder is passed with a separator at its end, as the in-process test also sets
    // it.
    std::vector<std::string> extra = {"UPDATE_CRASH_INSTALL=" + (root / "install").string() + "/"};
    if (dieAt) extra.push_back("UPDATE_CRASH_DIE_AT=" + std::to_string(*dieAt));
    // The child starts in the update folder, where it finds UpDate.lst, and its output goes to
    // log.txt under the same root.
    return quon_test::StartChild(UPDATE_CRASH_CHILD, root / "update", quon_test::HeadlessEnvironment({"UPDATE_CRASH"}, extra),
                                 root / "log.txt");
  }

  static quon_test::ChildRun Run(const fs::path& root, std::optional<long> dieAt) {
    return quon_test::FinishChild(Start(root, dieAt), std::chrono::seconds(60));
  }

  // After a crash: each file and entry old or new, every archive readable, nothing
  // else but the killed writer's temporaries; then a whole run gives the after state
  // and takes those temporaries away.
  void CheckCrashed(const fs::path& root) {
    const InstallState now = StateOf(root / "install");
    ExpectEachOldOrNew(now.files, before.files, after.files, "file");
    ExpectEachOldOrNew(now.entries, before.entries, after.entries, "entry");
    ExpectLogged(now, before, root / "install");
    // regex_match needs the whole name to match, so only names of exactly this shape, such as
    // .replace-4021-7.tmp, pass.
    const std::regex temporary(R"(\.replace-\d+-\d+\.tmp)");
    for (const std::string& other : now.others) EXPECT_TRUE(std::regex_match(other, temporary)) << other;

    // A crash is recovered by running again: a second uninterrupted run on the crashed folder must
    // reach the after state and remove the temporaries.
    const quon_test::ChildRun again = Run(root, std::nullopt);
    EXPECT_EQ(again.exitCode, 0) << again.log;
    const InstallState finished = StateOf(root / "install");
    EXPECT_TRUE(finished.files == after.files) << "a whole run after the crash does not give the after state";
    EXPECT_TRUE(finished.entries == after.entries) << "a whole run after the crash does not give the after state";
    EXPECT_TRUE(finished.others.empty()) << "a whole run after the crash leaves " << *finished.others.begin();
    ExpectLogged(finished, before, root / "install");
  }

  // Every iteration reuses the same root, and a recursive copy onto files that already exist
  // throws without an overwrite option, so the old tree goes first.
  void Fresh(const fs::path& root) {
    fs::remove_all(root);
    fs::copy(pristine.path(), root, fs::copy_options::recursive);
  }

  // Memory-backed when the machine has it: a killed process leaves the page cache as it
  // was, so what is tested holds there too, and its syncs cost nothing.
  quon_test::ScopedVariable temporaryFolder{"TMPDIR", fs::is_directory("/dev/shm") ? "/dev/shm" : std::getenv("TMPDIR")};
  quon_test::TempDir pristine{false};
  quon_test::TempDir work{false};
  // Number of writes, syncs and commits made by the uninterrupted run in the constructor.
  long operations = 0;
  InstallState before;
  InstallState after;
};

// Kills the child just before operation k, for each k from 1 to the full run's count; a child dead
// by a signal is reported as 128 plus the signal number, 137 for SIGKILL.
TEST_F(UpdateCrash, KilledBeforeEveryWriteSyncOrCommit) {
  // More than ten kill points and a change to at least one entry keep the old-or-new checks from
  // passing trivially.
  ASSERT_GT(operations, 10);
  EXPECT_TRUE(before.entries != after.entries);
  for (long k = 1; k <= operations; ++k) {
    SCOPED_TRACE(testing::Message() << "killed before operation " << k << " of " << operations);
    const fs::path root = work.path() / "k";
    Fresh(root);
    const quon_test::ChildRun run = Run(root, k);
    EXPECT_EQ(run.exitCode, 128 + SIGKILL) << run.log;
    CheckCrashed(root);
    // Stops at the first failing k, so the trace names that k and later runs do not bury it.
    if (HasFailure()) return;
  }
}

TEST_F(UpdateCrash, KilledAtRandomMoments) {
  // Long enough for a killed run to reach any of its steps.
  const auto start = std::chrono::steady_clock::now();
  // One timed whole run on a fresh copy, process start included, gives the range from which the
  // kill moments are drawn.
  Run([&] {
    const fs::path root = work.path() / "timing";
    Fresh(root);
    return root;
  }(), std::nullopt);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  // The seed and the span are printed, and the seed is in each run's trace, so a failing run can
  // be tied to its numbers.
  const unsigned seed = std::random_device()();
  std::printf("crash seed %u, runs over %lld us\n", seed, static_cast<long long>(span.count()));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> moment(0, span.count());
  // Each run starts two children; UPDATE_CRASH_RUNS asks for a longer search.
  const char* asked = std::getenv("UPDATE_CRASH_RUNS");
  const int runs = asked != nullptr ? std::atoi(asked) : 60;
  for (int run = 0; run < runs; ++run) {
    const long long at = moment(random);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", run " << run << ", killed after " << at << " us");
    const fs::path root = work.path() / "r";
    Fresh(root);
    // Without UPDATE_CRASH_DIE_AT the child is not stopped before an operation, so the kill can
    // also land in the middle of a write.
    const quon_test::ChildProcess child = Start(root, std::nullopt);
    std::this_thread::sleep_for(std::chrono::microseconds(at));
    kill(child.pid, SIGKILL);
    quon_test::FinishChild(child);
    CheckCrashed(root);
    if (HasFailure()) return;
  }
}

// In-process: the order of the operations on each archive.
std::vector<platform::FileOp> archiveOps;
// Kept in step with archiveOps: element i holds the offset and size of operation i.
std::vector<std::pair<int64_t, size_t>> archiveWrites;

void RecordArchiveOperation(const platform::FileOperation& operation) {
  // Only operations on archives are recorded; the order check below concerns them alone.
  if (!operation.path.ends_with(".qnc")) return;
  archiveOps.push_back(operation.op);
  archiveWrites.emplace_back(operation.offset, operation.size);
}

// Runs the real worker in this process with every box answered OK, resetting the updater's globals
// before and after so other tests see no leftover state.
TEST_F(UpdateCrash, DataAndIndexAreSyncedBeforeEachHeaderWrite) {
  const fs::path root = work.path() / "log";
  Fresh(root);
  const quon_test::InFolder in(root / "update");
  const platform::ScopedMessageBoxResponder boxes([](const platform::MessageBoxRequest&) { return platform::IDOK; });
  quon_test::RecordingDialog dialog;
  updater::ResetUpdaterForTest();
  updater::g_dialog = &dialog;
  updater::theUpdateThread.installFolder = (root / "install").string() + "/";
  archiveOps.clear();
  archiveWrites.clear();
  platform::SetFileOperationObserver(RecordArchiveOperation);
  EXPECT_EQ(updater::UpdateThreadProc(updater::theUpdateThread), 1u);
  platform::SetFileOperationObserver(nullptr);
  updater::ResetUpdaterForTest();

  int headers = 0;
  bool unsynced = false;
  for (size_t i = 0; i < archiveOps.size(); ++i) {
    if (archiveOps[i] == platform::FileOp::Sync) unsynced = false;
    if (archiveOps[i] != platform::FileOp::Write) continue;
    // Offset 16 is where the header is written, and a write there must be 8 bytes; every other
    // write must lie past it, so only the header changes in place.
    const bool header = archiveWrites[i].first == 16;
    EXPECT_EQ(archiveWrites[i].second, header ? 8u : archiveWrites[i].second);
    if (header) {
      ++headers;
      // unsynced is set by any appended write and cleared by any sync of an archive, so a header
      // write while appended bytes remain unsynced fails here.
      EXPECT_FALSE(unsynced) << "header write " << i << " before the appended bytes were synced";
    } else {
      EXPECT_GT(archiveWrites[i].first, 16) << "only the header is written in place";
      unsynced = true;
    }
  }
  // One header write for the data01.qnc lines and one for the data02.qnc lines.
  EXPECT_EQ(headers, 2) << "one for each group of lines into one archive";
  EXPECT_EQ(archiveOps.back(), platform::FileOp::Sync) << "the last header is synced before the final box";
}

}  // namespace
