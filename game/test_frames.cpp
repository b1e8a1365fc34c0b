/*
 * Writes numbered pictures of a window into one folder. Write reads the shown frame, turns it into
 * a BMP through a classSurface, writes it under a ".part" name and renames it. Only a completed
 * rename counts, so the next file is always numbered one past written_.
 */
#include "game/test_frames.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "graphics/surface.h"
#include "platform/ui/event_injection.h"

TestFrames::TestFrames(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::error_code failure;
  std::filesystem::create_directories(folder_, failure);
  if (failure || !std::filesystem::is_directory(folder_)) {
    error_ = folder_.string() + ": cannot be made a folder for frames";
  }
}

std::string TestFrames::FileName(uint32_t number) {
  char name[32];
  // Number 7 gives "frame0007.bmp". Numbers above 9999 take more digits.
  std::snprintf(name, sizeof name, "frame%04u.bmp", static_cast<unsigned>(number));
  return name;
}

bool TestFrames::Write(platform::HWND window) {
  // Drawn by the UI thread, which may itself wait for the lock.
  const platform::PresentedFrame frame = platform::ReadShownFrame(window);
  // The lock makes callers take turns, so two writes never use the same number.
  std::lock_guard lock(mutex_);
  const std::vector<uint8_t> bmp = EncodeFrameBmp(frame.pixels, frame.width, frame.height);
  if (bmp.empty()) return false;
  // Written under another name first: a run killed at its time limit keeps only whole
  // frames.
  const std::filesystem::path file = folder_ / FileName(written_ + 1);
  std::filesystem::path part = file;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    // A failed write returns before written_ changes, so the next attempt reuses the same number.
    if (!out.flush()) return false;
  }
  std::error_code failure;
  std::filesystem::rename(part, file, failure);
  if (failure) return false;
  ++written_;
  return true;
}

std::vector<uint8_t> EncodeFrameBmp(const std::vector<uint32_t>& topDownPixels, int width, int height) {
  std::vector<uint8_t> bmp;
  // The pixel count must match exactly: 640 by 480 needs 307200 pixels.
  if (width <= 0 || height <= 0 || topDownPixels.size() != static_cast<size_t>(width) * height) return bmp;
  classSurface surface;
  if (!surface.Create(width, height, 32)) return bmp;
  for (int y = 0; y < height; ++y) {
    const uint32_t* from = topDownPixels.data() + static_cast<size_t>(y) * width;
    // Input row y goes to surface row height - 1 - y. With a height of 480, row 0 goes to 479.
    std::copy_n(from, width, surface.imagePixels + static_cast<size_t>(height - 1 - y) * width);
  }
  surface.EncodeBmp(bmp);
  return bmp;
}
