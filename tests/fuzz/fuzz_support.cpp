#include "fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <string>

namespace quon_fuzz {

const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "quon-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  // Registered after the folder is built, so the folder still exists when it runs.
  static const bool removedAtExit = std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }) == 0;
  (void)removedAtExit;
  return folder;
}

void Check(bool condition, const char* reader, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s: %s\n", reader, what);
  std::abort();
}

}  // namespace quon_fuzz
