/*
 * Tests a rasteriser that measures and draws Shift JIS text in a named font onto a plane of 32-bit
 * pixels, either as ink only or as ink over a background box, and tests the mapping from Windows
 * face names to installed families. Canvas fills the plane with paper and stores it bottom-up, so
 * the checks flip y to count rows from the top. The tests compare extents, inked rows and counts
 * of ink pixels rather than exact glyph shapes.
 */
#include "platform/gfx/font_rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using platform::FontRequest;
using platform::PixelPlane;
using platform::SystemFontRasteriser;

// Ink and paper differ, so any pixel drawn as foreground can be told apart from the untouched
// plane.
constexpr uint32_t kInk = 0x00112233;
constexpr uint32_t kPaper = 0x00FFFFFF;
constexpr char kKanji[] = "\x8a\xbf";             // 漢
constexpr char kKana[] = "\x82\xa0\x82\xa2\x82\xa4";  // あいう

struct Canvas {
  Canvas(int32_t width, int32_t height) : pixels(static_cast<size_t>(width) * height, kPaper), width(width), height(height) {}
  PixelPlane Plane() { return {pixels.data(), width, height}; }
  // Rows, from the top, that hold ink.
  std::vector<int32_t> InkedRows() const {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < height; ++y) {
      // Pixel rows are stored bottom-up: with a height of 40, y 0 reads the row at offset 39 times
      // the width.
      const auto row = pixels.begin() + static_cast<ptrdiff_t>(height - 1 - y) * width;
      if (std::find(row, row + width, kInk) != row + width) rows.push_back(y);
    }
    return rows;
  }
  size_t Ink() const { return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), kInk)); }

  std::vector<uint32_t> pixels;
  int32_t width;
  int32_t height;
};

FontRequest Gothic(int32_t height, int32_t weight = 400) { return {"IPAGothic", height, 0, weight, false}; }

TEST(FontRasteriser, KanjiFillsItsCell) {
  const auto extent = SystemFontRasteriser().Measure(Gothic(24), kKanji);
  // A positive height is the cell height, so the extent's height equals it exactly.
  EXPECT_EQ(extent.cy, 24);
  EXPECT_GT(extent.cx, 0);
  Canvas canvas(40, 40);
  // Drawn with its top at y 8, so all ink must fall within rows 8 to 31.
  SystemFontRasteriser().Draw(Gothic(24), kKanji, canvas.Plane(), 0, 8, kInk, std::nullopt);
  const auto rows = canvas.InkedRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 8);
  EXPECT_LT(rows.back(), 8 + 24);
  // Monochrome: nothing but ink and paper.
  EXPECT_EQ(canvas.Ink() + static_cast<size_t>(std::count(canvas.pixels.begin(), canvas.pixels.end(), kPaper)),
            canvas.pixels.size());
}

TEST(FontRasteriser, ExtentIsTheSumOfAdvances) {
  const auto one = SystemFontRasteriser().Measure(Gothic(24), "\x82\xa0");
  const auto three = SystemFontRasteriser().Measure(Gothic(24), kKana);
  EXPECT_GT(one.cx, 0);
  // The three characters advance equally, so the whole is three times one.
  EXPECT_EQ(three.cx, 3 * one.cx);
  // An em height gives a cell taller than the em.
  EXPECT_GT(SystemFontRasteriser().Measure(Gothic(-24), kKana).cy, 24);
  // Empty text has no width.
  EXPECT_EQ(SystemFontRasteriser().Measure(Gothic(24), "").cx, 0);
}

TEST(FontRasteriser, BackgroundFillsTheExtentBox) {
  const auto extent = SystemFontRasteriser().Measure(Gothic(16), "ab");
  Canvas canvas(64, 32);
  // A background of 0 differs from paper, so every pixel of the box changes even where there is no
  // ink.
  SystemFontRasteriser().Draw(Gothic(16), "ab", canvas.Plane(), 2, 3, kInk, 0x00000000u);
  for (int32_t y = 0; y < canvas.height; ++y) {
    for (int32_t x = 0; x < canvas.width; ++x) {
      // The box starts at (2, 3) and spans the measured extent.
      const bool inBox = x >= 2 && x < 2 + extent.cx && y >= 3 && y < 3 + extent.cy;
      const uint32_t pixel = canvas.pixels[static_cast<size_t>(canvas.height - 1 - y) * canvas.width + x];
      EXPECT_EQ(pixel != kPaper, inBox) << x << "," << y;
    }
  }
}

