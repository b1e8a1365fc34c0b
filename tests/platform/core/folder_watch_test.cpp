/*
 * Tests a watch on one folder whose Wait blocks until a direct entry of that folder changes or
 * Wake is called, and then returns the changes with their kind and entry name. Each test runs in a
 * fresh temporary folder that is made current and holds a save subfolder, so the names passed to
 * FolderWatch are relative to it. WaitAtMost runs Wait on a second thread while the change is made
 * on this one, and bounds it at five seconds. After each checked change, a Wake then Wait pair
 * drains whatever the change left queued, so it cannot leak into the next case.
 */
#include "platform/core/folder_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary one, made the current folder, as the
// game folder is.
class FolderWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the six X's in place, so the array must be writable, and afterwards it
    // holds the new folder's path.
    char pattern[] = "/tmp/folder_watch_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The old current folder is kept so that TearDown can leave root_ before deleting it.
    previous_ = fs::current_path();
    fs::current_path(root_);
    fs::create_directory("save");
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }

  static void Write(const fs::path& path, const char* text) { std::ofstream(path) << text; }

  // The changes of one wait, with a limit so that a fault fails the test instead of
  // hanging it: the watch is woken after it.
  static std::vector<FolderChange> WaitAtMost(FolderWatch& watch, const std::function<void()>& change) {
    // Wait blocks, so it runs on another thread; the lambda holds watch by reference, which is
    // valid because get() is called before this function returns.
    std::future<std::vector<FolderChange>> waited = std::async(std::launch::async, [&] { return watch.Wait(); });
    change();
    if (waited.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the change did not end the wait";
      // Only a Wake ends a Wait that no change ended, so this lets get() below return instead of
      // blocking for good.
      watch.Wake();
    }
    return waited.get();
  }

  fs::path root_;
  fs::path previous_;
};

struct ChangeCase {
  const char* name;
  std::function<void()> change;
  FolderChangeKind kind;
  const char* changedName;
};

TEST_F(FolderWatchTest, EachKindOfChangeEndsAWaitWithItsName) {
  Write("save/kept.000", "a");
  Write("save/leaving.000", "b");
  Write("outside.000", "c");
  // The cases run in order on shared files: kept.000 is appended to before it is deleted, and
  // outside.000 and leaving.000 each move only once, so reordering the cases would break the later
  // ones.
  const ChangeCase cases[] = {
      {"created", [] { Write("save/savedata.001", "x"); }, FolderChangeKind::Created, "savedata.001"},
      {"written", [] { std::ofstream("save/kept.000", std::ios::app) << "more"; }, FolderChangeKind::Modified, "kept.000"},
      {"deleted", [] { fs::remove("save/kept.000"); }, FolderChangeKind::Deleted, "kept.000"},
      {"moved in", [] { fs::rename("outside.000", "save/savedata.002"); }, FolderChangeKind::MovedIn, "savedata.002"},
      {"moved out", [] { fs::rename("save/leaving.000", "left.000"); }, FolderChangeKind::MovedOut, "leaving.000"},
  };
  FolderWatch watch("SAVE\\");
  ASSERT_TRUE(watch.Watching()) << "the name is matched as a game name: any case, a trailing separator";
  for (const ChangeCase& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<FolderChange> changes = WaitAtMost(watch, test.change);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front().kind, test.kind);
    EXPECT_EQ(changes.front().name, test.changedName);
    // The rest of the change (a close after a write) was queued before it returned.
    watch.Wake();
    watch.Wait();
  }
}

TEST_F(FolderWatchTest, AWakeEndsAWaitAtOnceAndOneBeforeTheWaitIsKept) {
  FolderWatch watch("save");
  ASSERT_TRUE(watch.Watching());
  // A Wake made while the wait is under way ends it with no changes.
  const std::vector<FolderChange> woken = WaitAtMost(watch, [&] { watch.Wake(); });
  EXPECT_TRUE(woken.empty());
  watch.Wake();
  const std::vector<FolderChange> early = WaitAtMost(watch, [] {});
  EXPECT_TRUE(early.empty()) << "a wake before the wait ends it at once";
  // A change in the folder's parent or a subfolder's content is not this folder's.
  fs::create_directory("save/inner");
  watch.Wake();
  watch.Wait();
  const std::vector<FolderChange> unrelated = WaitAtMost(watch, [&] {
    Write("save/inner/x", "1");
    Write("elsewhere", "1");
    // Neither write should end the wait, so this Wake ends it; anything queued by the writes would
    // come back with it and fail the check below.
    watch.Wake();
  });
  EXPECT_TRUE(unrelated.empty());
}

TEST_F(FolderWatchTest, AFolderMadeLaterIsWatchedFromTheNextWaitOn) {
  FolderWatch watch("later");
  // The folder does not exist yet, so there is nothing to watch.
  EXPECT_FALSE(watch.Watching());
  const std::vector<FolderChange> woken = WaitAtMost(watch, [&] { watch.Wake(); });
  EXPECT_TRUE(woken.empty()) << "only a wake ends the wait of a missing folder";
  fs::create_directory("later");
  // The folder starts being watched at the Wait after it appears, so Watching is checked only
  // after this drained wait.
  watch.Wake();
  watch.Wait();
  EXPECT_TRUE(watch.Watching());
  const std::vector<FolderChange> changes = WaitAtMost(watch, [] { Write("later/savedata.003", "x"); });
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.front().name, "savedata.003");
}

TEST_F(FolderWatchTest, NamesOutsideTheGameFolderAreNotWatched) {
  // Each of these names either climbs above the current folder or is absolute.
  for (const char* name : {"..\\", "/tmp", "save\\..\\.."}) {
    SCOPED_TRACE(name);
    FolderWatch watch(name);
    EXPECT_FALSE(watch.Watching());
  }
  // An empty name stands for the current folder itself.
  FolderWatch current("");
  EXPECT_TRUE(current.Watching());
  const std::vector<FolderChange> changes = WaitAtMost(current, [] { Write("System.dat", "x"); });
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.front().name, "System.dat");
}

}  // namespace
}  // namespace platform
