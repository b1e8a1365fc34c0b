// Characters rendered again are copied from what a slot kept, and text pictures that no
// sprite shows go back to a pool: neither may change a single pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "font_fake_rasteriser.h"

namespace {

using FontPictureReuse = quon_test::FontSlotTest;

// Everything a rendering depends on. The two sizes are system settings that RenderedAs writes
// before rendering.
struct Look {
  int32_t effect;
  uint32_t color;
  uint32_t shadowColor;
  uint32_t borderColor;
  int32_t shadowSize;
  int32_t borderSize;
};

// The size and both planes of a picture, so the defaulted == compares two renderings pixel for
// pixel.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> image;
  std::vector<uint32_t> mask;
  bool operator==(const Picture&) const = default;
};

// Copies width x height pixels of the image and mask planes. A missing picture becomes an empty 0
// x 0 picture, which equals any other missing one.
Picture PictureOf(const classSprite& sprite) {
  const classSurface* source = sprite.Source;
  if (source == nullptr) return {};
  // The size_t casts keep the product from overflowing int32_t.
  const auto pixels = static_cast<size_t>(source->width) * static_cast<size_t>(source->height);
  return {source->width, source->height, {source->imagePixels, source->imagePixels + pixels},
          {source->maskPixels, source->maskPixels + pixels}};
}

class Renderings : public FontPictureReuse {
 protected:
  Picture RenderedAs(const char* text, const Look& look) {
    theSystemData.FontShadowThickSize = look.shadowSize;
    theSystemData.FontBorderThickSize = look.borderSize;
    classSprite sprite;
    Render(sprite, text, look.effect, look.color, look.shadowColor, look.borderColor);
    return PictureOf(sprite);
  }

  // The same rendering on a slot that keeps nothing.
  Picture DrawnAnewAs(const char* text, const Look& look) {
    // exchange switches keeping off for one rendering and returns the old value, which is put back
    // so the caller's setting survives.
    const bool repeatable = std::exchange(fake.repeatable, false);
    Picture picture = RenderedAs(text, look);
    fake.repeatable = repeatable;
    return picture;
  }
};

