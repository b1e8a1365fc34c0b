#include "updater/archive.h"

#include <algorithm>
#include <cstring>

#include "platform/core/crt.h"
#include "platform/core/last_error.h"

namespace updater {

std::unique_ptr<classArchive> g_patchArchive;
std::atomic<int32_t> g_updatedCount{0};

namespace {

constexpr uint32_t kHeaderBytes = 24;
constexpr uint32_t kIndexFields = 16;
constexpr uint32_t kRecordBytes = 20;
constexpr uint32_t kNameChunkBytes = 256;

uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void StoreU32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool Inside(uint64_t offset, uint64_t size, uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

// The name when it lies inside the file and ends with a zero byte within its length.
bool ReadName(platform::File& file, const ArchiveIndexRecord& record, uint64_t fileSize, std::string& name) {
  if (record.nameLength == 0 || !Inside(record.nameOffset, record.nameLength, fileSize)) return false;
  uint32_t left = record.nameLength;
  uint64_t at = record.nameOffset;
  char chunk[kNameChunkBytes];
  while (left > 0) {
    const uint32_t want = std::min<uint32_t>(left, sizeof chunk);
    if (file.ReadAt(at, chunk, want) != want) return false;
    const char* zero = static_cast<const char*>(std::memchr(chunk, '\0', want));
    name.append(chunk, zero != nullptr ? static_cast<size_t>(zero - chunk) : want);
    if (zero != nullptr) return true;
    left -= want;
    at += want;
  }
  return false;
}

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

bool Fail(uint32_t code) {
  platform::SetLastError(code);
  return false;
}

// The installed archive that UpdateArchiveEntry writes, kept between calls so that its
// index is read once and its last header write can be synced with the next commit.
std::unique_ptr<classArchive> writtenArchive;

}  // namespace

classArchive::classArchive(std::string_view name, platform::PathRules rules)
    : path(name.substr(0, std::min(name.size(), kPathBytes))), rules_(rules) {}

void classArchive::ReadIndex() {
  entries.clear();
  records.clear();
  entryCount = 0;
  intact_ = false;
  platform::File file = platform::File::OpenRead(path.c_str(), platform::ShareMode::Shared, rules_);
  if (!file.IsOpen()) return;
  const int64_t size = file.Size();
  uint8_t header[kHeaderBytes];
  platform::SetLastError(platform::ERROR_FILE_CORRUPT);
  if (size < kHeaderBytes || file.ReadAt(0, header, kHeaderBytes) != kHeaderBytes) return;
  const uint64_t fileSize = static_cast<uint64_t>(size);
  const uint32_t indexOffset = LoadU32(header + kIndexFields);
  const uint32_t indexSize = LoadU32(header + kIndexFields + 4);
  const uint32_t count = indexSize / kRecordBytes;
  if (!Inside(indexOffset, static_cast<uint64_t>(count) * kRecordBytes, fileSize)) return;
  std::vector<uint8_t> index(static_cast<size_t>(count) * kRecordBytes);
  if (file.ReadAt(indexOffset, index.data(), static_cast<uint32_t>(index.size())) != index.size()) return;
  platform::SetLastError(platform::ERROR_SUCCESS);

  records.resize(count);
  entries.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = index.data() + static_cast<size_t>(i) * kRecordBytes;
    ArchiveIndexRecord& record = records[i];
    record = {LoadU32(p), LoadU32(p + 4), LoadU32(p + 8), LoadU32(p + 12), LoadU32(p + 16)};
    ArchiveEntry& entry = entries[i];
    entry.dataOffset = record.dataOffset;
    entry.dataSize = record.dataSize;
    entry.matchable = Inside(record.dataOffset, record.dataSize, fileSize) && ReadName(file, record, fileSize, entry.name);
    if (!entry.matchable) entry.name.clear();
  }
  entryCount = static_cast<int32_t>(count);
  indexOffset_ = indexOffset;
  indexSize_ = indexSize;
  fileSize_ = fileSize;
  intact_ = true;
}

void classArchive::RefreshIndex() {
  if (!indexLoaded) return;
  platform::File file = platform::File::OpenRead(path.c_str(), platform::ShareMode::Shared, rules_);
  uint8_t fields[8];
  const bool same = file.IsOpen() && file.ReadAt(kIndexFields, fields, sizeof fields) == sizeof fields && intact_ &&
                    LoadU32(fields) == indexOffset_ && LoadU32(fields + 4) == indexSize_;
  if (!same) ReadIndex();
}

void classArchive::EnsureIndex() {
  if (indexLoaded) return;
  ReadIndex();
  indexLoaded = true;
}

int classArchive::FindEntry(const char* name) {
  EnsureIndex();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].matchable && platform::_stricmp(entries[i].name.c_str(), name) == 0) return static_cast<int>(i);
  }
  return -1;
}

