#include "shell/already_data.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include "platform/core/crt.h"
#include "platform/core/file.h"
#include "shell/file_access.h"

namespace {

constexpr std::string_view kMagic = "QNALREADY01";
constexpr size_t kHeaderSize = 20;
constexpr size_t kCountOffset = 12;
constexpr size_t kIndexOffsetOffset = 16;
constexpr size_t kRecordSize = 16;

struct IndexRecord {
  uint32_t nameOffset;
  uint32_t nameLength;
  uint32_t dataSize;
  uint32_t dataOffset;
};

uint32_t GetU32(const std::string& bytes, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void AppendU32(std::string& bytes, uint32_t value) {
  bytes.append(4, '\0');
  PutU32(bytes, bytes.size() - 4, value);
}

// The game thread writes the blocks meanwhile, each byte whole.
void AppendBlockBytes(std::string& bytes, uint8_t* block, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) {
    bytes.push_back(static_cast<char>(std::atomic_ref<uint8_t>(block[i]).load(std::memory_order_relaxed)));
  }
}

IndexRecord GetRecord(const std::string& bytes, size_t at) {
  return {GetU32(bytes, at), GetU32(bytes, at + 4), GetU32(bytes, at + 8), GetU32(bytes, at + 12)};
}

// The name at the offset when it ends with a zero byte inside the file, else null.
const char* NameInFile(const std::string& bytes, uint32_t offset) {
  if (offset >= bytes.size()) return nullptr;
  const char* name = bytes.data() + offset;
  return std::memchr(name, '\0', bytes.size() - offset) != nullptr ? name : nullptr;
}

bool DataInFile(const std::string& bytes, const IndexRecord& record) {
  return uint64_t{record.dataOffset} + record.dataSize <= bytes.size();
}

std::string Folded(const char* name) {
  std::string folded(name);
  for (char& c : folded) c = platform::FoldAscii(c);
  return folded;
}

}  // namespace

uint8_t* AlreadyData::GetBlock(const char* name, uint32_t size) {
  std::lock_guard list(listMutex_);
  Entry* entry = Find(name, size);
  return (entry != nullptr ? *entry : Append(name, size)).data.get();
}

bool AlreadyData::Load() {
  std::lock_guard hold(lock_);
  {
    std::lock_guard list(listMutex_);
    if (!entries_.empty()) return true;
  }
  const std::string path = Path();
  if (platform::GetPathKind(path.c_str()) != platform::PathKind::File) return false;
  std::string bytes;
  if (!ReadFile(path, bytes) || bytes.size() < kHeaderSize || bytes.compare(0, kMagic.size(), kMagic) != 0) {
    keepOldFile_ = true;
    return false;
  }
  TakeRecords(bytes);
  return true;
}

bool AlreadyData::Save() {
  std::lock_guard hold(lock_);
  std::string image;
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

AlreadyData::Entry* AlreadyData::Find(const char* name, uint32_t size) {
  const auto found = index_.find(Key{Folded(name), size});
  return found == index_.end() ? nullptr : found->second;
}

AlreadyData::Entry& AlreadyData::Append(const char* name, uint32_t size) {
  entries_.push_back(std::make_unique<Entry>(Entry{name, size, std::make_unique<uint8_t[]>(size)}));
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
void AlreadyData::TakeRecords(const std::string& bytes) {
  std::lock_guard list(listMutex_);
  const uint32_t count = GetU32(bytes, kCountOffset);
  const uint64_t indexOffset = GetU32(bytes, kIndexOffsetOffset);
  uint64_t createdBytes = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = indexOffset + uint64_t{i} * kRecordSize;
    if (at + kRecordSize > bytes.size()) {
      keepOldFile_ = true;
      return;
    }
    const IndexRecord record = GetRecord(bytes, static_cast<size_t>(at));
    if (record.nameOffset == 0 || record.dataSize == 0) continue;
    const char* name = NameInFile(bytes, record.nameOffset);
    Entry* entry = nullptr;
    if (name != nullptr && DataInFile(bytes, record)) {
      entry = Find(name, record.dataSize);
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
  image.assign(kHeaderSize, '\0');
  image.replace(0, kMagic.size(), kMagic);
  std::string index;
  uint32_t count = 0;
  for (const auto& entry : entries_) {
    if (entry->name.empty() || entry->size == 0) continue;
    AppendU32(index, static_cast<uint32_t>(image.size()));
    AppendU32(index, static_cast<uint32_t>(entry->name.size() + 1));
    image.append(entry->name.c_str(), entry->name.size() + 1);
    AppendU32(index, entry->size);
    AppendU32(index, static_cast<uint32_t>(image.size()));
    AppendBlockBytes(image, entry->data.get(), entry->size);
    ++count;
  }
  PutU32(image, kCountOffset, count);
  PutU32(image, kIndexOffsetOffset, static_cast<uint32_t>(image.size()));
  image += index;
  return true;
}

// The old file is kept first when a Load could not take it in full: once kept, this
// run's saves leave the copy alone.
bool AlreadyData::WriteImage(const std::string& path, const std::string& image) {
  const std::string backup = path + ".bak";
  return RetryFileAccess(path.c_str(), FileAccessMode::Write, quiet_, [&] {
    if (keepOldFile_) {
      if (!CopyToBackup(path, backup)) return false;
      keepOldFile_ = false;
    }
    platform::ReplaceWriter writer;
    return writer.Open(path.c_str()) && writer.Write(image.data(), image.size()) && writer.Commit();
  });
}
