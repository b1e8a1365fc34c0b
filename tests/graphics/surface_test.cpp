/*
 * Exercises classSurface: pixel indexing in its bottom-up image plane, the lifetime of its image
 * and mask planes through Create, CreateMaskPlane and Release, colour fills, and clearing and
 * swapping of planes. It also checks registration in the global surface list. Each test makes its
 * own surface, so the surface list, walked by address in Listed, is the only state the tests
 * share.
 */
#include "graphics/surface.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/surface_list.h"
#include "surface_helpers.h"

namespace {

using quon_test::At;
using quon_test::Paint;

// Walks every listed surface and compares addresses; once found is true the || keeps it true, so a
// match anywhere in the list is reported.
bool Listed(const classSurface* surface) {
  bool found = false;
  SurfaceListForEach([&](classSurface& each) { found = found || &each == surface; });
  return found;
}

TEST(Surface, PixelIndexIsBottomUpWithStrideWidth) {
  struct Case {
    int32_t width, height, x, y;
    size_t index;
  };
  // Each case expects index (height - 1 - y) * width + x: for 3 x 2, pixel (0, 0) sits at 3 and
  // (2, 1) at 2, so the top row is stored last.
  const Case cases[] = {{1, 1, 0, 0, 0}, {3, 2, 0, 0, 3}, {3, 2, 2, 0, 5}, {3, 2, 0, 1, 0}, {3, 2, 2, 1, 2}};
  for (const Case& c : cases) {
    classSurface surface;
    ASSERT_TRUE(surface.Create(c.width, c.height, 32));
    surface.imagePixels[c.index] = 0x123456;
    EXPECT_EQ(At(surface, c.x, c.y), 0x123456u) << c.width << "x" << c.height << " at " << c.x << "," << c.y;
  }
}

TEST(Surface, CreateReleaseAndRecreate) {
  classSurface surface;
  EXPECT_EQ(surface.kind, SurfaceEmpty);
  ASSERT_TRUE(surface.Create(4, 3, 32));
  EXPECT_EQ(surface.kind, SurfaceOpaque);
  EXPECT_EQ(At(surface, 3, 2), 0u) << "new planes are zero-filled";
  ASSERT_TRUE(surface.CreateMaskPlane());
  ASSERT_TRUE(surface.Create(2, 5, 32));
  EXPECT_EQ(surface.width, 2);
  EXPECT_EQ(surface.height, 5);
  EXPECT_EQ(surface.maskPixels, nullptr) << "the first planes are freed";

  // A 32-byte table whose first byte is 1 yields one cell record, which must survive Release
  // below.
  const uint8_t cells[32] = {1};
  surface.ParseCellTable(cells, sizeof cells);
  surface.imageFileName = "a.bmp";
  surface.Release();
  EXPECT_EQ(surface.kind, SurfaceEmpty);
  EXPECT_EQ(surface.imagePixels, nullptr);
  EXPECT_TRUE(surface.imageFileName.empty());
  EXPECT_EQ(surface.width, 2) << "the size stays";
  EXPECT_EQ(surface.cellTable.recordCount, 1u) << "the cells stay";

  EXPECT_FALSE(surface.Create(0, 5, 32));
  EXPECT_EQ(surface.kind, SurfaceEmpty);
  EXPECT_EQ(surface.width, 0) << "the size is recorded even when creation fails";
  EXPECT_FALSE(surface.CreateMaskPlane()) << "no mask without an image plane";
}

TEST(Surface, FillSwapsTheColourrefBytes) {
  classSurface surface;
  ASSERT_TRUE(surface.CreateMemory(3, 2, 32));
  // Fill exchanges the red and blue bytes of its COLORREF-style value: 0x000000FF is stored as
  // 0x00FF0000.
  surface.Fill(0x000000FF);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(surface, x, y), 0x00FF0000u);
  }
  // The rectangle {-5, 1, 2, 9} is clipped to the 3 x 2 picture, leaving columns 0 and 1 of row 1;
  // 0x00332211 is stored swapped as 0x00112233.
  surface.FillRect({-5, 1, 2, 9}, 0x00332211);
  EXPECT_EQ(At(surface, 0, 1), 0x00112233u);
  EXPECT_EQ(At(surface, 1, 1), 0x00112233u);
  EXPECT_EQ(At(surface, 2, 1), 0x00FF0000u);
  EXPECT_EQ(At(surface, 0, 0), 0x00FF0000u);
}

TEST(Surface, ClearMaskPlaneOnlyForMaskedKinds) {
  struct Case {
    SurfaceKind kind;
    bool memory;
    uint32_t cleared;  // 0: left as it was
  };
  // Opaque and colour-key kinds keep the zeroed mask; masked and additive ones get 0x00FFFFFF, and
  // the two memory-surface cases get 0xFFFFFFFF in all four bytes.
  const Case cases[] = {{SurfaceOpaque, false, 0},          {SurfaceColorKey, false, 0},
                        {SurfaceMasked, false, 0x00FFFFFF}, {SurfaceAdditive, false, 0x00FFFFFF},
                        {SurfaceSubtractive, true, 0xFFFFFFFF}, {SurfaceMasked, true, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    classSurface surface;
    ASSERT_TRUE(c.memory ? surface.CreateMemory(2, 2, 32) : surface.Create(2, 2, 32));
    ASSERT_TRUE(surface.CreateMaskPlane());
    surface.kind = c.kind;
    surface.ClearMaskPlane();
    // Create's mask holds width * height entries, last 3; the memory surface's holds (width + 7) *
    // height, 18 for 2 x 2, so 17 checks its final entry.
    const size_t last = c.memory ? (2 + 7) * 2 - 1 : 3;
    EXPECT_EQ(surface.maskPixels[0], c.cleared) << c.kind;
    EXPECT_EQ(surface.maskPixels[last], c.cleared) << c.kind << ": the whole allocation";
  }
}

TEST(Surface, SwapPlanesTwiceRestores) {
  classSurface surface;
  ASSERT_TRUE(surface.Create(1, 1, 32));
  ASSERT_TRUE(surface.CreateMaskPlane());
  uint32_t* image = surface.imagePixels;
  uint32_t* mask = surface.maskPixels;
  surface.SwapPlanes();
  EXPECT_EQ(surface.imagePixels, mask);
  EXPECT_EQ(surface.maskPixels, image);
  surface.SwapPlanes();
  EXPECT_EQ(surface.imagePixels, image);
  EXPECT_EQ(surface.maskPixels, mask);
}

TEST(Surface, ListHoldsExactlyTheLiveSurfaces) {
  // Constructing a surface adds it to the list and destroying it removes it, so the address is
  // found before reset and not after.
  auto surface = std::make_unique<classSurface>();
  const classSurface* address = surface.get();
  EXPECT_TRUE(Listed(address));
  surface.reset();
  EXPECT_FALSE(Listed(address));
}

}  // namespace
