/*
 * Round-trip tests for a graphic layer's save block. A fixture appends each layer's block to a
 * byte image with RecordWriter, and Load parses it back with ReadLayerSection before LoadState.
 * The first test pins the exact byte layout: a 304-byte header, then NUL-terminated picture names,
 * sprite texts and frame tables, then one 120-byte record per sprite slot, null slots included.
 * Later tests restore into the same layer or into a separate layer list and compare field dumps.
 * They also check that padding and the key-wait mark survive a reload, and feed patched or cut
 * blocks to show that values are clamped and damaged blocks are refused.
 */
#include "graphics/layer_save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graphics/font_slot_interface.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/size_only_renderer.h"
#include "shell/archive.h"
#include "support/exact_image.h"
#include "support/picture_writer.h"
#include "support/temp_dir.h"
#include "surface_helpers.h"

namespace {

// Where the tests' blocks start: a save's blocks never start at 0.
constexpr uint32_t kStart = 100;

// One expected little-endian value inside a block: its offset from the block start, its byte
// width, the value, and a name for the failure message.
struct Field {
  uint32_t offset;
  uint32_t width;  // 1, 4 or 8
  uint64_t value;
  const char* name;
};

// Copies the double's bytes unchanged, so 8-byte fields compare bit for bit; -0.5 keeps its sign
// bit and NaN stays comparable.
uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Assembles width bytes little-endian starting at at; image.at throws rather than reading past the
// end when an offset is wrong.
uint64_t ValueAt(const std::vector<uint8_t>& image, uint32_t at, uint32_t width) {
  uint64_t value = 0;
  for (uint32_t i = 0; i < width; ++i) value |= uint64_t{image.at(at + i)} << (8 * i);
  return value;
}

// A 4-byte field's expected value is cut to its low 32 bits before the compare, and the field's
// name and offset go into the failure message.
void ExpectFields(const std::vector<uint8_t>& image, uint32_t base, const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    EXPECT_EQ(ValueAt(image, base + f.offset, f.width), f.width == 4 ? f.value & 0xFFFFFFFF : f.value)
        << f.name << " at " << f.offset;
  }
}

// Returns length raw bytes, the terminator included, so a stored NUL is part of the comparison.
std::string Text(const std::vector<uint8_t>& image, uint32_t at, uint32_t length) {
  return std::string(reinterpret_cast<const char*>(image.data() + at), length);
}

// Each test starts with reset archives, the size-only renderer serving font slots, two 2x2 24-bit
// bitmaps in a temporary folder, and an image that already holds kStart filler bytes.
class LayerSave : public ::testing::Test {
 protected:
  LayerSave() {
    ResetArchivesForTest();
    SetFontSlotRenderer(&renderer_);
    folder_.Write("pic.bmp", quon_test::Bmp24(2, 2, {0x102030, 0x405060, 0x708090, 0xA0B0C0}));
    folder_.Write("mask.bmp", quon_test::Bmp24(2, 2, {0x000000, 0x808080, 0xFFFFFF, 0x404040}));
    // The filler makes the first block start at kStart, and it lets a test check that a save
    // leaves the earlier bytes alone.
    image_.assign(kStart, 0xEE);
  }
  // The font slot renderer and the archives are process-wide, so both are reset here to keep later
  // tests unaffected.
  ~LayerSave() override {
    SetFontSlotRenderer(nullptr);
    ResetArchivesForTest();
  }

  // Saves the layer at the end of the image; where its block starts.
  uint32_t Save(classGraphicLayer& layer) {
    RecordWriter out(image_);
    // Position is read before SaveState writes anything, so it is the offset of the block's first
    // byte.
    const uint32_t at = out.Position();
    EXPECT_TRUE(layer.SaveState(out));
    return at;
  }
  // The block at, read and restored into the layer.
  void Load(classGraphicLayer& layer, uint32_t at) {
    const std::optional<LayerSection> section = ReadLayerSection(quon_test::ExactImage(image_).Reader(), at);
    // An ASSERT inside this helper only returns from Load; the calling test keeps running after a
    // failed parse.
    ASSERT_TRUE(section.has_value());
    layer.LoadState(*section);
  }

  quon_test::TempDir folder_;
  quon_test::SizeOnlyRenderer renderer_;
  classGraphicLayerList list_;
  // Blocks are appended one after another, so each Save within a test lands at a new, larger
  // offset.
  std::vector<uint8_t> image_;
};

