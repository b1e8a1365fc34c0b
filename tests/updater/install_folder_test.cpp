/*
 * Tests the order in which DefaultInstallFolder chooses a folder, using a FakeStore that answers
 * key and value lookups from two maps. The game's key's Directory value comes first. Next is the
 * system key's ProgramFilesDir plus kSubPath. Last is the data folder plus kSubPath.
 */
#include "updater/install_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "resources/update_strings.h"
#include "support/scoped_variable.h"

namespace {

class FakeStore : public updater::InstallFolderStore {
 public:
  // Only the presence of a key counts; the mapped int is never read.
  bool KeyExists(const std::string& key) override { return keys.count(key) != 0; }
  std::optional<std::string> Value(const std::string& key, const std::string& name) override {
    const auto it = values.find({key, name});
    if (it == values.end()) return std::nullopt;
    return it->second;
  }

  std::map<std::string, int> keys;
  std::map<std::pair<std::string, std::string>, std::string> values;
};

constexpr char kWindowsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// /Vesk/硝子色の遠景/
const std::string kSubPath = "/Vesk/\x8f\xc9\x8eq\x90" "F\x82\xcc\x89\x93\x8ci/";

TEST(InstallFolder, FromTheStoreElseTheProgramsFolderElseTheDataFolder) {
  FakeStore store;
  const quon_test::ScopedVariable dataHome("XDG_DATA_HOME", "/data/home");

  // An empty store falls through to XDG_DATA_HOME.
  EXPECT_EQ(updater::DefaultInstallFolder(store), "/data/home" + kSubPath) << "nothing in the store";

  store.keys[kWindowsKey] = 1;
  store.values[{kWindowsKey, "ProgramFilesDir"}] = "/opt/programs";
  EXPECT_EQ(updater::DefaultInstallFolder(store), "/opt/programs" + kSubPath);

  // Once the game's key exists it wins even without a value: the result is empty rather than a
  // fallback.
  store.keys[resources::kUpdateString3] = 1;
  EXPECT_EQ(updater::DefaultInstallFolder(store), "") << "the game's key without its value";

  store.values[{resources::kUpdateString3, "Directory"}] = "/games/glass/";
  // The stored directory is returned as it is, without kSubPath.
  EXPECT_EQ(updater::DefaultInstallFolder(store), "/games/glass/");
}

TEST(InstallFolder, DataFolderFallsBackToHome) {
  FakeStore store;
  const quon_test::ScopedVariable dataHome("XDG_DATA_HOME", nullptr);
  const quon_test::ScopedVariable home("HOME", "/home/player");
  // With XDG_DATA_HOME removed, HOME plus .local/share is used instead.
  EXPECT_EQ(updater::DefaultInstallFolder(store), "/home/player/.local/share" + kSubPath);
}

}  // namespace
