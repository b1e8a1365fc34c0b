/*
 * Reads named entries out of the ten archives in ArchiveSearchList. A lookup goes through
 * FirstArchiveWith, which sets the default names once and then asks each archive in turn. Each
 * archive reads its index on first use under its own mutex (EnsureIndex). After that, Find matches
 * names in memory, and OpenAt reopens the file and seeks to the data on every read. Offsets are
 * checked against the file size when the index is read and again at each read, since the file may
 * change in between.
 */
#include "shell/archive.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/core/crt.h"
#include "shell/file_reader.h"

namespace {

constexpr uint32_t kNameChunkBytes = 256;

constexpr const char* kDefaultArchiveNames[] = {"data01.qnc", "data02.qnc", "data03.qnc", "data04.qnc", "data05.qnc"};

std::mutex defaultNamesMutex;
std::atomic<bool> defaultNamesSet{false};

// Little-endian, so the bytes 01 02 00 00 give 513.
uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The offset is tested first so that fileSize - offset cannot wrap. For example, offset 100 with
// size 0 in a 100-byte file is inside, but size 1 is not.
bool Inside(uint64_t offset, uint64_t size, uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

// The name up to its first zero byte, its stated length or the end of the file,
// whichever comes first.
std::string ReadName(classFileReader& reader, uint32_t offset, uint32_t length, uint64_t fileSize) {
  std::string name;
  // An offset at or past the end gives an empty name, which makes ReadIndex drop the record.
  if (offset >= fileSize || !reader.Seek(offset, platform::SeekOrigin::Begin)) return name;
  // For example, a stated length of 10 with only 4 bytes left in the file reads at most 4 bytes.
  uint64_t left = std::min<uint64_t>(length, fileSize - offset);
  char chunk[kNameChunkBytes];
  while (left > 0) {
    const uint32_t got = reader.Read(chunk, static_cast<uint32_t>(std::min<uint64_t>(left, sizeof chunk)));
    if (got == 0) break;
    const size_t zero = std::string_view(chunk, got).find('\0');
    name.append(chunk, std::min<size_t>(zero, got));
    // For example, a 6-byte chunk with its zero at index 3 appends 3 bytes and stops. A chunk
    // without a zero is appended whole and reading goes on.
    if (zero != std::string_view::npos) break;
    left -= got;
  }
  return name;
}

template <typename Lookup>
uint8_t FirstArchiveWith(const char* name, Lookup lookup) {
  // This runs before the null test, so even a null name sets the default names.
  SetDefaultArchiveNames();
  if (name == nullptr) return 0;
  for (classArchive& archive : ArchiveSearchList) {
    // When an archive's read fails, even one that lists the name, the search goes on, so a later
    // archive holding the same name can still answer.
    if (lookup(archive)) return 1;
  }
  return 0;
}

}  // namespace

ArchiveHeader ArchiveHeader::From(const uint8_t (&bytes)[kBytes]) {
  ArchiveHeader header;
  std::memcpy(header.magic, bytes, kMagicBytes);
  header.indexOffset = LoadU32(bytes + 16);
  header.indexSize = LoadU32(bytes + 20);
  return header;
}

ArchiveIndexRecord ArchiveIndexRecord::From(const uint8_t* bytes) {
  return {LoadU32(bytes), LoadU32(bytes + 4), LoadU32(bytes + 8), LoadU32(bytes + 12)};
}

void classArchive::ReadIndex() {
  entries.clear();
  entryCount = 0;
  classFileReader reader;
  if (!reader.Open(path, false)) return;
  const int64_t signedSize = reader.GetSize();
  uint8_t headerBytes[ArchiveHeader::kBytes];
  // A negative size from a failed size query also fails this test.
  if (signedSize < ArchiveHeader::kBytes || reader.Read(headerBytes, ArchiveHeader::kBytes) != ArchiveHeader::kBytes) {
    return;
  }
  const ArchiveHeader header = ArchiveHeader::From(headerBytes);
  const uint64_t fileSize = static_cast<uint64_t>(signedSize);
  if (header.indexOffset > fileSize || !reader.Seek(header.indexOffset, platform::SeekOrigin::Begin)) return;

  // Only the records that the file really holds; a partial record is ignored.
  constexpr uint32_t kRecordBytes = ArchiveIndexRecord::kBytes;
  // For example, an indexSize of 50 with 45 bytes left after indexOffset gives 40 bytes, which is
  // two records; the other 5 bytes are dropped.
  const uint64_t indexBytes =
      std::min<uint64_t>(header.indexSize, fileSize - header.indexOffset) / kRecordBytes * kRecordBytes;
  std::vector<uint8_t> index(indexBytes);
  const uint32_t got = reader.Read(index.data(), static_cast<uint32_t>(index.size()));
  // The loop is bounded by the bytes actually read, so a short read yields fewer records.
  for (uint32_t at = 0; at + kRecordBytes <= got; at += kRecordBytes) {
    const ArchiveIndexRecord record = ArchiveIndexRecord::From(index.data() + at);
    ArchiveEntry entry;
    entry.dataOffset = record.dataOffset;
    entry.dataSize = record.dataSize;
    if (!Inside(entry.dataOffset, entry.dataSize, fileSize)) continue;
    entry.name = ReadName(reader, record.nameOffset, record.nameLength, fileSize);
    if (entry.name.empty()) continue;
    entries.push_back(std::move(entry));
  }
  entryCount = static_cast<int32_t>(entries.size());
}

void classArchive::EnsureIndex() {
  // This is double-checked. The acquire load pairs with the release store below, so a thread that
  // sees 1 also sees the entries ReadIndex wrote. The second check under the mutex keeps two first
  // callers from both reading the file. indexLoaded is set even when the read fails, so a broken
  // archive is not read again.
  if (indexLoaded.load(std::memory_order_acquire) != 0) return;
  std::lock_guard lock(indexMutex_);
  if (indexLoaded.load(std::memory_order_relaxed) != 0) return;
  ReadIndex();
  indexLoaded.store(1, std::memory_order_release);
}

const ArchiveEntry* classArchive::Find(const char* name) {
  if (name == nullptr) return nullptr;
  EnsureIndex();
  for (const ArchiveEntry& entry : entries) {
    // A linear scan in index order; when names repeat, the first match wins.
    if (platform::_stricmp(entry.name.c_str(), name) == 0) return &entry;
  }
  return nullptr;
}

bool classArchive::OpenAt(const ArchiveEntry& entry, classFileReader& reader) {
  if (!reader.Open(path, false)) return false;
  // The file may have shrunk since its index was read.
  const int64_t fileSize = reader.GetSize();
  return fileSize >= 0 && Inside(entry.dataOffset, entry.dataSize, static_cast<uint64_t>(fileSize)) &&
         reader.Seek(entry.dataOffset, platform::SeekOrigin::Begin);
}

uint8_t classArchive::ReadFile(const char* name, std::unique_ptr<uint8_t[]>* outBuffer, uint32_t* outSize) {
  const ArchiveEntry* entry = Find(name);
  classFileReader reader;
  if (entry == nullptr || !OpenAt(*entry, reader)) return 0;
  if (outBuffer == nullptr) return 1;
  // One extra byte lets the caller treat the data as zero-terminated. A zero-size entry gives a
  // one-byte buffer holding only the zero.
  auto buffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(entry->dataSize) + 1);
  // On a short read, outBuffer and outSize are left untouched.
  if (reader.Read(buffer.get(), entry->dataSize) != entry->dataSize) return 0;
  buffer[entry->dataSize] = 0;
  *outBuffer = std::move(buffer);
  if (outSize != nullptr) *outSize = entry->dataSize;
  return 1;
}

