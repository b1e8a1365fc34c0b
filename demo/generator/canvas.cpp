#include "demo/generator/canvas.h"

#include <algorithm>
#include <optional>

#include "platform/gfx/font_rasteriser.h"

namespace {

// Latin text in bold takes a face with a bold of its own: the default Japanese face is
// emboldened by widening its outlines, which at these small sizes fills the gaps of W
// and M.
constexpr char kLatinBoldFace[] = "DejaVu Sans";

bool AllAscii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

platform::FontRequest TextFont(std::string_view text, int height, bool bold) {
  platform::FontRequest font;
  font.height = height;
  font.weight = bold ? 700 : 400;
  if (bold && AllAscii(text)) font.face = kLatinBoldFace;
  return font;
}

}  // namespace

void DrawText(Canvas& canvas, std::string_view text, int height, int x, int y, Rgba colour, bool bold) {
  const platform::FontRequest font = TextFont(text, height, bold);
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
  return platform::SystemFontRasteriser().Measure(TextFont(text, height, true), text).cx;
}

void DrawCentredText(Canvas& canvas, std::string_view text, int height, int x, int y, int w, int h, Rgba colour) {
  DrawText(canvas, text, height, x + (w - TextWidth(text, height)) / 2, y + (h - height) / 2, colour);
}