bool classArchive::ReadFile(const char* name, std::vector<uint8_t>& bytes) {
  const int i = FindEntry(name);
  if (i < 0) return Fail(platform::ERROR_FILE_NOT_FOUND);
  const ArchiveEntry& entry = entries[static_cast<size_t>(i)];
  platform::File file = platform::File::OpenRead(path.c_str(), platform::ShareMode::Shared, rules_);
  if (!file.IsOpen()) return false;
  const int64_t size = file.Size();
  if (size < 0 || !Inside(entry.dataOffset, entry.dataSize, static_cast<uint64_t>(size))) {
    return Fail(platform::ERROR_FILE_CORRUPT);
  }
  bytes.resize(entry.dataSize);
  if (file.ReadAt(entry.dataOffset, bytes.data(), entry.dataSize) == entry.dataSize) return true;
  bytes.clear();
  return Fail(platform::ERROR_HANDLE_EOF);
}

void classArchive::Release() {
  writing_.Close();
  entries.clear();
  records.clear();
  entryCount = 0;
  indexLoaded = false;
}

platform::File& classArchive::WritableFile() {
  if (!writing_.IsOpen()) writing_ = platform::File::OpenReadWrite(path.c_str(), platform::ShareMode::Shared, rules_);
  return writing_;
}

bool classArchive::Unchanged(platform::File& file) {
  uint8_t fields[8];
  if (file.ReadAt(kIndexFields, fields, sizeof fields) != sizeof fields) return Fail(platform::ERROR_FILE_CORRUPT);
  return (intact_ && LoadU32(fields) == indexOffset_ && LoadU32(fields + 4) == indexSize_) ||
         Fail(platform::ERROR_FILE_CORRUPT);
}

bool classArchive::CommitIndex(platform::File& file, std::vector<ArchiveIndexRecord> newRecords) {
  const int64_t end = file.Size();
  if (end < 0) return false;
  const std::vector<uint8_t> index = IndexBytes(newRecords);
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
  records = std::move(newRecords);
  entryCount = static_cast<int32_t>(records.size());
  indexOffset_ = static_cast<uint32_t>(appendAt);
  indexSize_ = static_cast<uint32_t>(index.size());
  fileSize_ = appendAt + index.size();
  return true;
}

bool classArchive::UpdateEntry(const char* name, uint32_t dataOffset, uint32_t dataSize) {
  const int i = FindEntry(name);
  if (i < 0) return Fail(platform::ERROR_FILE_NOT_FOUND);
  platform::File& file = WritableFile();
  if (!file.IsOpen() || !Unchanged(file)) return false;
  std::vector<ArchiveIndexRecord> newRecords = records;
  newRecords[static_cast<size_t>(i)].dataOffset = dataOffset;
  newRecords[static_cast<size_t>(i)].dataSize = dataSize;
  if (!CommitIndex(file, std::move(newRecords))) return false;
  entries[static_cast<size_t>(i)].dataOffset = dataOffset;
  entries[static_cast<size_t>(i)].dataSize = dataSize;
  return true;
}

