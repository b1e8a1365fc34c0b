/*
 * Checks classSurface's blit functions pixel by pixel against the rule s + floor((d - s) x w /
 * 256) per channel. DrawOnePixel builds one-pixel source and destination surfaces so each case in
 * a table states one kind, mask, transparency t and result. Further tests cover colour keys, wide
 * rows on random data, clipping to both pictures and to clip rectangles, copies within one
 * surface, released planes, and the darken and occlusion variants.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "graphics/pixel_blend.h"
#include "graphics/surface.h"
#include "surface_helpers.h"

namespace {

using quon_test::At;
using quon_test::ColourAt;
using quon_test::Colours;
using quon_test::Grey;
using quon_test::Paint;
using quon_test::PaintMask;

// s + floor((d - s) x w / 256) per channel, written as the rule reads.
uint32_t Reference(uint32_t s, uint32_t d, uint32_t weights) {
  // Applies the rule to the three low bytes only, so the top byte of the result is always 0.
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int sc = (s >> shift) & 0xFF;
    const int dc = (d >> shift) & 0xFF;
    const int w = (weights >> shift) & 0xFF;
    const int product = (dc - sc) * w;
    // Division rounds toward minus infinity: for s 255, d 0, w 254 the product is -64770 and the
    // quotient -254, giving 1; for s 0, d 255 it gives 253, hence 0xFD01FD in the table.
    const int quotient = product >= 0 ? product / 256 : -((-product + 255) / 256);
    out |= static_cast<uint32_t>(sc + quotient) << shift;
  }
  return out;
}

struct OnePixel {
  const char* what;
  SurfaceKind kind;
  uint32_t s;
  bool hasMask;
  uint32_t m;
  int32_t t;
  uint32_t d;
  uint32_t expected;
};

using BlitFunction = decltype(&classSurface::Blit);

// The colour left in the destination pixel once draw has put the source pixel over it.
uint32_t DrawOnePixel(const OnePixel& c, BlitFunction draw) {
  classSurface source, destination;
  Paint(source, 1, 1, {c.s});
  if (c.hasMask) PaintMask(source, {c.m}, c.kind);
  source.kind = c.kind;
  Paint(destination, 1, 1, {c.d});
  // The whole 1 x 1 picture is drawn at the origin with the case's transparency t.
  draw(destination, 0, 0, source, 0, 0, 1, 1, c.t);
  return ColourAt(destination, 0, 0);
}

TEST(Blit, OnePixelByKind) {
  // Kind 1 turns t into w = min((t x 255) >> 8, 255): t 255 gives 254, t 1 gives 0 (a copy). With
  // a mask each channel's weight is m + ((255 - m) x t >> 8): mask 0x40 at t 128 gives 159, and
  // 200 toward 100 yields 137. Mask 0xFFFFFF keeps the destination and 0 copies the source. Kinds
  // 4 and 5 saturate at 255 and 0.
  const OnePixel cases[] = {
      {"kind 1, t 0 copies", SurfaceOpaque, 0x123456, false, 0, 0, 0xABCDEF, 0x123456},
      {"kind 1, t 255: w 254", SurfaceOpaque, 0x00FF00, false, 0, 255, 0xFF00FF, 0xFD01FD},
      {"kind 1, t above 255 clamps", SurfaceOpaque, 0x00FF00, false, 0, 9999, 0xFF00FF, 0xFD01FD},
      {"kind 1, t 1: w 0 copies", SurfaceOpaque, 0x123456, false, 0, 1, 0xABCDEF, 0x123456},
      {"kind 1, negative t copies", SurfaceOpaque, 0x123456, false, 0, -40, 0xABCDEF, 0x123456},
      {"kind 2, mask 128", SurfaceMasked, 0xFFFFFF, true, 0x808080, 0, 0x000000, 0x7F7F7F},
      {"kind 2, clear mask skips", SurfaceMasked, 0xFFFFFF, true, 0xFFFFFF, 0, 0x102030, 0x102030},
      {"kind 2, opaque mask copies", SurfaceMasked, 0x445566, true, 0, 0, 0x102030, 0x445566},
      {"kind 2, mask and t", SurfaceMasked, Grey(200), true, 0x404040, 128, Grey(100), Grey(137)},
      {"kind 2, weights per channel", SurfaceMasked, 0xFFFFFF, true, 0x0000FF, 0, 0, 0xFFFF00},
      {"kind 2 without a mask draws as kind 1", SurfaceMasked, 0x123456, false, 0, 0, 0xABCDEF, 0x123456},
      {"kind 4 adds", SurfaceAdditive, Grey(200), true, 0x808080, 0, Grey(100), Grey(255)},
      {"kind 4, opaque mask copies", SurfaceAdditive, Grey(200), true, 0, 0, Grey(100), Grey(200)},
      {"kind 4, clear mask skips", SurfaceAdditive, Grey(200), true, 0xFFFFFF, 0, Grey(100), Grey(100)},
      {"kind 4 without a mask adds everywhere", SurfaceAdditive, Grey(200), false, 0, 0, Grey(10), Grey(210)},
      {"kind 5 subtracts", SurfaceSubtractive, Grey(200), true, 0x808080, 0, Grey(100), Grey(45)},
      {"kind 5 saturates at 0", SurfaceSubtractive, Grey(100), true, 0x808080, 0, Grey(100), 0},
      {"kind 0 draws nothing", SurfaceEmpty, 0x123456, false, 0, 0, 0xABCDEF, 0xABCDEF},
      {"filter kinds draw nothing", SurfaceFilterSepia, 0x123456, false, 0, 0, 0xABCDEF, 0xABCDEF},
  };
  for (const OnePixel& c : cases) EXPECT_EQ(DrawOnePixel(c, &classSurface::Blit), c.expected) << c.what;
}

// A plain copy at t 0 keeps the top byte, unlike the blending rule above.
TEST(Blit, CopiesKeepAllThirtyTwoBits) {
  classSurface source, destination;
  Paint(source, 1, 1, {0x7F123456});
  Paint(destination, 1, 1, {0});
  classSurface::Blit(destination, 0, 0, source, 0, 0, 1, 1, 0);
  EXPECT_EQ(At(destination, 0, 0), 0x7F123456u);
}

TEST(Blit, ColourKeyIsTheBottomLeftPixel) {
  const uint32_t magenta = 0xFF00FF;
  classSurface source, destination;
  // Both magenta pixels are skipped though their top bytes differ, so only the low 24 bits are
  // compared with the key.
  Paint(source, 2, 2, {0x112233, magenta, magenta | 0xAB000000, 0x445566});
  source.kind = SurfaceColorKey;
  Paint(destination, 2, 2, {1, 2, 3, 4});
  classSurface::Blit(destination, 0, 0, source, 0, 0, 2, 2, 200);
  EXPECT_EQ(Colours(destination), (std::vector<uint32_t>{0x112233, 2, 3, 0x445566}));

  classSurface single;
  Paint(single, 1, 1, {0x123456});
  single.kind = SurfaceColorKey;
  // Its only pixel is its own key, so nothing is drawn and the destination keeps 0x112233.
  classSurface::Blit(destination, 0, 0, single, 0, 0, 1, 1, 0);
  EXPECT_EQ(ColourAt(destination, 0, 0), 0x112233u) << "a 1 x 1 colour-keyed picture is transparent";
}

// Wide rows take the vectorised path; every pixel must still follow the rule.
TEST(Blit, WideRowsMatchTheRule) {
  constexpr int kWidth = 37;
  constexpr int kHeight = 3;
  std::vector<uint32_t> s, m, d;
  // A fixed seed makes any failure repeat; 37 is odd, so each row leaves pixels past any group of
  // 2, 4 or 8.
  srand(7);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    s.push_back(static_cast<uint32_t>(rand()) & 0xFFFFFF);
    d.push_back(static_cast<uint32_t>(rand()) & 0xFFFFFF);
    const int pick = rand() % 4;
    // A quarter of masks are fully opaque and a quarter fully clear, so the copy and skip cases
    // both occur among the blended ones.
    m.push_back(pick == 0 ? 0 : pick == 1 ? 0xFFFFFF : static_cast<uint32_t>(rand()) & 0xFFFFFF);
  }
  for (int32_t t : {0, 77, 128, 255}) {
    classSurface masked, opaque, toMasked, toOpaque;
    Paint(masked, kWidth, kHeight, s);
    PaintMask(masked, m, SurfaceMasked);
    Paint(opaque, kWidth, kHeight, s);
    Paint(toMasked, kWidth, kHeight, d);
    Paint(toOpaque, kWidth, kHeight, d);
    classSurface::Blit(toMasked, 0, 0, masked, 0, 0, kWidth, kHeight, t);
    classSurface::Blit(toOpaque, 0, 0, opaque, 0, 0, kWidth, kHeight, t);
    const uint32_t opaqueWeight = std::min((t * 255) >> 8, 255);
    for (int i = 0; i < kWidth * kHeight; ++i) {
      const int x = i % kWidth, y = i / kWidth;
      uint32_t weights = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t mc = (m[i] >> shift) & 0xFF;
        weights |= std::min<uint32_t>(mc + (((255 - mc) * t) >> 8), 255) << shift;
      }
      // A clear weight keeps the destination and a zero weight copies the source exactly, before
      // the rule applies.
      const uint32_t expected = weights == 0xFFFFFF ? d[i] : weights == 0 ? s[i] : Reference(s[i], d[i], weights);
      ASSERT_EQ(ColourAt(toMasked, x, y), expected) << "kind 2, t " << t << " at " << x << "," << y;
      const uint32_t expectedOpaque = opaqueWeight == 0 ? s[i] : Reference(s[i], d[i], opaqueWeight * 0x010101u);
      ASSERT_EQ(ColourAt(toOpaque, x, y), expectedOpaque) << "kind 1, t " << t << " at " << x << "," << y;
    }
  }
}

struct ClipCase {
  const char* what;
  int32_t dx, dy, sx1, sy1, sx2, sy2;
  std::vector<uint32_t> expected;  // the destination row
};

TEST(Blit, ClipsToBothPictures) {
  std::vector<uint32_t> row(20);
  for (int i = 0; i < 20; ++i) row[i] = i + 1;
  std::vector<uint32_t> shifted(20, 0);
  for (int i = 0; i < 10; ++i) shifted[i] = i + 11;
  const std::vector<uint32_t> untouched(20, 0);
  // At dx -10 the first ten source pixels fall off, so values 11 to 20 land at 0 to 9. A negative
  // sx1 shifts the destination by the same amount, so sx1 -10 with dx -10 draws the whole row in
  // place. Empty, inverted and extreme coordinates draw nothing.
  const ClipCase cases[] = {
      {"left of the destination", -10, 0, 0, 0, 20, 1, shifted},
      {"sx2 past the source width", 0, 0, 0, 0, 1000, 1, row},
      {"negative sx1 moves the destination", -10, 0, -10, 0, 20, 1, row},
      {"right of the destination", 20, 0, 0, 0, 20, 1, untouched},
      {"below the destination", 0, 1, 0, 0, 20, 1, untouched},
      {"above the destination", 0, -1, 0, 0, 20, 1, untouched},
      {"empty", 0, 0, 5, 0, 5, 1, untouched},
      {"inverted", 0, 0, 6, 0, 5, 1, untouched},
      {"near INT_MAX", INT_MAX - 1, INT_MAX - 1, 0, 0, INT_MAX, INT_MAX, untouched},
      {"INT_MIN source", 0, 0, INT_MIN, INT_MIN, INT_MAX, INT_MAX, untouched},
      {"INT_MIN destination", INT_MIN, INT_MIN, 0, 0, INT_MAX, INT_MAX, untouched},
  };
  for (const ClipCase& c : cases) {
    classSurface source, destination;
    Paint(source, 20, 1, row);
    Paint(destination, 20, 1, untouched);
    classSurface::Blit(destination, c.dx, c.dy, source, c.sx1, c.sy1, c.sx2, c.sy2, 0);
    EXPECT_EQ(Colours(destination), c.expected) << c.what;
    Paint(destination, 20, 1, untouched);
    // The darken and occlusion variants run over the same coordinates; only Blit's result is
    // compared.
    classSurface::BlitDarken(destination, c.dx, c.dy, source, c.sx1, c.sy1, c.sx2, c.sy2, 0);
    classSurface::BlitMasked(destination, c.dx, c.dy, source, c.sx1, c.sy1, c.sx2, c.sy2, 0, nullptr);
  }
}

TEST(Blit, ClippedVariantsCutToTheClipRectangle) {
  classSurface source, destination;
  Paint(source, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  Paint(destination, 3, 3, std::vector<uint32_t>(9, 0));
  // The clip rectangle reads as left, top, right, bottom with the far edges excluded and is cut to
  // the destination: {1, 1, 5, 2} leaves row 1, columns 1 and 2, so only 5 and 6 arrive.
  classSurface::BlitClipped(destination, 0, 0, source, 0, 0, 3, 3, {1, 1, 5, 2}, 0);
  EXPECT_EQ(Colours(destination), (std::vector<uint32_t>{0, 0, 0, 0, 5, 6, 0, 0, 0}));

  Paint(destination, 3, 3, std::vector<uint32_t>(9, 0xFFFFFF));
  // Drawn one column to the right and clipped to row 2, columns 0 and 1, only column 1 of row 2 is
  // blacked out (index 7).
  classSurface::BlitDarkenClipped(destination, 1, 0, source, 0, 0, 3, 3, {0, 2, 2, 3}, 0);
  EXPECT_EQ(Colours(destination),
            (std::vector<uint32_t>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF}));
}

// Rows go from the bottom of the rectangle up, each from left to right, so a copy onto
// itself sees what it has already written.
TEST(Blit, SameSurfaceInStorageOrder) {
  classSurface row;
  Paint(row, 4, 1, {1, 2, 3, 4});
  // Going left to right, each pixel copies the one just written, so 1 spreads along the row.
  classSurface::Blit(row, 1, 0, row, 0, 0, 3, 1, 0);
  EXPECT_EQ(Colours(row), (std::vector<uint32_t>{1, 1, 1, 1}));

  classSurface column;
  Paint(column, 1, 3, {1, 2, 3});
  // The lower row is written first, so row 2 gets the old 2 before row 1 is overwritten, giving
  // {1, 1, 2}.
  classSurface::Blit(column, 0, 1, column, 0, 0, 1, 2, 0);
  EXPECT_EQ(Colours(column), (std::vector<uint32_t>{1, 1, 2}));

  std::vector<uint32_t> start;
  for (uint32_t i = 0; i < 9; ++i) start.push_back(Grey(i * 30));
  classSurface blended;
  Paint(blended, 9, 1, start);
  classSurface::Blit(blended, 1, 0, blended, 0, 0, 8, 1, 128);
  std::vector<uint32_t> expected = start;
  // t 128 gives weight 127, and each pixel blends with its left neighbour's already blended value.
  for (int x = 1; x < 9; ++x) expected[x] = Reference(expected[x - 1], expected[x], 127 * 0x010101u);
  EXPECT_EQ(Colours(blended), expected);
}

TEST(Blit, MissingPlanesDrawNothing) {
  classSurface released, destination;
  Paint(released, 2, 2, {1, 2, 3, 4});
  // Released planes leave the surface with no pixels; drawing from it, or into it, must change
  // nothing.
  released.Release();
  released.kind = SurfaceOpaque;
  Paint(destination, 2, 2, {9, 9, 9, 9});
  classSurface::Blit(destination, 0, 0, released, 0, 0, 2, 2, 0);
  classSurface::BlitMasked(destination, 0, 0, released, 0, 0, 2, 2, 0, nullptr);
  EXPECT_EQ(Colours(destination), (std::vector<uint32_t>{9, 9, 9, 9}));
  classSurface::Blit(released, 0, 0, destination, 0, 0, 2, 2, 0);
  EXPECT_EQ(released.imagePixels, nullptr);
}

TEST(BlitDarken, DarkensByTheSourceShape) {
  // Only the source's shape counts, not its colour: at t 0 an opaque source blacks out the
  // destination, a clear mask leaves it, and additive kinds draw nothing.
  const OnePixel cases[] = {
      {"kind 1, t 0 blacks out", SurfaceOpaque, 0x123456, false, 0, 0, Grey(200), 0},
      {"kind 1, t 128: w 127", SurfaceOpaque, 0x123456, false, 0, 128, Grey(200), Grey(99)},
      {"kind 2, mask 128", SurfaceMasked, 0x123456, true, 0x808080, 0, Grey(200), Grey(100)},
      {"kind 2, clear mask skips", SurfaceMasked, 0x123456, true, 0xFFFFFF, 0, Grey(200), Grey(200)},
      {"kind 2, opaque mask blacks out", SurfaceMasked, 0x123456, true, 0, 0, Grey(200), 0},
      {"kind 4 draws nothing", SurfaceAdditive, 0x123456, true, 0x808080, 0, Grey(200), Grey(200)},
  };
  for (const OnePixel& c : cases) EXPECT_EQ(DrawOnePixel(c, &classSurface::BlitDarken), c.expected) << c.what;

  classSurface keyed, destination;
  Paint(keyed, 2, 1, {0x00FF00, 0x123456});
  keyed.kind = SurfaceColorKey;
  Paint(destination, 2, 1, {Grey(50), Grey(50)});
  classSurface::BlitDarken(destination, 0, 0, keyed, 0, 0, 2, 1, 0);
  // The key pixel leaves the destination alone; the other pixel is blacked out at t 0.
  EXPECT_EQ(Colours(destination), (std::vector<uint32_t>{Grey(50), 0}));
}

TEST(BlitMasked, WeightsByTheOcclusionPicture) {
  struct Case {
    const char* what;
    uint32_t weight;
    uint32_t expected;
  };
  // The occlusion picture's low 24 bits weight the source per pixel: white draws it, black keeps
  // the destination, 0x808080 blends 200 and 100 to 150.
  const Case cases[] = {{"white draws", 0xFFFFFF, Grey(200)},
                        {"black hides", 0x000000, Grey(100)},
                        {"grey blends", 0x808080, Grey(150)},
                        {"the top byte is no part of the weight", 0xFF000000, Grey(100)}};
  for (const Case& c : cases) {
    classSurface source, destination, occlusion;
    Paint(source, 2, 1, {Grey(200), Grey(200)});
    Paint(destination, 2, 1, {Grey(100), Grey(100)});
    // The occlusion picture is 1 x 1, so only the first pixel is weighted; the second is drawn as
    // Blit would draw it.
    Paint(occlusion, 1, 1, {c.weight});
    classSurface::BlitMasked(destination, 0, 0, source, 0, 0, 2, 1, 0, &occlusion);
    EXPECT_EQ(ColourAt(destination, 0, 0), c.expected) << c.what;
    EXPECT_EQ(ColourAt(destination, 1, 0), Grey(200)) << c.what << ": beyond the occlusion picture as Blit";
  }

  classSurface additive, destination, occlusion;
  Paint(additive, 1, 1, {Grey(10)});
  PaintMask(additive, {0x808080}, SurfaceAdditive);
  Paint(destination, 1, 1, {Grey(100)});
  Paint(occlusion, 1, 1, {0xFFFFFF});
  classSurface::BlitMasked(destination, 0, 0, additive, 0, 0, 1, 1, 0, &occlusion);
  EXPECT_EQ(ColourAt(destination, 0, 0), Grey(100)) << "kinds 4 and 5 draw nothing";
}

TEST(BlitMasked, PixelBlendWeighted) {
  EXPECT_EQ(PixelBlendWeighted(Grey(100), Grey(200), 0xFFFFFF), Grey(200));
  EXPECT_EQ(PixelBlendWeighted(Grey(100), Grey(200), 0), Grey(100));
  // (100 - 200) x 1 / 256 floors to -1, so 200 becomes 199.
  EXPECT_EQ(PixelBlendWeighted(Grey(200), Grey(100), 0x010101), Grey(199)) << "floor of a negative quotient";
  // Per channel: the low byte goes from 255 to 0 at weight 255, the middle byte stays at weight 0,
  // and the high byte climbs from 0 only to 254 at weight 255.
  EXPECT_EQ(PixelBlendWeighted(0x0000FF, 0xFF0000, 0xFF00FF), 0xFE0000u) << "weights per channel";
}

}  // namespace
