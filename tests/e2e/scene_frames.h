#pragma once

// Looking at the frames of a demo scene's play in either graphic mode: areas of the game
// picture and the pixels in them near a colour, since the 3D mode filters and blends a
// little differently from the software mode.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game_run.h"

namespace e2e {

// Right and bottom exclusive.
struct FrameArea {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Within this much in every channel of 0..255, a pixel of the 3D mode is the colour the
// software mode draws.
constexpr int kModeTolerance = 8;

inline bool IsNear(uint32_t pixel, uint32_t colour, int tolerance = kModeTolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>(pixel >> shift & 0xFF) - static_cast<int>(colour >> shift & 0xFF)) > tolerance) {
      return false;
    }
  }
  return true;
}

inline size_t CountNear(const FramePicture& frame, uint32_t colour, const FrameArea& area) {
  size_t count = 0;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    for (int32_t x = area.left; x < area.right; ++x) count += IsNear(frame.At(x, y), colour) ? 1 : 0;
  }
  return count;
}

// Pixels of the area that differ between two frames by more than the tolerance.
inline size_t Differing(const FramePicture& a, const FramePicture& b, const FrameArea& area) {
  size_t count = 0;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    for (int32_t x = area.left; x < area.right; ++x) count += IsNear(a.At(x, y), b.At(x, y)) ? 0 : 1;
  }
  return count;
}

// The name of a play's graphic mode, for the test names.
inline const char* GraphicModeName(int32_t mode) { return mode == 0 ? "Software" : "Direct3D"; }
// The same as the name of a test's instance for a graphic mode.
inline std::string GraphicModeParamName(const ::testing::TestParamInfo<int32_t>& mode) {
  return GraphicModeName(mode.param);
}

}  // namespace e2e