uint8_t classArchive::ReadFileToVector(const char* name, std::vector<uint8_t>& out) {
  out.clear();
  const ArchiveEntry* entry = Find(name);
  classFileReader reader;
  if (entry == nullptr || !OpenAt(*entry, reader)) return 0;
  out.resize(entry->dataSize);
  if (reader.Read(out.data(), entry->dataSize) == entry->dataSize) return 1;
  out.clear();
  return 0;
}

void classArchive::Release() {
  // indexLoaded is left as it is, so the index is not read again until that flag is cleared, as
  // ResetArchivesForTest does.
  entries.clear();
  entries.shrink_to_fit();
  entryCount = 0;
}

void SetDefaultArchiveNames() {
  if (defaultNamesSet.load(std::memory_order_acquire)) return;
  std::lock_guard lock(defaultNamesMutex);
  if (defaultNamesSet.load(std::memory_order_relaxed)) return;
  for (size_t i = 0; i < std::size(kDefaultArchiveNames); ++i) {
    // Only the first five of the ten slots are named here; the other five keep whatever path they
    // already hold.
    std::strcpy(ArchiveSearchList[i].path, kDefaultArchiveNames[i]);
  }
  defaultNamesSet.store(true, std::memory_order_release);
}

uint8_t ArchiveReadFile(const char* name, std::unique_ptr<uint8_t[]>* outBuffer, uint32_t* outSize) {
  return FirstArchiveWith(name, [&](classArchive& archive) { return archive.ReadFile(name, outBuffer, outSize); });
}

uint8_t ArchiveReadFileToVector(const char* name, std::vector<uint8_t>& out) {
  return FirstArchiveWith(name, [&](classArchive& archive) { return archive.ReadFileToVector(name, out); });
}

void ResetArchivesForTest() {
  // Holding the names mutex keeps a SetDefaultArchiveNames call from interleaving with the reset.
  // Clearing indexLoaded makes the next lookup read each index again.
  std::lock_guard lock(defaultNamesMutex);
  for (classArchive& archive : ArchiveSearchList) {
    archive.Release();
    archive.path[0] = '\0';
    archive.indexLoaded.store(0);
  }
  defaultNamesSet.store(false);
}
