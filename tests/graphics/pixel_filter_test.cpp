/*
 * Checks classSurface's per-pixel filters and its stretching blit on tiny surfaces painted by the
 * helpers, reading the colour bytes back top row first. Filters recolour a rectangle in place.
 * StretchBlit copies a source rectangle into a destination rectangle of another size and reports
 * whether it drew. StretchPlane does the same on a bare plane such as a mask.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/render_mode.h"
#include "graphics/stretch_blit.h"
#include "graphics/surface.h"
#include "surface_helpers.h"

namespace {

using quon_test::ColourAt;
using quon_test::Colours;
using quon_test::Grey;
using quon_test::Paint;
using quon_test::PaintMask;

using Filter = void (*)(classSurface&, const SurfaceRect&);

// Each case paints one pixel, filters the 1x1 rectangle and reads the colour back; negative flips
// every byte, so 0x80 becomes 0x7F.
TEST(PixelFilter, RecolourByThePixelRules) {
  struct Case {
    const char* what;
    Filter filter;
    uint32_t in;
    uint32_t out;
  };
  const Case cases[] = {
      {"monochrome of red", classSurface::Monochrome, 0xFF0000, Grey(76)},
      {"monochrome of (10, 20, 30)", classSurface::Monochrome, 0x0A141E, Grey(18)},
      {"sepia of white", classSurface::Sepia, 0xFFFFFF, 0xFFFCD5},
      {"sepia of black", classSurface::Sepia, 0x000000, 0x140000},
      {"negative", classSurface::Negative, 0x00FF80, 0xFF007F},
  };
  for (const Case& c : cases) {
    classSurface surface;
    Paint(surface, 1, 1, {c.in});
    c.filter(surface, {0, 0, 1, 1});
    EXPECT_EQ(ColourAt(surface, 0, 0), c.out) << c.what;
  }
}

// The rectangle reads as left, top, right, bottom: {-4, 1, 2, 99} clips to columns 0 and 1 of row
// 1 on this 3x2 surface, so exactly those two pixels turn white.
TEST(PixelFilter, RectangleIsClippedToTheSurface) {
  classSurface surface;
  Paint(surface, 3, 2, std::vector<uint32_t>(6, 0));
  classSurface::Negative(surface, {-4, 1, 2, 99});
  EXPECT_EQ(Colours(surface), (std::vector<uint32_t>{0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0}));
}

TEST(PixelFilter, IdleInDirect3DMode) {
  classSurface surface;
  Paint(surface, 1, 1, {0x123456});
  SetDirect3DModeForTest(true);
  // While Direct3D mode is on, none of the three filters may touch the pixel.
  for (Filter filter : {classSurface::Sepia, classSurface::Monochrome, classSurface::Negative}) {
    filter(surface, {0, 0, 1, 1});
  }
  // The mode is not tied to the surface, so it is switched back before the check and later tests
  // run in software.
  SetDirect3DModeForTest(false);
  EXPECT_EQ(ColourAt(surface, 0, 0), 0x123456u);
}

// Each destination pixel covers two black and two white pixels of the 4x4 checkerboard, so every
// channel should average 127.5, give or take one for rounding.
TEST(StretchBlit, ShrinksByAreaAverage) {
  std::vector<uint32_t> board;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) board.push_back((x + y) % 2 == 0 ? 0 : 0xFFFFFF);
  }
  classSurface source, destination;
  Paint(source, 4, 4, board);
  // The destination starts in another colour, so any pixel left unwritten would show.
  Paint(destination, 2, 2, std::vector<uint32_t>(4, 0x123456));
  EXPECT_TRUE(classSurface::StretchBlit(destination, 0, 0, 2, 2, source, 0, 0, 4, 4));
  for (uint32_t pixel : Colours(destination)) {
    for (int shift = 0; shift < 24; shift += 8) EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), 127.5, 1);
  }
}

TEST(StretchBlit, GrowsBilinearly) {
  classSurface source, destination;
  Paint(source, 2, 1, {0, 0xFFFFFF});
  Paint(destination, 4, 1, std::vector<uint32_t>(4, 0x123456));
  EXPECT_TRUE(classSurface::StretchBlit(destination, 0, 0, 4, 1, source, 0, 0, 2, 1));
  // Doubling two pixels keeps both end colours and puts the inner two about a quarter and three
  // quarters of the way from black to white.
  EXPECT_EQ(Colours(destination), (std::vector<uint32_t>{0, Grey(64), Grey(191), Grey(255)}));
}

TEST(StretchBlit, DrawsOnlyAnOpaqueSourceOfSomeSize) {
  struct Case {
    const char* what;
    SurfaceKind kind;
    int32_t dw, dh, sx, sw;
  };
  const Case cases[] = {
      {"masked source", SurfaceMasked, 2, 2, 0, 2},     {"colour-keyed source", SurfaceColorKey, 2, 2, 0, 2},
      {"zero width", SurfaceOpaque, 0, 2, 0, 2},        {"negative height", SurfaceOpaque, 2, -2, 0, 2},
      {"zero source width", SurfaceOpaque, 2, 2, 0, 0}, {"sx beyond sw", SurfaceOpaque, 2, 2, 1, 0},
  };
  for (const Case& c : cases) {
    classSurface source, destination;
    Paint(source, 2, 2, std::vector<uint32_t>(4, 0xFFFFFF));
    if (c.kind == SurfaceMasked) PaintMask(source, std::vector<uint32_t>(4, 0), c.kind);
    source.kind = c.kind;
    Paint(destination, 2, 2, std::vector<uint32_t>(4, 0));
    // Every case must be refused and leave the black destination as it was.
    EXPECT_FALSE(classSurface::StretchBlit(destination, 0, 0, c.dw, c.dh, source, c.sx, 0, c.sw, 2)) << c.what;
    EXPECT_EQ(Colours(destination), std::vector<uint32_t>(4, 0)) << c.what;
  }
}

TEST(StretchBlit, StretchesAMaskPlaneToo) {
  classSurface source, destination;
  Paint(source, 1, 1, {0});
  PaintMask(source, {0x808080}, SurfaceMasked);
  Paint(destination, 3, 3, std::vector<uint32_t>(9, 0));
  destination.CreateMaskPlane();
  // A 1x1 mask stretched to 3x3 repeats its one value in every pixel; the destination first needs
  // its own mask plane to write into.
  EXPECT_TRUE(StretchPlane({destination.maskPixels, 3, 3}, 0, 0, 3, 3, {source.maskPixels, 1, 1}, 0, 0, 1, 1));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(quon_test::MaskAt(destination, x, y), 0x808080u);
  }
}

}  // namespace
