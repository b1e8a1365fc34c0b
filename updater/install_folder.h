#pragma once

// Where the updater looks for the installed game before the player says otherwise.

#include <optional>
#include <string>

namespace updater {

// What the lookup reads of the settings store that stands in for the registry. Texts are
// Shift-JIS.
class InstallFolderStore {
 public:
  virtual ~InstallFolderStore() = default;
  virtual bool KeyExists(const std::string& key) = 0;
  // The value of the name under the key; nothing when either is missing.
  virtual std::optional<std::string> Value(const std::string& key, const std::string& name) = 0;
};

// The store's "Directory" of the game's key, empty when the key has no such value; else
// the programs folder the store names, else the user's data folder (XDG_DATA_HOME, else
// ~/.local/share), followed by the game's sub-path with "/" separators. Shift-JIS.
std::string DefaultInstallFolder(InstallFolderStore& store);

// The single-byte backslashes of a Shift-JIS text turned into slashes, trail bytes kept:
// a path as the system spells it, with one separator throughout.
std::string WithSlashes(std::string text);

}  // namespace updater
