#pragma once

// Named values kept across runs in place of the registry: one text file under the
// user's configuration folder, read whole and replaced atomically when saved, shared by
// the engine and the updater. Keys are paths such as "Mixer\WaveOut"; keys and values
// are bytes (Shift-JIS where they are texts). Not thread-safe: one store per user of it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class KeyValueStore {
 public:
  // The file (a UTF-8 disk path); nothing is read until Load.
  explicit KeyValueStore(std::string path = DefaultPath());

  // $QUONGAME_CONFIG_HOME, else $XDG_CONFIG_HOME/quongame, else ~/.config/quongame;
  // then "/settings".
  static std::string DefaultPath();

  // Replaces what the store holds by the file's values. False for a missing or
  // unreadable file, which leaves the store empty; lines that are not values are skipped.
  bool Load();
  // Writes every value, creating the folder when needed; a failure keeps the old file.
  bool Save() const;

  std::optional<std::string> Get(std::string_view key) const;
  // A value stored as a decimal number that fits 32 bits; nothing otherwise.
  std::optional<uint32_t> GetNumber(std::string_view key) const;
  void Set(std::string_view key, std::string_view value);
  void SetNumber(std::string_view key, uint32_t value);
  void Erase(std::string_view key);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::map<std::string, std::string, std::less<>> values_;
};

// One value read from the default file, or stored into it with the file's other values
// read again first, so that two programs keep each other's keys. The store is told by
// its path; an empty path means the default.
std::optional<std::string> ReadStoredValue(std::string_view key, const std::string& path = {});
bool WriteStoredValue(std::string_view key, std::string_view value, const std::string& path = {});

}  // namespace platform
