// Feeds arbitrary bytes to the updater's archive index reader as "data01.qnc", reads every
// entry it can match, then puts one entry in, and checks that what it reads and writes
// stays inside the file and that the game's order of records survives.
#include <cstdint>
#include <fstream>
#include <vector>

#include "fuzz_support.h"
#include "updater/archive.h"

namespace {

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "updater archive index", what); }

void WriteFile(const char* name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const quon_fuzz::InFolder in(quon_fuzz::ScratchFolder());
  WriteFile("data01.qnc", data, size);
  updater::classArchive archive("data01.qnc", platform::PathRules::Game);
  archive.ReadIndex();
  Check(archive.entries.size() == archive.records.size(), "entries and records differ");
  if (!archive.Intact()) Check(archive.entries.empty(), "a damaged archive with entries");
  std::vector<uint8_t> bytes;
  // ReadFile loads the index afresh (this one was read directly), which rebuilds entries.
  const std::vector<updater::ArchiveEntry> entries = archive.entries;
  for (const updater::ArchiveEntry& entry : entries) {
    if (!entry.matchable) continue;
    Check(static_cast<uint64_t>(entry.dataOffset) + entry.dataSize <= size, "an entry outside the file");
    Check(archive.ReadFile(entry.name.c_str(), bytes), "a matchable entry cannot be read");
  }

  const uint8_t source[] = {'f', 'u', 'z', 'z'};
  WriteFile("source.bin", source, sizeof source);
  updater::ResetArchiveWriterForTest();
  const bool put = updater::UpdateArchiveEntry("data01.qnc", "source.bin", "fuzz.bin");
  updater::SyncArchiveHeaders();
  updater::ResetArchiveWriterForTest();
  Check(put == archive.Intact(), "an intact archive refused the entry, or a damaged one took it");
  if (put) {
    updater::classArchive after("data01.qnc", platform::PathRules::Game);
    Check(after.ReadFile("FUZZ.BIN", bytes) && bytes == std::vector<uint8_t>(source, source + sizeof source),
          "the entry put in does not read back");
    after.ReadIndex();
    Check(after.records.size() >= archive.records.size(), "records were lost");
    for (size_t i = 0; i < archive.records.size(); ++i) {
      Check(after.records[i].nameOffset == archive.records[i].nameOffset &&
                after.records[i].reserved == archive.records[i].reserved,
            "a record changed");
    }
  }
  return 0;
}
