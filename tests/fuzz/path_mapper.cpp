// Feeds arbitrary bytes as a Shift-JIS game name to the game-folder mapping and checks
// that whatever it accepts stays inside the folder.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/core/last_error.h"
#include "platform/core/path.h"

namespace {

constexpr size_t kMaxInput = 1024;

void Check(bool condition, const char* what, std::string_view name) {
  if (condition) return;
  std::fprintf(stderr, "path mapper: %s for a name of %zu bytes\n", what, name.size());
  std::abort();
}

// A small game folder, made once.
const std::filesystem::path& GameFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "quon-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    static const std::filesystem::path root = pattern;
    const std::filesystem::path game = root / "game";
    for (const char* folder : {"data", "Data2/Sub", "表/子", "MIXED"}) {
      std::filesystem::create_directories(game / folder);
    }
    for (const char* file : {"data/start.qns", "data/Start.QNS", "表/a.txt", "MIXED/File.txt", "default.ini"}) {
      std::ofstream(game / file) << "x";
    }
    std::ofstream(root / "outside") << "x";
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    return game;
  }();
  return folder;
}

// The mapping works in the current folder; the caller's is restored afterwards, so
// that a replay driver's relative corpus paths keep working.
uint32_t MapInGameFolder(std::string_view name, std::string& mapped) {
  const int previous = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (previous < 0 || chdir(GameFolder().c_str()) != 0) std::abort();
  const uint32_t code = platform::MapGamePath(name, mapped);
  if (fchdir(previous) != 0) std::abort();
  close(previous);
  return code;
}

bool StaysInside(const std::string& path) {
  if (path.empty() || path[0] == '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view name(reinterpret_cast<const char*>(data), std::min(size, kMaxInput));
  name = name.substr(0, name.find('\0'));

  std::string mapped;
  const uint32_t code = MapInGameFolder(name, mapped);
  Check(platform::GetLastError() == code, "last error differs from the result", name);
  if (code != platform::ERROR_SUCCESS) {
    Check(code == platform::ERROR_ACCESS_DENIED || code == platform::ERROR_PATH_NOT_FOUND ||
              code == platform::ERROR_FILENAME_EXCED_RANGE,
          "unexpected error code", name);
    return 0;
  }
  Check(name.size() <= platform::kMaxPathBytes, "over-long name accepted", name);
  Check(StaysInside(mapped), "result leaves the game folder", name);
  std::string again;
  Check(MapInGameFolder(name, again) == code && again == mapped, "mapping is not repeatable", name);
  return 0;
}