// Every field of the layer a value of its own.
void SetDistinctFields(classGraphicLayer& layer) {
  layer.Image.kind = SurfaceMasked;
  const int32_t reserved[4] = {11, 12, 13, 14};
  std::copy(std::begin(reserved), std::end(reserved), layer.ReservedRect);
  // Fractional values show that the block stores X and Y truncated: 15.9 becomes 15 and -16.9
  // becomes -16.
  layer.X = 15.9;
  layer.Y = -16.9;
  layer.Visible = 1;
  layer.FontSlot = 7;
  layer.CharColor = 0x112233;
  layer.CursorX = 18;
  layer.CursorY = 19;
  layer.TextRect = {20, 21, 22, 23};
  layer.KeyWaitIconPos[0] = 24;
  layer.KeyWaitIconPos[1] = 25;
  layer.KeyWaitIconPos[2] = 26;
  layer.Transparency = 100.7;
  layer.FadeSpeed = 0.5;
  // Offset 116 of the block carries this fade target truncated to 700, not the Transparency of
  // 100.7; on load that field becomes Transparency.
  layer.FadeTarget = 700.9;
  layer.HistoryRecorded = 1;
  layer.TextEffect = 27;
  layer.ShadowColor = 0x445566;
  layer.BorderColor = 0x778899;
  layer.ScrollMode = 28;
  layer.ScrollSpeedX = 0.25;
  layer.ScrollSpeedY = -0.5;
  layer.Scaled = 1;
  layer.ScaleX = 1.5;
  layer.ScaleY = 2.5;
  layer.ScaleCenterX = 29;
  layer.ScaleCenterY = 30;
  layer.ScaleAnimating = 1;
  layer.ScaleSpeedX = 0.125;
  layer.ScaleSpeedY = 0.0625;
  layer.ScaleTargetX = 3.5;
  layer.ScaleTargetY = 4.5;
  layer.Angle = 31.25;
  layer.RotateCenterX = 32;
  layer.RotateCenterY = 33;
  layer.RotateMode = 34;
  layer.RotateSpeed = 0.75;
  layer.RotateTarget = 35;
  layer.DrawOffsetX = 36;
  layer.DrawOffsetY = 37;
  layer.TextNoWait = 1;
  layer.Raster = 1;
  layer.RasterAmplitude = 38;
  layer.RasterWaves = 39;
  layer.RasterPeriod = 40;
  layer.AddColor = 0x0A0B0C;
  layer.SubColor = 0x0D0E0F;
  layer.Sepia = 1;
  layer.Monochrome = 1;
  layer.Negative = 1;
}

