#pragma once

// The update list "UpDate.lst" of the folder the updater runs in: one operation a line,
// a letter and up to three white-space separated words (Shift-JIS names).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace updater {

// Lines past the 512th kept one are ignored.
constexpr size_t kMaxListLines = 512;
// What one read of a line takes, its line end left out; a longer line is read as
// several lines of this length and what is left.
constexpr size_t kMaxListLineBytes = 255;

constexpr char kListFileName[] = "UpDate.lst";

// The kept lines: each names one operation, 'C', 'R', 'I', 'P', 'E' or 'N'.
struct UpdateListRecord {
  std::array<uint8_t, kMaxListLines> lineOps{};
  // C and R: the file; I and P: the archive (empty for a P alone).
  std::array<std::string, kMaxListLines> lineNames;
  // I: the source file and the entry it becomes.
  std::array<std::string, kMaxListLines> lineSources;
  std::array<std::string, kMaxListLines> lineEntries;
  int32_t lineCount = 0;
};

extern UpdateListRecord UpdateList;

enum class ListStatus {
  Read,
  NotOpened,
  NothingKept,
  // The whole list is refused: a kept line names a file that would leave its folder or
  // is a pattern. badLine says which.
  Refused,
};

struct ListResult {
  ListStatus status = ListStatus::NotOpened;
  std::string badLine;
};

// Parses the text of a list into the record, replacing what it held.
ListResult ParseUpdateList(std::string_view text, UpdateListRecord& list);

// Reads kListFileName from the current folder into UpdateList; Read when at least one
// line was kept and none refused the list.
ListResult ReadUpdateList();

}  // namespace updater
