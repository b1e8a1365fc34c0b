// Putting entries into an installed archive through UpdateArchiveEntry, one line after
// the other as an update list gives them, and committing them, against copying the
// bytes that this adds to the archive (the sources' bytes, the names of new entries and
// one copy of the index) into one new file with plain POSIX calls, synced once. Both
// read the same source files in the same folder. Two cases: 100 entries into a 100 MB
// archive of 1000 entries, half of them replacing an entry with more data and half new;
// and 500 replacements of small entries in an archive of 5000. "growth" is how much the
// archive grew against those bytes: 1 when it takes nothing more.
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

constexpr uint32_t kRecordBytes = 20;

struct Case {
  const char* name;
  int archiveEntries;
  size_t entryBytes;
  int updated;
  // Every how many-th line adds a new entry (0: none do); the others replace one.
  int addEvery;
  // The replacing data against the entry's.
  size_t replacedBytes;
};

constexpr Case kMixed = {"mixed", 1000, 100 * 1024, 100, 2, 120 * 1024};
constexpr Case kReplace500 = {"replace500", 5000, 80, 500, 0, 50};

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

std::string ReadWhole(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string bytes;
  char buffer[1 << 16];
  for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  if (fd >= 0) close(fd);
  return bytes;
}

std::string EntryName(int i) { return "entry" + std::to_string(i) + ".bin"; }

// The case's folder under the temporary folder, with its archive, made once.
class Folder {
 public:
  explicit Folder(const Case& made)
      : path_(fs::temp_directory_path() / ("update_archive_bench_" + std::string(made.name) + "_" +
                                           std::to_string(getpid()))) {
    fs::create_directories(path_);
    std::string archive = "QNC001" + std::string(18, '\0');
    std::string index;
    for (int i = 0; i < made.archiveEntries; ++i) {
      const std::string name = EntryName(i);
      PutU32(index, static_cast<uint32_t>(archive.size()));
      PutU32(index, static_cast<uint32_t>(name.size() + 1));
      archive += name + '\0';
      PutU32(index, static_cast<uint32_t>(archive.size()));
      PutU32(index, static_cast<uint32_t>(made.entryBytes));
      PutU32(index, 0);
      archive += Bytes(made.entryBytes, i);
    }
    const uint32_t indexAt = static_cast<uint32_t>(archive.size());
    archive += index;
    for (int i = 0; i < 4; ++i) archive[16 + i] = static_cast<char>(indexAt >> (8 * i));
    for (int i = 0; i < 4; ++i) archive[20 + i] = static_cast<char>(index.size() >> (8 * i));
    WriteWhole(path_ / "data01.qnc", archive);
  }
  ~Folder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

  int rounds = 0;
  // The entries the archive has taken beyond those it was made with.
  int added = 0;

 private:
  fs::path path_;
};

// Each made on first use.
Folder& FolderOf(const Case& made) {
  if (&made == &kMixed) {
    static Folder mixed(kMixed);
    return mixed;
  }
  static Folder replace500(kReplace500);
  return replace500;
}

// The lines of one round, their sources written into the folder under names of the
// round: a file written anew is not flushed on its close as one truncated and
// rewritten is.
struct Line {
  std::string source;
  std::string entry;
  bool adds = false;
};

std::vector<Line> MakeRound(const Case& made, Folder& folder) {
  const int round = ++folder.rounds;
  std::vector<Line> lines;
  for (int i = 0; i < made.updated; ++i) {
    const bool adds = made.addEvery != 0 && i % made.addEvery == made.addEvery - 1;
    const std::string tag = std::to_string(round) + "_" + std::to_string(i);
    lines.push_back({"source" + tag, adds ? "new" + tag + ".bin" : EntryName(i * 7), adds});
    WriteWhole(folder.path() / lines.back().source, Bytes(adds ? made.entryBytes : made.replacedBytes, round * 1000 + i));
  }
  return lines;
}

void RemoveSources(const Folder& folder, const std::vector<Line>& lines) {
  for (const Line& line : lines) fs::remove(folder.path() / line.source);
}

// What the round adds to the archive but the index: the sources and the new names.
uint64_t NewBytes(const Case& made, const std::vector<Line>& lines) {
  uint64_t bytes = 0;
  for (const Line& line : lines) bytes += line.adds ? made.entryBytes + line.entry.size() + 1 : made.replacedBytes;
  return bytes;
}

int Adds(const std::vector<Line>& lines) {
  int adds = 0;
  for (const Line& line : lines) adds += line.adds ? 1 : 0;
  return adds;
}

void BM_UpdateArchiveOurs(benchmark::State& state, const Case& made) {
  Folder& folder = FolderOf(made);
  const fs::path previous = fs::current_path();
  fs::current_path(folder.path());
  double grown = 0;
  double added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<Line> lines = MakeRound(made, folder);
    folder.added += Adds(lines);
    const uintmax_t before = fs::file_size("data01.qnc");
    updater::ResetArchiveWriterForTest();
    state.ResumeTiming();
    for (int i = 0; i < made.updated; ++i) {
      const Line& line = lines[static_cast<size_t>(i)];
      if (!updater::UpdateArchiveEntry("data01.qnc", line.source, line.entry)) {
        state.SkipWithError("an entry was not put in");
      }
    }
    if (!updater::SyncArchiveHeaders()) state.SkipWithError("the entries were not committed");
    state.PauseTiming();
    grown += static_cast<double>(fs::file_size("data01.qnc") - before);
    added += static_cast<double>(NewBytes(made, lines) + (made.archiveEntries + folder.added) * kRecordBytes);
    RemoveSources(folder, lines);
    state.ResumeTiming();
  }
  state.counters["growth"] = grown / added;
  updater::ResetArchiveWriterForTest();
  fs::current_path(previous);
}

// Reads each source and writes it, the names of the new entries and one index's worth
// of bytes into one new file, synced once.
void BM_UpdateArchiveCopy(benchmark::State& state, const Case& made) {
  Folder& folder = FolderOf(made);
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<Line> lines = MakeRound(made, folder);
    const fs::path copy = folder.path() / "copy";
    state.ResumeTiming();
    const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = fd >= 0;
    for (int i = 0; i < made.updated && written; ++i) {
      const Line& line = lines[static_cast<size_t>(i)];
      std::string bytes = ReadWhole(folder.path() / line.source);
      if (line.adds) bytes += line.entry + '\0';
      written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    const std::string index((made.archiveEntries + folder.added + Adds(lines)) * kRecordBytes, '\x5a');
    written = written && write(fd, index.data(), index.size()) == static_cast<ssize_t>(index.size()) && fdatasync(fd) == 0;
    if (fd >= 0) close(fd);
    if (!written) state.SkipWithError("the copy failed");
    state.PauseTiming();
    fs::remove(copy);
    RemoveSources(folder, lines);
    state.ResumeTiming();
  }
}

// Wall time: both sides wait for the disk's syncs.
const bool registered = [] {
  for (const Case* made : {&kMixed, &kReplace500}) {
    const std::string name = std::string("UpdateArchive/") + made->name;
    using Run = void (*)(benchmark::State&, const Case&);
    const std::pair<const char*, Run> sides[] = {{"/ours", BM_UpdateArchiveOurs}, {"/copy", BM_UpdateArchiveCopy}};
    for (const auto& [side, run] : sides) {
      benchmark::RegisterBenchmark((name + side).c_str(), run, *made)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(5);
    }
  }
  return true;
}();

}  // namespace
