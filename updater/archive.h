#pragma once

// The updater's own copy of the game's archive object, which also writes. Entries are
// put in by appending (name and) data to the end of the file; the index held in memory
// takes them, and a commit appends that whole index once, makes it durable and then
// names it with one 8-byte write of the header's index fields. Whatever moment the
// process dies at, the header names either the old index or the new one, and both
// point at bytes that were made durable before the header was written. Entries put in
// one after the other are committed together: the archive grows by their data and one
// index.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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

// One per index record, in record order. A record whose name is empty (its first byte,
// or its length, zero) or longer than any name looked for is kept and written back as it
// was, but never matched.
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
  classArchive(const classArchive&) = delete;
  classArchive& operator=(const classArchive&) = delete;

  // Reads the index, which is then loaded. An archive that cannot be opened (the last error says why) has no
  // entries and is not Intact; nor is one whose header, index or any record's name or
  // data do not lie inside it (ERROR_FILE_CORRUPT): bytes appended to it could become
  // part of such a record, so that what the archive holds would change under a writer.
  void ReadIndex();
  // The data of the first matching entry (ASCII letters folded); false when there is
  // none or its data cannot be read whole.
  bool ReadFile(const char* name, std::vector<uint8_t>& bytes);
  // Forgets the index and anything put in but not committed.
  void Release();

  // The two changes of the index held: UpdateEntry re-points the first entry of that
  // name, AddEntry appends a record for a name and data already appended. Neither
  // touches the file's index or header; Commit does. UpdateEntry is false when there is
  // no such entry; AddEntry when the record would reach past the end of the file or the
  // archive cannot be opened for writing.
  bool UpdateEntry(const char* name, uint32_t dataOffset, uint32_t dataSize);
  bool AddEntry(uint32_t nameOffset, uint32_t nameLength, uint32_t dataOffset, uint32_t dataSize);
  // Appends the name (for a new entry) and the data at the end of the file and points
  // the index held at them. False, with nothing the index names changed, when the file
  // cannot be written or would grow past kMaxArchiveBytes once its index is appended.
  bool PutEntry(const std::string& name, const std::vector<uint8_t>& bytes);
  // Appends the index held, makes it and everything appended before it durable, then
  // writes the header's index fields. False, with the file as it was committed before,
  // when the header no longer names the index that was read, or a write or sync fails.
  // Nothing to commit is true.
  bool Commit();
  // Makes the last header write durable and lets other writers in again.
  bool SyncHeader();

  // Whether the header, the index and every record lie inside the file (after ReadIndex).
  bool Intact() const { return intact_; }
  // Reads the index again when the header no longer names the one held; an index with
  // changes not yet committed is kept.
  void RefreshIndex();
  // The first matchable entry of the name, or -1.
  int FindEntry(const char* name);

  std::vector<ArchiveEntry> entries;
  // The index held, read only: one record per entry, as many as entries.size().
  const std::vector<ArchiveIndexRecord>& records{records_};
  std::string path;
  bool indexLoaded = false;

 private:
  void EnsureIndex();
  // The file for writing, opened on first use and kept until SyncHeader or Release, so
  // that one sync covers what was appended through it. Readers may open it meanwhile.
  platform::File& WritableFile();
  // Whether the header still names the index that was read or last committed
  // (ERROR_FILE_CORRUPT when not).
  bool Unchanged(platform::File& file);

  std::vector<ArchiveIndexRecord> records_;
  // Each matchable name, its ASCII letters folded, to the first entry of it.
  std::unordered_map<std::string, size_t> firstOfName_;
  platform::PathRules rules_;
  platform::File writing_;
  bool intact_ = false;
  // The index held differs from the one the header names.
  bool uncommitted_ = false;
  uint32_t indexOffset_ = 0;
  uint32_t indexSize_ = 0;
  // The end of the file as read, appended to and committed.
  uint64_t fileSize_ = 0;
};

// The source archive of the last P line; null for plain files.
extern std::unique_ptr<classArchive> g_patchArchive;
// Files and entries actually rewritten.
extern std::atomic<int32_t> g_updatedCount;

// Puts the source (from g_patchArchive when it holds it, else the plain file of the
// current folder) into the installed archive as the entry: true when the archive's
// index held now gives those bytes for it. A source that cannot be read whole is false,
// never an emptied entry. What is put in becomes part of the archive with the next
// SyncArchiveHeaders; putting into another archive commits the one before first.
bool UpdateArchiveEntry(const std::string& archivePath, const std::string& sourceName, const std::string& entryName);
// The whole of a file; false (the last error says why) when it cannot be opened, is
// larger than an archive may be, or reads short.
bool ReadWholeFile(const std::string& name, platform::PathRules rules, std::vector<uint8_t>& bytes);
// Commits what UpdateArchiveEntry put in since the last call, with one index, and makes
// the header that names it durable. False, the archive as it was before, when that
// fails; the entries stay held, so a second call tries again.
bool SyncArchiveHeaders();
// Forgets the archive that UpdateArchiveEntry keeps between calls.
void ResetArchiveWriterForTest();

}  // namespace updater
