#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quon_test {

// The whole of the file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

// For its lifetime the folder is the current folder (the engine's game folder); the
// previous one is restored afterwards.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes unless Keep was called. With enter = true it is also the
// current folder (the game folder) until then.
class TempDir {
 public:
  explicit TempDir(bool enter = true);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Leaves the folder behind for a look after a failure.
  void Keep() { keep_ = true; }

  // Writes bytes to a file below the folder (UTF-8 relative path), creating folders.
  void Write(const std::string& relative, std::string_view bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::filesystem::path path_;
  std::optional<InFolder> entered_;
  bool keep_ = false;
};

}  // namespace quon_test
