// Putting 100 entries (half replacing entries with data of another size, half new) into
// a 100 MB archive of 1000 entries of 100 KB through UpdateArchiveEntry, against writing
// the same bytes the update appends (names, data, a whole index per entry) into one new
// file per entry with plain POSIX calls, each file synced once. Both in the same folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "updater/archive.h"

namespace {

namespace fs = std::filesystem;

constexpr int kArchiveEntries = 1000;
constexpr size_t kEntryBytes = 100 * 1024;
constexpr int kUpdated = 100;
constexpr uint32_t kRecordBytes = 20;

std::string Bytes(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed * 31 + i * 7 + i / 4096);
  return bytes;
}

void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void WriteWhole(const fs::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

std::string EntryName(int i) { return "entry" + std::to_string(i) + ".bin"; }

// The benchmark's folder under the temporary folder, with the archive, made once.
class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / ("update_archive_bench_" + std::to_string(getpid()))) {
    fs::create_directories(path_);
    std::string archive = "QNC001" + std::string(18, '\0');
    std::string index;
    for (int i = 0; i < kArchiveEntries; ++i) {
      const std::string name = EntryName(i);
      PutU32(index, static_cast<uint32_t>(archive.size()));
      PutU32(index, static_cast<uint32_t>(name.size() + 1));
      archive += name + '\0';
      PutU32(index, static_cast<uint32_t>(archive.size()));
      PutU32(index, static_cast<uint32_t>(kEntryBytes));
      PutU32(index, 0);
      archive += Bytes(kEntryBytes, i);
    }
    const uint32_t indexAt = static_cast<uint32_t>(archive.size());
    archive += index;
    for (int i = 0; i < 4; ++i) archive[16 + i] = static_cast<char>(indexAt >> (8 * i));
    for (int i = 0; i < 4; ++i) archive[20 + i] = static_cast<char>(index.size() >> (8 * i));
    WriteWhole(path_ / "data01.qnc", archive);
  }
  ~Folder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

// Entry i of a round: even ones replace an entry with 20 KB more data, odd ones are new.
struct Round {
  std::vector<std::string> entries;
  std::vector<std::string> data;
};

Round MakeRound(int round) {
  Round made;
  for (int i = 0; i < kUpdated; ++i) {
    const bool replace = i % 2 == 0;
    made.entries.push_back(replace ? EntryName(i * 7) : "new" + std::to_string(round) + "_" + std::to_string(i) + ".bin");
    made.data.push_back(Bytes(kEntryBytes + (replace ? 20 * 1024 : 0), round * 1000 + i));
  }
  return made;
}

void BM_UpdateArchiveOurs(benchmark::State& state) {
  const fs::path& folder = TheFolder().path();
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Round made = MakeRound(++round);
    for (int i = 0; i < kUpdated; ++i) WriteWhole("source" + std::to_string(i), made.data[static_cast<size_t>(i)]);
    updater::ResetArchiveWriterForTest();
    state.ResumeTiming();
    for (int i = 0; i < kUpdated; ++i) {
      if (!updater::UpdateArchiveEntry("data01.qnc", "source" + std::to_string(i), made.entries[static_cast<size_t>(i)])) {
        state.SkipWithError("an entry was not put in");
      }
    }
    updater::SyncArchiveHeaders();
  }
  updater::ResetArchiveWriterForTest();
  fs::current_path(previous);
}

// The bytes each entry appends, as the updater appends them, one synced file per entry.
void BM_UpdateArchiveReference(benchmark::State& state) {
  const fs::path& folder = TheFolder().path();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Round made = MakeRound(++round);
    uint64_t records = kArchiveEntries;
    state.ResumeTiming();
    for (int i = 0; i < kUpdated; ++i) {
      const bool added = i % 2 != 0;
      records += added ? 1 : 0;
      std::string appended = added ? made.entries[static_cast<size_t>(i)] + '\0' : std::string();
      appended += made.data[static_cast<size_t>(i)];
      appended.append(records * kRecordBytes, '\x5a');
      const fs::path path = folder / ("copy" + std::to_string(i));
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || write(fd, appended.data(), appended.size()) != static_cast<ssize_t>(appended.size()) ||
          fdatasync(fd) != 0) {
        state.SkipWithError("the copy failed");
      }
      close(fd);
    }
    state.PauseTiming();
    for (int i = 0; i < kUpdated; ++i) fs::remove(folder / ("copy" + std::to_string(i)));
    state.ResumeTiming();
  }
}

// Wall time: most of either side is waiting for the disk's syncs.
BENCHMARK(BM_UpdateArchiveOurs)->Name("UpdateArchive/ours")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UpdateArchiveReference)
    ->Name("UpdateArchive/posix")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
