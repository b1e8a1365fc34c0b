#pragma once

// The updater's own copy of the game's archive object, which also writes: entries are
// put in by appending (name and) data and a whole new index to the end of the file, then
// committing them with one 8-byte write of the header's index fields. Whatever moment
// the process dies at, the header names either the old index or the new one, and both
// point at bytes that were made durable before the header was written.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/file.h"

namespace updater {

constexpr char kArchiveMagic[] = "QNC001";
constexpr size_t kArchiveMagicBytes = 6;
// An archive that would grow past this is not written: its offsets are 32-bit.
constexpr uint64_t kMaxArchiveBytes = 0xFFFFFFFFu;

struct ArchiveIndexRecord {
  uint32_t nameOffset = 0;
  uint32_t nameLength = 0;  // the terminating zero byte included
  uint32_t dataOffset = 0;
  uint32_t dataSize = 0;
  uint32_t reserved = 0;  // kept as read; 0 in added records
};

// One per index record, in record order. A record whose name or data do not lie
// inside the file, or whose name has no zero byte within its length, is kept (and
// written back as it was) but has no name and is never matched.
struct ArchiveEntry {
  uint32_t dataOffset = 0;
  uint32_t dataSize = 0;
  std::string name;
  bool matchable = false;
};

class classArchive {
 public:
  // The longest path kept.
  static constexpr size_t kPathBytes = 999;

  // path is a Shift-JIS name mapped by the given rules: the update's own archives are
  // game names of the current folder, the installed ones lie under the install folder.
  classArchive(std::string_view path, platform::PathRules rules);

  // Reads the index; an archive that cannot be opened (the last error says why) or
  // whose header or index do not lie inside it (ERROR_FILE_CORRUPT) has no entries and
  // is not Intact.
  void ReadIndex();
  // The data of the first matching entry (ASCII letters folded); false when there is
  // none or its data cannot be read whole.
  bool ReadFile(const char* name, std::vector<uint8_t>& bytes);
  void Release();

  // The two commits of the writers: a whole new index is appended, made durable and
  // then named by the header. UpdateEntry re-points the first entry of that name;
  // AddEntry appends a record. False, with the file as it was committed before, when
  // the archive cannot be opened, is no longer as its index was read, would grow past
  // kMaxArchiveBytes, or a write or sync fails. The header write is left to be synced
  // with the next commit of this archive or by SyncHeader.
  bool UpdateEntry(const char* name, uint32_t dataOffset, uint32_t dataSize);
  bool AddEntry(uint32_t nameOffset, uint32_t nameLength, uint32_t dataOffset, uint32_t dataSize);
  bool SyncHeader();

  // Whether the header and the index lie inside the file (after ReadIndex).
  bool Intact() const { return intact_; }
  // The size of the file when its index was read or last committed.
  uint64_t FileSize() const { return fileSize_; }
  // Reads the index again when the header no longer names the one held.
  void RefreshIndex();
  // The first matchable entry of the name, or -1.
  int FindEntry(const char* name);

  std::vector<ArchiveEntry> entries;
  std::vector<ArchiveIndexRecord> records;
  std::string path;
  bool indexLoaded = false;
  int32_t entryCount = 0;

  // The file for writing, opened on first use and kept until SyncHeader or Release, so
  // that one sync covers what was appended through it. Readers may open it meanwhile.
  platform::File& WritableFile();
  // Whether the header still names the index held (ERROR_FILE_CORRUPT when not).
  bool Unchanged(platform::File& file);

 private:
  void EnsureIndex();
  bool CommitIndex(platform::File& file, std::vector<ArchiveIndexRecord> newRecords);

  platform::PathRules rules_;
  platform::File writing_;
  bool intact_ = false;
  uint32_t indexOffset_ = 0;
  uint32_t indexSize_ = 0;
  uint64_t fileSize_ = 0;
};

// The source archive of the last P line; null for plain files.
extern std::unique_ptr<classArchive> g_patchArchive;
// Files and entries actually rewritten.
extern std::atomic<int32_t> g_updatedCount;

// Puts the source (from g_patchArchive when it holds it, else the plain file of the
// current folder) into the installed archive as the entry: true when the entry now holds
// those bytes. A source that cannot be read whole is false, never an emptied entry.
bool UpdateArchiveEntry(const std::string& archivePath, const std::string& sourceName, const std::string& entryName);
// The whole of a file; false (the last error says why) when it cannot be opened, is
// larger than an archive may be, or reads short.
bool ReadWholeFile(const std::string& name, platform::PathRules rules, std::vector<uint8_t>& bytes);
// Makes the header written by the last UpdateArchiveEntry durable.
bool SyncArchiveHeaders();
// Forgets the archive that UpdateArchiveEntry keeps between calls.
void ResetArchiveWriterForTest();

}  // namespace updater
