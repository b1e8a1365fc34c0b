#pragma once

// The generators' drawing surface: straight RGBA pixels with simple shapes, gradients
// and ASCII text through the engine's font rasteriser.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

// Straight (not premultiplied) RGBA, rows top-down.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

inline Rgba Mix(Rgba from, Rgba to, double t) {
  auto lerp = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
  return {lerp(from.r, to.r), lerp(from.g, to.g), lerp(from.b, to.b), lerp(from.a, to.a)};
}

struct Canvas {
  int width;
  int height;
  std::vector<Rgba> pixels;

  Canvas(int w, int h, Rgba fill = {0, 0, 0, 0}) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

  void Set(int x, int y, Rgba colour) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = colour;
  }
  // Source-over, so shapes drawn with partial alpha soften what lies under them.
  void Blend(int x, int y, Rgba colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    Rgba& under = pixels[static_cast<size_t>(y) * width + x];
    const double a = colour.a / 255.0;
    const double outA = a + under.a / 255.0 * (1 - a);
    if (outA <= 0) return;
    auto channel = [&](uint8_t src, uint8_t dst) {
      return static_cast<uint8_t>(std::lround((src * a + dst * (under.a / 255.0) * (1 - a)) / outA));
    };
    under = {channel(colour.r, under.r), channel(colour.g, under.g), channel(colour.b, under.b),
             static_cast<uint8_t>(std::lround(outA * 255))};
  }
  void FillRect(int x, int y, int w, int h, Rgba colour) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Set(i, j, colour);
  }
  void FillEllipse(double cx, double cy, double rx, double ry, Rgba colour) {
    for (int j = static_cast<int>(cy - ry); j <= static_cast<int>(cy + ry) + 1; ++j)
      for (int i = static_cast<int>(cx - rx); i <= static_cast<int>(cx + rx) + 1; ++i) {
        const double dx = (i + 0.5 - cx) / rx, dy = (j + 0.5 - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) Blend(i, j, colour);
      }
  }
  void VerticalGradient(int x, int y, int w, int h, Rgba top, Rgba bottom) {
    for (int j = 0; j < h; ++j) {
      const Rgba row = Mix(top, bottom, h > 1 ? static_cast<double>(j) / (h - 1) : 0);
      for (int i = 0; i < w; ++i) Set(x + i, y + j, row);
    }
  }
  // A frame of the given thickness with rounded-off corners, filled inside.
  void Panel(int x, int y, int w, int h, int border, Rgba edge, Rgba fill) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const int fromEdge = std::min({i, j, w - 1 - i, h - 1 - j});
        const bool corner = (i < 3 || i > w - 4) && (j < 3 || j > h - 4) &&
                            std::min(i, w - 1 - i) + std::min(j, h - 1 - j) < 3;
        if (corner) continue;
        Set(x + i, y + j, fromEdge < border ? edge : fill);
      }
  }
  void Paste(const Canvas& cell, int x, int y) {
    for (int j = 0; j < cell.height; ++j)
      for (int i = 0; i < cell.width; ++i) Set(x + i, y + j, cell.pixels[static_cast<size_t>(j) * cell.width + i]);
  }
};

// ASCII text, which Shift-JIS keeps as it is, drawn in one colour with the rasteriser's
// hard pixels as the coverage.
void DrawText(Canvas& canvas, std::string_view text, int height, int x, int y, Rgba colour, bool bold = true);
int TextWidth(std::string_view text, int height);
void DrawCentredText(Canvas& canvas, std::string_view text, int height, int x, int y, int w, int h, Rgba colour);
