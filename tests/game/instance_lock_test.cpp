/*
 * Checks how the single-instance guard names its lock and takes it. BuildMutexName turns a folder
 * path into a name after kPrefix, and CurrentMutexName does the same for the current folder in
 * Shift JIS form. InstanceLock then takes a lock file named by LockFileName in the folder
 * LockFolder picks. The lock tests point XDG_RUNTIME_DIR at a temporary folder of their own.
 */
#include "game/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/path.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace {

// 25 bytes long, since the escaped backslash is a single byte.
const std::string kPrefix = "Global\\QuonSystemRunning-";

struct MutexNameCase {
  const char* name;
  std::string folder;
  std::string expected;
};

class MutexNameTable : public ::testing::TestWithParam<MutexNameCase> {};

// Traced from the cases: backslash separators become underscores unless they trail a lead byte.
// The prefix plus folder may reach 260 bytes; beyond that, only the last 235 folder bytes are
// kept. In the last case the kept backslash was a trail byte whose lead was cut away, so
// separators are decided before the cut.
TEST_P(MutexNameTable, FollowsTheFolder) {
  EXPECT_EQ(BuildMutexName(GetParam().folder), GetParam().expected);
}

// 表 is 0x95 0x5C: its trail byte is no separator.
INSTANTIATE_TEST_SUITE_P(
    MutexName, MutexNameTable,
    ::testing::Values(MutexNameCase{"ShortFolder", "\\home\\game", kPrefix + "_home_game"},
                      MutexNameCase{"TrailByteKept", "\\g\\\x95\\\\x", kPrefix + "_g_\x95\\_x"},
                      MutexNameCase{"LoneLeadByteAtTheEnd", "\\g\x95", kPrefix + "_g\x95"},
                      MutexNameCase{"UnconvertibleBytesKept", "\\\xc3\xa9", kPrefix + "_\xc3\xa9"},
                      MutexNameCase{"Total259", std::string(234, 'a'), kPrefix + std::string(234, 'a')},
                      MutexNameCase{"Total260", std::string(235, 'a'), kPrefix + std::string(235, 'a')},
                      MutexNameCase{"LongerKeepsTheTail", std::string(100, 'x') + std::string(235, 'y'),
                                    kPrefix + std::string(235, 'y')},
                      MutexNameCase{"CutMaySplitACharacter",
                                    std::string(50, 'x') + "\x95\\" + std::string(234, 'y'),
                                    kPrefix + "\\" + std::string(234, 'y')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MutexName, CurrentFolderInShiftJisForm) {
  quon_test::TempDir dir;
  const std::filesystem::path folder = dir.path() / "\xe8\xa1\xa8\xc3\xa9";  // 表é
  std::filesystem::create_directory(folder);
  std::filesystem::current_path(folder);
  const std::string name = CurrentMutexName();
  // Leaves the new folder before checking, so the process does not stay inside it.
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(name, BuildMutexName(platform::ToShiftJisPath(folder.string())));
  EXPECT_TRUE(name.ends_with("_\x95\\\xc3\xa9")) << name;
  EXPECT_LE(name.size(), kMutexNameBytes);
}

// Lock files go to a private runtime folder of the test's own.
class InstanceLockTest : public ::testing::Test {
 protected:
  std::string LockPath(const std::string& name) const {
    return (runtime_.path() / LockFileName(name)).string();
  }

  quon_test::TempDir runtime_{false};
  // Declared after runtime_, so the folder exists before the variable names it and still exists
  // when the variable is restored.
  quon_test::ScopedVariable runtimeVariable_{"XDG_RUNTIME_DIR", runtime_.path().c_str()};
};

TEST_F(InstanceLockTest, OneHolderPerName) {
  InstanceLock first;
  InstanceLock second;
  InstanceLock other;
  ASSERT_EQ(first.Acquire("Global\\QuonSystemRunning-_a"), InstanceLock::Result::Taken);
  EXPECT_EQ(second.Acquire("Global\\QuonSystemRunning-_a"), InstanceLock::Result::HeldElsewhere);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(other.Acquire("Global\\QuonSystemRunning-_b"), InstanceLock::Result::Taken);
  first.Release();
  EXPECT_EQ(second.Acquire("Global\\QuonSystemRunning-_a"), InstanceLock::Result::Taken);
}

TEST_F(InstanceLockTest, PrivateFileNotInherited) {
  // The slash in the name must still lead to a single file in the runtime folder.
  const std::string name = "Global\\QuonSystemRunning-_home/x";
  InstanceLock lock;
  ASSERT_EQ(lock.Acquire(name), InstanceLock::Result::Taken);
  // FD_CLOEXEC keeps the lock descriptor out of programs this process starts.
  EXPECT_NE(fcntl(lock.DescriptorForTest(), F_GETFD) & FD_CLOEXEC, 0);
  struct stat info;
  ASSERT_EQ(lstat(LockPath(name).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(InstanceLockTest, LeftOverFileIsReused) {
  const std::string name = "Global\\QuonSystemRunning-_left";
  // A file left by an earlier run does not stop the lock from being taken.
  runtime_.Write(LockFileName(name), "");
  InstanceLock lock;
  EXPECT_EQ(lock.Acquire(name), InstanceLock::Result::Taken);
}

TEST_F(InstanceLockTest, SymbolicLinkNotFollowed) {
  const std::string name = "Global\\QuonSystemRunning-_link";
  const std::filesystem::path target = runtime_.path() / "target";
  std::filesystem::create_symlink(target, LockPath(name));
  InstanceLock lock;
  // The link to a missing target must not be followed: the lock is refused as Unguarded, and the
  // target is never created.
  EXPECT_EQ(lock.Acquire(name), InstanceLock::Result::Unguarded);
  EXPECT_FALSE(lock.Held());
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(InstanceLockTest, SharedRuntimeFolderRefused) {
  // With every permission bit set, the runtime folder counts as shared. LockFolder then falls back
  // to a folder under /tmp for the effective user, owned by that user and writable by neither
  // group nor others.
  std::filesystem::permissions(runtime_.path(), std::filesystem::perms::all);
  const std::optional<std::string> folder = LockFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, "/tmp/quongame-" + std::to_string(geteuid()));
  struct stat info;
  ASSERT_EQ(lstat(folder->c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, geteuid());
  EXPECT_EQ(info.st_mode & 022, 0u);
}

TEST_F(InstanceLockTest, FileNameStableAndDistinct) {
  EXPECT_EQ(LockFileName("Global\\QuonSystemRunning-_a"), LockFileName("Global\\QuonSystemRunning-_a"));
  EXPECT_NE(LockFileName("Global\\QuonSystemRunning-_a"), LockFileName("Global\\QuonSystemRunning-_b"));
  // With no slash, a name yields a file directly inside the lock folder.
  EXPECT_EQ(LockFileName("x").find('/'), std::string::npos);
}

}  // namespace
