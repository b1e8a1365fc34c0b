/*
 * Tests the 32 x 32 texture tiles that classSurface builds over its picture and draws through the
 * global theD3DDevice. The Tiles fixture installs a RecordingGraphicsDevice there and keeps a raw
 * pointer to inspect its textures, quads, calls and upload counts. A surface is painted,
 * EnsureTextureTiles builds the tiles and their CPU-side texels, and the first draw creates and
 * uploads the device textures; later draws upload only tiles whose texels changed. The test thread
 * stands as the frame thread, so textures released from another thread wait in a queue until
 * DrainReleasedTextures runs.
 */
#include "graphics/texture_tile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "graphics/direct3d.h"
#include "graphics/surface.h"
#include "support/recording_graphics_device.h"
#include "surface_helpers.h"

namespace {

using platform::BlendMode;
using platform::TextureFilter;
using platform::testing::RecordingGraphicsDevice;
using quon_test::Paint;
using quon_test::PaintMask;

// The recording device stands as theD3DDevice; the test thread plays the frame thread.
class Tiles : public testing::Test {
 protected:
  // The raw pointer stays valid only while theD3DDevice owns this device; a test that installs
  // another device must update it.
  Tiles() {
    auto device = std::make_unique<RecordingGraphicsDevice>(640, 480);
    device_ = device.get();
    theD3DDevice = std::move(device);
  }
  ~Tiles() override {
    // Textures are released while the device that made them is still installed; the settings are
    // reset because the filter test changes these shared values.
    ReleaseSurfaceTextures(*theD3DDevice);
    theD3DDevice.reset();
    theD3DSettings.DeviceKeepResolution = false;
    theD3DSettings.FullScreenRequest = false;
  }

  // The texel (tx, ty) of tile i, as the device holds it after the surface was drawn.
  uint32_t DeviceTexel(const classSurface& surface, size_t i, int tx, int ty) {
    // Tiles are 32 texels wide, so texel (tx, ty) is at ty * 32 + tx; at() throws on a tile or
    // texture the device does not hold, failing the test.
    return device_->textures.at(surface.tiles.at(i).Texture()).at(static_cast<size_t>(ty * 32 + tx));
  }
  static uint32_t Texel(const classSurface& surface, size_t i, int tx, int ty) {
    return surface.tiles.at(i).texels.at(static_cast<size_t>(ty * 32 + tx));
  }

  RecordingGraphicsDevice* device_ = nullptr;
};

// Distinct colours: the pixel (x, y) is 0xYYXX.
std::vector<uint32_t> Gradient(int32_t width, int32_t height) {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < height; ++y) {
    // The added 0x010000 keeps every pixel nonzero, pixel (0, 0) included, so a filled texel
    // always differs from an empty one, which is 0; widths stay below 256 so x never reaches the y
    // byte.
    for (int32_t x = 0; x < width; ++x) pixels.push_back(static_cast<uint32_t>((y << 8) | x) + 0x010000);
  }
  return pixels;
}

TEST_F(Tiles, GridCoversThePictureInRowMajorOrder) {
  struct Case {
    int32_t width, height;
    size_t tiles;
    int32_t lastX, lastY;
  };
  // Counts are ceil(width / 32) * ceil(height / 32): 33 x 33 gives 4 with the last at (32, 32), 1
  // x 70 gives 3 with the last at y 64, and 16384 x 1 gives 512 with the last at 511 * 32 = 16352.
  for (const Case& c : std::vector<Case>{{33, 33, 4, 32, 32}, {32, 32, 1, 0, 0}, {1, 70, 3, 0, 64},
                                          {70, 1, 3, 64, 0}, {16384, 1, 512, 16352, 0}}) {
    classSurface surface;
    Paint(surface, c.width, c.height, std::vector<uint32_t>(static_cast<size_t>(c.width * c.height), 0x123456));
    ASSERT_TRUE(surface.EnsureTextureTiles()) << c.width << "x" << c.height;
    ASSERT_EQ(surface.tiles.size(), c.tiles);
    EXPECT_EQ(surface.tiles.back().x, c.lastX);
    EXPECT_EQ(surface.tiles.back().y, c.lastY);
    if (c.tiles > 1) {
      // In row-major order the second tile is the next across, (32, 0), or in a one-column grid
      // the one below, (0, 32); both sum to 32.
      EXPECT_EQ(surface.tiles[1].x + surface.tiles[1].y, 32);
    }
  }
  classSurface empty;
  empty.Create(0, 0, 32);
  EXPECT_FALSE(empty.EnsureTextureTiles());
  EXPECT_TRUE(empty.tiles.empty());
}

