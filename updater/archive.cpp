/*
 * Reads and writes the packed archives the game loads: a 24-byte header whose fields at offset 16
 * name an index of 20-byte little-endian records, each pointing at a name and a data block in the
 * same file. ReadIndex checks every record lies inside the file and builds a lookup keyed by
 * ASCII-folded name. PutEntry appends names and data through one held read-write handle, and
 * Commit appends a whole fresh index and only then rewrites the header fields, so the previous
 * index stays valid until the new one is durable. UpdateArchiveEntry keeps one writer across
 * consecutive calls on the same archive, so their entries share one committed index;
 * SyncArchiveHeaders commits it when the archive changes or the run ends.
 */
#include "updater/archive.h"

#include <algorithm>
#include <cstring>

#include "platform/core/crt.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"

namespace updater {

std::unique_ptr<classArchive> g_patchArchive;
// Counts only entries actually written; entries skipped as unchanged or empty do not count.
std::atomic<int32_t> g_updatedCount{0};

namespace {

// The header size; the index offset and index size fields start 16 bytes in.
constexpr uint32_t kHeaderBytes = 24;
constexpr uint32_t kIndexFields = 16;
// Five little-endian 32-bit fields: name offset, name length, data offset, data size and a
// reserved field.
constexpr uint32_t kRecordBytes = 20;
// No name the updater looks for is longer, so a longer one is never read whole.
constexpr uint32_t kLongestName = platform::kMaxPathBytes;

// Little-endian: bytes 01 02 00 00 load as 0x201, which is 513.
uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void StoreU32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Subtracting, instead of adding offset and size, cannot overflow once offset is checked against
// fileSize. With offset 10 in a 15-byte file, size 5 fits and size 6 does not.
bool Inside(uint64_t offset, uint64_t size, uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

bool RecordInside(const ArchiveIndexRecord& record, uint64_t fileSize) {
  return Inside(record.nameOffset, record.nameLength, fileSize) && Inside(record.dataOffset, record.dataSize, fileSize);
}

// Reads the names of records inside the file, up to their first zero byte or their
// length, as the game reads them; empty when longer than any name looked for or not
// readable. Names that lie close together, as an installer writes them, come from one
// read of the file.
class NameReader {
 public:
  NameReader(platform::File& file, uint64_t fileSize) : file_(file), fileSize_(fileSize) {}

  std::string Read(const ArchiveIndexRecord& record) {
    // One byte more than the longest name is read, so a name with no zero byte within that span
    // gets length kLongestName + 1 and is returned empty.
    const uint32_t want = std::min<uint32_t>(record.nameLength, kLongestName + 1);
    if (want == 0) return {};
    // The window is reread only when the name falls outside it. Names at 100, 110 and 125 are all
    // served by the single 4 KB read that starts at 100.
    if (record.nameOffset < at_ || static_cast<uint64_t>(record.nameOffset) + want > at_ + window_.size()) {
      at_ = record.nameOffset;
      // RecordInside has already checked nameOffset + nameLength against the file size, so the
      // clipped window still holds all want bytes.
      window_.resize(static_cast<size_t>(std::min<uint64_t>(std::max(want, kWindowBytes), fileSize_ - at_)));
      if (file_.ReadAt(at_, window_.data(), static_cast<uint32_t>(window_.size())) != window_.size()) {
        // A failed read leaves the window empty, so the next name forces a fresh read; this entry
        // becomes unmatchable.
        window_.clear();
        return {};
      }
    }
    const char* name = window_.data() + (record.nameOffset - at_);
    const size_t length = std::find(name, name + want, '\0') - name;
    return length <= kLongestName ? std::string(name, length) : std::string();
  }

 private:
  static constexpr uint32_t kWindowBytes = 4096;

  platform::File& file_;
  const uint64_t fileSize_;
  std::vector<char> window_;
  uint64_t at_ = 0;
};

std::string Folded(std::string_view name) {
  std::string folded(name);
  std::transform(folded.begin(), folded.end(), folded.begin(), platform::FoldAscii);
  return folded;
}

// Writes records in their vector order, in the same layout ReadIndex decodes, so a committed index
// is read back as the same list of records.
std::vector<uint8_t> IndexBytes(const std::vector<ArchiveIndexRecord>& records) {
  std::vector<uint8_t> bytes(records.size() * kRecordBytes);
  uint8_t* p = bytes.data();
  for (const ArchiveIndexRecord& record : records) {
    StoreU32(p, record.nameOffset);
    StoreU32(p + 4, record.nameLength);
    StoreU32(p + 8, record.dataOffset);
    StoreU32(p + 12, record.dataSize);
    StoreU32(p + 16, record.reserved);
    p += kRecordBytes;
  }
  return bytes;
}

// Sets the platform last error and returns false, so callers can fail and report why in a single
// return.
bool Fail(uint32_t code) {
  platform::SetLastError(code);
  return false;
}

// The installed archive that UpdateArchiveEntry writes, kept between calls so that its
// index is read once and what is put in is committed together.
std::unique_ptr<classArchive> writtenArchive;

}  // namespace

// Names longer than kPathBytes are cut to that length.
classArchive::classArchive(std::string_view name, platform::PathRules rules)
    : path(name.substr(0, std::min(name.size(), kPathBytes))), rules_(rules) {}

void classArchive::ReadIndex() {
  // Marked loaded before anything can fail, so a damaged archive is not reread on every lookup; it
  // stays empty, with intact_ false.
  indexLoaded = true;
  entries.clear();
  records_.clear();
  firstOfName_.clear();
  intact_ = false;
  uncommitted_ = false;
  platform::File file = platform::File::OpenRead(path.c_str(), platform::ShareMode::Shared, rules_);
  if (!file.IsOpen()) return;
  const int64_t size = file.Size();
  uint8_t header[kHeaderBytes];
  // Every early return after this point leaves file-corrupt as the last error. A failed open
  // returns before this and keeps whatever error the open set.
  platform::SetLastError(platform::ERROR_FILE_CORRUPT);
  if (size < kHeaderBytes || file.ReadAt(0, header, kHeaderBytes) != kHeaderBytes) return;
  const uint64_t fileSize = static_cast<uint64_t>(size);
  const uint32_t indexOffset = LoadU32(header + kIndexFields);
  const uint32_t indexSize = LoadU32(header + kIndexFields + 4);
  // Bytes past a whole record are ignored: an index size of 45 gives 2 records.
  const uint32_t count = indexSize / kRecordBytes;
  if (!Inside(indexOffset, static_cast<uint64_t>(count) * kRecordBytes, fileSize)) return;
  std::vector<uint8_t> index(static_cast<size_t>(count) * kRecordBytes);
  if (file.ReadAt(indexOffset, index.data(), static_cast<uint32_t>(index.size())) != index.size()) return;

  std::vector<ArchiveIndexRecord> read(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = index.data() + static_cast<size_t>(i) * kRecordBytes;
    read[i] = {LoadU32(p), LoadU32(p + 4), LoadU32(p + 8), LoadU32(p + 12), LoadU32(p + 16)};
    // One record pointing outside the file rejects the whole index.
    if (!RecordInside(read[i], fileSize)) return;
  }
  platform::SetLastError(platform::ERROR_SUCCESS);
  records_ = std::move(read);
  entries.resize(count);
  NameReader names(file, fileSize);
  for (uint32_t i = 0; i < count; ++i) {
    ArchiveEntry& entry = entries[i];
    entry.dataOffset = records_[i].dataOffset;
    entry.dataSize = records_[i].dataSize;
    entry.name = names.Read(records_[i]);
    entry.matchable = !entry.name.empty();
    // Keys are folded with FoldAscii, so lookups ignore ASCII case and "A.TXT" finds "a.txt". An
    // empty or overlong name gets no key.
    if (entry.matchable) firstOfName_.emplace(Folded(entry.name), i);
  }
  // These are stored only on success; RefreshIndex and Unchanged compare the header against them
  // to notice another writer's commit.
  indexOffset_ = indexOffset;
  indexSize_ = indexSize;
  fileSize_ = fileSize;
  intact_ = true;
}

void classArchive::RefreshIndex() {
  // Without a loaded index EnsureIndex will read it later. With puts not yet committed, rereading
  // would drop them.
  if (!indexLoaded || uncommitted_) return;
  platform::File file = platform::File::OpenRead(path.c_str(), platform::ShareMode::Shared, rules_);
  uint8_t fields[8];
  // A header naming the same index as before, on an index read intact, keeps the cache. A new
  // index, an unreadable file or an earlier damaged read all cause a reread.
  const bool same = file.IsOpen() && file.ReadAt(kIndexFields, fields, sizeof fields) == sizeof fields && intact_ &&
                    LoadU32(fields) == indexOffset_ && LoadU32(fields + 4) == indexSize_;
  if (!same) ReadIndex();
}

void classArchive::EnsureIndex() {
  if (!indexLoaded) ReadIndex();
}

int classArchive::FindEntry(const char* name) {
  EnsureIndex();
  const auto found = firstOfName_.find(Folded(name));
  return found != firstOfName_.end() ? static_cast<int>(found->second) : -1;
}

// Returns false with the last error set: not found, file-corrupt when the entry lies outside the
// file, or end-of-file on a short read.
bool classArchive::ReadFile(const char* name, std::vector<uint8_t>& bytes) {
  const int i = FindEntry(name);
  if (i < 0) return Fail(platform::ERROR_FILE_NOT_FOUND);
  const ArchiveEntry& entry = entries[static_cast<size_t>(i)];
  platform::File opened;
  // While a writer holds the file its handle reads what it appended.
  if (!writing_.IsOpen()) opened = platform::File::OpenRead(path.c_str(), platform::ShareMode::Shared, rules_);
  platform::File& file = writing_.IsOpen() ? writing_ : opened;
  if (!file.IsOpen()) return false;
  // The file may have shrunk since its index was read, unless this object writes it.
  const int64_t size = writing_.IsOpen() ? static_cast<int64_t>(fileSize_) : file.Size();
  if (size < 0 || !Inside(entry.dataOffset, entry.dataSize, static_cast<uint64_t>(size))) {
    return Fail(platform::ERROR_FILE_CORRUPT);
  }
  bytes.resize(entry.dataSize);
  if (file.ReadAt(entry.dataOffset, bytes.data(), entry.dataSize) == entry.dataSize) return true;
  bytes.clear();
  return Fail(platform::ERROR_HANDLE_EOF);
}

// Closes the held handle and forgets the index, so the next lookup reads it again from the file.
void classArchive::Release() {
  writing_.Close();
  entries.clear();
  records_.clear();
  firstOfName_.clear();
  indexLoaded = false;
  uncommitted_ = false;
}

platform::File& classArchive::WritableFile() {
  if (!writing_.IsOpen()) writing_ = platform::File::OpenReadWrite(path.c_str(), platform::ShareMode::Shared, rules_);
  return writing_;
}

bool classArchive::Unchanged(platform::File& file) {
  uint8_t fields[8];
  if (file.ReadAt(kIndexFields, fields, sizeof fields) != sizeof fields) return Fail(platform::ERROR_FILE_CORRUPT);
  // This succeeds only when the header still names the index this object read intact. Otherwise
  // another writer has committed since, and committing over it would drop that index.
  return (intact_ && LoadU32(fields) == indexOffset_ && LoadU32(fields + 4) == indexSize_) ||
         Fail(platform::ERROR_FILE_CORRUPT);
}

bool classArchive::UpdateEntry(const char* name, uint32_t dataOffset, uint32_t dataSize) {
  const int i = FindEntry(name);
  if (i < 0) return Fail(platform::ERROR_FILE_NOT_FOUND);
  records_[static_cast<size_t>(i)].dataOffset = dataOffset;
  records_[static_cast<size_t>(i)].dataSize = dataSize;
  entries[static_cast<size_t>(i)].dataOffset = dataOffset;
  entries[static_cast<size_t>(i)].dataSize = dataSize;
  uncommitted_ = true;
  return true;
}

// Records an entry whose name and data are already in the file; the name is read back from the
// file through the writing handle.
bool classArchive::AddEntry(uint32_t nameOffset, uint32_t nameLength, uint32_t dataOffset, uint32_t dataSize) {
  EnsureIndex();
  const ArchiveIndexRecord added{nameOffset, nameLength, dataOffset, dataSize, 0};
  // A record reaching past the end would make the committed archive one ReadIndex refuses.
  if (!RecordInside(added, fileSize_)) return Fail(platform::ERROR_INVALID_PARAMETER);
  platform::File& file = WritableFile();
  if (!file.IsOpen()) return false;
  ArchiveEntry entry;
  entry.dataOffset = dataOffset;
  entry.dataSize = dataSize;
  entry.name = NameReader(file, fileSize_).Read(added);
  entry.matchable = !entry.name.empty();
  if (entry.matchable) firstOfName_.emplace(Folded(entry.name), records_.size());
  records_.push_back(added);
  entries.push_back(std::move(entry));
  uncommitted_ = true;
  return true;
}

bool classArchive::PutEntry(const std::string& name, const std::vector<uint8_t>& bytes) {
  // For an existing name only the data is appended and its record repointed; for a new name the
  // name and a zero byte are appended before the data.
  const bool replacing = FindEntry(name.c_str()) >= 0;
  platform::File& file = WritableFile();
  if (!file.IsOpen()) return false;
  // Other writers are kept out while the file is held: its end is the one known.
  const uint64_t at = fileSize_;
  const std::string stored = replacing ? std::string() : name + '\0';
  const uint64_t records = records_.size() + (replacing ? 0 : 1);
  // The limit counts the index Commit will append. For example, an end of 1000, a new 6-byte
  // stored name, 11 data bytes and 3 records give 1000 + 6 + 11 + 60 = 1077.
  if (at + stored.size() + bytes.size() + records * kRecordBytes > kMaxArchiveBytes) {
    return Fail(platform::ERROR_FILE_TOO_LARGE);
  }
  // A new name goes at the old end and its data right after it: at 1000 and 1006 in the example
  // above.
  const uint64_t dataAt = at + stored.size();
  if ((!stored.empty() && !file.WriteAt(at, stored.data(), stored.size())) ||
      !file.WriteAt(dataAt, bytes.data(), bytes.size())) {
    return false;
  }
  // The new end is kept here because the file's header and index still describe the old contents
  // until Commit runs.
  fileSize_ = dataAt + bytes.size();
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  return replacing ? UpdateEntry(name.c_str(), static_cast<uint32_t>(dataAt), size)
                   : AddEntry(static_cast<uint32_t>(at), static_cast<uint32_t>(stored.size()),
                              static_cast<uint32_t>(dataAt), size);
}

bool classArchive::Commit() {
  // With nothing put in, the file is left untouched, so an unchanged archive keeps its header and
  // index.
  if (!uncommitted_) return true;
  platform::File& file = WritableFile();
  // The header is rechecked against the index read, so an archive committed by someone else in
  // between is refused, not overwritten.
  if (!file.IsOpen() || !Unchanged(file)) return false;
  const int64_t end = file.Size();
  if (end < 0) return false;
  const std::vector<uint8_t> index = IndexBytes(records_);
  const uint64_t appendAt = static_cast<uint64_t>(end);
  if (appendAt + index.size() > kMaxArchiveBytes) return Fail(platform::ERROR_FILE_TOO_LARGE);
  uint8_t fields[8];
  StoreU32(fields, static_cast<uint32_t>(appendAt));
  StoreU32(fields + 4, static_cast<uint32_t>(index.size()));
  // The data before this index was appended through the same handle: one sync makes
  // both durable before the header names them.
  if (!file.WriteAt(appendAt, index.data(), index.size()) || !file.Sync() ||
      !file.WriteAt(kIndexFields, fields, sizeof fields)) {
    return false;
  }
  // The old index stays in the file as unreferenced bytes; only the header moves to the new one.
  indexOffset_ = static_cast<uint32_t>(appendAt);
  indexSize_ = static_cast<uint32_t>(index.size());
  fileSize_ = appendAt + index.size();
  uncommitted_ = false;
  return true;
}

bool classArchive::SyncHeader() {
  // The header written by Commit is synced and the handle closed, so a later PutEntry reopens the
  // file.
  if (!writing_.IsOpen()) return true;
  if (!writing_.Sync()) return false;
  writing_.Close();
  return true;
}

bool UpdateArchiveEntry(const std::string& archivePath, const std::string& sourceName, const std::string& entryName) {
  // A different archive first commits and syncs the one held; consecutive calls on one path keep
  // adding to the same uncommitted index.
  if (!writtenArchive || writtenArchive->path != archivePath) {
    if (!SyncArchiveHeaders()) return false;
    writtenArchive = std::make_unique<classArchive>(archivePath, platform::PathRules::Player);
  }
  classArchive& archive = *writtenArchive;
  // RefreshIndex runs before the lookup so that a commit made by another writer since the last
  // call is picked up.
  archive.RefreshIndex();
  const int existing = archive.FindEntry(entryName.c_str());
  // This is checked after FindEntry, which has made sure the index was read, so a damaged archive
  // fails here before any source is read.
  if (!archive.Intact()) return false;

  std::vector<uint8_t> source;
  const bool fromArchive = g_patchArchive && g_patchArchive->ReadFile(sourceName.c_str(), source);
  // Folder sources are opened with Game path rules, while the archive itself uses Player rules.
  if (!fromArchive && !ReadWholeFile(sourceName, platform::PathRules::Game, source)) return false;
  if (existing < 0) {
    // An empty source adds nothing: the engine reads a missing entry and an empty one alike.
    if (source.empty()) return true;
  } else if (archive.entries[static_cast<size_t>(existing)].dataSize == source.size()) {
    // Only data of the same size can be the same.
    std::vector<uint8_t> old;
    // Equal sizes alone do not prove equal bytes, so the old data is read back and compared; equal
    // data is skipped and left uncounted.
    if (!archive.ReadFile(entryName.c_str(), old)) return false;
    if (source == old) return true;
  }
  if (!archive.PutEntry(entryName, source)) return false;
  // Counted only after the bytes are in the file, so a failed PutEntry that is retried is counted
  // once.
  ++g_updatedCount;
  return true;
}

bool ReadWholeFile(const std::string& name, platform::PathRules rules, std::vector<uint8_t>& bytes) {
  platform::File file = platform::File::OpenRead(name.c_str(), platform::ShareMode::Shared, rules);
  if (!file.IsOpen()) return false;
  const int64_t size = file.Size();
  if (size < 0) return false;
  // A file over the archive limit is refused before any bytes are read.
  if (static_cast<uint64_t>(size) > kMaxArchiveBytes) return Fail(platform::ERROR_FILE_TOO_LARGE);
  bytes.resize(static_cast<size_t>(size));
  // The error is cleared first, so a short read that sets no error is reported as end-of-file.
  platform::SetLastError(platform::ERROR_SUCCESS);
  if (file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size()) return true;
  return Fail(platform::GetLastError() == platform::ERROR_SUCCESS ? platform::ERROR_HANDLE_EOF
                                                                  : platform::GetLastError());
}

// True when no archive has been written; otherwise the pending index is committed and then the
// header synced, in that order.
bool SyncArchiveHeaders() { return !writtenArchive || (writtenArchive->Commit() && writtenArchive->SyncHeader()); }

// Drops the held archive without committing it, so each test starts with no writer.
void ResetArchiveWriterForTest() { writtenArchive.reset(); }

}  // namespace updater
