// Feeds arbitrary bytes to the archive reader as "data01.qnc", looks up a few names
// and every entry the index kept, and checks what the reads hand out against the input.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "platform/core/crt.h"
#include "shell/archive.h"

namespace {

constexpr size_t kEntriesChecked = 32;

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "archive reader", what); }

// Both forms of the lookup, which must agree; the bytes found must be the input's at
// the entry's place when an entry is given.
void LookUp(const char* name, const uint8_t* data, size_t size, const ArchiveEntry* expected) {
  std::unique_ptr<uint8_t[]> buffer;
  uint32_t found = 0;
  const uint8_t hit = ArchiveReadFile(name, &buffer, &found);
  std::vector<uint8_t> bytes;
  Check(ArchiveReadFileToVector(name, bytes) == hit, "the two lookups disagree");
  Check(ArchiveReadFile(name, nullptr, nullptr) == hit, "the existence check disagrees");
  if (expected != nullptr) Check(hit == 1, "a kept entry is not found");
  if (hit == 0) return;
  Check(buffer[found] == 0, "no zero byte behind the data");
  Check(bytes.size() == found && std::equal(bytes.begin(), bytes.end(), buffer.get()), "the two reads differ");
  if (expected == nullptr) return;
  Check(found == expected->dataSize, "wrong size");
  Check(static_cast<uint64_t>(expected->dataOffset) + expected->dataSize <= size, "entry outside the input");
  Check(std::equal(bytes.begin(), bytes.end(), data + expected->dataOffset), "wrong bytes");
}

// The first entry of the name, as the lookup must find it.
const ArchiveEntry* FirstNamed(const std::vector<ArchiveEntry>& entries, const std::string& name) {
  for (const ArchiveEntry& entry : entries) {
    if (platform::_stricmp(entry.name.c_str(), name.c_str()) == 0) return &entry;
  }
  return nullptr;
}

void Run(const uint8_t* data, size_t size) {
  {
    std::ofstream out("data01.qnc", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ResetArchivesForTest();
  for (const char* name : {"start.qns", "START.QNS", "a", ""}) LookUp(name, data, size, nullptr);

  const std::vector<ArchiveEntry>& entries = ArchiveSearchList[0].entries;
  Check(ArchiveSearchList[0].entryCount == static_cast<int32_t>(entries.size()), "count differs from the entries");
  for (size_t i = 0; i < std::min(entries.size(), kEntriesChecked); ++i) {
    Check(!entries[i].name.empty(), "an entry without a name");
    LookUp(entries[i].name.c_str(), data, size, FirstNamed(entries, entries[i].name));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const quon_fuzz::InFolder in(quon_fuzz::ScratchFolder());
  Run(data, size);
  return 0;
}
