// Costs of the text paths that run for every file name and message: Shift-JIS to
// UTF-8 conversion against iconv used directly, and the game-folder name mapping
// against a plain case-folded scan of the folder with readdir.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>

#include "platform/core/codepage.h"
#include "platform/core/path.h"

namespace {

// "今日はいい天気ですね。" and some ASCII, a typical line of script text.
const std::string kLine =
    "\x8D\xA1\x93\xFA\x82\xCD\x82\xA2\x82\xA2\x93\x56\x8B\x43\x82\xC5\x82\xB7\x82\xCB\x81\x42 StrOut";
constexpr char kMissingName[] = "NoSuchFile.QNS";

void BM_ShiftJisToUtf8(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::ShiftJisToUtf8(kLine));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLine.size()));
}

void BM_IconvToUtf8(benchmark::State& state) {
  const iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out(kLine.size() * 3, '\0');
  for (auto _ : state) {
    char* in = const_cast<char*>(kLine.data());
    size_t inLeft = kLine.size();
    char* to = out.data();
    size_t outLeft = out.size();
    benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &to, &outLeft));
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLine.size()));
}

void BM_MapGamePathMissingFile(benchmark::State& state) {
  // A name that is not on disk makes the mapper scan the folder for a folded match.
  std::string path;
  for (auto _ : state) benchmark::DoNotOptimize(platform::MapGamePath(kMissingName, path));
}

// The same look-up by hand: the name as given, then every entry of the folder.
void BM_ReaddirMissingFile(benchmark::State& state) {
  for (auto _ : state) {
    struct stat status;
    bool found = stat(kMissingName, &status) == 0;
    if (DIR* folder = opendir(".")) {
      while (const dirent* entry = readdir(folder)) found = found || strcasecmp(entry->d_name, kMissingName) == 0;
      closedir(folder);
    }
    benchmark::DoNotOptimize(found);
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("ShiftJisToUtf8/ours", BM_ShiftJisToUtf8);
  benchmark::RegisterBenchmark("ShiftJisToUtf8/iconv", BM_IconvToUtf8);
  benchmark::RegisterBenchmark("MapGamePathMissingFile/ours", BM_MapGamePathMissingFile);
  benchmark::RegisterBenchmark("MapGamePathMissingFile/readdir", BM_ReaddirMissingFile);
  return true;
}();

}  // namespace
