#pragma once

// The 32-bit pictures a window composes into and shows: rows bottom-up, 0x00RRGGBB.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/presenter.h"
#include "platform/ui/window_messages.h"

// The element of pixel (x, y), y from the top, in a width x height plane stored
// bottom-up: every plane and surface of the engine has this layout.
inline size_t BottomUpIndex(int64_t x, int64_t y, int64_t width, int64_t height) {
  return static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

struct ScreenPlane {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  // False, leaving the plane empty, for a size of 0 or below.
  bool Create(int newWidth, int newHeight);
  void Release();
  bool Empty() const { return pixels.empty(); }

  void Fill(uint32_t colour);

  // x, y from the top left.
  uint32_t& At(int x, int y) { return pixels[BottomUpIndex(x, y, width, height)]; }
  uint32_t At(int x, int y) const { return pixels[BottomUpIndex(x, y, width, height)]; }
  // Row y from the top, left to right.
  uint32_t* Row(int64_t y) { return pixels.data() + BottomUpIndex(0, y, width, height); }
  const uint32_t* Row(int64_t y) const { return pixels.data() + BottomUpIndex(0, y, width, height); }

  platform::FrameView View() const { return {pixels.data(), width, height}; }
};

// The part of the rectangle inside width x height; empty (all zero) when nothing is.
platform::Rect ClipRect(const platform::Rect& rect, int width, int height);
bool IsRectEmpty(const platform::Rect& rect);
bool RectsOverlap(const platform::Rect& a, const platform::Rect& b);
