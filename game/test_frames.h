#pragma once

// Pictures of a scripted run: the picture a window shows, its overlay included, written
// as the next numbered BMP ("frame0001.bmp", "frame0002.bmp", ...) into a folder.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/window_handle.h"

class TestFrames {
 public:
  // The folder is made when missing; error() says when that failed.
  explicit TestFrames(std::filesystem::path folder);

  const std::string& error() const { return error_; }
  // False when the window has no picture or the file could not be written.
  bool Write(platform::HWND window);
  uint32_t written() const { return written_; }

  static std::string FileName(uint32_t number);

 private:
  std::filesystem::path folder_;
  std::string error_;
  std::mutex mutex_;
  uint32_t written_ = 0;
};

// The BMP of a top-down 0x00RRGGBB picture; empty for an empty picture.
std::vector<uint8_t> EncodeFrameBmp(const std::vector<uint32_t>& topDownPixels, int width, int height);
