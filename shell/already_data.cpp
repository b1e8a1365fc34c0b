/*
 * Holds named, sized byte blocks that other code writes into, and loads them from and saves them
 * to Already.dat in the folder. GetBlock finds a block by its case-folded name and size, or
 * creates a zeroed one. Load fills an empty store from the file once; Save writes each block's
 * name and bytes, then an index of four-field little-endian records, behind a header. lock_
 * serialises Load, Save and Clear, while listMutex_ guards the list and index that GetBlock also
 * uses.
 */
#include "shell/already_data.h"

#include <atomic>
#include <cstring>

#include "platform/core/crt.h"
#include "platform/core/file.h"
#include "shell/file_access.h"

namespace {

// The magic is a string literal, so its terminating zero is left out of the bytes written and
// compared.
constexpr size_t kMagicBytes = sizeof AlreadyDataHeader::kMagic - 1;

// Little-endian: p[3] is widened before the shift by 24, so bytes 01 00 00 80 give 0x80000001 and
// not a signed int.
uint32_t GetU32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutU32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

const uint8_t* BytesOf(const std::string& bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

// The game thread writes the blocks meanwhile, each byte whole.
void AppendBlockBytes(std::string& bytes, uint8_t* block, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) {
    bytes.push_back(static_cast<char>(std::atomic_ref<uint8_t>(block[i]).load(std::memory_order_relaxed)));
  }
}

// The name at the offset when it ends with a zero byte inside the file, else null.
const char* NameInFile(const std::string& bytes, uint32_t offset) {
  if (offset >= bytes.size()) return nullptr;
  const char* name = bytes.data() + offset;
  return std::memchr(name, '\0', bytes.size() - offset) != nullptr ? name : nullptr;
}

bool DataInFile(const std::string& bytes, const AlreadyDataIndexRecord& record) {
  // Summed in 64 bits, so offset 0xFFFFFFF0 with size 0x20 gives 0x100000010 and fails, instead of
  // wrapping to 0x10.
  return uint64_t{record.dataOffset} + record.dataSize <= bytes.size();
}

std::string Folded(const char* name) {
  std::string folded(name);
  for (char& c : folded) c = platform::FoldAscii(c);
  return folded;
}

}  // namespace

void AlreadyDataHeader::StoreInto(uint8_t* bytes) const {
  std::memset(bytes, 0, kBytes);
  std::memcpy(bytes, kMagic, kMagicBytes);
  PutU32(bytes + 12, entryCount);
  PutU32(bytes + 16, indexOffset);
}

std::optional<AlreadyDataHeader> AlreadyDataHeader::From(const uint8_t* bytes, size_t size) {
  // Only the size and magic are checked here; the count and offsets are checked record by record
  // in TakeRecords.
  if (size < kBytes || std::memcmp(bytes, kMagic, kMagicBytes) != 0) return std::nullopt;
  AlreadyDataHeader header;
  header.entryCount = GetU32(bytes + 12);
  header.indexOffset = GetU32(bytes + 16);
  return header;
}

void AlreadyDataIndexRecord::StoreInto(uint8_t* bytes) const {
  PutU32(bytes, nameOffset);
  PutU32(bytes + 4, nameLength);
  PutU32(bytes + 8, dataSize);
  PutU32(bytes + 12, dataOffset);
}

AlreadyDataIndexRecord AlreadyDataIndexRecord::From(const uint8_t* bytes) {
  return {GetU32(bytes), GetU32(bytes + 4), GetU32(bytes + 8), GetU32(bytes + 12)};
}

uint8_t* AlreadyData::GetBlock(const char* name, uint32_t size) {
  std::lock_guard list(listMutex_);
  AlreadyDataEntry* entry = Find(name, size);
  // A name met with another size gets a separate block, since the key holds both.
  return (entry != nullptr ? *entry : Append(name, size)).data.get();
}

bool AlreadyData::Load() {
  std::lock_guard hold(lock_);
  {
    std::lock_guard list(listMutex_);
    // A store that already holds blocks counts as loaded, so blocks written during this run are
    // not overwritten from the file.
    if (!entries_.empty()) return true;
  }
  const std::string path = Path();
  // A missing file returns false without marking an old file to be kept.
  if (platform::GetPathKind(path.c_str()) != platform::PathKind::File) return false;
  std::string bytes;
  std::optional<AlreadyDataHeader> header;
  if (ReadFile(path, bytes)) header = AlreadyDataHeader::From(BytesOf(bytes), bytes.size());
  if (!header) {
    // The unreadable or foreign file is marked, so the next save copies it to the backup first.
    keepOldFile_ = true;
    return false;
  }
  TakeRecords(*header, bytes);
  return true;
}

bool AlreadyData::Save() {
  std::lock_guard hold(lock_);
  std::string image;
  // An empty store writes nothing and still reports success.
  if (!BuildImage(image)) return true;
  return WriteImage(Path(), image);
}

void AlreadyData::Clear() {
  std::lock_guard hold(lock_);
  std::lock_guard list(listMutex_);
  index_.clear();
  entries_.clear();
}

std::string AlreadyData::Path() const { return folder_ + "Already.dat"; }

size_t AlreadyData::KeyHash::operator()(const Key& key) const {
  return std::hash<std::string>{}(key.foldedName) ^ (std::hash<uint32_t>{}(key.size) * 0x9E3779B97F4A7C15u);
}