TEST_F(Tiles, EdgeTilesAreOpaqueOnlyInsideThePicture) {
  classSurface surface;
  Paint(surface, 33, 33, Gradient(33, 33));
  ASSERT_TRUE(surface.EnsureTextureTiles());
  // Top row first, although the plane is stored bottom-up.
  EXPECT_EQ(Texel(surface, 0, 0, 0), 0xFF010000u);
  EXPECT_EQ(Texel(surface, 0, 5, 7), 0xFF010705u);
  EXPECT_EQ(Texel(surface, 1, 0, 3), 0xFF010320u);
  // Tile 1 starts at x 32, so only its first column lies inside the 33-wide picture; beyond it
  // texels stay 0.
  EXPECT_EQ(Texel(surface, 1, 1, 3), 0u);
  EXPECT_EQ(Texel(surface, 2, 4, 0), 0xFF012004u);
  EXPECT_EQ(Texel(surface, 2, 4, 1), 0u);
  EXPECT_EQ(Texel(surface, 3, 0, 0), 0xFF012020u);
  const auto opaque = [&](size_t i) {
    return std::count_if(surface.tiles[i].texels.begin(), surface.tiles[i].texels.end(),
                         [](uint32_t texel) { return texel >> 24 == 0xFF; });
  };
  // Tiles 1 and 2 each hold one 32-texel strip of the picture and tile 3 only the corner pixel
  // (32, 32).
  EXPECT_EQ(opaque(1), 32);
  EXPECT_EQ(opaque(2), 32);
  EXPECT_EQ(opaque(3), 1);
}

TEST_F(Tiles, TexelsFollowThePictureKind) {
  struct Case {
    const char* name;
    SurfaceKind kind;
    bool withMask;
    uint32_t pixel, mask;
    uint32_t texel;
  };
  // Opaque drops the pixel's top byte and sets alpha 0xFF; masked takes alpha 255 minus the mask's
  // low byte, 0x40 giving 0xBF; an additive pixel under a full mask becomes 0 entirely;
  // subtractive holds the complement 0xFFFFFF - 0x123456 = 0xEDCBA9. Without a mask plane both
  // come out opaque.
  const std::vector<Case> cases = {
      {"opaque", SurfaceOpaque, false, 0xAB123456, 0, 0xFF123456},
      {"masked 0x40", SurfaceMasked, true, 0x123456, 0x404040, 0xBF123456},
      {"masked clear", SurfaceMasked, true, 0x123456, 0xFFFFFF, 0x00123456},
      {"masked without its mask", SurfaceMasked, false, 0x123456, 0, 0xFF123456},
      {"additive partly clear", SurfaceAdditive, true, 0x123456, 0x808080, 0xFF123456},
      {"additive clear", SurfaceAdditive, true, 0x123456, 0xFFFFFF, 0},
      {"additive without a mask", SurfaceAdditive, false, 0x123456, 0, 0xFF123456},
      {"subtractive", SurfaceSubtractive, true, 0x123456, 0x808080, 0xFFEDCBA9},
  };
  for (const Case& c : cases) {
    classSurface surface;
    Paint(surface, 2, 1, {0x000001, c.pixel});
    if (c.withMask) PaintMask(surface, {0, c.mask}, c.kind);
    surface.kind = c.kind;
    ASSERT_TRUE(surface.EnsureTextureTiles()) << c.name;
    EXPECT_EQ(Texel(surface, 0, 1, 0), c.texel) << c.name;
  }
}

TEST_F(Tiles, ColourKeyIsTheFirstStoredPixel) {
  classSurface surface;
  // The first stored pixel is the bottom-left one.
  Paint(surface, 2, 2, {0x000000, 0x00FF00, 0x000000, 0x000000});
  surface.kind = SurfaceColorKey;
  ASSERT_TRUE(surface.EnsureTextureTiles());
  // The key here is 0, so every black pixel becomes a fully clear zero texel while the green one
  // keeps its colour with alpha 0xFF.
  EXPECT_EQ(Texel(surface, 0, 0, 0), 0u);
  EXPECT_EQ(Texel(surface, 0, 1, 0), 0xFF00FF00u);
  EXPECT_EQ(Texel(surface, 0, 0, 1), 0u);
  EXPECT_EQ(Texel(surface, 0, 1, 1), 0u);
}

