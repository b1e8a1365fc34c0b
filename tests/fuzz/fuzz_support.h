#pragma once

// What the fuzz targets share: a scratch folder per run, a way into it, and the
// invariant check.

#include <filesystem>

namespace quon_fuzz {

// An empty folder in memory (/dev/shm, else under the temporary folder), made on the
// first call and removed with everything in it when the process exits.
const std::filesystem::path& ScratchFolder();

// For its lifetime the folder is the current folder. The caller's is restored
// afterwards, so that a replay driver's relative corpus paths keep working.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  int previous_;
};

// Ends the run with the reader's name and what broke, so the fuzzer keeps the input.
void Check(bool condition, const char* reader, const char* what);

}  // namespace quon_fuzz
