/*
 * Maps Shift-JIS names to disk paths one component at a time. Map cuts the name at a zero byte and
 * CheckedResolve checks its length and, for game names, its form. Resolve then tries each
 * component with lstat and falls back to FindFolded's letter-folded scan of the folder. Every walk
 * over characters goes through NextNameChar, so two-byte characters stay whole while "/" never
 * hides inside one. GameFileMatches maps the name the same way, then matches a wildcard last
 * component with MatchesPattern, comparing character by character.
 */
#include "platform/core/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/crt.h"
#include "platform/core/last_error.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Like NextChar, but "/" is never taken as a trail byte: it cannot be one, and a
// separator hidden in a component would reappear as a separator in its UTF-8 form.
const char* NextNameChar(const char* p) {
  // When a lead byte is followed by "/", only the lead byte is taken, so the "/" is seen as a
  // separator on the next step.
  const char* next = NextChar(p);
  return (next == p + 2 && p[1] == '/') ? p + 1 : next;
}

std::vector<std::string> SplitComponents(const std::string& name) {
  // Starts with one empty component, and each separator opens a new one. "a\b" gives {"a","b"},
  // "\a" gives {"","a"} and "a\\b" gives {"a","","b"}. A 0x5C trail byte stays inside its
  // character.
  std::vector<std::string> components(1);
  for (const char* p = name.c_str(); *p != '\0';) {
    const char* next = NextNameChar(p);
    if (next == p + 1 && IsSeparator(*p)) {
      components.emplace_back();
    } else {
      components.back().append(p, next);
    }
    p = next;
  }
  return components;
}

bool IsRooted(const std::string& name) { return !name.empty() && IsSeparator(name[0]); }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasDrive(const std::string& name) {
  return name.size() >= 2 && FoldAscii(name[0]) >= 'a' && FoldAscii(name[0]) <= 'z' && name[1] == ':';
}

// Equal with the ASCII letters of single-byte characters folded; a trail byte is
// compared as it is, so that two different double-byte characters never match.
bool EqualFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // q steps by a's character lengths. The equal sizes keep q[1] inside b, and any byte difference
  // ends the compare.
  for (const char *p = a.c_str(), *q = b.c_str(); *p != '\0';) {
    const char* next = NextNameChar(p);
    if (next == p + 1) {
      if (FoldAscii(*p) != FoldAscii(*q)) return false;
    } else if (p[1] != q[1] || *p != *q) {
      return false;
    }
    q += next - p;
    p = next;
  }
  return true;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string Join(const std::string& folder, const std::string& entry) {
  if (folder.empty()) return entry;
  return folder.back() == '/' ? folder + entry : folder + "/" + entry;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The smallest entry of the folder whose Shift-JIS form equals the component with the
// letters folded; entries without a CP932 form cannot be named by the game.
std::optional<std::string> FindFolded(const std::string& folder, const std::string& sjis) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    // The entries for the folder itself and its parent are never candidates.
    if (name == "." || name == "..") continue;
    const std::optional<std::string> entrySjis =
        IsAscii(name) ? std::optional<std::string>(name) : Utf8ToShiftJis(name);
    if (!entrySjis || !EqualFolded(*entrySjis, sjis)) continue;
    // The byte-order minimum makes the choice independent of readdir's order.
    if (!best || name < *best) best = std::string(name);
  }
  return best;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t Resolve(const std::vector<std::string>& components, std::string path, std::string& utf8Path) {
  size_t last = components.size();
  while (last > 0 && (components[last - 1].empty() || components[last - 1] == ".")) --last;
  for (size_t i = 0; i < last; ++i) {
    const std::string& sjis = components[i];
    // Inner empty and "." components add nothing, so "a\\b" and "a\.\b" both map to "a/b".
    if (sjis.empty() || sjis == ".") continue;
    std::string entry = ShiftJisToUtf8(sjis);
    struct stat st;
    if (lstat(Join(path, entry).c_str(), &st) != 0) {
      // Errors other than a missing entry end the mapping with their own code.
      if (errno != ENOENT) return ErrorFromErrno(errno);
      if (std::optional<std::string> found = FindFolded(path, sjis)) {
        entry = std::move(*found);
      } else if (i + 1 < last) {
        return ERROR_PATH_NOT_FOUND;
      }
    }
    path = Join(path, entry);
    // stat follows links, so a link to a folder counts as a folder here.
    if (i + 1 < last && !IsFolder(path)) return ERROR_PATH_NOT_FOUND;
  }
  // A name whose components were all skipped, such as ".", maps to the current folder.
  utf8Path = path.empty() ? "." : path;
  return ERROR_SUCCESS;
}

bool IsRefusedGameName(const std::string& name, const std::vector<std::string>& components) {
  return IsRooted(name) || HasDrive(name) || std::find(components.begin(), components.end(), "..") != components.end();
}

uint32_t CheckedResolve(const std::string& name, bool gameFolder, std::string& utf8Path) {
  if (name.size() > (gameFolder ? kMaxPathBytes : kMaxPlayerPathBytes)) return ERROR_FILENAME_EXCED_RANGE;
  if (name.empty()) return ERROR_PATH_NOT_FOUND;
  const std::vector<std::string> components = SplitComponents(name);
  if (gameFolder && IsRefusedGameName(name, components)) return ERROR_ACCESS_DENIED;
  // A rooted player name starts from "/", and its empty first component is skipped by Resolve.
  return Resolve(components, IsRooted(name) ? "/" : "", utf8Path);
}