TEST_F(Tiles, KindsWithoutTexelsHaveNoContentAndDrawNothing) {
  // Kinds with no texel rule, the cast value 77 among them, still get tiles but no content, and
  // drawing them makes no quad.
  for (const SurfaceKind kind : {SurfaceEmpty, SurfaceFilterSepia, SurfaceFilterNone, static_cast<SurfaceKind>(77)}) {
    classSurface surface;
    Paint(surface, 40, 8, std::vector<uint32_t>(320, 0x123456));
    surface.kind = kind;
    ASSERT_TRUE(surface.EnsureTextureTiles());
    EXPECT_FALSE(surface.tiles[0].HasContent());
    surface.DrawTiles(0, 0, 0, kTileFilterPoint, nullptr);
  }
  // With texture creation failing, a tile with content draws nothing; the empty check below also
  // covers the draws of the loop above.
  device_->failTextures = true;
  classSurface failing;
  Paint(failing, 8, 8, std::vector<uint32_t>(64, 0x123456));
  ASSERT_TRUE(failing.EnsureTextureTiles());
  failing.DrawTiles(0, 0, 0, kTileFilterPoint, nullptr);
  EXPECT_TRUE(device_->quads.empty());
}

TEST_F(Tiles, SetAlphaTakesTheMaskAsItIs) {
  classSurface surface;
  Paint(surface, 33, 2, std::vector<uint32_t>(66, 0x123456));
  ASSERT_TRUE(surface.EnsureTextureTiles());
  std::vector<uint32_t> mask(66, 0x000040);
  // The mask is indexed in stored order through IndexOf, so top-row pixel (32, 0) gets 0xFFFFC0;
  // its low byte becomes alpha as it is, unlike the masked kind, which inverts it.
  mask[surface.IndexOf(32, 0)] = 0xFFFFC0;
  ASSERT_TRUE(surface.SetTilesAlpha(mask.data()));
  EXPECT_EQ(Texel(surface, 0, 0, 0), 0x40123456u);
  EXPECT_EQ(Texel(surface, 1, 0, 0), 0xC0123456u);
  // Outside the picture the texels stay as they were.
  EXPECT_EQ(Texel(surface, 1, 1, 0), 0u);
  EXPECT_EQ(Texel(surface, 0, 0, 2), 0u);

  TextureTile without;
  EXPECT_TRUE(without.SetAlpha(0, 0, mask.data(), 33, 2));
  EXPECT_FALSE(without.HasContent());

  // With a tile missing, the tiles no longer cover the picture and SetTilesAlpha fails.
  surface.tiles.pop_back();
  EXPECT_FALSE(surface.SetTilesAlpha(mask.data()));
}

TEST_F(Tiles, DiffuseAlphaComesFromTheTransparency) {
  struct Case {
    float t;
    uint32_t alpha;
  };
  classSurface surface;
  Paint(surface, 8, 8, std::vector<uint32_t>(64, 0x123456));
  ASSERT_TRUE(surface.EnsureTextureTiles());
  // Alpha is 255 - 0.255 t truncated, with t clamped to 0..1000: 500 gives 127.5, stored 127; 1
  // gives 254.745, stored 254; -40 and 5000 give 255 and 0.
  for (const Case& c : std::vector<Case>{{0, 255}, {500, 127}, {1000, 0}, {-40, 255}, {5000, 0}, {1, 254}}) {
    device_->quads.clear();
    ASSERT_TRUE(surface.DrawTiles(10, 20, c.t, kTileFilterPoint, nullptr));
    ASSERT_EQ(device_->quads.size(), 1u);
    EXPECT_EQ(device_->quads[0].vertices[0].diffuse, (c.alpha << 24) | 0xFFFFFF) << c.t;
    EXPECT_EQ(device_->quads[0].blend, BlendMode::Alpha);
  }
  // After a run the device is left without texture and blending.
  EXPECT_EQ(device_->calls.back(), "SetBlend 0");
}