TEST_F(LayerSave, BlockLayoutOfAFadingLayerWithTextAHoleAndFrames) {
  // Layer 4 serves only as the frames' source, so the framed sprite's record stores 4 as its
  // source layer number.
  classGraphicLayer* source = list_.CreateLayer(4);
  classGraphicLayer* layer = list_.CreateLayer(9);
  // Loading with an alpha plane gives the block both a picture name and an alpha name.
  layer->LoadGraphicWithAlpha("pic.bmp", "mask.bmp");
  SetDistinctFields(*layer);

  classSprite* text = layer->AddTextSprite("ab", 3, 0x123456, 41, 42, 43, 0x654321, 0x0F0F0F);
  ASSERT_NE(text, nullptr);
  text->ChoiceLevel = 1;
  // This sprite gets ChoiceLevel 5, and DeleteSpritesFrom(5) removes only it. That leaves a null
  // slot at index 1 while SpriteCount stays 3, so the block must write a record for the hole.
  layer->AddSprite(std::make_unique<classSprite>())->ChoiceLevel = 5;
  auto framed = std::make_unique<classSprite>();
  const FrameRecord frames[3] = {{1, 2, 3, 4, 50, 0, 0, 0}, {5, 6, 7, 8, 60, 0, 0, 0}, {9, 10, 11, 12, 70, 2, 0, 0}};
  // SetFrames places the sprite at 44, 45 and takes its current size and timing from frame 0:
  // width 3, source rectangle from top 2 to bottom 6, and 50 time left.
  framed->SetFrames(&source->Image, 44, 45, 2, 1, frames, 3);
  framed->Kind = SpriteLayerView;
  framed->Frame = 2;
  framed->ScriptId = 46;
  framed->IsScriptSprite = 1;
  framed->CellGroup = 47;
  layer->AddSprite(std::move(framed));
  list_.DeleteSpritesFrom(5);
  ASSERT_EQ(layer->SpriteCount, 3);
  ASSERT_EQ(layer->Sprites[1], nullptr);

  ASSERT_EQ(Save(*layer), kStart);
  // The data follows the 304-byte header in order: "pic.bmp" plus NUL at 404 (8 bytes), "mask.bmp"
  // at 412 (9), "ab" at 421 (3), and three 32-byte frames at 424. The sprite records therefore
  // start at 520, and three 120-byte records end at 880.
  constexpr uint32_t picture = kStart + 304, alpha = picture + 8, textAt = alpha + 9, framesAt = textAt + 3;
  constexpr uint32_t records = framesAt + 96, end = records + 3 * 120;
  ASSERT_EQ(image_.size(), end);
  EXPECT_EQ(image_[kStart - 1], 0xEE) << "what was written before stays";
  // The end offset, 880 here, is absolute, and so are the name, text, frame and record offsets:
  // all of them point into the whole image rather than into the block.
  ExpectFields(image_, kStart,
               {{0, 4, 304, "size"},
                {4, 4, end, "end offset"},
                {8, 4, 9, "Number"},
                {12, 4, SurfaceMasked, "kind"},
                {16, 4, 11, "ReservedRect"},
                {28, 4, 14, "ReservedRect[3]"},
                {32, 4, 15, "X"},
                {36, 4, static_cast<uint32_t>(-16), "Y"},
                {40, 1, 1, "Visible"},
                {44, 4, 7, "FontSlot"},
                {48, 4, 0x112233, "CharColor"},
                {52, 4, 18, "CursorX"},
                {56, 4, 19, "CursorY"},
                {60, 4, 20, "TextRect.left"},
                {64, 4, 21, "TextRect.top"},
                {68, 4, 22, "TextRect.right"},
                {72, 4, 23, "TextRect.bottom"},
                {76, 4, 24, "KeyWaitIconPos"},
                {84, 4, 26, "KeyWaitIconPos[2]"},
                {88, 1, 0, "key-wait icon mark of a layer never restored"},
                {92, 4, picture, "picture name"},
                {96, 4, 8, "its length"},
                {100, 4, alpha, "alpha name"},
                {104, 4, 9, "its length"},
                {108, 4, records, "sprite records"},
                {112, 4, 3, "SpriteCount"},
                {116, 4, 700, "the fade's target"},
                {120, 1, 1, "HistoryRecorded"},
                {124, 4, 27, "TextEffect"},
                {128, 4, 0x445566, "ShadowColor"},
                {132, 4, 0x778899, "BorderColor"},
                {136, 4, 28, "ScrollMode"},
                {144, 8, Bits(0.25), "ScrollSpeedX"},
                {152, 8, Bits(-0.5), "ScrollSpeedY"},
                {160, 1, 1, "Scaled"},
                {168, 8, Bits(1.5), "ScaleX"},
                {176, 8, Bits(2.5), "ScaleY"},
                {184, 4, 29, "ScaleCenterX"},
                {188, 4, 30, "ScaleCenterY"},
                {192, 1, 1, "ScaleAnimating"},
                {200, 8, Bits(0.125), "ScaleSpeedX"},
                {208, 8, Bits(0.0625), "ScaleSpeedY"},
                {216, 8, Bits(3.5), "ScaleTargetX"},
                {224, 8, Bits(4.5), "ScaleTargetY"},
                {232, 8, Bits(31.25), "Angle"},
                {240, 4, 32, "RotateCenterX"},
                {244, 4, 33, "RotateCenterY"},
                {248, 4, 34, "RotateMode"},
                {256, 8, Bits(0.75), "RotateSpeed"},
                {264, 4, 35, "RotateTarget"},
                {268, 4, 36, "DrawOffsetX"},
                {272, 4, 37, "DrawOffsetY"},
                {276, 1, 1, "TextNoWait"},
                {277, 1, 1, "Raster"},
                {280, 4, 38, "RasterAmplitude"},
                {284, 4, 39, "RasterWaves"},
                {288, 4, 40, "RasterPeriod"},
                {292, 4, 0x0A0B0C, "AddColor"},
                {296, 4, 0x0D0E0F, "SubColor"},
                {300, 1, 1, "Sepia"},
                {301, 1, 1, "Monochrome"},
                {302, 1, 1, "Negative"}});
  // Each listed byte lies between header fields; for example 41..43 follow the one-byte Visible
  // and 89..91 follow the key-wait mark. A first save writes them all as zero.
  for (const uint32_t pad : {41u, 42u, 43u, 89u, 90u, 91u, 121u, 123u, 140u, 143u, 161u, 167u, 193u, 199u, 252u,
                             255u, 278u, 279u, 303u}) {
    EXPECT_EQ(image_[kStart + pad], 0) << "padding at " << pad;
  }
  EXPECT_EQ(Text(image_, picture, 8), std::string("pic.bmp", 8));
  EXPECT_EQ(Text(image_, alpha, 9), std::string("mask.bmp", 9));
  EXPECT_EQ(Text(image_, textAt, 3), std::string("ab", 3));
  // Each frame record is 32 bytes: x at 0, h at 12, duration at 16, mode at 20 and kind at 28.
  // Frame 2's mode of 2 is written as given.
  ExpectFields(image_, framesAt,
               {{0, 4, 1, "frame 0 x"}, {16, 4, 50, "frame 0 duration"}, {32 + 12, 4, 8, "frame 1 h"},
                {64 + 20, 4, 2, "frame 2 mode"}, {64 + 28, 4, 0, "frame 2 kind"}});

  // The text sprite has no picture of its own, so its source layer field holds -1, and its string
  // is reached through the data offset and length at 112 and 116.
  ExpectFields(image_, records,
               {{0, 4, 120, "size"},
                {4, 4, 0, "reserved"},
                {8, 4, SpriteText, "Kind"},
                {12, 1, 0, "Visible"},
                {16, 4, 41, "X"},
                {20, 4, 42, "Y"},
                {24, 4, 24, "Width"},
                {28, 4, 24, "Height"},
                {52, 4, static_cast<uint32_t>(-1), "a text owns its picture"},
                {60, 1, 'a', "Char"},
                {64, 4, 3, "FontSlot"},
                {68, 4, 0x123456, "Color"},
                {80, 4, 1, "ChoiceLevel"},
                {100, 4, 43, "FontEffect"},
                {104, 4, 0x654321, "ShadowColor"},
                {108, 4, 0x0F0F0F, "BorderColor"},
                {112, 4, textAt, "data: the text"},
                {116, 4, 3, "its length"}});
  // The null slot is still a full record: its size field is 120 and every other byte is zero.
  EXPECT_EQ(ValueAt(image_, records + 120, 4), 120u);
  for (uint32_t i = 4; i < 120; ++i) EXPECT_EQ(image_[records + 120 + i], 0) << "null slot byte " << i;
  // The framed sprite keeps Frame 2 as set, while its size, source rectangle and time left come
  // from frame 0.
  ExpectFields(image_, records + 240,
               {{8, 4, SpriteLayerView, "Kind"},
                {12, 1, 1, "Visible"},
                {16, 4, 44, "X"},
                {20, 4, 45, "Y"},
                {24, 4, 3, "Width of the first frame"},
                {32, 4, 1, "SourceRect.left"},
                {44, 4, 6, "SourceRect.bottom"},
                {48, 4, 50, "TimeLeft"},
                {52, 4, 4, "the source layer's number"},
                {56, 4, 2, "AnimMode"},
                {72, 4, 47, "CellGroup"},
                {76, 4, 2, "Frame"},
                {84, 4, 0, "reserved"},
                {88, 4, 0, "reserved"},
                {92, 4, 46, "ScriptId"},
                {96, 1, 1, "IsScriptSprite"},
                {112, 4, framesAt, "data: the frames"},
                {116, 4, 96, "their length"}});
}

