// Loading Already.dat with many blocks: each record is looked up by name and size, so
// the time per record should stay flat as the file grows. The reference reads the same
// file into a std::unordered_map, the floor for a load that indexes its records.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/already_data.h"

namespace {

// A folder of its own for the benchmark's files, the current folder while it runs.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quon-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// An Already.dat of that many blocks as the store writes it: script names, every fifth
// at a second size.
void WriteAlreadyDat(int64_t blocks) {
  AlreadyData store;
  for (int64_t i = 0; i < blocks; ++i) {
    const std::string name = "scene\\" + std::to_string(i - (i % 5 == 4 ? 1 : 0)) + ".qns";
    store.GetBlock(name.c_str(), static_cast<uint32_t>(64 + i % 5))[0] = 1;
  }
  if (!store.Save()) std::abort();
}

uint32_t U32At(const std::string& bytes, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PerRecord(benchmark::State& state) {
  state.counters["per_record"] =
      benchmark::Counter(static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AlreadyDataLoad(benchmark::State& state) {
  const ScratchFolder folder;
  WriteAlreadyDat(state.range(0));
  for (auto _ : state) {
    AlreadyData store;
    store.SetQuiet(true);
    benchmark::DoNotOptimize(store.Load());
  }
  PerRecord(state);
}

// The same file read whole, each record's name and bytes copied into a hash map.
void BM_ReferenceHashMapLoad(benchmark::State& state) {
  const ScratchFolder folder;
  WriteAlreadyDat(state.range(0));
  for (auto _ : state) {
    std::ifstream in("Already.dat", std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::unordered_map<std::string, std::vector<uint8_t>> blocks;
    const uint32_t count = U32At(bytes, 12);
    const uint32_t index = U32At(bytes, 16);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = index + size_t{i} * 16;
      const char* name = bytes.data() + U32At(bytes, at);
      const auto* data = reinterpret_cast<const uint8_t*>(bytes.data() + U32At(bytes, at + 12));
      std::string key = name + std::string(1, '\0') + std::to_string(U32At(bytes, at + 8));
      blocks.emplace(std::move(key), std::vector<uint8_t>(data, data + U32At(bytes, at + 8)));
    }
    benchmark::DoNotOptimize(blocks.size());
  }
  PerRecord(state);
}

BENCHMARK(BM_AlreadyDataLoad)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceHashMapLoad)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