TEST_F(Tiles, QuadsSitAtTheTilePositions) {
  classSurface surface;
  Paint(surface, 64, 40, Gradient(64, 40));
  ASSERT_TRUE(surface.EnsureTextureTiles());
  ASSERT_TRUE(surface.DrawTiles(100, 7, 0, kTileFilterPoint, nullptr));
  // 64 x 40 gives a 2 x 2 grid; quad 1 is the tile at (32, 0), drawn from (100 + 32, 7) to (164,
  // 39) with texture coordinates 0 to 1.
  ASSERT_EQ(device_->quads.size(), 4u);
  const auto& inner = device_->quads[1].vertices;
  EXPECT_FLOAT_EQ(inner[0].x, 132);
  EXPECT_FLOAT_EQ(inner[0].y, 7);
  EXPECT_FLOAT_EQ(inner[3].x, 164);
  EXPECT_FLOAT_EQ(inner[3].y, 39);
  EXPECT_FLOAT_EQ(inner[1].u, 1);
  EXPECT_FLOAT_EQ(inner[2].v, 1);
  // An edge tile covers only the picture's part of it.
  const auto& last = device_->quads[3].vertices;
  EXPECT_FLOAT_EQ(last[0].x, 132);
  EXPECT_FLOAT_EQ(last[0].y, 39);
  EXPECT_FLOAT_EQ(last[3].x, 164);
  // The last tile, at (32, 32), holds 40 - 32 = 8 rows, so its quad is 8 pixels tall and its v
  // ends at 8 / 32 = 0.25.
  EXPECT_FLOAT_EQ(last[3].y, 47);
  EXPECT_FLOAT_EQ(last[3].u, 1);
  EXPECT_FLOAT_EQ(last[3].v, 0.25f);
  EXPECT_EQ(DeviceTexel(surface, 3, 0, 0), 0xFF012020u);
}

TEST_F(Tiles, ClippedDrawShowsThePartInsideTheClip) {
  classSurface surface;
  Paint(surface, 64, 32, Gradient(64, 32));
  ASSERT_TRUE(surface.EnsureTextureTiles());
  // The source rectangle 40..50 by 0..10 lies inside tile 1 (x 32..64), so one 10 x 10 quad goes
  // to (100, 100) with u from (40 - 32) / 32 = 0.25 to (50 - 32) / 32 = 0.5625 and v from 0 to 10
  // / 32 = 0.3125.
  ASSERT_TRUE(surface.DrawTilesClipped(100, 100, 40, 0, 50, 10, 0, nullptr, kTileFilterPoint));
  ASSERT_EQ(device_->quads.size(), 1u);
  const auto& v = device_->quads[0].vertices;
  EXPECT_FLOAT_EQ(v[0].x, 100);
  EXPECT_FLOAT_EQ(v[0].y, 100);
  EXPECT_FLOAT_EQ(v[3].x, 110);
  EXPECT_FLOAT_EQ(v[3].y, 110);
  EXPECT_FLOAT_EQ(v[0].u, 0.25f);
  EXPECT_FLOAT_EQ(v[3].u, 0.5625f);
  EXPECT_FLOAT_EQ(v[0].v, 0);
  EXPECT_FLOAT_EQ(v[3].v, 0.3125f);
  EXPECT_FLOAT_EQ(v[1].u, 0.5625f);
  EXPECT_FLOAT_EQ(v[1].v, 0);
  EXPECT_FLOAT_EQ(v[2].u, 0.25f);
  EXPECT_FLOAT_EQ(v[2].v, 0.3125f);
  EXPECT_EQ(device_->quads[0].texture, surface.tiles[1].Texture());

  device_->quads.clear();
  // Tile 0 spans x 0..32, outside that rectangle, so its clipped draw fails; a rectangle starting
  // at the picture's right edge, 64, draws nothing yet still succeeds.
  EXPECT_FALSE(surface.tiles[0].DrawClipped(0, 0, 40, 0, 50, 10, 0xFFFFFFFF, nullptr, kTileFilterPoint));
  EXPECT_TRUE(surface.DrawTilesClipped(0, 0, 64, 0, INT32_MAX, INT32_MAX, 0, nullptr, kTileFilterPoint));
  EXPECT_TRUE(device_->quads.empty());
}

