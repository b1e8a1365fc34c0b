/*
 * Works out the install folder first offered to the player: a "Directory" under the store's game
 * key when that key exists, else the store's programs folder, else the user's data folder, with
 * the game's sub-path appended using slashes.
 */
#include "updater/install_folder.h"

#include <cstdlib>

#include "platform/core/crt.h"
#include "platform/core/path.h"
#include "resources/update_strings.h"

namespace updater {
namespace {

constexpr char kWindowsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

std::string UserDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Only an absolute XDG_DATA_HOME counts; a relative or empty one falls back to HOME.
  if (dataHome != nullptr && dataHome[0] == '/') return dataHome;
  const char* home = std::getenv("HOME");
  // With HOME unset this gives "/.local/share" at the root.
  return std::string(home != nullptr ? home : "") + "/.local/share";
}

}  // namespace

std::string WithSlashes(std::string text) {
  for (char* p = text.data(); *p != '\0'; p = platform::NextChar(p)) {
    // NextChar steps over a double-byte character whole, so a trail byte equal to a backslash is
    // never rewritten; only one-byte backslashes are.
    if (*p == '\\' && platform::NextChar(p) == p + 1) *p = '/';
  }
  return text;
}

std::string DefaultInstallFolder(InstallFolderStore& store) {
  // Once the key exists there is no fallback: a missing "Directory" gives an empty folder.
  if (store.KeyExists(resources::kUpdateString3)) return store.Value(resources::kUpdateString3, "Directory").value_or("");
  std::string base;
  if (std::optional<std::string> programs = store.Value(kWindowsKey, "ProgramFilesDir")) {
    base = std::move(*programs);
  } else {
    base = WithSlashes(platform::ToShiftJisPath(UserDataFolder()));
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Trailing slashes of the base were dropped above, so "/opt/" and "/opt" give the same result.
  return base + WithSlashes(resources::kUpdateString1);
}

}  // namespace updater