TEST_F(LayerSave, PaddingAndKeyWaitMarkComeBackFromTheLastRestore) {
  classGraphicLayer* layer = list_.CreateLayer(3);
  const uint32_t first = Save(*layer);
  // Nonzero padding can only come from a restored block, because a first save writes zeros there.
  for (const uint32_t pad : {41u, 89u, 140u, 303u}) image_[first + pad] = 0xAB;
  // The mark is set only in the raw bytes; after the load, KeyWaitIconMark reports it from the
  // restored block.
  image_[first + kKeyWaitIconFlagOffset] = 1;
  Load(*layer, first);
  EXPECT_EQ(layer->KeyWaitIconMark(), 1);

  // The second block lands right after the first, and its padding and mark are taken from the
  // block last restored.
  const uint32_t second = Save(*layer);
  for (const uint32_t pad : {41u, 89u, 140u, 303u}) EXPECT_EQ(image_[second + pad], 0xAB) << pad;
  EXPECT_EQ(image_[second + kKeyWaitIconFlagOffset], 1) << "the mark stays with the layer";
}

// The dump of a layer that a load should bring back.
std::vector<int64_t> DumpOf(const classGraphicLayer& layer) {
  // Doubles are truncated into the integer dump, and ScaleX is multiplied by 1000 first so that
  // 1.5 keeps its fraction as 1500. Entries 0..17 are layer fields, with entry 17 being
  // SpriteCount; per-sprite entries follow.
  std::vector<int64_t> dump = {layer.Number,
                               layer.Image.kind,
                               static_cast<int64_t>(layer.X),
                               static_cast<int64_t>(layer.Y),
                               layer.Visible,
                               layer.FontSlot,
                               layer.CharColor,
                               layer.CursorX,
                               layer.CursorY,
                               layer.TextRect.left,
                               layer.TextRect.bottom,
                               static_cast<int64_t>(layer.Transparency),
                               layer.ScrollMode,
                               static_cast<int64_t>(layer.ScaleX * 1000),
                               static_cast<int64_t>(layer.Angle),
                               layer.AddColor,
                               layer.Sepia,
                               layer.SpriteCount};
  for (int32_t i = 0; i < layer.SpriteCount; ++i) {
    const classSprite* s = layer.Sprites[i];
    if (s == nullptr) {
      // A null slot adds a single -1, which the round-trip test removes to model the hole being
      // dropped on load.
      dump.push_back(-1);
      continue;
    }
    dump.insert(dump.end(), {s->Kind, s->Visible, s->X, s->Y, s->Width, s->Height, s->Char[0], s->Char[1], s->FontSlot,
                             s->Color, s->Frame, s->FrameCount(), s->ChoiceLevel});
    // Only a sprite with a text string adds its characters; a one-character sprite is covered by
    // Char alone.
    if (s->Text) {
      for (const char* c = s->Text.get(); *c != '\0'; ++c) dump.push_back(*c);
    }
  }
  return dump;
}

