/*
 * Keeps named byte values in a sorted map and moves them to and from a text file with one value
 * per line. Load checks the file's size, reads it whole, splits each line at its first unescaped
 * "=" and unescapes both halves. Save escapes every pair and hands the text to a ReplaceWriter.
 * Get, Set and Erase touch only the map, so changes reach the disk only through Save.
 * ReadStoredValue and WriteStoredValue each load a fresh store from the file.
 */
#include "platform/core/key_value_store.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/core/file.h"
#include "platform/core/path.h"

namespace platform {
namespace {

// Far above what a settings file holds; a larger file is not ours.
constexpr std::uintmax_t kMaxStoreBytes = 1 << 20;

// One line per value, "key=value": a backslash, a line break or (in a key) "=" is
// written as a backslash and a letter, so that any bytes survive.
std::string Escape(std::string_view text, bool key) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '=' && key) {
      out += "\\e";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the end is kept. Any other escaped byte stands for itself, so "\\" gives
    // one backslash.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'e': out += '='; break;
      default: out += text[i]; break;
    }
  }
  return out;
}

// The first "=" that no backslash escapes.
size_t KeyEnd(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      // The escaped byte is skipped. In "\\=x" the "=" at index 2 ends the key, which unescapes to
      // one backslash.
      ++i;
    } else if (line[i] == '=') {
      return i;
    }
  }
  return std::string_view::npos;
}

std::string ConfigFolder() {
  if (const char* own = std::getenv("QUONGAME_CONFIG_HOME"); own && *own) return own;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/quongame";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/quongame";
}

}  // namespace

KeyValueStore::KeyValueStore(std::string path) : path_(std::move(path)) {}

std::string KeyValueStore::DefaultPath() { return ConfigFolder() + "/settings"; }

bool KeyValueStore::Load() {
  // Cleared first, so every failure below leaves the store empty.
  values_.clear();
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path_, error);
  // A missing file fails here, and a file over 1 MiB is refused without being read.
  if (error || size > kMaxStoreBytes) return false;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    const size_t end = KeyEnd(line);
    // Lines with no "=" or with an empty key are skipped. A repeated key keeps the value of its
    // last line.
    if (end == std::string::npos || end == 0) continue;
    values_[Unescape(std::string_view(line).substr(0, end))] = Unescape(std::string_view(line).substr(end + 1));
  }
  return true;
}

bool KeyValueStore::Save() const {
  std::error_code error;
  // The error is not checked; the result rests on the writer's Open, Write and Commit.
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
  std::string text;
  // The map runs in key byte order, so the file is written sorted by key.
  for (const auto& [key, value] : values_) text += Escape(key, true) + "=" + Escape(value, false) + "\n";
  ReplaceWriter writer;
  // The writer takes a Shift-JIS name, so the disk path goes through ToShiftJisPath first.
  return writer.Open(ToShiftJisPath(path_).c_str(), PathRules::Player) && writer.Write(text.data(), text.size()) &&
         writer.Commit();
}

std::optional<std::string> KeyValueStore::Get(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::optional<uint32_t> KeyValueStore::GetNumber(std::string_view key) const {
  const std::optional<std::string> text = Get(key);
  if (!text || text->empty()) return std::nullopt;
  uint32_t value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  // from_chars refuses a sign, a leading space and a value above 4294967295. The stop check also
  // refuses trailing bytes, such as the x of "42x".
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

void KeyValueStore::Set(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
}

void KeyValueStore::SetNumber(std::string_view key, uint32_t value) { Set(key, std::to_string(value)); }

void KeyValueStore::Erase(std::string_view key) {
  const auto found = values_.find(key);
  if (found != values_.end()) values_.erase(found);
}

std::optional<std::string> ReadStoredValue(std::string_view key, const std::string& path) {
  KeyValueStore store(path.empty() ? KeyValueStore::DefaultPath() : path);
  store.Load();
  return store.Get(key);
}

bool WriteStoredValue(std::string_view key, std::string_view value, const std::string& path) {
  KeyValueStore store(path.empty() ? KeyValueStore::DefaultPath() : path);
  // A file that fails to load gives an empty store, so Save then writes this key alone.
  store.Load();
  store.Set(key, value);
  return store.Save();
}

}  // namespace platform
