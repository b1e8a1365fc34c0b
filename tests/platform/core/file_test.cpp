/*
 * Tests a Windows-style file layer on POSIX. Names match case-insensitively with backslash
 * separators, handles share or refuse files by mode, and failures report codes through
 * GetLastError. InjectFileFault makes the next operations on a name fail. ReplaceWriter writes to
 * a temporary that Commit puts in place of the target. The tests pass relative names and check the
 * results in dir_.
 */
#include "platform/core/file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/core/last_error.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

class FileTest : public ::testing::Test {
 protected:
  // Clears unused injected faults so they cannot fail operations in the next test.
  ~FileTest() override { ClearFileFaults(); }

  // Names in dir_ or one of its subfolders, used to prove that no temporary or stray file remains.
  std::set<std::string> Listing(const std::string& folder = "") const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  quon_test::TempDir dir_;
};

std::string ReadAll(File& file) {
  // Sized by Size, then trimmed to what Read returned.
  std::string text(static_cast<size_t>(file.Size()), '\0');
  text.resize(file.Read(text.data(), static_cast<uint32_t>(text.size())));
  return text;
}

enum class Opener { ReadShared, ReadExclusive, ReadWrite, Create, Replace };

// Opens the way named and reports the error code (ERROR_SUCCESS when it opened).
struct Holder {
  File file;
  ReplaceWriter writer;

  uint32_t Open(Opener opener, const char* name) {
    // Cleared first so that a code from an earlier call cannot be reported for this open.
    SetLastError(ERROR_SUCCESS);
    switch (opener) {
      case Opener::ReadShared: file = File::OpenRead(name, ShareMode::Shared); break;
      case Opener::ReadExclusive: file = File::OpenRead(name, ShareMode::Exclusive); break;
      case Opener::ReadWrite: file = File::OpenReadWrite(name); break;
      case Opener::Create: file = File::Create(name, false); break;
      // Replace uses the writer member and leaves file closed.
      case Opener::Replace: return writer.Open(name) ? ERROR_SUCCESS : GetLastError();
    }
    return file.IsOpen() ? ERROR_SUCCESS : GetLastError();
  }
};

TEST_F(FileTest, SharingBetweenHandles) {
  dir_.Write("a.dat", "old");
  const struct {
    Opener first, second;
    uint32_t code;
  } cases[] = {
      {Opener::ReadShared, Opener::ReadShared, ERROR_SUCCESS},
      {Opener::ReadShared, Opener::ReadExclusive, ERROR_SHARING_VIOLATION},
      {Opener::ReadExclusive, Opener::ReadExclusive, ERROR_SHARING_VIOLATION},
      {Opener::ReadExclusive, Opener::ReadShared, ERROR_SHARING_VIOLATION},
      {Opener::ReadShared, Opener::ReadWrite, ERROR_SHARING_VIOLATION},
      {Opener::ReadShared, Opener::Create, ERROR_SHARING_VIOLATION},
      {Opener::ReadShared, Opener::Replace, ERROR_SHARING_VIOLATION},
      {Opener::ReadExclusive, Opener::Replace, ERROR_SHARING_VIOLATION},
      {Opener::Replace, Opener::ReadShared, ERROR_SHARING_VIOLATION},
      {Opener::Create, Opener::ReadShared, ERROR_SHARING_VIOLATION},
  };
  // Each case opens two handles on one file, the first under an upper-case name. Both close at the
  // end of the iteration, before the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    Holder first, second;
    ASSERT_EQ(first.Open(c.first, "A.DAT"), ERROR_SUCCESS);
    EXPECT_EQ(second.Open(c.second, "a.dat"), c.code);
  }
  // None of the refused opens, Create and Replace included, changed the content or left a
  // temporary.
  EXPECT_EQ(dir_.Read("a.dat"), "old");
  EXPECT_EQ(Listing(), std::set<std::string>{"a.dat"});
}