// One look per effect 1 to 4; the shadow and border looks use non-zero sizes so that those effects
// change the picture.
constexpr Look kLooks[] = {
    {1, 0xFF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
    {2, 0x00FF00, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
    {3, 0xFF0000, 0x0000FF, 0xFFFFFFFF, 2, 0},
    {4, 0xFF0000, 0xFFFFFFFF, 0x00FF00, 0, 3},
};

// With keeping on, a second identical rendering must not call Draw at all. It must still match
// both the first rendering and a fresh drawing.
TEST_F(Renderings, KeptCharactersAreTheirFirstRendering) {
  fake.repeatable = true;
  for (const Look& look : kLooks) {
    for (const char* text : {"q", "#.", "\x82\xa0"}) {
      const std::string where = std::string(text) + " effect " + std::to_string(look.effect);
      const Picture first = RenderedAs(text, look);
      const int32_t draws = fake.draws;
      const Picture again = RenderedAs(text, look);
      EXPECT_EQ(fake.draws, draws) << where << ": drawn again";
      EXPECT_EQ(again, first) << where;
      EXPECT_EQ(again, DrawnAnewAs(text, look)) << where;
    }
  }
}

// Each change is made after "q" was kept with the first look of its row.
TEST_F(Renderings, WhatChangesThePictureDrawsItAnew) {
  fake.repeatable = true;
  const struct {
    const char* what;
    Look kept;
    Look changed;
  } cases[] = {
      {"colour", {1, 0xFF0000, 0, 0, 0, 0}, {1, 0x0000FF, 0, 0, 0, 0}},
      {"effect", {2, 0xFF0000, 0, 0, 0, 0}, {1, 0xFF0000, 0, 0, 0, 0}},
      {"shadow colour", {3, 0xFF0000, 0x00FF00, 0, 2, 0}, {3, 0xFF0000, 0x0000FF, 0, 2, 0}},
      {"shadow size", {3, 0xFF0000, 0x00FF00, 0, 2, 0}, {3, 0xFF0000, 0x00FF00, 0, 1, 0}},
      {"border colour", {4, 0xFF0000, 0, 0x00FF00, 0, 2}, {4, 0xFF0000, 0, 0x0000FF, 0, 2}},
      {"border size", {4, 0xFF0000, 0, 0x00FF00, 0, 2}, {4, 0xFF0000, 0, 0x00FF00, 0, 1}},
  };
  // Slots are reset for each case, so nothing kept by an earlier case can satisfy the changed
  // rendering.
  for (const auto& c : cases) {
    ResetSlots();
    RenderedAs("q", c.kept);
    const int32_t draws = fake.draws;
    const Picture changed = RenderedAs("q", c.changed);
    EXPECT_GT(fake.draws, draws) << c.what;
    EXPECT_EQ(changed, DrawnAnewAs("q", c.changed)) << c.what;
  }
}

TEST_F(Renderings, AnotherFontOrRasteriserDrawsAnew) {
  fake.repeatable = true;
  const Look look = kLooks[1];
  RenderedAs("q", look);
  FontTable[0].LogFont.lfHeight = 32;
  int32_t draws = fake.draws;
  EXPECT_EQ(RenderedAs("q", look), DrawnAnewAs("q", look));
  // Both renderings after the font change must draw. The anew rendering alone would add only one
  // draw, hence draws + 1.
  EXPECT_GT(fake.draws, draws + 1) << "the font changed";

  quon_test::FakeRasteriser other;
  other.repeatable = true;
  other.extraWidth = 4;
  SetFontRasteriser(&other);
  const Picture fromOther = RenderedAs("q", look);
  SetFontRasteriser(&fake);
  EXPECT_GT(other.draws, 0) << "the rasteriser changed";
  // Under the smooth look "q" measures 48 + 4 = 52 on the 4x canvas with the other rasteriser,
  // which gives 13 against 12.
  EXPECT_EQ(fromOther.width, DrawnAnewAs("q", look).width + 1);
}

// A freed text picture of the same size comes back for the next text, with nothing of
// its last text left on it.
TEST_F(FontPictureReuse, PicturesOfFreedTextsAreClearedForTheNext) {
  // Shadow and border thickness 1 makes the effects 3 and 4 pictures differ from plain ones.
  for (const int32_t effect : {1, 2, 3, 4}) {
    theSystemData.FontShadowThickSize = 1;
    theSystemData.FontBorderThickSize = 1;
    classSprite fresh;
    Render(fresh, ".", effect, 0x00FF00, 0x0000FF, 0x0000FF);
    const Picture expected = PictureOf(fresh);

    auto shown = std::make_unique<classSprite>();
    Render(*shown, "#", effect, 0xFF0000, 0x00FF00, 0x00FF00);
    // Kept only to compare identity after the sprite is destroyed; it is not dereferenced after
    // the reset.
    classSurface* freed = shown->Source;
    // What a command may have done to the picture meanwhile.
    freed->kind = SurfaceOpaque;
    freed->ruleMode = 2;
    freed->imageFileName = "shown.png";
    // Destroying the sprite frees its picture; "." and "#" are the same size, so the next text can
    // take that picture back.
    shown.reset();
    classSprite next;
    Render(next, ".", effect, 0x00FF00, 0x0000FF, 0x0000FF);
    ASSERT_EQ(next.Source, freed) << "effect " << effect << ": the freed picture is reused";
    // The reused picture must equal a fresh rendering of ".", with no ink from "#", and its kind,
    // rule mode and file name restored.
    EXPECT_EQ(PictureOf(next), expected) << "effect " << effect;
    EXPECT_EQ(next.Source->kind, SurfaceMasked) << "effect " << effect;
    EXPECT_EQ(next.Source->ruleMode, 0u) << "effect " << effect;
    EXPECT_TRUE(next.Source->imageFileName.empty()) << "effect " << effect;
  }
}

}  // namespace