// The tiles are found from the rectangle; every tile the rectangle touches is drawn or
// filled again, and no other, whatever the rectangle: checked against each tile's own
// block on random rectangles in and around the picture, empty ones too.
TEST_F(Tiles, TheTilesARectangleTouchesAreFoundDirectly) {
  constexpr int32_t kWidth = 100;
  constexpr int32_t kHeight = 70;
  classSurface surface;
  Paint(surface, kWidth, kHeight, Gradient(kWidth, kHeight));
  ASSERT_TRUE(surface.EnsureTextureTiles());
  // The textures are made at the first draw.
  ASSERT_TRUE(surface.DrawTiles(0, 0, 0, kTileFilterPoint, nullptr));
  // A fixed seed gives the same 400 rectangles on every run; coordinates run from -40 to 139, past
  // every side of the 100 x 70 picture.
  srand(11);
  const auto coordinate = [] { return rand() % 180 - 40; };
  for (int round = 0; round < 400; ++round) {
    const platform::Rect rect{coordinate(), coordinate(), coordinate(), coordinate()};
    const auto touches = [&](const TextureTile& tile, bool drawn) {
      // Only right and bottom are clamped to the picture; a tile counts when its 32-wide span
      // overlaps the rectangle on both axes.
      const int32_t right = std::min(rect.right, kWidth);
      const int32_t bottom = std::min(rect.bottom, kHeight);
      const bool across = tile.x < right && tile.x + 32 > rect.left;
      const bool down = tile.y < bottom && tile.y + 32 > rect.top;
      // A drawn part is never empty.
      if (drawn) return across && down && std::max(tile.x, rect.left) < right && std::max(tile.y, rect.top) < bottom;
      return across && down;
    };
    std::vector<platform::TextureId> expected;
    for (const TextureTile& tile : surface.tiles) {
      if (touches(tile, true)) expected.push_back(tile.Texture());
    }
    device_->quads.clear();
    surface.DrawTilesClipped(0, 0, rect.left, rect.top, rect.right, rect.bottom, 0, nullptr, kTileFilterPoint);
    std::vector<platform::TextureId> drawn;
    for (const auto& quad : device_->quads) drawn.push_back(quad.texture);
    EXPECT_EQ(drawn, expected) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;

    // Zeroing every texel first lets texel 0, the tile's top-left pixel, always inside the picture
    // and nonzero in the gradient, show which tiles the refresh refilled.
    for (TextureTile& tile : surface.tiles) tile.texels.assign(tile.texels.size(), 0);
    surface.RefreshTextureTiles(rect);
    for (size_t i = 0; i < surface.tiles.size(); ++i) {
      const TextureTile& tile = surface.tiles[i];
      EXPECT_EQ(tile.texels[0] != 0, touches(tile, false))
          << "tile " << i << " at " << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
    surface.RefreshTextureTiles({0, 0, kWidth, kHeight});
  }
}

TEST_F(Tiles, FilterByRequestAndScreen) {
  struct Case {
    int32_t filter;
    bool keepResolution, fullScreen;
    TextureFilter expected;
  };
  // Default and point become linear only when the device keeps its resolution and runs full
  // screen; otherwise default is point, and linear and anisotropic are taken as asked.
  const std::vector<Case> cases = {
      {kTileFilterDefault, false, false, TextureFilter::Point},
      {kTileFilterPoint, false, true, TextureFilter::Point},
      {kTileFilterPoint, true, false, TextureFilter::Point},
      {kTileFilterPoint, true, true, TextureFilter::Linear},
      {kTileFilterDefault, true, true, TextureFilter::Linear},
      {kTileFilterLinear, false, false, TextureFilter::Linear},
      {kTileFilterAnisotropic, false, false, TextureFilter::Anisotropic},
  };
  TextureTile tile;
  std::vector<uint32_t> pixel(1, 0x123456);
  ASSERT_TRUE(tile.UploadOpaque(0, 0, pixel.data(), 1, 1));
  for (const Case& c : cases) {
    theD3DSettings.DeviceKeepResolution = c.keepResolution;
    theD3DSettings.FullScreenRequest = c.fullScreen;
    ASSERT_TRUE(tile.Draw(0, 0, 0xFFFFFFFF, c.filter, nullptr));
    EXPECT_EQ(device_->quads.back().filter, c.expected) << c.filter << c.keepResolution << c.fullScreen;
  }
  // Any other value keeps what the device had.
  ASSERT_TRUE(tile.Draw(0, 0, 0xFFFFFFFF, 9, nullptr));
  EXPECT_EQ(device_->quads.back().filter, TextureFilter::Anisotropic);
  // A world matrix is set when given, else the device's stays.
  const platform::Matrix moved = platform::Translation(5, 6, 0);
  ASSERT_TRUE(tile.DrawKeepStages(0, 0, 0xFFFFFFFF, kTileFilterPoint, &moved));
  ASSERT_TRUE(tile.Draw(0, 0, 0xFFFFFFFF, kTileFilterPoint, nullptr));
  // The translation set by DrawKeepStages is still the world matrix for the next Draw, which
  // passed none.
  EXPECT_FLOAT_EQ(device_->quads.back().world.m[3][0], 5);
  EXPECT_FLOAT_EQ(device_->quads.back().world.m[3][1], 6);
}

TEST_F(Tiles, AStaticPictureIsUploadedOnce) {
  classSurface surface;
  Paint(surface, 64, 32, Gradient(64, 32));
  ASSERT_TRUE(surface.EnsureTextureTiles());
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(surface.DrawTiles(0, 0, 0, kTileFilterPoint, nullptr));
  // 64 x 32 makes two tiles, each uploaded at the first draw only, while every frame draws both: 3
  // * 2 = 6 quads.
  EXPECT_EQ(device_->uploads, 2);
  EXPECT_EQ(device_->quads.size(), 6u);

  // New alpha reaches the device at the next draw, once.
  std::vector<uint32_t> mask(64 * 32, 0x80);
  ASSERT_TRUE(surface.SetTilesAlpha(mask.data()));
  ASSERT_TRUE(surface.DrawTiles(0, 0, 0, kTileFilterPoint, nullptr));
  ASSERT_TRUE(surface.DrawTiles(0, 0, 0, kTileFilterPoint, nullptr));
  // The new alpha costs one more upload per tile over the two draws; the device then holds alpha
  // 0x80 over pixel (32, 0), 0x010020.
  EXPECT_EQ(device_->uploads, 4);
  EXPECT_EQ(DeviceTexel(surface, 1, 0, 0), 0x80010020u);

  // A new picture of another size gets new tiles at its next draw.
  Paint(surface, 8, 100, Gradient(8, 100));
  // A picture of another size drops the old tiles; 8 x 100 then needs ceil(100 / 32) = 4 rows of
  // one tile.
  EXPECT_TRUE(surface.tiles.empty());
  ASSERT_TRUE(surface.EnsureTextureTiles());
  EXPECT_EQ(surface.tiles.size(), 4u);
}

TEST_F(Tiles, TexturesOfTilesReleasedElsewhereWaitForTheFrameThread) {
  classSurface surface;
  Paint(surface, 64, 64, Gradient(64, 64));
  ASSERT_TRUE(surface.EnsureTextureTiles());
  ASSERT_TRUE(surface.DrawTiles(0, 0, 0, kTileFilterPoint, nullptr));
  ASSERT_EQ(device_->textures.size(), 4u);

  std::thread game([&] { surface.Release(); });
  game.join();
  // Released from another thread, the four textures are queued while the device keeps them, until
  // DrainReleasedTextures runs on the test thread.
  EXPECT_EQ(PendingReleasedTextures(), 4u);
  EXPECT_EQ(device_->textures.size(), 4u);
  DrainReleasedTextures(*device_);
  EXPECT_EQ(PendingReleasedTextures(), 0u);
  EXPECT_TRUE(device_->textures.empty());

  // A tile without a texture queues nothing.
  TextureTileRangeRelease(surface.tiles.data(), surface.tiles.data() + surface.tiles.size());
  EXPECT_EQ(PendingReleasedTextures(), 0u);
}

TEST_F(Tiles, DeviceReleaseDropsTheTilesOfLiveSurfaces) {
  auto first = std::make_unique<classSurface>();
  classSurface second;
  Paint(*first, 32, 32, Gradient(32, 32));
  Paint(second, 40, 8, Gradient(40, 8));
  ASSERT_TRUE(first->EnsureTextureTiles());
  ASSERT_TRUE(second.EnsureTextureTiles());
  ASSERT_TRUE(first->DrawTiles(0, 0, 0, kTileFilterPoint, nullptr));
  ASSERT_TRUE(second.DrawTiles(0, 0, 0, kTileFilterPoint, nullptr));
  first.reset();
  TextureTile loose;
  std::vector<uint32_t> pixel(1, 0x123456);
  ASSERT_TRUE(loose.UploadOpaque(0, 0, pixel.data(), 1, 1));
  ASSERT_TRUE(loose.Draw(0, 0, 0xFFFFFFFF, kTileFilterPoint, nullptr));
  const platform::TextureId looseTexture = loose.Texture();

  // Only the live surface's tiles are dropped; afterwards the loose tile's texture is the one
  // left, so the texture of the already destroyed first surface is gone as well.
  ReleaseSurfaceTextures(*device_);
  EXPECT_TRUE(second.tiles.empty());
  EXPECT_EQ(device_->textures.size(), 1u);

  // A new device may hand out the same numbers: a texture of the old device that is
  // queued later is never deleted on it.
  auto fresh = std::make_unique<RecordingGraphicsDevice>(640, 480);
  device_ = fresh.get();
  theD3DDevice = std::move(fresh);
  classSurface third;
  Paint(third, 160, 32, Gradient(160, 32));
  ASSERT_TRUE(third.EnsureTextureTiles());
  ASSERT_TRUE(third.DrawTiles(0, 0, 0, kTileFilterPoint, nullptr));
  // The third surface's five tiles make five textures, one of which bears the same id as the loose
  // tile's old texture.
  ASSERT_TRUE(device_->textures.contains(looseTexture));
  loose.Clear();
  DrainReleasedTextures(*device_);
  // The queued id belongs to the old device, so draining on the new one deletes nothing and all
  // five textures remain.
  EXPECT_EQ(device_->textures.size(), 5u);
  // Drawn again, the loose tile makes its texture on the new device.
  ASSERT_TRUE(loose.UploadOpaque(0, 0, pixel.data(), 1, 1));
  ASSERT_TRUE(loose.Draw(0, 0, 0xFFFFFFFF, kTileFilterPoint, nullptr));
  EXPECT_EQ(device_->textures.size(), 6u);
}

TEST_F(Tiles, CaptureFillsTilesOfTheSurfaceSize) {
  auto saved = std::move(theCaptureSurface);
  classSurface transition;
  Paint(transition, 40, 33, std::vector<uint32_t>(40 * 33, 0));
  // A one-tile list shows that LoadTilesFromCapture rebuilds the grid to the surface's own 40 x 33
  // size, 2 x 2 tiles.
  transition.tiles.resize(1);

  theCaptureSurface.reset();
  transition.LoadTilesFromCapture();
  ASSERT_EQ(transition.tiles.size(), 4u);
  EXPECT_FALSE(transition.tiles[0].HasContent());

  theCaptureSurface = std::make_unique<classSurface>();
  Paint(*theCaptureSurface, 64, 64, Gradient(64, 64));
  transition.LoadTilesFromCapture();
  // The capture is read from its top-left corner, cut to the 40 x 33 surface: tile 1 takes columns
  // 32..39, so its texel 7 is pixel (39, 0) and texel 8 is empty; tile 3 holds only row 32.
  EXPECT_EQ(Texel(transition, 0, 3, 2), 0xFF010203u);
  EXPECT_EQ(Texel(transition, 1, 7, 0), 0xFF010027u);
  EXPECT_EQ(Texel(transition, 1, 8, 0), 0u);
  EXPECT_EQ(Texel(transition, 3, 0, 0), 0xFF012020u);
  EXPECT_EQ(Texel(transition, 3, 0, 1), 0u);
  EXPECT_FALSE(transition.tiles[0].UploadFromCapture(0, 0, nullptr, 40, 33));

  // Without a device nothing changes.
  auto device = std::move(theD3DDevice);
  transition.tiles.resize(1);
  transition.LoadTilesFromCapture();
  EXPECT_EQ(transition.tiles.size(), 1u);
  theD3DDevice = std::move(device);
  theCaptureSurface = std::move(saved);
}

}  // namespace
