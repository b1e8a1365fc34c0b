/*
 * Filesystem helpers for tests. TempDir makes a unique folder with mkdtemp and can enter it
 * through an InFolder member. InFolder saves the current folder and restores it when it goes. On
 * destruction TempDir leaves the folder first and then removes it, unless Keep was called.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace quon_test {

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

InFolder::InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

InFolder::~InFolder() {
  std::error_code ec;
  // The error-code overload keeps the destructor from throwing if the previous folder is gone.
  std::filesystem::current_path(previous_, ec);
}

TempDir::TempDir(bool enter) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quon-test-XXXXXX").string();
  // mkdtemp fills in the X's in place, which is why the pattern's mutable data is passed.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
  }
  path_ = pattern;
  if (enter) entered_.emplace(path_);
}

TempDir::~TempDir() {
  // The previous folder is restored before the removal, so the folder being deleted is no longer
  // current.
  entered_.reset();
  std::error_code ec;
  if (!keep_) std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, std::string_view bytes) const {
  const auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& relative) const { return ReadFile(path_ / relative); }

bool TempDir::Exists(const std::string& relative) const {
  return std::filesystem::exists(path_ / relative);
}

}  // namespace quon_test