AlreadyDataEntry* AlreadyData::Find(const char* name, uint32_t size) {
  // Lookups ignore ASCII case, while the entry keeps its name as given.
  const auto found = index_.find(Key{Folded(name), size});
  return found == index_.end() ? nullptr : found->second;
}

AlreadyDataEntry& AlreadyData::Append(const char* name, uint32_t size) {
  entries_.push_back(
      std::make_unique<AlreadyDataEntry>(AlreadyDataEntry{name, size, std::make_unique<uint8_t[]>(size)}));
  index_.emplace(Key{Folded(name), size}, entries_.back().get());
  return *entries_.back();
}

bool AlreadyData::ReadFile(const std::string& path, std::string& bytes) {
  platform::File file;
  const bool opened = RetryFileAccess(path.c_str(), FileAccessMode::Read, quiet_, [&] {
    file = platform::File::OpenRead(path.c_str(), platform::ShareMode::Exclusive);
    return file.IsOpen();
  });
  if (!opened) return false;
  // Offsets are 32-bit, so a larger file cannot be one of ours.
  const int64_t size = file.Size();
  if (size < 0 || size > int64_t{UINT32_MAX}) return false;
  bytes.resize(static_cast<size_t>(size));
  return file.Read(bytes.data(), static_cast<uint32_t>(size)) == size;
}

// Records that reach past the file are skipped. The blocks a file creates are held to
// its size, as a file we wrote keeps every block's bytes apart, so that records sharing
// their bytes cannot make it allocate more than it holds.
void AlreadyData::TakeRecords(const AlreadyDataHeader& header, const std::string& bytes) {
  std::lock_guard list(listMutex_);
  uint64_t createdBytes = 0;
  for (uint32_t i = 0; i < header.entryCount; ++i) {
    const uint64_t at = header.indexOffset + uint64_t{i} * AlreadyDataIndexRecord::kBytes;
    if (at + AlreadyDataIndexRecord::kBytes > bytes.size()) {
      keepOldFile_ = true;
      return;
    }
    const AlreadyDataIndexRecord record = AlreadyDataIndexRecord::From(BytesOf(bytes) + at);
    // Records with no name offset or no data are skipped without marking the file.
    if (record.nameOffset == 0 || record.dataSize == 0) continue;
    const char* name = NameInFile(bytes, record.nameOffset);
    AlreadyDataEntry* entry = nullptr;
    if (name != nullptr && DataInFile(bytes, record)) {
      entry = Find(name, record.dataSize);
      // An existing entry is reused and overwritten, so a later duplicate record wins; a 100-byte
      // file can create at most 100 bytes of blocks in all.
      if (entry == nullptr && createdBytes + record.dataSize <= bytes.size()) {
        createdBytes += record.dataSize;
        entry = &Append(name, record.dataSize);
      }
    }
    if (entry == nullptr) {
      keepOldFile_ = true;
      continue;
    }
    std::memcpy(entry->data.get(), bytes.data() + record.dataOffset, record.dataSize);
  }
}

// False when the store is empty.
bool AlreadyData::BuildImage(std::string& image) {
  std::lock_guard list(listMutex_);
  if (entries_.empty()) return false;
  image.assign(AlreadyDataHeader::kBytes, '\0');
  std::vector<AlreadyDataIndexRecord> records;
  for (const auto& entry : entries_) {
    if (entry->name.empty() || entry->size == 0) continue;
    AlreadyDataIndexRecord record;
    record.nameOffset = static_cast<uint32_t>(image.size());
    // The length counts the terminating zero, which is written with the name so that NameInFile
    // finds it.
    record.nameLength = static_cast<uint32_t>(entry->name.size() + 1);
    image.append(entry->name.c_str(), entry->name.size() + 1);
    record.dataSize = entry->size;
    record.dataOffset = static_cast<uint32_t>(image.size());
    AppendBlockBytes(image, entry->data.get(), entry->size);
    records.push_back(record);
  }
  AlreadyDataHeader header;
  header.entryCount = static_cast<uint32_t>(records.size());
  // The index follows all names and blocks, so its offset is known only once they are appended;
  // the header then fills the zeroed space at the front.
  header.indexOffset = static_cast<uint32_t>(image.size());
  header.StoreInto(reinterpret_cast<uint8_t*>(image.data()));
  for (const AlreadyDataIndexRecord& record : records) {
    uint8_t bytes[AlreadyDataIndexRecord::kBytes];
    record.StoreInto(bytes);
    image.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  return true;
}

// The old file is kept first when a Load could not take it in full: once kept, this
// run's saves leave the copy alone.
bool AlreadyData::WriteImage(const std::string& path, const std::string& image) {
  const std::string backup = path + ".bak";
  return RetryFileAccess(path.c_str(), FileAccessMode::Write, quiet_, [&] {
    if (keepOldFile_) {
      // A failed backup fails this attempt before the file is touched; keepOldFile_ is cleared
      // only after a copy succeeds.
      if (!CopyToBackup(path, backup)) return false;
      keepOldFile_ = false;
    }
    platform::ReplaceWriter writer;
    return writer.Open(path.c_str()) && writer.Write(image.data(), image.size()) && writer.Commit();
  });
}