TEST_F(LayerSave, TextsMarkersAndFramesComeBackWithoutHoles) {
  classGraphicLayer* layer = list_.CreateLayer(10);
  classGraphicLayer* viewed = list_.CreateLayer(4);
  // A wide text rectangle keeps everything on the first line, so nothing wraps or fills the page.
  layer->TextRect = {0, 0, 600, 400};
  layer->ResetTextCursor();
  // The character becomes sprite 0 and the marker becomes sprite 1; the text sprite then takes
  // slot 2, and the deleted ChoiceLevel 9 sprite leaves slot 3 empty.
  layer->PutCharacterCurrentFont("\x82\xA0");
  layer->PutLineBreakMarker();
  layer->AddTextSprite("\x82\xA0 choice", 2, 0xABCDEF, 5, 6, 0, 0, 0);
  layer->AddSprite(std::make_unique<classSprite>())->ChoiceLevel = 9;
  const FrameRecord frames[3] = {{0, 0, 1, 1, 10, 0, 0, 0}, {1, 0, 1, 1, 20, 0, 0, 0}, {0, 1, 1, 1, 30, 0, 0, 0}};
  auto framed = std::make_unique<classSprite>();
  framed->SetFrames(&viewed->Image, 7, 8, 2, 1, frames, 3);
  framed->Kind = SpriteLayerView;
  framed->Frame = 1;
  layer->AddSprite(std::move(framed));
  // The orphan views no layer, so the load has no real source layer to bring back for it.
  auto orphan = std::make_unique<classSprite>();
  orphan->Kind = SpriteLayerView;
  layer->AddSprite(std::move(orphan));
  list_.DeleteSpritesFrom(9);
  const std::vector<int64_t> saved = DumpOf(*layer);
  const uint32_t at = Save(*layer);

  // Restoring into a separate list shows that the load builds, in that list, the layers the
  // sprites refer to.
  classGraphicLayerList other;
  classGraphicLayer* restored = other.CreateLayer(10);
  Load(*restored, at);
  std::vector<int64_t> expected = saved;
  // The hole is gone: the count drops by one and its -1 leaves the dump.
  expected[17] -= 1;
  // Sprite entries start at index 18, and the first -1 from there is taken as the null slot's
  // entry.
  expected.erase(std::find(expected.begin() + 18, expected.end(), -1));
  EXPECT_EQ(DumpOf(*restored), expected);
  // Six slots before the save, five after: the text at 2, the framed sprite at 3 and the orphan at
  // 4.
  ASSERT_EQ(restored->SpriteCount, 5);
  EXPECT_STREQ(restored->Sprites[2]->Text.get(), "\x82\xA0 choice");
  EXPECT_EQ(restored->Sprites[0]->Text, nullptr) << "a one-character sprite stays one";
  ASSERT_NE(other.FindLayer(4), nullptr) << "the viewed layer is made";
  // The frame source is layer 4's picture in the other list, not the picture the save was made
  // from.
  EXPECT_EQ(restored->Sprites[3]->Source, &other.FindLayer(4)->Image);
  EXPECT_EQ(restored->Sprites[3]->Frames[2].duration, 30);
  ASSERT_NE(other.FindLayer(-1), nullptr) << "a view of a layer gone makes layer -1";
  EXPECT_EQ(restored->Sprites[4]->Source, &other.FindLayer(-1)->Image);
}

TEST_F(LayerSave, GlyphSpritesComeBackOnTheirFontPictures) {
  // Glyph 0 is 40 x 40, glyph 1 is 8 x 8, in both font pictures.
  CellTable table;
  table.records = {{0, 0, 40, 40, 0, 0, 0, 0}, {40, 0, 8, 8, 0, 0, 0, 0}};
  table.groupFirstRecord = {0, 1};
  table.groupRecordCount = {1, 1};
  table.groupCount = 2;
  // Both global font pictures get the same table so each glyph kind resolves. Because they are
  // global, the end of the test puts empty tables back.
  theGraphicFontSurface.cellTable = table;
  theOriginalFontSurface.cellTable = table;
  classGraphicLayer* layer = list_.CreateLayer(10);
  // Sprite 0 is the 8x8 graphic-font glyph 1; sprite 1 is original-font glyph 0 with its own
  // colour, effect 2, shadow and border.
  layer->PutGraphicFontChar(1);
  layer->PutOriginalFontChar(0, 0x00FF00, 2, 0x111111, 0x222222);
  const std::vector<int64_t> saved = DumpOf(*layer);
  const uint32_t at = Save(*layer);

  classGraphicLayerList other;
  classGraphicLayer* restored = other.CreateLayer(10);
  Load(*restored, at);
  EXPECT_EQ(DumpOf(*restored), saved);
  ASSERT_EQ(restored->SpriteCount, 2);
  EXPECT_EQ(restored->Sprites[0]->Kind, SpriteGraphicFontGlyph);
  EXPECT_EQ(restored->Sprites[0]->Source, &theGraphicFontSurface);
  EXPECT_EQ(restored->Sprites[0]->FontSlot, 1) << "the glyph number";
  EXPECT_EQ(restored->Sprites[1]->Source, &theOriginalFontSurface);
  EXPECT_EQ(restored->Sprites[1]->FontEffect, 2);
  EXPECT_EQ(restored->Sprites[1]->ShadowColor, 0x111111u);
  theGraphicFontSurface.cellTable = CellTable{};
  theOriginalFontSurface.cellTable = CellTable{};
}