// Whether the text's last character is a single-byte separator.
bool EndsInSeparator(const std::string& text) {
  const char* last = nullptr;
  // The walk must run forward, because a final 0x5C byte cannot be told from a trail byte by
  // looking back.
  for (const char* p = text.c_str(); *p != '\0'; p = NextNameChar(p)) last = p;
  return last != nullptr && NextNameChar(last) == last + 1 && IsSeparator(*last);
}

uint32_t Map(std::string_view sjisName, bool gameFolder, std::string& utf8Path) {
  // find gives npos when there is no zero byte, and substr then keeps the whole view.
  const std::string name(sjisName.substr(0, sjisName.find('\0')));
  const uint32_t code = CheckedResolve(name, gameFolder, utf8Path);
  SetLastError(code);
  return code;
}

// The one- and two-byte characters of a Shift-JIS text, each a copy of its own.
std::vector<std::string> CharactersOf(const std::string& text) {
  std::vector<std::string> characters;
  for (const char* p = text.c_str(); *p != '\0';) {
    const char* next = NextNameChar(p);
    characters.emplace_back(p, next);
    p = next;
  }
  return characters;
}

bool SameCharacterFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.size() == 1 ? FoldAscii(a[0]) == FoldAscii(b[0]) : a == b;
}

// "*" takes any run of characters, "?" one; the last "*" seen is widened on a mismatch.
bool MatchesPattern(const std::vector<std::string>& pattern, const std::vector<std::string>& name) {
  // Greedy match with a fallback to the last star. "a*c" against "abcbc" first fails at the second
  // "b", then the star is widened until it takes "bcb" and the final "c" matches.
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string::npos;
  size_t starFrom = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == "*") {
      star = p++;
      starFrom = n;
    } else if (p < pattern.size() && (pattern[p] == "?" || SameCharacterFolded(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++starFrom;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == "*") ++p;
  return p == pattern.size();
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderHoldsFileMatching(const std::string& folder, const std::string& sjisPattern) {
  // "*.*" becomes "*", so names without a dot match too.
  const std::vector<std::string> pattern = CharactersOf(sjisPattern == "*.*" ? std::string("*") : sjisPattern);
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return false;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::optional<std::string> entrySjis =
        IsAscii(name) ? std::optional<std::string>(name) : Utf8ToShiftJis(name);
    // stat follows links, so a link to a file matches and a folder never does. The first match
    // ends the scan.
    if (entrySjis && MatchesPattern(pattern, CharactersOf(*entrySjis)) && IsRegularFile(Join(folder, entry->d_name))) {
      return true;
    }
  }
  return false;
}

size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xC0 && lead < 0xE0) return 2;
  // Continuation and other stray bytes count as one, so malformed text still advances.
  return 1;
}

}  // namespace

std::string ToShiftJisPath(std::string_view utf8Path) {
  std::string result;
  while (!utf8Path.empty()) {
    // The min keeps a sequence cut short at the end from reading past the text.
    const size_t length = std::min(Utf8SequenceLength(static_cast<unsigned char>(utf8Path[0])), utf8Path.size());
    const std::string_view character = utf8Path.substr(0, length);
    utf8Path.remove_prefix(length);
    if (character == "/") {
      result += '\\';
      continue;
    }
    // One-way forms (U+00A5 as 0x5C, for one) would read back as other characters.
    const std::optional<std::string> sjis = Utf8ToShiftJis(character);
    // A character is taken in Shift-JIS only when that form converts back to the same UTF-8 bytes.
    result += (sjis && ShiftJisToUtf8(*sjis) == character) ? *sjis : std::string(character);
  }
  return result;
}

uint32_t MapGamePath(std::string_view sjisName, std::string& utf8Path) {
  return Map(sjisName, true, utf8Path);
}

uint32_t MapPlayerPath(std::string_view sjisName, std::string& utf8Path) {
  return Map(sjisName, false, utf8Path);
}

uint32_t CheckGameName(std::string_view sjisName) {
  const std::string name(sjisName.substr(0, sjisName.find('\0')));
  return IsRefusedGameName(name, SplitComponents(name)) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

std::string JoinShiftJisPath(std::string_view sjisFolder, std::string_view sjisName) {
  std::string joined(sjisFolder.substr(0, sjisFolder.find('\0')));
  if (!joined.empty() && !EndsInSeparator(joined)) joined += '\\';
  joined += sjisName.substr(0, sjisName.find('\0'));
  return joined;
}

uint32_t MapPathUnder(std::string_view sjisFolder, std::string_view sjisName, std::string& utf8Path) {
  if (const uint32_t code = CheckGameName(sjisName); code != ERROR_SUCCESS) {
    SetLastError(code);
    return code;
  }
  return MapPlayerPath(JoinShiftJisPath(sjisFolder, sjisName), utf8Path);
}

bool GameFileMatches(std::string_view sjisName) {
  std::string mapped;
  // Mapping first refuses bad names and missing folders, and sets the last error. A missing last
  // component keeps its spelling, so a pattern survives into the mapped path.
  if (MapGamePath(sjisName, mapped) != ERROR_SUCCESS) return false;
  const std::string pattern = SplitComponents(std::string(sjisName.substr(0, sjisName.find('\0')))).back();
  if (pattern.find_first_of("*?") == std::string::npos) return IsRegularFile(mapped);
  // A pattern is never "" or ".", so it is the mapped path's last component.
  const size_t slash = mapped.rfind('/');
  return FolderHoldsFileMatching(slash == std::string::npos ? "." : mapped.substr(0, slash), pattern);
}

}  // namespace platform
