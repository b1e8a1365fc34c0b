// Costs of the text paths that run for every file name and message: Shift-JIS to
// UTF-8 conversion and the game-folder name mapping.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/codepage.h"
#include "platform/core/path.h"

namespace {

// "今日はいい天気ですね。" and some ASCII, a typical line of script text.
const std::string kLine =
    "\x8D\xA1\x93\xFA\x82\xCD\x82\xA2\x82\xA2\x93\x56\x8B\x43\x82\xC5\x82\xB7\x82\xCB\x81\x42 StrOut";

void BM_ShiftJisToUtf8(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::ShiftJisToUtf8(kLine));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLine.size()));
}
BENCHMARK(BM_ShiftJisToUtf8);

void BM_MapGamePathMissingFile(benchmark::State& state) {
  // A name that is not on disk makes the mapper scan the folder for a folded match.
  std::string path;
  for (auto _ : state) benchmark::DoNotOptimize(platform::MapGamePath("NoSuchFile.QNS", path));
}
BENCHMARK(BM_MapGamePathMissingFile);

}  // namespace