TEST_F(LayerSave, ColourEffectsComeBackOnceAndMovedLayersReload) {
  classGraphicLayer* layer = list_.CreateLayer(2);
  layer->LoadGraphic("pic.bmp");
  layer->SetSepia(1);
  layer->SetAddColor(0x000020);
  // These are the colours with sepia and the added colour applied; the reloads must show the same
  // colours, not the effects applied twice or lost.
  const std::vector<uint32_t> shown = quon_test::Colours(layer->Image);
  const uint32_t at = Save(*layer);

  Load(*layer, at);
  EXPECT_EQ(quon_test::Colours(layer->Image), shown) << "restored over itself";
  classGraphicLayerList other;
  classGraphicLayer* fresh = other.CreateLayer(2);
  Load(*fresh, at);
  EXPECT_EQ(quon_test::Colours(fresh->Image), shown) << "restored into a new layer";

  // A scrolled layer whose file changed since the save shows the file as it is now.
  classGraphicLayer* scrolled = list_.CreateLayer(3);
  scrolled->LoadGraphic("pic.bmp");
  scrolled->ScrollMode = 1;
  const uint32_t scrolledAt = Save(*scrolled);
  // The file is rewritten after the save, so the reload can only show these colours if it reads
  // the file again.
  folder_.Write("pic.bmp", quon_test::Bmp24(2, 2, {0x010101, 0x020202, 0x030303, 0x040404}));
  Load(*scrolled, scrolledAt);
  // The block holds the picture's file name rather than its pixels, so the load shows the file as
  // it is now.
  EXPECT_EQ(quon_test::Colours(scrolled->Image), (std::vector<uint32_t>{0x010101, 0x020202, 0x030303, 0x040404}));
}

