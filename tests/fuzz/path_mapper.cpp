// Feeds arbitrary bytes as a Shift-JIS game name to the game-folder mapping and checks
// that whatever it accepts stays inside the folder.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"

namespace {

// Longer inputs are cut to this many bytes before mapping.
constexpr size_t kMaxInput = 1024;

// The message gives the name's length rather than its bytes, which may not be printable.
void Check(bool condition, const char* what, std::string_view name) {
  const std::string text = std::string(what) + " for a name of " + std::to_string(name.size()) + " bytes";
  quon_fuzz::Check(condition, "path mapper", text.c_str());
}

// A small game folder inside the scratch folder, with a file beside it, made once.
const std::filesystem::path& GameFolder() {
  // Built once per process. Folder names hold non-ASCII and mixed case, and two files differ only
  // in case. A file named outside sits in the scratch root, one level above the game folder.
  static const std::filesystem::path folder = [] {
    const std::filesystem::path& root = quon_fuzz::ScratchFolder();
    const std::filesystem::path game = root / "game";
    for (const char* folder : {"data", "Data2/Sub", "表/子", "MIXED"}) {
      std::filesystem::create_directories(game / folder);
    }
    for (const char* file : {"data/start.qns", "data/Start.QNS", "表/a.txt", "MIXED/File.txt", "default.ini"}) {
      std::ofstream(game / file) << "x";
    }
    std::ofstream(root / "outside") << "x";
    return game;
  }();
  return folder;
}

// The mapping works in the current folder.
uint32_t MapInGameFolder(std::string_view name, std::string& mapped) {
  // The game folder is current only for this call, and the caller's folder comes back after it.
  const quon_fuzz::InFolder in(GameFolder());
  return platform::MapGamePath(name, mapped);
}

// Rejects empty and absolute paths and any component that is exactly "..". For "data/../x" the
// components are "data" and then "..", so it returns false. A trailing slash gives a last, empty
// component, and the loop ends once start passes the size.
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
  // The name ends at its first zero byte, as a C string would.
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
  // A second mapping of the same name must give the same code and the same path.
  Check(MapInGameFolder(name, again) == code && again == mapped, "mapping is not repeatable", name);
  return 0;
}