TEST_F(FileTest, OpenFailures) {
  dir_.Write("sub/a.dat", "");
  dir_.Write("plain", "");
  std::filesystem::create_directories(dir_.path() / "inner");
  std::filesystem::current_path(dir_.path() / "inner");
  const struct {
    Opener opener;
    const char* name;
    uint32_t code;
  } cases[] = {
      {Opener::ReadShared, "missing", ERROR_FILE_NOT_FOUND},
      {Opener::ReadShared, "nofolder\\a", ERROR_PATH_NOT_FOUND},
      {Opener::ReadShared, "..\\plain", ERROR_ACCESS_DENIED},
      {Opener::Replace, "..\\plain", ERROR_ACCESS_DENIED},
      {Opener::Create, "..\\new", ERROR_ACCESS_DENIED},
      {Opener::ReadShared, "..\\sub", ERROR_ACCESS_DENIED},
  };
  // Each name that climbs out through .. gets ERROR_ACCESS_DENIED, even when the file exists.
  for (const auto& c : cases) {
    Holder holder;
    EXPECT_EQ(holder.Open(c.opener, c.name), c.code) << c.name;
  }
  std::filesystem::current_path(dir_.path());
  for (const Opener opener : {Opener::ReadShared, Opener::Create, Opener::Replace}) {
    Holder holder;
    // A folder opened as a file is denied, and SUB matches sub.
    EXPECT_EQ(holder.Open(opener, "SUB"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(holder.Open(opener, "nofolder\\a"), ERROR_PATH_NOT_FOUND);
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"inner", "plain", "sub"}));
}

TEST_F(FileTest, ReadWriteSeek) {
  File file = File::Create("log.txt", true);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_TRUE(file.Write("hello world", 11));
  EXPECT_EQ(file.Size(), 11);
  file.Close();
  // A closed file reads 0 bytes and reports ERROR_INVALID_HANDLE.
  EXPECT_EQ(file.Read(nullptr, 1), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  File moved = File::OpenReadWrite("LOG.TXT");
  file = std::move(moved);
  // Moving leaves the source closed.
  EXPECT_FALSE(moved.IsOpen());
  int64_t pos = -1;
  // Five back from the end of 11 bytes gives position 6.
  ASSERT_TRUE(file.Seek(-5, SeekOrigin::End, &pos));
  EXPECT_EQ(pos, 6);
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer), "world");
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  // From 11, going back 12 would give -1, which is refused, and the position stays 11.
  EXPECT_FALSE(file.Seek(-12, SeekOrigin::Current));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  ASSERT_TRUE(file.Seek(0, SeekOrigin::Current, &pos));
  EXPECT_EQ(pos, 11);
  ASSERT_TRUE(file.Seek(0, SeekOrigin::Begin));
  EXPECT_EQ(ReadAll(file), "hello world");
  file.Close();

  EXPECT_EQ(File::Create("log.txt", false).Size(), 11);
  EXPECT_EQ(File::Create("log.txt", true).Size(), 0);
}

