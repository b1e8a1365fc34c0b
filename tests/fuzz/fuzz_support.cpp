#include "fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quon_fuzz {

namespace {

// Memory where the system has a folder of it: the readers sync what they write, which on
// a disk costs more than the reading itself.
std::filesystem::path ScratchParent() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace

const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (ScratchParent() / "quon-fuzz-XXXXXX").string();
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

InFolder::InFolder(const std::filesystem::path& folder) : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (previous_ < 0 || chdir(folder.c_str()) != 0) std::abort();
}

InFolder::~InFolder() {
  if (fchdir(previous_) != 0) std::abort();
  close(previous_);
}

void Check(bool condition, const char* reader, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s: %s\n", reader, what);
  std::abort();
}

}  // namespace quon_fuzz
