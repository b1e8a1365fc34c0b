#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quon_test {

// The whole of the file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes. With enter = true it is also the current folder (the game
// folder) until then.
class TempDir {
 public:
  explicit TempDir(bool enter = true);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes bytes to a file below the folder (UTF-8 relative path), creating folders.
  void Write(const std::string& relative, std::string_view bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
  bool entered_;
};

}  // namespace quon_test
