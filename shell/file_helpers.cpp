/*
 * Wraps platform file calls for Shift-JIS game paths. It turns file times from Unix nanoseconds
 * into broken-down local time, checks whether files and folders exist, searches for a byte while
 * stepping over double-byte characters, and creates a folder together with every folder above it.
 * Each walk over a path steps with platform::NextChar, so a 0x5C trail byte is never mistaken for
 * a separator.
 */
#include "shell/file_helpers.h"

#include <ctime>
#include <string>
#include <vector>

#include "platform/core/crt.h"
#include "platform/core/file.h"
#include "platform/core/path.h"

namespace {

constexpr int64_t kNanosPerSecond = 1000000000;
constexpr int64_t kNanosPerMilli = 1000000;

bool IsFolder(const char* path) { return platform::GetPathKind(path) == platform::PathKind::Folder; }

FileTimeLocal ToLocal(int64_t unixNanos) {
  int64_t seconds = unixNanos / kNanosPerSecond;
  int64_t nanos = unixNanos % kNanosPerSecond;
  // Floor division for times before the epoch: -1 ns gives second -1 and 999999999 ns, not second
  // 0 and -1 ns.
  if (nanos < 0) {
    nanos += kNanosPerSecond;
    --seconds;
  }
  const time_t time = static_cast<time_t>(seconds);
  tm local{};
  // A time localtime_r cannot convert comes out all zero, the same as no time.
  if (localtime_r(&time, &local) == nullptr) return {};
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int32_t>(nanos / kNanosPerMilli)};
}

void Store(FileTimeLocal* out, int64_t unixNanos) {
  if (out != nullptr) *out = ToLocal(unixNanos);
}

// The byte positions just after each backslash that separates or ends a component; a
// 0x5C trail byte belongs to its character.
std::vector<size_t> SeparatorEnds(const char* path) {
  std::vector<size_t> ends;
  for (const char* p = path; *p != '\0'; p = platform::NextChar(p)) {
    if (*p == '\\') ends.push_back(static_cast<size_t>(p - path) + 1);
  }
  return ends;
}

}  // namespace

bool GetFileTimes(const char* path, FileTimeLocal* creation, FileTimeLocal* access, FileTimeLocal* write) {
  for (FileTimeLocal* out : {creation, access, write}) {
    // Zeroed before the lookup, so a file that cannot be opened leaves zero times in every given
    // output.
    if (out != nullptr) *out = {};
  }
  platform::FileTimes times;
  if (!platform::GetFileTimes(path, &times, platform::ShareMode::Yielding)) return false;
  Store(creation, times.creation);
  Store(access, times.lastAccess);
  Store(write, times.lastWrite);
  return true;
}

bool FileExists(const char* path) { return path != nullptr && platform::GameFileMatches(path); }

bool DirectoryExists(const char* path) {
  if (path == nullptr) return false;
  std::string folder = path;
  const std::vector<size_t> ends = SeparatorEnds(path);
  // Only one trailing backslash is dropped. "save\\" is tested as "save", and a lone "\\" becomes
  // empty and gives false.
  if (!ends.empty() && ends.back() == folder.size()) folder.pop_back();
  return !folder.empty() && IsFolder(folder.c_str());
}

const char* StrChrDbcs(const char* text, char byte) {
  if (text == nullptr) return nullptr;
  for (const char* p = text; *p != '\0'; p = platform::NextChar(p)) {
    if (*p == byte) return p;
  }
  return nullptr;
}

bool CreateDirectoryPath(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  // Fast path: the folder exists already, or its parent does and one creation is enough.
  if (IsFolder(path) || platform::CreateDirectory(path)) return true;
  const std::string full = path;
  std::vector<size_t> ends = SeparatorEnds(path);
  // "a\\b\\c" gives the prefixes "a\\", "a\\b\\" and "a\\b\\c". A path that ends in a backslash
  // adds nothing, because its last prefix is already the whole path.
  if (ends.empty() || ends.back() != full.size()) ends.push_back(full.size());
  for (const size_t end : ends) {
    const std::string prefix = full.substr(0, end);
    // Prefixes that already exist are skipped. The first creation that fails returns false and
    // keeps the folders made so far.
    if (!IsFolder(prefix.c_str()) && !platform::CreateDirectory(prefix.c_str())) return false;
  }
  return true;
}
