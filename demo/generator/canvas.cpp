#include "demo/generator/canvas.h"

#include <optional>

#include "platform/gfx/font_rasteriser.h"

void DrawText(Canvas& canvas, std::string_view text, int height, int x, int y, Rgba colour, bool bold) {
  platform::FontRequest font;
  font.height = height;
  font.weight = bold ? 700 : 400;
  platform::FontRasteriser& rasteriser = platform::SystemFontRasteriser();
  const platform::TextExtent extent = rasteriser.Measure(font, text);
  if (extent.cx <= 0 || extent.cy <= 0) return;
  std::vector<uint32_t> coverage(static_cast<size_t>(extent.cx) * extent.cy, 0);
  rasteriser.Draw(font, text, {coverage.data(), extent.cx, extent.cy}, 0, 0, 1, std::nullopt);
  for (int j = 0; j < extent.cy; ++j)
    for (int i = 0; i < extent.cx; ++i)
      if (coverage[static_cast<size_t>(extent.cy - 1 - j) * extent.cx + i] != 0) canvas.Blend(x + i, y + j, colour);
}

int TextWidth(std::string_view text, int height) {
  platform::FontRequest font;
  font.height = height;
  font.weight = 700;
  return platform::SystemFontRasteriser().Measure(font, text).cx;
}

void DrawCentredText(Canvas& canvas, std::string_view text, int height, int x, int y, int w, int h, Rgba colour) {
  DrawText(canvas, text, height, x + (w - TextWidth(text, height)) / 2, y + (h - height) / 2, colour);
}
