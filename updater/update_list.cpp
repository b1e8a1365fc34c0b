#include "updater/update_list.h"

#include <vector>

#include "platform/core/crt.h"
#include "platform/core/file.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"

namespace updater {

UpdateListRecord UpdateList;

namespace {

// The white space that a TAB of the C scanner's format matches.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::vector<std::string> WordsOf(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !IsSpace(text[at])) ++at;
    if (at > start) words.emplace_back(text.substr(start, at - start));
  }
  return words;
}

bool HasPatternCharacter(const std::string& name) {
  for (const char* p = name.c_str(); *p != '\0'; p = platform::NextChar(p)) {
    if (platform::NextChar(p) == p + 1 && (*p == '*' || *p == '?')) return true;
  }
  return false;
}

// A name that would leave its folder, or that the existence checks would take as a
// pattern.
bool IsRefusedName(const std::string& name) {
  return platform::CheckGameName(name) != platform::ERROR_SUCCESS || HasPatternCharacter(name);
}

enum class LineKind { Skipped, Kept, Refused };

// Fills index `at` of the list from the line; the words a letter does not use are left out.
LineKind ParseLine(std::string_view line, UpdateListRecord& list, size_t at) {
  if (line.empty()) return LineKind::Skipped;
  const char op = line[0];
  const std::vector<std::string> words = WordsOf(line.substr(1));
  std::string name, source, entry;
  switch (op) {
    case 'C':
    case 'R':
      if (words.empty()) return LineKind::Skipped;
      name = words[0];
      break;
    case 'I':
      if (words.size() < 2) return LineKind::Skipped;
      name = words[0];
      source = words[1];
      entry = words.size() > 2 ? words[2] : words[1];
      break;
    case 'P':
      if (!words.empty()) name = words[0];
      break;
    case 'E':
    case 'N':
      break;
    default:
      return LineKind::Skipped;
  }
  if (IsRefusedName(name) || IsRefusedName(source)) return LineKind::Refused;
  list.lineOps[at] = static_cast<uint8_t>(op);
  list.lineNames[at] = std::move(name);
  list.lineSources[at] = std::move(source);
  list.lineEntries[at] = std::move(entry);
  return LineKind::Kept;
}

}  // namespace

ListResult ParseUpdateList(std::string_view text, UpdateListRecord& list) {
  list = UpdateListRecord();
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line longer than one read is read as several lines.
    do {
      if (static_cast<size_t>(list.lineCount) == kMaxListLines) return {ListStatus::Read, {}};
      const std::string_view piece = line.substr(0, kMaxListLineBytes);
      line.remove_prefix(piece.size());
      // The scanner stops at a zero byte as at the line's end.
      const LineKind kind = ParseLine(piece.substr(0, piece.find('\0')), list, static_cast<size_t>(list.lineCount));
      if (kind == LineKind::Refused) {
        list = UpdateListRecord();
        return {ListStatus::Refused, std::string(piece)};
      }
      if (kind == LineKind::Kept) ++list.lineCount;
    } while (!line.empty());
  }
  return {list.lineCount > 0 ? ListStatus::Read : ListStatus::NothingKept, {}};
}

ListResult ReadUpdateList() {
  UpdateList = UpdateListRecord();
  platform::File file = platform::File::OpenRead(kListFileName, platform::ShareMode::Shared);
  if (!file.IsOpen()) return {ListStatus::NotOpened, {}};
  const int64_t size = file.Size();
  // A list this large is refused unread, so that what is read stays bounded; a real list
  // is a few kilobytes.
  constexpr int64_t kMaxListBytes = 16 << 20;
  if (size < 0 || size > kMaxListBytes) return {ListStatus::NotOpened, {}};
  std::string text(static_cast<size_t>(size), '\0');
  if (file.Read(text.data(), static_cast<uint32_t>(text.size())) != text.size()) return {ListStatus::NotOpened, {}};
  return ParseUpdateList(text, UpdateList);
}

}  // namespace updater
