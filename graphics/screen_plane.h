#pragma once

// The 32-bit pictures a window composes into and shows: rows bottom-up, 0x00RRGGBB.

#include <cstdint>
#include <vector>

#include "platform/ui/presenter.h"
#include "platform/ui/window_messages.h"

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
  uint32_t& At(int x, int y) { return pixels[Index(x, y)]; }
  uint32_t At(int x, int y) const { return pixels[Index(x, y)]; }

  platform::FrameView View() const { return {pixels.data(), width, height}; }

 private:
  size_t Index(int x, int y) const {
    return static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  }
};

// The part of the rectangle inside width x height; empty (all zero) when nothing is.
platform::Rect ClipRect(const platform::Rect& rect, int width, int height);
bool IsRectEmpty(const platform::Rect& rect);
bool RectsOverlap(const platform::Rect& a, const platform::Rect& b);