TEST_F(LayerSave, SavedPictureKindWhereThePlanesCarryIt) {
  struct Case {
    const char* name;
    bool withAlpha;  // else the picture alone; with neither, no picture
    bool withPicture;
    int32_t saved;
    int32_t restored;
  };
  // A kind survives only where the loaded planes can carry it. Masked without a mask comes back
  // opaque, and opaque without pixels comes back empty; colour key, additive with a mask, a filter
  // and an unknown number pass through.
  const std::vector<Case> cases = {
      {"colour key on a picture", false, true, SurfaceColorKey, SurfaceColorKey},
      {"masked without a mask", false, true, SurfaceMasked, SurfaceOpaque},
      {"additive with a mask", true, true, SurfaceAdditive, SurfaceAdditive},
      {"a filter layer", false, false, SurfaceFilterMonochrome, SurfaceFilterMonochrome},
      {"a number the drawing ignores", false, true, 77, 77},
      {"opaque without pixels", false, false, SurfaceOpaque, SurfaceEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    classGraphicLayer* layer = list_.CreateLayer(1);
    if (c.withAlpha) {
      layer->LoadGraphicWithAlpha("pic.bmp", "mask.bmp");
    } else if (c.withPicture) {
      layer->LoadGraphic("pic.bmp");
    }
    layer->Image.kind = static_cast<SurfaceKind>(c.saved);
    const uint32_t at = Save(*layer);
    list_.DeleteLayer(1);
    // The layer is created for the load and takes the saved picture.
    classGraphicLayer* restored = list_.CreateLayer(1);
    Load(*restored, at);
    EXPECT_EQ(restored->Image.kind, c.restored);
  }
}

// The block of a layer with a 3-frame sprite and a text sprite, then one field patched.
class LayerSaveClamp : public LayerSave {
 protected:
  // Creates layer 6 with the one-character text sprite "t" in slot 4 as record 0 and a three-frame
  // view of the layer's own picture as record 1. Each call creates layer 6 anew, so callers delete
  // it before calling again.
  uint32_t SaveTwoSprites() {
    classGraphicLayer* layer = list_.CreateLayer(6);
    layer->AddTextSprite("t", 4, 0, 0, 0, 0, 0, 0);
    const FrameRecord frames[3] = {{0, 0, 1, 1, 10, 0, 0, 0}, {1, 0, 1, 1, 20, 0, 0, 0}, {0, 1, 1, 1, 30, 0, 0, 0}};
    auto framed = std::make_unique<classSprite>();
    framed->SetFrames(&layer->Image, 0, 0, 2, 1, frames, 3);
    framed->Kind = SpriteLayerView;
    layer->AddSprite(std::move(framed));
    return Save(*layer);
  }
  // Overwrites a 32-bit little-endian field in place; a negative value is stored as its
  // two's-complement bits.
  void Patch(uint32_t at, int32_t value) { PutLe32(image_.data() + at, static_cast<uint32_t>(value)); }
  uint32_t SpriteRecord(uint32_t block, int32_t index) {
    // Header offset 108 holds the absolute offset of the first sprite record, and records follow
    // kSpriteSaveRecordSize bytes apart.
    return GetLe32(image_.data() + block + 108) + static_cast<uint32_t>(index) * kSpriteSaveRecordSize;
  }
};

TEST_F(LayerSaveClamp, FontSlotsAndFramesStayInRange) {
  struct Case {
    const char* name;
    int32_t layerSlot, textSlot, frame;
    int32_t restoredLayerSlot, restoredTextSlot, restoredFrame;
  };
  // Font slots are clamped to 0..15 and Frame to the frame count less one: 40 and 16 become 15, 7
  // becomes 2 with three frames, and negatives become 0.
  const std::vector<Case> cases = {
      {"in range", 3, 5, 1, 3, 5, 1},
      {"above", 40, 16, 7, 15, 15, 2},
      {"below", -3, -1, -5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t at = SaveTwoSprites();
    // Offset 44 is the layer's FontSlot; in the sprite records, 64 is FontSlot and 76 is Frame.
    Patch(at + 44, c.layerSlot);
    Patch(SpriteRecord(at, 0) + 64, c.textSlot);
    Patch(SpriteRecord(at, 1) + 76, c.frame);
    // The load goes into the layer just saved, which is deleted at the end so the next case's
    // SaveTwoSprites can create layer 6 again.
    classGraphicLayer* layer = list_.FindLayer(6);
    Load(*layer, at);
    EXPECT_EQ(layer->FontSlot, c.restoredLayerSlot);
    EXPECT_EQ(layer->Sprites[0]->FontSlot, c.restoredTextSlot);
    EXPECT_EQ(layer->Sprites[1]->Frame, c.restoredFrame);
    list_.DeleteLayer(6);
  }
}

TEST_F(LayerSaveClamp, ShortRecordReadsAsFarAsItGoes) {
  const uint32_t at = SaveTwoSprites();
  classGraphicLayer* layer = list_.FindLayer(6);
  // These values are set before the load and must be replaced by zeros from beyond the short
  // record.
  layer->ScrollMode = 5;
  layer->AddColor = 0x010203;
  // Offset 116 lies within the first 124 bytes and 136 does not, so the patched 3 is never read.
  Patch(at + 116, 250);
  Patch(at + 136, 3);
  Patch(at, 124);  // the record ends before HistoryRecorded's padding
  Load(*layer, at);
  EXPECT_EQ(layer->Transparency, 250) << "inside the record";
  EXPECT_EQ(layer->ScrollMode, 0) << "past it: zero";
  EXPECT_EQ(layer->AddColor, 0u);
  // Offset 112 is inside the short record, so both sprites still load.
  EXPECT_EQ(layer->SpriteCount, 2);
  // The kept raw copy is zero past the record's length rather than holding whatever bytes follow
  // it in the image.
  for (size_t i = 124; i < kLayerSaveRecordSize; ++i) EXPECT_EQ(layer->SaveRecordCopy[i], 0) << i;
}

TEST_F(LayerSaveClamp, AtMostAThousandSpriteRecordsAreRead) {
  classGraphicLayer* layer = list_.CreateLayer(8);
  // kMaxSpritesPerLayer line-break markers fill the layer, and each one gets a record in the
  // block.
  for (int i = 0; i < kMaxSpritesPerLayer; ++i) layer->PutLineBreakMarker();
  const uint32_t at = Save(*layer);
  // One record more behind the thousand.
  uint8_t extra[kSpriteSaveRecordSize] = {};
  SpriteSaveRecord marker;
  marker.Kind = SpriteLineBreak;
  marker.StoreInto(extra);
  image_.insert(image_.end(), std::begin(extra), std::end(extra));
  // Moving the end offset to the image's new end puts the extra record inside the block, so only
  // the count cap can keep it from being read.
  Patch(at + 4, static_cast<int32_t>(image_.size()));
  // A count above the cap, even INT32_MAX, reads exactly 1000 records instead of being refused.
  for (const int32_t count : {1001, INT32_MAX}) {
    Patch(at + 112, count);
    const std::optional<LayerSection> section = ReadLayerSection(quon_test::ExactImage(image_).Reader(), at);
    ASSERT_TRUE(section.has_value()) << count;
    EXPECT_EQ(section->sprites.size(), 1000u) << count;
  }
  // A negative count is not refused; it reads no records.
  Patch(at + 112, -4);
  EXPECT_TRUE(ReadLayerSection(quon_test::ExactImage(image_).Reader(), at)->sprites.empty());
}

// Numbers the parse cannot judge: a restored layer with them ticks and draws without
// a fault.
TEST_F(LayerSaveClamp, WildNumbersLoadTickAndDraw) {
  const double doubles[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -1e300, 1e-300};
  const int32_t ints[] = {INT32_MIN, INT32_MAX, -1, 0};
  for (size_t v = 0; v < std::size(doubles); ++v) {
    SCOPED_TRACE(v);
    const uint32_t at = SaveTwoSprites();
    classGraphicLayer* layer = list_.FindLayer(6);
    // These are the header's 8-byte doubles: the scroll speeds, scale factors, scale speeds and
    // targets, the angle and the rotate speed.
    for (const uint32_t field : {144u, 152u, 168u, 176u, 200u, 208u, 216u, 224u, 232u, 256u}) {
      PutF64(image_.data() + at + field, doubles[v]);
    }
    // These are 32-bit header fields: X, Y, cursor, text rectangle, the fade-target field at 116,
    // scroll mode, scale and rotate centres, rotate mode and target, draw offsets and raster
    // settings.
    for (const uint32_t field : {32u, 36u, 52u, 56u, 60u, 64u, 68u, 72u, 116u, 136u, 184u, 188u, 240u, 244u, 248u,
                                 264u, 268u, 272u, 280u, 284u, 288u}) {
      Patch(at + field, ints[v]);
    }
    // Setting these flags makes the tick and draw steps use the scale, scale-animation and raster
    // numbers just patched.
    image_[at + 160] = 1;  // Scaled
    image_[at + 192] = 1;  // ScaleAnimating
    image_[at + 277] = 1;  // Raster
    for (const int32_t sprite : {0, 1}) {
      // In each sprite record: X, Y, width, height, the source rectangle, time left, animation
      // mode and cell group.
      for (const uint32_t field : {16u, 20u, 24u, 28u, 32u, 36u, 40u, 44u, 48u, 56u, 72u}) {
        Patch(SpriteRecord(at, sprite) + field, ints[v]);
      }
    }
    Load(*layer, at);
    layer->Visible = 1;
    // A visible layer with a picture gives the compose step pixels to draw under the patched
    // numbers.
    layer->LoadGraphic("pic.bmp");
    classSurface target;
    target.Create(64, 48, 32);
    // No expectation follows; a case passes when three 16-unit ticks and composes onto a 64x48
    // surface return.
    for (int frame = 0; frame < 3; ++frame) {
      list_.TickLayers(16);
      list_.ComposeAll(target, {0, 0, 64, 48});
    }
    list_.DeleteLayer(6);
  }
}

TEST_F(LayerSaveClamp, DamagedBlocksAreRefusedWithoutReadingOutside) {
  const uint32_t at = SaveTwoSprites();
  // good stays intact, and each case patches one 32-bit field in a fresh copy of it.
  const std::vector<uint8_t> good = image_;
  const uint32_t text = SpriteRecord(at, 0), framed = SpriteRecord(at, 1);
  const uint32_t size = static_cast<uint32_t>(good.size());
  struct Case {
    const char* name;
    uint32_t offset;
    uint32_t value;
  };
  // Each case writes a size, offset or length that is zero, too small, points back into the block,
  // or reaches past the image; all must make the parse return nothing.
  const std::vector<Case> cases = {
      {"record size 0", at, 0},
      {"record size 3", at, 3},
      {"record past the image", at, 0xFFFFFFF0},
      {"end offset on itself", at + 4, at},
      {"end offset back", at + 4, at - 1},
      {"end offset past the image", at + 4, size + 1},
      {"picture name past the image", at + 92, 0xFFFFFFF8},
      {"picture name offset without a length", at + 92, at + 304},
      {"picture name length past the image", at + 96, 0xFFFFFFFF},
      {"alpha name without a NUL", at + 104, 1},
      {"sprite records past the image", at + 108, size - 8},
      {"more sprites than records", at + 112, 3},
      {"sprite record size 0", framed, 0},
      {"sprite record size past the image", text, 0x80000000},
      {"text without its NUL", text + 116, 1},
      {"text past the image", text + 112, 0xFFFFFFFE},
      {"frames past the image", framed + 112, size - 32},
      {"frames longer than the image", framed + 116, 0xFFFFFFE0},
  };
  // The alpha name is absent: give it an offset first so that its length counts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> damaged = good;
    // At at + 304, just past the header, lies the text "t" of record 0, so a length of 1 names one
    // byte with no NUL after it.
    if (c.offset == at + 104) PutLe32(damaged.data() + at + 100, at + 304);
    PutLe32(damaged.data() + c.offset, c.value);
    EXPECT_FALSE(ReadLayerSection(quon_test::ExactImage(damaged).Reader(), at).has_value());
  }
  // The callback parses the block at at and reports whether that succeeded; the helper is given
  // the intact image.
  quon_test::ExpectEveryCutRefused(
      good, [&](RecordReader& image) { return ReadLayerSection(image, at).has_value(); });
  // The untouched image still parses, so each refusal above comes from its patch alone.
  EXPECT_TRUE(ReadLayerSection(quon_test::ExactImage(good).Reader(), at).has_value());
}

}  // namespace