TEST_F(FileTest, InjectedFaultsFailTheNextOperations) {
  dir_.Write("a.dat", "");
  // The count 2 fails the next two opens of the name in any case; the Create after them opens
  // normally.
  InjectFileFault("A.DAT", FileOp::Open, ERROR_SHARING_VIOLATION, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(File::OpenRead("a.dat", ShareMode::Shared).IsOpen());
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  File file = File::Create("a.dat", true);
  ASSERT_TRUE(file.IsOpen());
  // Only one write fails, so "x" never reaches the file and "y" does.
  InjectFileFault("a.dat", FileOp::Write, ERROR_DISK_FULL, 1);
  EXPECT_FALSE(file.Write("x", 1));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_TRUE(file.Write("y", 1));
  EXPECT_EQ(dir_.Read("a.dat"), "y");
}

TEST_F(FileTest, CommittedWriterReplacesTheFile) {
  dir_.Write("save/s01.dat", "old");
  ReplaceWriter writer;
  // Until Commit the target keeps "old" and refuses readers with a sharing violation.
  ASSERT_TRUE(writer.Open("save\\S01.DAT"));
  EXPECT_TRUE(writer.Write("new ", 4));
  EXPECT_TRUE(writer.Write("bytes", 5));
  EXPECT_EQ(File::OpenRead("save\\s01.dat", ShareMode::Shared).IsOpen(), false);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(dir_.Read("save/s01.dat"), "old");
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(dir_.Read("save/s01.dat"), "new bytes");
  EXPECT_EQ(Listing("save"), std::set<std::string>{"s01.dat"});
  // After Commit the writer is closed and further writes fail.
  EXPECT_FALSE(writer.Write("x", 1));

  // Commit also creates a target that did not exist before.
  ASSERT_TRUE(writer.Open("save\\new.dat"));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(Listing("save"), (std::set<std::string>{"s01.dat", "new.dat"}));
}

TEST_F(FileTest, FailedWriterLeavesTheOldFile) {
  enum class Step { Open, Write, Commit, Destroy };
  // In the Destroy step the writer is dropped without Commit, so its destructor must discard the
  // new bytes.
  for (const Step failing : {Step::Open, Step::Write, Step::Commit, Step::Destroy}) {
    SCOPED_TRACE(static_cast<int>(failing));
    dir_.Write("System.dat", "old");
    {
      ReplaceWriter writer;
      if (failing == Step::Open) InjectFileFault("system.dat", FileOp::Open, ERROR_ACCESS_DENIED, 1);
      if (failing == Step::Write) InjectFileFault("system.dat", FileOp::Write, ERROR_DISK_FULL, 1);
      bool done = writer.Open("SYSTEM.DAT") && writer.Write("new", 3);
      // Injected after the writes, so this fault hits only the write Commit makes.
      if (failing == Step::Commit) InjectFileFault("system.dat", FileOp::Write, ERROR_DISK_FULL, 1);
      if (failing != Step::Destroy) {
        done = done && writer.Commit();
        EXPECT_FALSE(done);
        EXPECT_EQ(GetLastError(), failing == Step::Open ? ERROR_ACCESS_DENIED : ERROR_DISK_FULL);
        // Only the original name, in its original case, is left; no temporary remains.
        EXPECT_EQ(Listing(), std::set<std::string>{"System.dat"});
      }
    }
    EXPECT_EQ(dir_.Read("System.dat"), "old");
    EXPECT_EQ(Listing(), std::set<std::string>{"System.dat"});
    // An exclusive open proves that no handle from the writer is still held.
    EXPECT_TRUE(File::OpenRead("System.dat", ShareMode::Exclusive).IsOpen());
  }
}

// A process that is killed while its writer holds the temporary, and is gone by the
// time this returns.
pid_t KilledWhileWriting(const char* name) {
  // The child kills itself after writing, so the writer's destructor never runs and the temporary
  // stays. _exit(1) is reached only if Open or Write failed, and WIFSIGNALED catches that.
  const pid_t child = fork();
  if (child == 0) {
    ReplaceWriter writer;
    if (writer.Open(name) && writer.Write("half", 4)) kill(getpid(), SIGKILL);
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  return child;
}

std::string TemporaryOf(pid_t pid, const std::string& number) {
  // Builds a temporary name in the form .replace-<pid>-<number>.tmp.
  return ".replace-" + std::to_string(pid) + "-" + number + ".tmp";
}

// Only the temporaries of processes that are gone go, and only names a writer makes.
TEST_F(FileTest, TemporariesOfKilledWritersAreRemoved) {
  dir_.Write("save/System.dat", "whole");
  const pid_t killed = KilledWhileWriting("save\\System.dat");
  std::set<std::string> left = Listing("save");
  // System.dat and exactly one temporary belonging to the killed process.
  ASSERT_EQ(left.size(), 2u);
  left.erase("System.dat");
  ASSERT_TRUE(left.begin()->starts_with(".replace-" + std::to_string(killed) + "-")) << *left.begin();

  const std::string running = TemporaryOf(getpid(), "3");
  const std::string init = TemporaryOf(1, "3");
  // Each of these breaks the form: extra suffix, prefix, empty or non-digit number, leading zero,
  // empty or signed pid, pid 0, or an oversized pid. All must stay.
  const std::set<std::string> lookalikes = {TemporaryOf(killed, "7") + ".bak",
                                             "x" + TemporaryOf(killed, "7"),
                                             TemporaryOf(killed, ""),
                                             TemporaryOf(killed, "7x"),
                                             TemporaryOf(killed, "07"),
                                             ".replace--7.tmp",
                                             ".replace-+" + std::to_string(killed) + "-7.tmp",
                                             ".replace-0-7.tmp",
                                             ".replace-99999999999999999999-7.tmp"};
  for (const std::string& name : lookalikes) dir_.Write("save/" + name, "theirs");
  // This process and pid 1 are alive, so their temporaries stay; the killed process's "12" can go.
  for (const std::string& name : {running, init, TemporaryOf(killed, "12")}) dir_.Write("save/" + name, "x");
  // A folder, even with a valid name, is not removed.
  std::filesystem::create_directory(dir_.path() / "save" / TemporaryOf(killed, "5"));

  // Two removed: the killed writer's own temporary and the "12" file.
  EXPECT_EQ(RemoveAbandonedReplaceFiles("save\\"), 2u);
  std::set<std::string> expected = lookalikes;
  expected.insert({"System.dat", running, init, TemporaryOf(killed, "5")});
  EXPECT_EQ(Listing("save"), expected);
  EXPECT_EQ(dir_.Read("save/System.dat"), "whole");
  // A missing folder yields 0.
  EXPECT_EQ(RemoveAbandonedReplaceFiles("missing"), 0u);
}

TEST_F(FileTest, CopyDeleteMove) {
  dir_.Write("a.dat", "source");
  // times[1] is the modification time. Copied as 1600000000 s + 123456789 ns, it becomes
  // 1600000000123456789.
  const timespec times[2] = {{1000, 0}, {1600000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, "a.dat", times, 0), 0);

  EXPECT_TRUE(CopyFile("A.DAT", "b.dat", true));
  EXPECT_EQ(dir_.Read("b.dat"), "source");
  FileTimes copied;
  ASSERT_TRUE(GetFileTimes("b.dat", &copied));
  EXPECT_EQ(copied.lastWrite, 1600000000123456789);
  dir_.Write("b.dat", "other");
  // With true, CopyFile refuses an existing destination and leaves it as it was.
  EXPECT_FALSE(CopyFile("a.dat", "b.dat", true));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(dir_.Read("b.dat"), "other");
  EXPECT_TRUE(CopyFile("a.dat", "b.dat", false));
  EXPECT_EQ(dir_.Read("b.dat"), "source");
  EXPECT_FALSE(CopyFile("missing", "c.dat", false));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // B.DAT names the existing b.dat, so the move is refused.
  EXPECT_FALSE(MoveFile("a.dat", "B.DAT"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  {
    // An open reader blocks both the move and the delete until it closes.
    File reader = File::OpenRead("a.dat", ShareMode::Shared);
    EXPECT_FALSE(MoveFile("a.dat", "c.dat"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(DeleteFile("a.dat"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  EXPECT_TRUE(MoveFile("a.dat", "c.dat"));
  EXPECT_TRUE(DeleteFile("C.dat"));
  EXPECT_FALSE(DeleteFile("c.dat"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Listing(), std::set<std::string>{"b.dat"});
}

TEST_F(FileTest, FoldersAndKinds) {
  dir_.Write("a.dat", "");
  EXPECT_TRUE(CreateDirectory("Save"));
  // A trailing backslash and a different case still name the existing folder.
  EXPECT_FALSE(CreateDirectory("SAVE\\"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectory("none\\sub"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(DeleteFile("save"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  const struct {
    const char* name;
    PathKind kind;
  } cases[] = {
      {"A.DAT", PathKind::File}, {"save", PathKind::Folder}, {"save\\", PathKind::Folder},
      {".", PathKind::Folder},   {"none", PathKind::None},   {"..", PathKind::None},
  };
  // ".." reports None although it exists.
  for (const auto& c : cases) EXPECT_EQ(GetPathKind(c.name), c.kind) << c.name;
}

TEST_F(FileTest, CurrentDirectoryInShiftJis) {
  std::filesystem::create_directories(dir_.path() / "表" / "😀");
  std::filesystem::current_path(dir_.path() / "表" / "😀");
  const std::string folder = GetCurrentDirectory();
  EXPECT_EQ(folder.substr(0, 1), "\\");
  // The first folder name comes back as a two-byte code whose trail byte is 0x5C, the separator's
  // value. The emoji keeps its UTF-8 bytes.
  EXPECT_TRUE(folder.ends_with("\\\x95\x5C\\😀")) << folder;
}

TEST_F(FileTest, FileTimes) {
  dir_.Write("a.dat", "");
  // times[0] is access and times[1] is modification, read back as nanoseconds: 1500000000 s + 5 ns
  // is 1500000000000000005.
  const timespec times[2] = {{1500000000, 5}, {1600000000, 7}};
  ASSERT_EQ(utimensat(AT_FDCWD, "a.dat", times, 0), 0);
  FileTimes out;
  ASSERT_TRUE(GetFileTimes("a.dat", &out));
  EXPECT_EQ(out.lastAccess, 1500000000000000005);
  EXPECT_EQ(out.lastWrite, 1600000000000000007);
  // Creation is not taken from the set times and comes out later than the write time.
  EXPECT_GT(out.creation, 1600000000000000007);
  File holder = File::OpenRead("a.dat", ShareMode::Exclusive);
  // An exclusive holder blocks even reading the times.
  EXPECT_FALSE(GetFileTimes("a.dat", &out));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

}  // namespace
}  // namespace platform