bool classArchive::AddEntry(uint32_t nameOffset, uint32_t nameLength, uint32_t dataOffset, uint32_t dataSize) {
  EnsureIndex();
  platform::File& file = WritableFile();
  if (!file.IsOpen() || !Unchanged(file)) return false;
  std::vector<ArchiveIndexRecord> newRecords = records;
  const ArchiveIndexRecord added{nameOffset, nameLength, dataOffset, dataSize, 0};
  newRecords.push_back(added);
  if (!CommitIndex(file, std::move(newRecords))) return false;
  // The index held stays the file's: the new entry is read as ReadIndex would read it.
  ArchiveEntry entry;
  entry.dataOffset = dataOffset;
  entry.dataSize = dataSize;
  entry.matchable = Inside(dataOffset, dataSize, fileSize_) && ReadName(file, added, fileSize_, entry.name);
  if (!entry.matchable) entry.name.clear();
  entries.push_back(std::move(entry));
  return true;
}

bool classArchive::SyncHeader() {
  if (!writing_.IsOpen()) return true;
  const bool synced = writing_.Sync();
  writing_.Close();
  return synced;
}

bool UpdateArchiveEntry(const std::string& archivePath, const std::string& sourceName, const std::string& entryName) {
  if (!writtenArchive || writtenArchive->path != archivePath) {
    if (writtenArchive && !writtenArchive->SyncHeader()) return false;
    writtenArchive = std::make_unique<classArchive>(archivePath, platform::PathRules::Player);
  }
  classArchive& archive = *writtenArchive;
  archive.RefreshIndex();
  const int existing = archive.FindEntry(entryName.c_str());
  if (!archive.Intact()) return false;
  std::vector<uint8_t> old;
  if (existing >= 0 && !archive.ReadFile(entryName.c_str(), old)) return false;

  std::vector<uint8_t> source;
  const bool fromArchive = g_patchArchive && g_patchArchive->ReadFile(sourceName.c_str(), source);
  if (!fromArchive && !ReadWholeFile(sourceName, platform::PathRules::Game, source)) return false;
  // An empty source adds nothing: the engine reads a missing entry and an empty one alike.
  if (existing >= 0 ? source == old : source.empty()) return true;

  platform::File& file = archive.WritableFile();
  if (!file.IsOpen()) return false;
  const int64_t end = file.Size();
  if (end < 0) return false;
  const uint64_t at = static_cast<uint64_t>(end);
  const std::string name = existing >= 0 ? std::string() : entryName + '\0';
  const uint64_t records = archive.records.size() + (existing >= 0 ? 0 : 1);
  if (at + name.size() + source.size() + records * kRecordBytes > kMaxArchiveBytes) {
    return Fail(platform::ERROR_FILE_TOO_LARGE);
  }
  const uint64_t dataAt = at + name.size();
  if ((!name.empty() && !file.WriteAt(at, name.data(), name.size())) || !file.WriteAt(dataAt, source.data(), source.size())) {
    return false;
  }
  const uint32_t size = static_cast<uint32_t>(source.size());
  const bool committed =
      existing >= 0 ? archive.UpdateEntry(entryName.c_str(), static_cast<uint32_t>(dataAt), size)
                    : archive.AddEntry(static_cast<uint32_t>(at), static_cast<uint32_t>(name.size()),
                                       static_cast<uint32_t>(dataAt), size);
  if (committed) ++g_updatedCount;
  return committed;
}

bool ReadWholeFile(const std::string& name, platform::PathRules rules, std::vector<uint8_t>& bytes) {
  platform::File file = platform::File::OpenRead(name.c_str(), platform::ShareMode::Shared, rules);
  if (!file.IsOpen()) return false;
  const int64_t size = file.Size();
  if (size < 0) return false;
  if (static_cast<uint64_t>(size) > kMaxArchiveBytes) return Fail(platform::ERROR_FILE_TOO_LARGE);
  bytes.resize(static_cast<size_t>(size));
  platform::SetLastError(platform::ERROR_SUCCESS);
  if (file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size()) return true;
  return Fail(platform::GetLastError() == platform::ERROR_SUCCESS ? platform::ERROR_HANDLE_EOF
                                                                  : platform::GetLastError());
}

bool SyncArchiveHeaders() { return !writtenArchive || writtenArchive->SyncHeader(); }

void ResetArchiveWriterForTest() { writtenArchive.reset(); }

}  // namespace updater
