/*
 * Tests of how a layer sets text. Each character, glyph or NewLine puts a sprite at the text
 * cursor and advances it, wrapping at the right of TextRect and setting PageFull once a new line
 * would pass the bottom. The fixture gives font slot 0 a CharWidth and LineHeight of 24, a text
 * rectangle from (10, 5) to (586, 78), and two glyphs in the global graphic font picture, and it
 * sizes pictures with the size-only renderer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/font_slot_interface.h"
#include "graphics/font_table.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer.h"
#include "graphics/size_only_renderer.h"
#include "platform/ui/message_box.h"

namespace {

using quon_test::SizeOnlyRenderer;

constexpr char kKana[] = "\x82\xA0";  // a double-byte character

class LayerTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFontSlotRenderer(&renderer_);
    FontTable[0] = classFont{};
    FontTable[0].CharWidth = 24;
    FontTable[0].LineHeight = 24;
    layer_.TextRect = {10, 5, 586, 78};
    layer_.ResetTextCursor();
    // Glyph 0 is 40 x 40, glyph 1 is 8 x 8.
    CellTable& table = theGraphicFontSurface.cellTable;
    table.records = {{0, 0, 40, 40, 0, 0, 0, 0}, {40, 0, 8, 8, 0, 0, 0, 0}};
    table.groupFirstRecord = {0, 1};
    table.groupRecordCount = {1, 1};
    table.groupCount = 2;
  }
  void TearDown() override {
    SetFontSlotRenderer(nullptr);
    FontTable[0] = classFont{};
    theGraphicFontSurface.cellTable = CellTable{};
  }

  // a: single-byte character, k: double-byte character, g: the 40 x 40 glyph, s: the
  // 8 x 8 glyph, n: NewLine.
  void Run(const std::string& steps) {
    // FAIL() inside this void helper stops only Run; the calling case goes on to its expectations.
    for (char step : steps) {
      switch (step) {
        case 'a': layer_.PutCharacterCurrentFont("a"); break;
        case 'k': layer_.PutCharacterCurrentFont(kKana); break;
        case 'g': layer_.PutGraphicFontChar(0); break;
        case 's': layer_.PutGraphicFontChar(1); break;
        case 'n': layer_.NewLine(); break;
        default: FAIL() << step;
      }
    }
  }

  // Slots left null by deletions are skipped.
  int32_t CountKind(int32_t kind) const {
    int32_t count = 0;
    for (int32_t i = 0; i < layer_.SpriteCount; ++i) {
      if (layer_.Sprites[i] != nullptr && layer_.Sprites[i]->Kind == kind) ++count;
    }
    return count;
  }

  SizeOnlyRenderer renderer_;
  classGraphicLayer layer_;
};

std::string Repeat(char step, int count) { return std::string(static_cast<size_t>(count), step); }

TEST_F(LayerTextTest, CursorWrapAndPageFull) {
  struct Case {
    std::string name;
    std::string steps;
    bool zeroRect;
    int32_t x, y;
    uint8_t pageFull;
    int32_t markers;
  };
  // 23 double-byte characters from x 10 reach 562, where 562 + 24 meets the right edge.
  const std::vector<Case> cases = {
      {"single byte advances half", "a", false, 22, 5, 0, 0},
      {"double byte advances whole", "k", false, 34, 5, 0, 0},
      {"22 characters stay on the line", Repeat('k', 22), false, 538, 5, 0, 0},
      {"the 23rd wraps", Repeat('k', 23), false, 10, 29, 0, 0},
      {"third line start is not full", Repeat('k', 46), false, 10, 53, 0, 0},
      {"fourth line start is full", Repeat('k', 69), false, 10, 77, 1, 0},
      {"NewLine after a wrap is swallowed", Repeat('k', 23) + "n", false, 10, 29, 0, 0},
      {"NewLine after a character", "kn", false, 10, 29, 0, 1},
      {"two NewLines make two lines", "knn", false, 10, 53, 0, 2},
      {"NewLines reaching the bottom fill", "nnn", false, 10, 77, 1, 3},
      {"all-zero rect never wraps", Repeat('k', 100), true, 2400, 0, 0, 0},
      {"all-zero rect NewLine never fills", "nnnnn", true, 0, 120, 0, 5},
      {"a 40-wide glyph advances 40", "g", false, 50, 5, 0, 0},
      {"a small glyph advances CharWidth", "s", false, 34, 5, 0, 0},
      // The next line's room is the glyph's height too: 45 + 40 reaches 78.
      {"a tall glyph wraps by its height", Repeat('k', 22) + "g", false, 10, 45, 1, 0},
  };
  // Lines start at y 5, 29, 53 and 77. A line starting at 77 would end at 101, past 78, so
  // reaching it sets PageFull, while 53 + 24 = 77 still fits.
  for (const Case& c : cases) {
    // The fixture layer is shared by all cases, so sprites, PageFull and the cursor are reset
    // before each one.
    layer_.DeleteAllSprites();
    layer_.PageFull = 0;
    // With an all-zero rect no edge is ever met: 100 characters reach 100 x 24 = 2400, and five
    // NewLines reach y 120.
    layer_.TextRect = c.zeroRect ? platform::Rect{0, 0, 0, 0} : platform::Rect{10, 5, 586, 78};
    layer_.ResetTextCursor();
    Run(c.steps);
    EXPECT_EQ(layer_.CursorX, c.x) << c.name;
    EXPECT_EQ(layer_.CursorY, c.y) << c.name;
    EXPECT_EQ(layer_.PageFull, c.pageFull) << c.name;
    EXPECT_EQ(CountKind(SpriteLineBreak), c.markers) << c.name;
  }
}

TEST_F(LayerTextTest, AdvanceFollowsTheSlotsCharWidth) {
  struct Case {
    const char* name;
    int32_t slot;
    int32_t charWidth;  // of slot 0
    const char* text;
    int32_t x;
  };
  // CharWidth 0 advances by the picture width, 12 for one byte and 24 for two. Slots outside the
  // table read slot 0, so a CharWidth of 30 moves a double byte to 40 and a single byte, at half
  // of that, to 25.
  const Case cases[] = {
      {"CharWidth 0 takes a single byte's picture width", 0, 0, "a", 22},
      {"CharWidth 0 takes a double byte's picture width", 0, 0, kKana, 34},
      {"a lone lead byte is a single byte", 0, 24, "\x82", 22},
      {"slot 16 reads slot 0", 16, 30, kKana, 40},
      {"slot -1 reads slot 0", -1, 30, "a", 25},
  };
  for (const Case& c : cases) {
    // Slot 0's width is set anew for each case and the cursor is reset, so every case starts at x
    // 10.
    FontTable[0].CharWidth = c.charWidth;
    layer_.FontSlot = c.slot;
    layer_.ResetTextCursor();
    layer_.PutCharacterCurrentFont(c.text);
    EXPECT_EQ(layer_.CursorX, c.x) << c.name;
    EXPECT_EQ(layer_.CursorY, 5) << c.name;
  }
}

TEST_F(LayerTextTest, SpritesSitAtTheCursor) {
  // The marker sits at the start of the next line, hidden and zero wide, and the character put
  // after it lands on that line.
  Run("kn");
  layer_.PutCharacterWithFont("b", 3);
  ASSERT_EQ(layer_.SpriteCount, 3);
  const classSprite& kana = *layer_.Sprites[0];
  EXPECT_EQ(kana.Kind, SpriteText);
  EXPECT_EQ(kana.Visible, 1);
  EXPECT_EQ(kana.X, 10);
  EXPECT_EQ(kana.Y, 5);
  const classSprite& marker = *layer_.Sprites[1];
  EXPECT_EQ(marker.Kind, SpriteLineBreak);
  EXPECT_EQ(marker.Visible, 0);
  EXPECT_EQ(marker.X, 10);
  EXPECT_EQ(marker.Y, 29);
  EXPECT_EQ(marker.Width, 0);
  EXPECT_EQ(layer_.Sprites[2]->FontSlot, 3);
  EXPECT_EQ(layer_.Sprites[2]->Y, 29);
}

TEST_F(LayerTextTest, WrapAfterHangingCharacterRemembersThePutPosition) {
  // The 23rd character is drawn at 562 before the cursor wraps, and LastPutX and LastPutY keep
  // that spot.
  Run(Repeat('k', 23));
  EXPECT_EQ(layer_.LastPutX, 562);
  EXPECT_EQ(layer_.LastPutY, 5);
}

TEST_F(LayerTextTest, ClearTextKeepsOtherSprites) {
  auto icon = std::make_unique<classSprite>();
  classSprite* kept = layer_.AddSprite(std::move(icon));
  // The slots now hold the icon, the kana, a marker, two glyphs and an original-font character.
  // ClearText nulls all of them except the icon but leaves SpriteCount at 6.
  Run("kngs");
  layer_.PutOriginalFontCharCurrentFont(0);
  layer_.PageFull = 1;
  layer_.HistoryRecorded = 1;
  layer_.ClearText();
  EXPECT_EQ(layer_.Sprites[0], kept);
  for (int32_t i = 1; i < layer_.SpriteCount; ++i) EXPECT_EQ(layer_.Sprites[i], nullptr);
  EXPECT_EQ(layer_.SpriteCount, 6);
  EXPECT_EQ(layer_.CursorX, 10);
  EXPECT_EQ(layer_.CursorY, 5);
  EXPECT_EQ(layer_.PageFull, 0);
  EXPECT_EQ(layer_.HistoryRecorded, 0);
}

TEST_F(LayerTextTest, AddTextSpriteTakesTheLayersDefaults) {
  layer_.TextEffect = 3;
  layer_.ShadowColor = 0x112233;
  layer_.BorderColor = 0x445566;
  // An effect of -1 and colours of 0xFFFFFFFF take the layer's defaults. The sprite starts hidden
  // and is 36 wide for three bytes.
  classSprite* sprite = layer_.AddTextSprite("abc", 2, 0xFF0000, 7, 9, -1, 0xFFFFFFFF, 0xFFFFFFFF);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->Visible, 0);
  EXPECT_EQ(sprite->Width, 36);
  EXPECT_EQ(sprite->FontEffect, 3);
  EXPECT_EQ(sprite->ShadowColor, 0x112233u);
  EXPECT_EQ(sprite->BorderColor, 0x445566u);
  classSprite* own = layer_.AddTextSprite("x", 2, 0xFF0000, 0, 0, 1, 5, 6);
  EXPECT_EQ(own->FontEffect, 1);
  EXPECT_EQ(own->ShadowColor, 5u);
  EXPECT_EQ(own->BorderColor, 6u);
  EXPECT_EQ(layer_.CursorX, 10);  // the cursor is not used
}

TEST_F(LayerTextTest, FullLayerRefusesCharacterAndKeepsTheCursor) {
  platform::MessageBoxRecorder boxes;
  // The responder answers each box with OK so the refusals never wait, and each of the three
  // refused steps shows one box.
  platform::ScopedMessageBoxResponder answer([](const platform::MessageBoxRequest&) { return platform::IDOK; });
  for (int32_t i = 0; i < kMaxSpritesPerLayer; ++i) layer_.AddSprite(std::make_unique<classSprite>());
  Run("kgn");
  EXPECT_EQ(boxes.Boxes().size(), 3u);
  EXPECT_EQ(layer_.SpriteCount, kMaxSpritesPerLayer);
  EXPECT_EQ(layer_.CursorX, 10);  // the refused marker's line break still moves down
  EXPECT_EQ(layer_.CursorY, 29);
}

}  // namespace
