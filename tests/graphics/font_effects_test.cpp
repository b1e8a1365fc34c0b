/*
 * Renders text sprites through font slot 0 with the fake rasteriser and checks the resulting
 * pictures. The tests cover picture sizes for each effect, the plain, smooth, shadow and border
 * masks, reuse of the slot's canvas, the canvas size bound, and colours resolved through the
 * colour table. Each test sets the shared system text settings, renders with the fixture's Render
 * helper, and reads the mask and colour planes through MaskAt and ColourAt.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "font_fake_rasteriser.h"
#include "surface_helpers.h"

namespace {

using quon_test::ColourAt;
using quon_test::MaskAt;

using FontEffects = quon_test::FontSlotTest;
using FontColors = quon_test::FontSlotTest;

// Mask value of an uninked pixel; an inked pixel reads 0 in the mask plane.
constexpr uint32_t kClear = 0xFFFFFF;

// Slot 0 is 24 high: a byte is 12 x 24 plain and 48 x 96 on the 4x canvas.
TEST_F(FontEffects, PictureSizes) {
  // With "ab" at height 24 each cell is 12 wide, so the plain width is 24 plus extraWidth. On the
  // 4x canvas it is 96 plus extraWidth before the division by 4. For example, 99 gives 24 when
  // truncated (effects 2 and 3) and 25 when rounded up (effect 4); 97 also rounds up to 25.
  const struct {
    int32_t effect;
    int32_t defaultEffect;
    int32_t shadow;
    int32_t border;
    int32_t extraWidth;
    int32_t width;
    int32_t height;
  } cases[] = {
      {1, 2, 5, 5, 3, 27, 24},     // plain at 1x, whatever the sizes
      {7, 2, 5, 5, 0, 24, 24},     // an unknown effect is plain
      {0, 0, 0, 0, 0, 24, 24},     // a default of 0 is plain too
      {2, 2, 0, 0, 3, 24, 24},     // 99 / 4 truncated
      {3, 2, 2, 0, 3, 26, 26},     // truncated, then the offset
      {3, 2, 0, 0, 0, 24, 24},     // no offset: the smooth size
      {0, 3, 2, 0, 0, 26, 26},     // effect 0 takes the default shadow
      {4, 2, 0, 2, 3, 27, 26},     // 99 rounded up to 100, then the width
      {4, 2, 0, 0, 1, 25, 24},
      {3, 2, -5, 0, 0, 24, 24},    // negative sizes count as 0
      {4, 2, 0, -5, 0, 24, 24},
      {3, 2, 1000, 0, 0, 24 + kMaxTextEffectSize, 24 + kMaxTextEffectSize},
  };
  // Every case sets all four settings it depends on, so no case inherits another's thickness or
  // default effect.
  for (const auto& c : cases) {
    theSystemData.DefaultFontEffect = c.defaultEffect;
    theSystemData.FontShadowThickSize = c.shadow;
    theSystemData.FontBorderThickSize = c.border;
    fake.extraWidth = c.extraWidth;
    classSprite sprite;
    Render(sprite, "ab", c.effect);
    const std::string where = "effect " + std::to_string(c.effect) + " default " + std::to_string(c.defaultEffect);
    // ASSERT ends the loop on the first missing picture, because the checks below dereference
    // Source.
    ASSERT_NE(sprite.Source, nullptr) << where;
    EXPECT_EQ(sprite.Width, c.width) << where;
    EXPECT_EQ(sprite.Height, c.height) << where;
    EXPECT_EQ(sprite.Source->width, c.width) << where;
    EXPECT_EQ(sprite.Source->kind, SurfaceMasked) << where;
    EXPECT_EQ(sprite.SourceRect.right, c.width) << where;
    EXPECT_EQ(sprite.SourceRect.bottom, c.height) << where;
  }
}

// "##" is 24 wide and inks the slot's canvas up to (23, 23). The narrower "." rendered next must
// show none of that ink.
TEST_F(FontEffects, PlainMaskIsTheShapeAndLeavesNoResidue) {
  classSprite sprite;
  Render(sprite, "##", 1);
  EXPECT_EQ(FontTable[0].Scale, 1);
  EXPECT_EQ(MaskAt(*sprite.Source, 23, 23), 0u);
  // The pixel pointer is kept to prove that the second rendering reuses the buffer rather than
  // allocating a new canvas.
  const uint32_t* canvasPixels = FontTable[0].Canvas->imagePixels;

  Render(sprite, ".", 1);
  // The wider canvas is kept, and filled white again.
  EXPECT_EQ(FontTable[0].Canvas->imagePixels, canvasPixels);
  EXPECT_EQ(FontTable[0].Canvas->width, 24);
  ASSERT_EQ(sprite.Width, 12);
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(MaskAt(*sprite.Source, x, y), x == 0 && y == 0 ? 0u : kClear);
  }
  // The colour plane carries the text colour even where the mask is clear.
  EXPECT_EQ(ColourAt(*sprite.Source, 5, 5), 0xFF0000u);
}

// Smooth rendering of "ab" needs a 96 x 96 canvas (4 x 24 by 4 x 24), and the same size again must
// keep the same buffer.
TEST_F(FontEffects, SmoothCanvasIsReusedAtTheSameSize) {
  classSprite sprite;
  Render(sprite, "ab", 2);
  const uint32_t* canvasPixels = FontTable[0].Canvas->imagePixels;
  Render(sprite, "cd", 2);
  EXPECT_EQ(FontTable[0].Canvas->imagePixels, canvasPixels);
  EXPECT_EQ(FontTable[0].Canvas->width, 96);
  EXPECT_EQ(FontTable[0].Canvas->height, 96);
  EXPECT_EQ(MaskAt(*sprite.Source, 0, 0), 0u);
  // The rasteriser is asked for 4 times the slot's height of 24.
  EXPECT_EQ(fake.requests.back().height, 96);
}

// Each destination byte is the sum of its 4 x 4 block divided by 16 and truncated. Worked through:
// 1 black pixel in 16 gives 255 * 15 / 16 = 239.06, so 239; 8 gives 127.5, so 127; 15 gives 15.9,
// so 15.
TEST_F(FontEffects, ShrinkQuarterSumsEachByteOverStoredBlocks) {
  const struct {
    int32_t black;
    uint32_t value;
  } cases[] = {{0, 255}, {1, 239}, {8, 127}, {15, 15}, {16, 0}};
  for (const auto& c : cases) {
    classSurface canvas;
    canvas.Create(8, 8, 32);
    // White with a zero top byte, so only the pixels set below change any block.
    std::fill_n(canvas.imagePixels, 64, 0x00FFFFFFu);
    // Stored rows 0..3, block column 0: the destination's stored row 0, its bottom row.
    for (int32_t i = 0; i < c.black; ++i) canvas.imagePixels[(i / 4) * 8 + i % 4] = 0;
    // The fourth byte is filtered too: half of one block carries 0xFF there.
    for (int32_t i = 0; i < 8; ++i) canvas.imagePixels[(4 + i / 4) * 8 + 4 + i % 4] |= 0xFF000000u;
    classSurface destination;
    destination.CreateMemory(2, 2, 32);
    ShrinkQuarter(destination, canvas);
    // The expected grey repeats the value in the three colour bytes, e.g. 239 becomes 0xEFEFEF.
    const uint32_t grey = c.value * 0x010101u;
    EXPECT_EQ(destination.imagePixels[destination.IndexOf(0, 1)], grey) << c.black;
    // The block at stored rows 4..7, columns 0..3 is untouched and stays white with a zero top
    // byte.
    EXPECT_EQ(destination.imagePixels[destination.IndexOf(0, 0)], 0x00FFFFFFu);
    // 8 of the 16 pixels carry 0xFF in the top byte: 8 * 255 / 16 = 127.5, truncated to 0x7F.
    EXPECT_EQ(destination.imagePixels[destination.IndexOf(1, 0)], 0x7FFFFFFFu);
  }
}

// The fake draws 'q' as a 4 x 4 square at any size, so on the 4x canvas it shrinks to exactly one
// fully inked pixel. The shadow of thickness 2 adds 2 to both sides: 12 + 2 = 14 wide and 24 + 2 =
// 26 high.
TEST_F(FontEffects, ShadowMaskIsTheShapeAtBothOffsets) {
  theSystemData.FontShadowThickSize = 2;
  classSprite sprite;
  Render(sprite, "q", 3, 0xFF0000, 0x0000FF);
  ASSERT_EQ(sprite.Width, 14);
  ASSERT_EQ(sprite.Height, 26);
  for (int32_t y = 0; y < 26; ++y) {
    for (int32_t x = 0; x < 14; ++x) {
      const bool inked = (x == 0 && y == 0) || (x == 2 && y == 2);
      EXPECT_EQ(MaskAt(*sprite.Source, x, y), inked ? 0u : kClear) << x << "," << y;
    }
  }
  EXPECT_EQ(ColourAt(*sprite.Source, 0, 0), 0xFF0000u);
  EXPECT_EQ(ColourAt(*sprite.Source, 2, 2), 0x0000FFu);
}

// The border thickness 2 becomes 8 on the 4x canvas, 4 on each side of the dot. That makes the
// canvas 48 + 8 = 56 wide and 96 + 8 = 104 high.
TEST_F(FontEffects, BorderGrowsTheShapeCentredOnTheText) {
  theSystemData.FontBorderThickSize = 2;
  classSprite sprite;
  Render(sprite, ".", 4, 0xFF0000, 0xFFFFFFFF, 0x0000FF);
  ASSERT_EQ(sprite.Width, 14);
  ASSERT_EQ(sprite.Height, 26);
  const classSurface& canvas = *FontTable[0].Canvas;
  ASSERT_EQ(canvas.width, 56);
  ASSERT_EQ(canvas.height, 104);
  for (int32_t y = 0; y < canvas.height; ++y) {
    for (int32_t x = 0; x < canvas.width; ++x) {
      EXPECT_EQ(ColourAt(canvas, x, y), x <= 8 && y <= 8 ? 0u : kClear) << x << "," << y;
    }
  }
  // The coloured dot stands at (4, 4), the middle of the 9 x 9 square.
  EXPECT_EQ(ColourAt(*sprite.Source, 1, 1), 0x0F00EFu);
  EXPECT_EQ(ColourAt(*sprite.Source, 0, 0), 0x0000FFu);
  EXPECT_EQ(MaskAt(*sprite.Source, 0, 0), 0u);
  // Canvas block x 8..11, y 0..3 has only its first column inside the square: 4 of 16 inked, 255 *
  // 12 / 16 = 191.25, so 191.
  EXPECT_EQ(MaskAt(*sprite.Source, 2, 0), 191 * 0x010101u);
  // Block x 8..11, y 8..11 holds only the corner (8, 8): 1 of 16 inked gives 239.
  EXPECT_EQ(MaskAt(*sprite.Source, 2, 2), 239 * 0x010101u);
  EXPECT_EQ(MaskAt(*sprite.Source, 3, 3), kClear);
}

// An empty text keeps the sprite's previous picture and width of 24, rather than clearing them.
TEST_F(FontEffects, EmptyTextChangesNothing) {
  classSprite sprite;
  Render(sprite, "ab", 2);
  const classSurface* picture = sprite.Source;
  Render(sprite, "", 2);
  EXPECT_EQ(sprite.Source, picture);
  EXPECT_EQ(sprite.Width, 24);
}

// A height of 100000 at scale 4 is bounded: the canvas stops at 4096 high and the picture at 4096
// / 4 = 1024.
TEST_F(FontEffects, SizesBeyondTheCanvasBoundGiveNoPicture) {
  FontTable[0].LogFont.lfHeight = 100000;
  FontTable[0].Scale = 4;
  FontTable[0].Recreate();
  EXPECT_EQ(FontTable[0].Canvas->height, 4096);
  classSprite sprite;
  Render(sprite, "ab", 2);
  ASSERT_NE(sprite.Source, nullptr);
  EXPECT_EQ(sprite.Height, 1024);  // the slot's height is bounded
  // A text wider than the canvas can hold gives no picture and a width of 0 rather than a clipped
  // one.
  Render(sprite, std::string(3000, '#').c_str(), 2);
  EXPECT_EQ(sprite.Source, nullptr);
  EXPECT_EQ(sprite.Width, 0);

  // A slot height of 0 gives no picture for the shadow effect either.
  FontTable[0].LogFont.lfHeight = 0;
  Render(sprite, "ab", 3);
  EXPECT_EQ(sprite.Source, nullptr);
}

// The colour 0x01000005 refers to entry 5 of GlobalFlag. The picture follows the entry's value at
// each rendering, while sprite.Color keeps the reference itself.
TEST_F(FontColors, ColourTableIsReadAtEachRendering) {
  theSystemData.GlobalFlag[5] = 0x00FF00;
  classSprite sprite;
  Render(sprite, "ab", 2, 0x01000005);
  EXPECT_EQ(ColourAt(*sprite.Source, 0, 0), 0x00FF00u);
  EXPECT_EQ(sprite.Color, 0x01000005u);
  theSystemData.GlobalFlag[5] = 0x0000FF;
  FontTable[0].RenderText(sprite, "ab");
  EXPECT_EQ(ColourAt(*sprite.Source, 0, 0), 0x0000FFu);
  EXPECT_EQ(sprite.Color, 0x01000005u);
  // GlobalFlag is not reset by the fixture, so the test restores the entry for later tests.
  theSystemData.GlobalFlag[5] = 0;
}

TEST_F(FontColors, TextColours) {
  theSystemData.GlobalFlag[7] = static_cast<int32_t>(0x7F123456);
  const struct {
    uint32_t color;
    uint32_t pixel;
  } cases[] = {
      {0xFF0000, 0xFF0000},      // red stays red in the 0x00RRGGBB plane
      {0x000005, 0x000005},      // dark blue
      {0x01000007, 0x123456},    // an entry counts by its low 24 bits
      {0x01002710, 0xFFFFFF},    // entry 10000 does not exist: white
      {0xFFFFFFFF, 0xFFFFFF},    // "none" names entry 0xFFFFFF
  };
  for (const auto& c : cases) {
    classSprite sprite;
    Render(sprite, "ab", 1, c.color);
    // Pixel (3, 3) lies inside the fully inked first cell of "ab".
    EXPECT_EQ(ColourAt(*sprite.Source, 3, 3), c.pixel) << std::hex << c.color;
  }
  theSystemData.GlobalFlag[7] = 0;
}

// A given colour wins, 0xFFFFFFFF falls back to the default setting, and a default of -1 gives
// black. " " inks nothing, so the colour read at (0, 0) is the shadow or border colour and not the
// red of the text.
TEST_F(FontColors, ShadowAndBorderColours) {
  theSystemData.FontShadowThickSize = 1;
  theSystemData.FontBorderThickSize = 1;
  const struct {
    int32_t effect;
    uint32_t given;
    int32_t defaultColor;
    uint32_t pixel;
  } cases[] = {
      {3, 0x0000FF, 0x00FF00, 0x0000FF},
      {3, 0xFFFFFFFF, 0x00FF00, 0x00FF00},
      {3, 0xFFFFFFFF, -1, 0x000000},  // no colour and no default: black
      {4, 0x0000FF, 0x00FF00, 0x0000FF},
      {4, 0xFFFFFFFF, 0x00FF00, 0x00FF00},
      {4, 0xFFFFFFFF, -1, 0x000000},
  };
  for (const auto& c : cases) {
    theSystemData.DefaultTextShadowColor = c.defaultColor;
    theSystemData.DefaultTextBorderColor = c.defaultColor;
    classSprite sprite;
    Render(sprite, " ", c.effect, 0xFF0000, c.given, c.given);
    ASSERT_NE(sprite.Source, nullptr);
    EXPECT_EQ(ColourAt(*sprite.Source, 0, 0), c.pixel) << c.effect << " " << std::hex << c.given;
  }
}

// Any slot outside 0..15 resolves to slot 0, which the request's height of 30 shows.
TEST_F(FontColors, SlotsOutsideTheTableUseSlotZero) {
  FontTable[0].LogFont.lfHeight = 30;
  for (const int32_t slot : {16, -1, 0x7FFFFFFF}) {
    EXPECT_EQ(&FontSlotAt(slot), &FontTable[0]);
    classSprite sprite;
    // The sprite is built by hand because the fixture's Render helper only draws through slot 0.
    sprite.Kind = SpriteText;
    sprite.FontEffect = 1;
    sprite.Char[0] = 'a';
    EXPECT_TRUE(RenderCharWithFont(slot, sprite));
    EXPECT_EQ(fake.requests.back().height, 30) << slot;
    EXPECT_EQ(sprite.Height, 30);
  }
  EXPECT_EQ(&FontSlotAt(15), &FontTable[15]);
}

// Slot 3 at height 16 has cells 8 wide, so "abc" is 24. The two bytes of the double-byte character
// measure 2 x 8 = 16.
TEST_F(FontColors, StringsAndCharactersRenderThroughTheirSlot) {
  FontTable[3].LogFont.lfHeight = 16;
  classSprite sprite;
  sprite.Kind = SpriteText;
  sprite.FontEffect = 1;
  sprite.Text = std::make_unique<char[]>(4);
  std::strcpy(sprite.Text.get(), "abc");
  RenderStringWithFont(3, sprite);
  EXPECT_EQ(sprite.Width, 24);
  // Text is cleared, so only the two Char bytes are left for the character rendering.
  sprite.Text.reset();
  sprite.Char[0] = 0x82;
  sprite.Char[1] = 0xA0;
  RenderCharWithFont(3, sprite);
  EXPECT_EQ(sprite.Width, 16);
  // A slot with the default empty face asks the rasteriser for an empty face name.
  EXPECT_EQ(fake.requests.back().face, "");
}

}  // namespace

using FontSlotRendering = quon_test::FontSlotTest;

// With no renderer put in by a test, text sprites render through their font slot.
TEST_F(FontSlotRendering, TextSpritesRenderThroughTheFontTable) {
  classSprite sprite;
  ASSERT_TRUE(sprite.SetTextChar("A", 0, 0, 0, 0xFF0000, 1, 0xFFFFFFFF, 0xFFFFFFFF));
  EXPECT_NE(sprite.Source, nullptr);
  EXPECT_GT(sprite.Width, 0);
  // A request on the fake shows that the slot's rasteriser drew the text.
  EXPECT_FALSE(fake.requests.empty());
}
