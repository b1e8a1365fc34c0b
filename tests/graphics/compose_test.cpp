/*
 * Checks how a list of graphic layers is composed onto a target surface within a clip:
 * transparency and sprites, filter layers, particle layers named in EffectLayerTable, additive
 * sprites, screen updates, the cache of lower layers, raster, turning and scaling, and the work
 * pictures that turning and scaling make. The Compose fixture owns a layer list and a 4 x 4 target
 * painted black, and puts back the globals that tests change. Rectangles are left, top, right,
 * bottom with right and bottom exclusive, so {1, 1, 3, 3} covers pixels 1 and 2 each way. Compose
 * takes a range of layer numbers plus flags, and INT32_MAX to INT32_MIN takes in every layer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "shell/system_data.h"
#include "surface_helpers.h"

namespace {

using quon_test::AddSpriteOf;
using quon_test::ColourAt;
using quon_test::Colours;
using quon_test::Grey;
using quon_test::Paint;

// Background colour: a lowest layer or a freshly painted target shows it wherever nothing above is
// drawn.
constexpr uint32_t kBack = 0x101010;
constexpr platform::Rect kAll = {0, 0, 4, 4};

class Compose : public testing::Test {
 protected:
  // Every test starts from an all-black 4 x 4 target; the particle and screen tests read that
  // black back.
  Compose() { Paint(target_, 4, 4, std::vector<uint32_t>(16, 0)); }
  // These globals outlive the test. Table entries go back to -1, which ParticleLayersSkipped shows
  // an unused entry counts as layer -1. The transition mode and Direct3D mode are restored so that
  // later tests see their defaults.
  ~Compose() override {
    for (int32_t& entry : EffectLayerTable) entry = -1;
    theSystemData.TransitionMode = savedTransitionMode_;
    SetDirect3DModeForTest(false);
  }

  // Makes a visible layer of one colour. A layer smaller than the target covers only its top-left
  // corner, which several tests use to tell layers apart by pixel.
  classGraphicLayer* Solid(int32_t number, uint32_t colour, int32_t width = 4, int32_t height = 4) {
    classGraphicLayer* layer = list_.CreateLayer(number);
    Paint(layer->Image, width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), colour));
    layer->Visible = 1;
    return layer;
  }
  // Gives the expected colour after a filter by running that filter on a one-pixel surface, so the
  // tests need not restate the filter's arithmetic.
  static uint32_t Filtered(uint32_t colour, void (*filter)(classSurface&, const SurfaceRect&)) {
    classSurface one;
    Paint(one, 1, 1, {colour});
    filter(one, {0, 0, 1, 1});
    return ColourAt(one, 0, 0);
  }

  classGraphicLayerList list_;
  classSurface target_;
  // Read when the fixture is built, before the test body changes it, and written back in the
  // destructor.
  const int32_t savedTransitionMode_ = theSystemData.TransitionMode;
};

TEST_F(Compose, TransparencyAndSprites) {
  struct Case {
    double transparency;
    uint8_t ignore;
    uint32_t picture;  // at (0, 0)
    uint32_t sprite;   // at (3, 3)
  };
  // Traced from the cases: 1000 hides both the red picture and its blue sprite unless the sprite
  // ignores transparency; 5000 hides them as 1000 does; -3 and 0 leave both fully shown.
  const std::vector<Case> cases = {
      {1000, 0, kBack, kBack}, {1000, 1, kBack, 0x0000FF}, {5000, 0, kBack, kBack},
      {-3, 0, 0xFF0000, 0x0000FF}, {0, 1, 0xFF0000, 0x0000FF},
  };
  // Layer 0 supplies the background that shows where layer 1 is hidden.
  Solid(0, kBack);
  classGraphicLayer* layer = Solid(1, 0xFF0000);
  classSurface blue;
  Paint(blue, 1, 1, {0x0000FF});
  AddSpriteOf(*layer, blue, 3, 3);
  for (const Case& c : cases) {
    layer->Transparency = c.transparency;
    layer->SpritesIgnoreTransparency = c.ignore;
    ASSERT_TRUE(list_.ComposeAll(target_, kAll));
    EXPECT_EQ(ColourAt(target_, 0, 0), c.picture) << c.transparency;
    EXPECT_EQ(ColourAt(target_, 3, 3), c.sprite) << c.transparency;
  }
  // A clip with no width ({2, 2, 2, 4}: left equals right) makes composing fail.
  EXPECT_FALSE(list_.ComposeAll(target_, {2, 2, 2, 4}));
  // In Direct3D mode a plain ComposeAll refuses, while the software flag still composes.
  SetDirect3DModeForTest(true);
  EXPECT_FALSE(list_.ComposeAll(target_, kAll));
  EXPECT_TRUE(list_.Compose(target_, kAll, INT32_MAX, INT32_MIN, kComposeSoftware));
}

TEST_F(Compose, FiltersStackOnWhatIsBelow) {
  // Filter layers change everything already drawn beneath them across the whole clip, not just
  // their one-pixel picture. Layer 10 fills the target, sepia at 50 tints it, 55 then covers (0,
  // 0) untinted, negative at 60 inverts both, and the hidden monochrome layer does nothing. So (0,
  // 0) is only negative, and (1, 1) is sepia then negative.
  Solid(10, 0x804020);
  Solid(55, 0x2040A0, 1, 1);
  Solid(50, 0, 1, 1)->Image.kind = SurfaceFilterSepia;
  Solid(60, 0, 1, 1)->Image.kind = SurfaceFilterNegative;
  Solid(70, 0, 1, 1)->Image.kind = SurfaceFilterMonochrome;
  list_.FindLayer(70)->Visible = 0;
  list_.ComposeAll(target_, kAll);
  EXPECT_EQ(ColourAt(target_, 0, 0), Filtered(0x2040A0, classSurface::Negative));
  EXPECT_EQ(ColourAt(target_, 1, 1),
            Filtered(Filtered(0x804020, classSurface::Sepia), classSurface::Negative));
}

TEST_F(Compose, ParticleLayersSkipped) {
  // Layer -1 fills the target, layer 3 marks (0, 0) and layer 5 covers the 2 x 2 corner. Entry 4
  // names layer 5 a particle layer, and the other entries, at -1 from the fixture, name layer -1.
  Solid(-1, 0x0000FF);
  Solid(3, 0x00FF00, 1, 1);
  Solid(5, 0xFF0000, 2, 2);
  EffectLayerTable[4] = 5;
  // Skipping particles leaves out both layer 5 and layer -1, so (1, 1) keeps the fixture's black
  // while layer 3 still shows.
  list_.Compose(target_, kAll, INT32_MAX, INT32_MIN, kComposeSkipParticles);
  EXPECT_EQ(ColourAt(target_, 0, 0), 0x00FF00u);
  EXPECT_EQ(ColourAt(target_, 1, 1), 0u) << "layer 5 and the layer -1 of the unused entries are left out";
  // A full compose draws all three layers again.
  list_.ComposeAll(target_, kAll);
  EXPECT_EQ(ColourAt(target_, 1, 1), 0xFF0000u);
  EXPECT_EQ(ColourAt(target_, 3, 3), 0x0000FFu);
}

// The particle layers are drawn alone, highest first, their sprites through their back
// buffers: white there shows the sprite, black hides it, grey blends.
TEST_F(Compose, EffectLayersDrawTheirSpritesThroughTheirBackBuffers) {
  struct Case {
    const char* what;
    uint8_t visible;
    int32_t entry;  // the table's entry 0
    bool backBuffer;
    std::vector<uint32_t> row;  // row 0 of the target afterwards
  };
  constexpr uint32_t kSprite = 0xFF0000;
  // The row expected when the mask applies: columns 0 and 1 lie under the back buffer's white and
  // grey pixels, and columns 2 and 3 under its black ones.
  const std::vector<uint32_t> masked = {kSprite, 0x870808, kBack, kBack};
  const Case cases[] = {
      {"through the back buffer", 1, 5, true, masked},
      {"no back buffer: drawn plainly", 1, 5, false, {kSprite, kSprite, kSprite, kSprite}},
      {"hidden", 0, 5, true, {kBack, kBack, kBack, kBack}},
      {"not a particle layer", 1, 6, true, {kBack, kBack, kBack, kBack}},
  };
  classSurface red;
  // A 4 x 1 red sprite at (0, 0) spans row 0, one pixel over each back-buffer column.
  Paint(red, 4, 1, std::vector<uint32_t>(4, kSprite));
  for (const Case& c : cases) {
    // A fresh list per case, so each case starts with its own layer 5 and no back buffer.
    classGraphicLayerList list;
    classGraphicLayer* layer = list.CreateLayer(5);
    layer->Visible = c.visible;
    AddSpriteOf(*layer, red, 0, 0);
    if (c.backBuffer) {
      // The back buffer is 4 x 4 black except (0, 0) white and (1, 0) grey, so row 0 holds each
      // mask level.
      layer->EnsureBackBuffer(4, 4);
      Paint(layer->BackBuffer, 4, 4, std::vector<uint32_t>(16, 0));
      layer->BackBuffer.imagePixels[layer->BackBuffer.IndexOf(0, 0)] = 0xFFFFFF;
      layer->BackBuffer.imagePixels[layer->BackBuffer.IndexOf(1, 0)] = 0x808080;
    }
    // Naming layer 5 makes it a particle layer. Naming 6, which this list lacks, leaves layer 5
    // out of RenderEffectLayers.
    EffectLayerTable[0] = c.entry;
    // Repainted in each case because the previous case and its ComposeAll wrote into it.
    Paint(target_, 4, 4, std::vector<uint32_t>(16, kBack));
    list.RenderEffectLayers(target_, kAll);
    std::vector<uint32_t> row;
    for (int32_t x = 0; x < 4; ++x) row.push_back(ColourAt(target_, x, 0));
    EXPECT_EQ(row, c.row) << c.what;
    EXPECT_EQ(layer->DrawThroughBackBuffer, 0) << c.what << ": the flag is cleared again";
    ASSERT_TRUE(list.ComposeAll(target_, kAll));
    // (3, 0) is black in the back buffer, so seeing the sprite there shows that ComposeAll did not
    // mask. A hidden layer still shows nothing.
    EXPECT_EQ(ColourAt(target_, 3, 0), c.visible ? kSprite : kBack) << c.what << ": a plain compose ignores the mask";
  }

  // Each is composed alone from the highest down, so the lower one ends on top.
  classGraphicLayerList list;
  for (const int32_t number : {5, 6}) {
    classGraphicLayer* layer = list.CreateLayer(number);
    layer->Visible = 1;
    // Each layer's single pixel holds its own number, so the colour at (0, 0) tells which layer
    // was drawn last.
    Paint(layer->Image, 1, 1, {static_cast<uint32_t>(number)});
  }
  EffectLayerTable[0] = 6;
  EffectLayerTable[1] = 5;
  list.RenderEffectLayers(target_, kAll);
  EXPECT_EQ(ColourAt(target_, 0, 0), 5u);
}

// On an additive layer a sprite shows its cell of the original-font picture filled with
// its colour (0x00BBGGRR), through that picture's mask.
TEST_F(Compose, SpritesOfAnAdditiveLayerShowTheirColour) {
  struct Case {
    uint32_t color;
    uint32_t mask;
    uint32_t filled;  // the cell of the original-font picture
    uint32_t shown;
  };
  // Colours are 0x00BBGGRR, so 0x0000FF fills as 0xFF0000. The font picture's mask decides what
  // reaches the target: 0 shows the fill, white leaves the background, and grey blends.
  const Case cases[] = {
      {0x0000FF, 0, 0xFF0000, 0xFF0000},
      {0xFF0000, 0, 0x0000FF, 0x0000FF},
      {0x00FF00, 0xFFFFFF, 0x00FF00, kBack},
      {0x0000FF, 0x808080, 0xFF0000, 0x870808},
  };
  // The layer's own green picture has a white mask, and (2, 2) is expected to stay background, so
  // only the sprite's cell marks the target.
  classGraphicLayer* layer = Solid(1, 0x00FF00);
  quon_test::PaintMask(layer->Image, std::vector<uint32_t>(16, 0xFFFFFF), SurfaceAdditive);
  classSurface ignored;
  Paint(ignored, 4, 4, std::vector<uint32_t>(16, 0x123456));
  // The sprite's own picture colour, 0x123456, is never expected anywhere; the font picture's cell
  // is drawn at (1, 2) instead.
  classSprite* sprite = AddSpriteOf(*layer, ignored, 1, 2);
  // Selects the one-pixel cell at (2, 1) of the font picture, which is both filled and drawn.
  sprite->SourceRect = {2, 1, 3, 2};
  for (const Case& c : cases) {
    // The global font picture is repainted black with the case's mask each time, so the previous
    // case's fill cannot carry over.
    Paint(theOriginalFontSurface, 4, 4, std::vector<uint32_t>(16, 0));
    quon_test::PaintMask(theOriginalFontSurface, std::vector<uint32_t>(16, c.mask), SurfaceMasked);
    sprite->Color = c.color;
    Paint(target_, 4, 4, std::vector<uint32_t>(16, kBack));
    ASSERT_TRUE(list_.ComposeAll(target_, kAll));
    EXPECT_EQ(ColourAt(theOriginalFontSurface, 2, 1), c.filled) << std::hex << c.color;
    EXPECT_EQ(ColourAt(theOriginalFontSurface, 1, 1), 0u) << "only the sprite's cell is filled";
    EXPECT_EQ(ColourAt(target_, 1, 2), c.shown) << std::hex << c.color << " " << c.mask;
    EXPECT_EQ(ColourAt(target_, 2, 2), kBack) << "only the sprite's cell is drawn";
  }
  // Frees the global picture so that later tests do not find this test's contents in it.
  theOriginalFontSurface.Release();
}

// A sprite larger than the clip changes nothing outside it, however it is drawn.
TEST_F(Compose, SpritesDrawOnlyWithinTheClip) {
  constexpr uint32_t kSprite = 0xFF0000;
  // Occlusion-mask composing writes 0 inside the clip instead of the sprite, and a white back
  // buffer lets the sprite through whole.
  const struct {
    const char* what;
    uint32_t flags;
    bool backBuffer;
    uint32_t inside;
  } cases[] = {
      {"plainly", 0, false, kSprite},
      {"as an occlusion mask", kComposeOcclusionMask, false, 0},
      {"through the back buffer", 0, true, kSprite},
  };
  classSurface red;
  Paint(red, 4, 4, std::vector<uint32_t>(16, kSprite));
  // The clip covers pixels 1 and 2 each way and is smaller than the 4 x 4 sprite.
  constexpr platform::Rect kClip = {1, 1, 3, 3};
  std::vector<uint32_t> expected;
  for (const auto& c : cases) {
    classGraphicLayerList list;
    classGraphicLayer* layer = list.CreateLayer(5);
    layer->Visible = 1;
    AddSpriteOf(*layer, red, 0, 0);
    if (c.backBuffer) {
      layer->EnsureBackBuffer(4, 4);
      Paint(layer->BackBuffer, 4, 4, std::vector<uint32_t>(16, 0xFFFFFF));
      layer->DrawThroughBackBuffer = 1;
    }
    Paint(target_, 4, 4, std::vector<uint32_t>(16, kBack));
    list.Compose(target_, kClip, INT32_MAX, INT32_MIN, c.flags);
    expected.clear();
    for (int32_t y = 0; y < 4; ++y) {
      // The case's colour inside the clip, the background everywhere else.
      for (int32_t x = 0; x < 4; ++x) expected.push_back(x >= 1 && x < 3 && y >= 1 && y < 3 ? c.inside : kBack);
    }
    EXPECT_EQ(Colours(target_), expected) << c.what;
  }
}

// Each update of the screen draws its clip on black, so that a layer that is not opaque
// never blends with the frame before; the rest of the screen stays as it was shown.
TEST_F(Compose, ScreenClipsAreComposedOnBlack) {
  classGraphicLayer* layer = Solid(1, 0xFF0000);
  // The screen starts white, and the first compose covers all of it with the opaque red layer.
  ScreenPlane screen;
  screen.Create(4, 4);
  screen.Fill(0xFFFFFF);
  ASSERT_TRUE(list_.Compose(screen, kAll, 0));
  layer->Transparency = 500;
  // Only the left half is updated, now with the layer partly transparent.
  ASSERT_TRUE(list_.Compose(screen, {0, 0, 2, 4}, 0));
  // The same layer composed on the fixture's black target gives the colour that a clip drawn on
  // black must have.
  ASSERT_TRUE(list_.ComposeAll(target_, kAll));
  const uint32_t onBlack = ColourAt(target_, 0, 0);
  // Guards the check below: if transparency 500 left the red unchanged, the two halves could not
  // be told apart.
  ASSERT_NE(onBlack, 0xFF0000u);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      // The top byte of a screen pixel is masked off so only the colour is compared. The right
      // half keeps the first frame's red.
      EXPECT_EQ(screen.At(x, y) & 0xFFFFFF, x < 2 ? onBlack : 0xFF0000u) << x << "," << y;
    }
  }
}

TEST_F(Compose, CacheStandsForTheLayersBelow) {
  classGraphicLayer* cached = Solid(20, 0x00FF00);
  classGraphicLayer* above = Solid(30, 0xFF0000, 1, 1);
  // Keeps what layers up to 20 look like now. Repainting layer 20 blue afterwards does not reach
  // the target while the cache stands.
  ASSERT_TRUE(list_.BuildCache(20, 4, 4));
  Paint(cached->Image, 4, 4, std::vector<uint32_t>(16, 0x0000FF));
  list_.ComposeAll(target_, kAll);
  // Green comes from the cache, and red from layer 30's single pixel.
  EXPECT_EQ(ColourAt(target_, 2, 2), 0x00FF00u);
  EXPECT_EQ(ColourAt(target_, 0, 0), 0xFF0000u);

  // Cleared so that whatever the next composes leave out stays black.
  Paint(target_, 4, 4, std::vector<uint32_t>(16, 0));
  above->Image.kind = SurfaceOpaque;
  list_.Compose(target_, kAll, 30, 30, 0);
  EXPECT_EQ(ColourAt(target_, 2, 2), 0u) << "a single layer above the cache is drawn alone";
  list_.Compose(target_, kAll, 20, 20, kComposeOcclusionMask);
  EXPECT_EQ(ColourAt(target_, 2, 2), 0u) << "a mask build draws no cache";
  // Without the cache, layer 20 is drawn from its picture again, which is now blue.
  list_.DeleteCache();
  list_.ComposeAll(target_, kAll);
  EXPECT_EQ(ColourAt(target_, 2, 2), 0x0000FFu);
}

TEST_F(Compose, RasterRowsShift) {
  // Raster is exercised with transition mode 1; the fixture restores the previous mode.
  theSystemData.TransitionMode = 1;
  classGraphicLayer* layer = list_.CreateLayer(0);
  // Column 0 of every row is 9 and the rest is 0, on a target of 5, so each row holds one 9 whose
  // column gives that row's shift.
  Paint(layer->Image, 4, 4, {9, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0});
  layer->Visible = 1;
  layer->X = 1;
  layer->Raster = 1;
  layer->RasterAmplitude = 2;
  layer->RasterWaves = 2;
  Paint(target_, 4, 4, std::vector<uint32_t>(16, 5));
  list_.ComposeAll(target_, kAll);
  std::vector<int32_t> marks;
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      if (ColourAt(target_, x, y) == 9) marks.push_back(x);
    }
  }
  // With X = 1, rows 0 to 3 land at X plus 0, +1, 0 and -1.
  EXPECT_EQ(marks, (std::vector<int32_t>{1, 2, 1, 0}));
}

TEST_F(Compose, HalfTurnSwapsCorners) {
  Paint(target_, 8, 8, std::vector<uint32_t>(64, 0));
  classGraphicLayer* layer = list_.CreateLayer(0);
  // The corners hold 1 to 4 and everything else holds 5, so the turned picture's bounding box and
  // its corners can be found by colour on the black 8 x 8 target.
  Paint(layer->Image, 4, 4, {1, 5, 5, 2, 5, 5, 5, 5, 5, 5, 5, 5, 3, 5, 5, 4});
  layer->Visible = 1;
  layer->X = 2;
  layer->Y = 2;
  // An angle of 1000 about the picture's middle is expected to keep the 4 x 4 size and move each
  // corner to the opposite one.
  layer->Angle = 1000;
  layer->RotateCenterX = 2;
  layer->RotateCenterY = 2;
  list_.ComposeAll(target_, {0, 0, 8, 8});
  // Bounding box of all non-black pixels.
  int32_t left = 8, top = 8, right = -1, bottom = -1;
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      if (ColourAt(target_, x, y) == 0) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_EQ(right - left, 3);
  ASSERT_EQ(bottom - top, 3);
  // Top-left, top-right, bottom-left, bottom-right read 4, 3, 2, 1, which are the picture's 1, 2,
  // 3, 4 each moved to the opposite corner.
  EXPECT_EQ((std::vector<uint32_t>{ColourAt(target_, left, top), ColourAt(target_, right, top),
                                   ColourAt(target_, left, bottom), ColourAt(target_, right, bottom)}),
            (std::vector<uint32_t>{4, 3, 2, 1}));
}

TEST_F(Compose, ScaleCentreStaysInPlace) {
  Paint(target_, 12, 12, std::vector<uint32_t>(144, 0));
  classGraphicLayer* layer = list_.CreateLayer(0);
  std::vector<uint32_t> quadrants(16, 0x0000FF);
  // Indices 0, 1, 4 and 5 form the top-left 2 x 2 quadrant, which is red; the rest is blue.
  for (int i : {0, 1, 4, 5}) quadrants[i] = 0xFF0000;
  Paint(layer->Image, 4, 4, quadrants);
  layer->Visible = 1;
  layer->X = 4;
  layer->Y = 4;
  layer->Scaled = 1;
  layer->ScaleX = 2;
  layer->ScaleY = 2;
  // The picture sits at 4..7, and its scale centre 2 falls on target pixel 6. Doubling about that
  // point spans 6 - 4 = 2 to 6 + 4 = 10, so pixels 2 to 9 are covered and 1 and 10 stay black.
  layer->ScaleCenterX = 2;
  layer->ScaleCenterY = 2;
  list_.ComposeAll(target_, {0, 0, 12, 12});
  EXPECT_EQ(ColourAt(target_, 1, 1), 0u);
  EXPECT_EQ(ColourAt(target_, 2, 2), 0xFF0000u);
  EXPECT_EQ(ColourAt(target_, 9, 9), 0x0000FFu);
  EXPECT_EQ(ColourAt(target_, 10, 10), 0u);
}

TEST_F(Compose, WorkPicturesRebuiltOnlyOnChange) {
  Paint(target_, 8, 8, std::vector<uint32_t>(64, 0));
  classGraphicLayer* layer = Solid(0, 0xFF0000);
  // A non-zero angle needs a turned work picture.
  layer->Angle = 250;
  const platform::Rect all = {0, 0, 8, 8};
  list_.ComposeAll(target_, all);
  // Moving the layer and changing its transparency reuse the turned picture, so there is still one
  // build.
  layer->X = 3;
  layer->Transparency = 400;
  list_.ComposeAll(target_, all);
  EXPECT_EQ(layer->WorkPictureBuilds(), 1u);
  // A new angle forces a rebuild.
  layer->Angle = 260;
  list_.ComposeAll(target_, all);
  EXPECT_EQ(layer->WorkPictureBuilds(), 2u);
  // PictureChanged forces a rebuild even though the angle is the same.
  layer->PictureChanged();
  list_.ComposeAll(target_, all);
  EXPECT_EQ(layer->WorkPictureBuilds(), 3u);
  // Turning scaling on builds the scaled picture and then a new turned picture from it, which is
  // two builds. The second compose, with nothing changed, builds none.
  layer->Scaled = 1;
  layer->ScaleX = 0.5;
  list_.ComposeAll(target_, all);
  list_.ComposeAll(target_, all);
  EXPECT_EQ(layer->WorkPictureBuilds(), 5u) << "scaled once, rotated once for the new source";
}

// A picture scaled or turned far beyond the target is made only where it lands there,
// and looks as the whole work picture drawn on a larger target does.
TEST_F(Compose, LargeWorkPicturesAreMadeOnlyWhereTheyShow) {
  struct Case {
    const char* what;
    int32_t side;
    SurfaceKind kind;
    double scale;  // 1: not scaled
    double angle;
    double transparency;
  };
  // The cases mix picture kinds, scales and angles. The unscaled case uses a 64-pixel side so that
  // turning alone reaches well past the small target.
  const Case cases[] = {
      {"scaled", 8, SurfaceOpaque, 8, 0, 0},
      {"scaled with a mask", 8, SurfaceMasked, 8, 0, 300},
      {"scaled colour key, transparency ignored", 8, SurfaceColorKey, 8, 0, 500},
      {"scaled and turned", 8, SurfaceOpaque, 8, 250, 0},
      {"scaled with a mask and turned", 8, SurfaceMasked, 6, 1300, 0},
      {"turned only", 64, SurfaceOpaque, 1, 300, 0},
  };
  // Only the small target is limited. The 96 x 96 target gives the reference for the same top-left
  // 16 x 16.
  constexpr int32_t kSmall = 16;
  constexpr int32_t kLarge = 96;
  for (const Case& c : cases) {
    std::vector<uint32_t> pattern;
    std::vector<uint32_t> mask;
    for (int32_t i = 0; i < c.side * c.side; ++i) {
      // Every fifth pixel is the key colour, so the colour-key case has holes; the mask takes
      // varying greys.
      pattern.push_back(i % 5 == 0 ? 0xFF00FF : static_cast<uint32_t>(i * 0x030507) & 0xFFFFFF);
      mask.push_back(Grey(static_cast<uint32_t>(i * 37) & 0xFF));
    }
    pattern[static_cast<size_t>(c.side) * (c.side - 1)] = 0xFF00FF;  // the key, first stored
    // shown[0] comes from the small target, and shown[1] from the top-left of the large one.
    std::vector<uint32_t> shown[2];
    for (const int32_t size : {kSmall, kLarge}) {
      classGraphicLayerList list;
      classGraphicLayer* layer = list.CreateLayer(0);
      Paint(layer->Image, c.side, c.side, pattern);
      if (c.kind == SurfaceMasked) quon_test::PaintMask(layer->Image, mask, SurfaceMasked);
      layer->Image.kind = c.kind;
      layer->Visible = 1;
      // A negative position, with scale and turn centres away from the picture's middle, puts much
      // of the work picture off the target.
      layer->X = -21;
      layer->Y = -13;
      layer->Transparency = c.transparency;
      layer->Scaled = c.scale != 1 ? 1 : 0;
      layer->ScaleX = layer->ScaleY = c.scale;
      layer->ScaleCenterX = layer->ScaleCenterY = 3;
      layer->Angle = c.angle;
      layer->RotateCenterX = 5;
      layer->RotateCenterY = 2;
      classSurface target;
      Paint(target, size, size, std::vector<uint32_t>(static_cast<size_t>(size * size), kBack));
      ASSERT_TRUE(list.ComposeAll(target, {0, 0, size, size}));
      for (int32_t y = 0; y < kSmall; ++y) {
        for (int32_t x = 0; x < kSmall; ++x) shown[size == kLarge].push_back(ColourAt(target, x, y));
      }
      if (size != kSmall) continue;
      // The part a turned part reads from a scaled picture is wider than the target.
      for (const classSurface* work : {&layer->ScaledImage, &layer->RotatedImage}) {
        // On the small target, each work picture stays within four times the target's pixel count.
        EXPECT_LE(work->width * work->height, 4 * kSmall * kSmall) << c.what;
      }
    }
    EXPECT_EQ(shown[0], shown[1]) << c.what;
    EXPECT_NE(std::count(shown[0].begin(), shown[0].end(), kBack), kSmall * kSmall) << c.what << ": drawn";
  }
}

// Scaled to 16384 x 16384, about 2 GiB in two planes when made whole.
TEST_F(Compose, APictureScaledToTheLargestSizeCostsATargetsWorth) {
  // A 64 x 64 red picture with an all-zero mask; scale 256 makes it 16384 on a side, and the
  // offsets place the target well inside the red.
  classGraphicLayer* layer = Solid(0, 0xFF0000, 64, 64);
  quon_test::PaintMask(layer->Image, std::vector<uint32_t>(64 * 64, 0), SurfaceMasked);
  layer->Scaled = 1;
  layer->ScaleX = layer->ScaleY = 256;
  layer->X = -1000;
  layer->Y = -2000;
  ASSERT_TRUE(list_.ComposeAll(target_, kAll));
  // Only the target's 16 pixels of the scaled picture are made.
  EXPECT_EQ(layer->ScaledImage.width * layer->ScaledImage.height, 16);
  EXPECT_EQ(Colours(target_), std::vector<uint32_t>(16, 0xFF0000));
  // Turning as well still keeps the turned picture within the target's size.
  layer->Angle = 100;
  ASSERT_TRUE(list_.ComposeAll(target_, kAll));
  EXPECT_LE(layer->RotatedImage.width * layer->RotatedImage.height, 16);
  EXPECT_EQ(Colours(target_), std::vector<uint32_t>(16, 0xFF0000));
}

TEST_F(Compose, BadValuesDrawSafely) {
  classGraphicLayer* layer = Solid(0, 0xFF0000);
  classGraphicLayer* masked = Solid(1, 0x00FF00);
  masked->Image.kind = SurfaceAdditive;  // no mask plane
  classSurface none;
  // NaN and huge values for position, angle, transparency and the scale of a layer without a mask
  // plane must still compose successfully.
  for (double value : {std::nan(""), 1e300, -1e300}) {
    layer->X = value;
    layer->Y = value;
    layer->Angle = value;
    layer->Transparency = value;
    masked->Scaled = 1;
    masked->ScaleX = value;
    EXPECT_TRUE(list_.ComposeAll(target_, kAll));
  }
  // A sprite of an empty surface at the extreme int32 coordinates must not stop composing.
  AddSpriteOf(*masked, none, INT32_MAX, INT32_MIN);
  EXPECT_TRUE(list_.ComposeAll(target_, kAll));
}

}  // namespace