TEST(FontRasteriser, BoldHasMoreInk) {
  Canvas regular(80, 32);
  Canvas bold(80, 32);
  SystemFontRasteriser().Draw(Gothic(24, 400), kKana, regular.Plane(), 0, 0, kInk, std::nullopt);
  SystemFontRasteriser().Draw(Gothic(24, 700), kKana, bold.Plane(), 0, 0, kInk, std::nullopt);
  EXPECT_GT(bold.Ink(), regular.Ink());
}

TEST(FontRasteriser, ClipsToThePlane) {
  Canvas canvas(8, 8);
  // An origin far to the upper left and a height of 100000 both reach beyond the 8x8 plane; the
  // test passes if neither draw writes outside it.
  SystemFontRasteriser().Draw(Gothic(48), kKanji, canvas.Plane(), -20, -30, kInk, 0x00000000u);
  SystemFontRasteriser().Draw(Gothic(100000), kKanji, canvas.Plane(), 4, 4, kInk, std::nullopt);
  SUCCEED();
}

TEST(FontRasteriser, InvalidBytesDrawTheMissingGlyph) {
  const auto missing = SystemFontRasteriser().Measure(Gothic(24), "\xff");
  EXPECT_GT(missing.cx, 0);
  // A lead byte at the end is one character too.
  EXPECT_EQ(SystemFontRasteriser().Measure(Gothic(24), "\x82").cx, missing.cx);
}

TEST(FontRasteriser, CharacterTheFaceLacksComesFromAnotherFont) {
  // ∑ from the vendor row is outside the Gothic face; another installed font has it.
  constexpr char kSummation[] = "\x87\x94";
  Canvas borrowed(40, 40);
  Canvas missing(40, 40);
  SystemFontRasteriser().Draw(Gothic(24), kSummation, borrowed.Plane(), 4, 4, kInk, std::nullopt);
  SystemFontRasteriser().Draw(Gothic(24), "\xff", missing.Plane(), 4, 4, kInk, std::nullopt);
  EXPECT_GT(borrowed.Ink(), 0u);
  // Differing from the missing glyph shows that the character was found in another font rather
  // than drawn as missing.
  EXPECT_NE(borrowed.pixels, missing.pixels);
}

TEST(FontRasteriser, WindowsFacesMapToInstalledFonts) {
  const struct {
    const char* face;
    const char* family;
  } cases[] = {
      {"", "IPAGothic"},
      {"\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", "IPAGothic"},  // ＭＳ ゴシック
      {"MS Gothic", "IPAGothic"},
      {"ms gothic", "IPAGothic"},
      {"\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", "IPAPGothic"},  // ＭＳ Ｐゴシック
      {"MS PGothic", "IPAPGothic"},
      {"MS UI Gothic", "IPAPGothic"},
      {"\x83\x81\x83\x43\x83\x8a\x83\x49", "IPAPGothic"},  // メイリオ
      {"\x82\x6c\x82\x72 \x96\xbe\x92\xa9", "IPAMincho"},  // ＭＳ 明朝
      {"MS Mincho", "IPAMincho"},
      {"\x82\x6c\x82\x72 \x82\x6f\x96\xbe\x92\xa9", "IPAPMincho"},  // ＭＳ Ｐ明朝
      {"MS PMincho", "IPAPMincho"},
      {"IPAMincho", "IPAMincho"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FontFamilyFor(c.face), c.family) << c.face;
  // An unknown face still gets some family.
  EXPECT_FALSE(platform::FontFamilyFor("No Such Face").empty());
}

TEST(FontRasteriser, ListsJapaneseFamilies) {
  const auto families = platform::JapaneseFontFamilies();
  EXPECT_NE(std::find(families.begin(), families.end(), "IPAGothic"), families.end());
  EXPECT_NE(std::find(families.begin(), families.end(), "IPAMincho"), families.end());
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
}

}  // namespace
