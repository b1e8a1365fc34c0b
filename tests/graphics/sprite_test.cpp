/*
 * Tests how classSprite steps through frame records over time, follows jumps and cell-group
 * switches, renders text through the renderer set with SetFontSlotRenderer, and copies what it
 * owns. SetFrames takes a record array directly, while SetCell reads one group from the picture's
 * cell table, which SetGroups fills. Time is fed as one layer tick does it, Elapse and then Tick,
 * or through classGraphicLayerList::TickLayers, which also decides which sprites may step.
 */
#include "graphics/sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/font_slot_interface.h"
#include "graphics/graphic_layer_list.h"

namespace {

// A 4x4 cell at column x shown for duration ms; a nonzero sixth field switches the sprite's mode,
// as GroupSwitches does with 4. The last field gives the record kind, 0 here, 1 for Jump and 2 for
// Switch, whose first field names the target record or group.
FrameRecord Show(int32_t x, int32_t duration, int32_t mode = 0) { return {x, 0, 4, 4, duration, mode, 0, 0}; }
FrameRecord Jump(int32_t to) { return {to, 0, 0, 0, 0, 0, 0, 1}; }
FrameRecord Switch(int32_t group) { return {group, 0, 0, 0, 0, 0, 0, 2}; }

// One layer tick's frame step.
void Drive(classSprite& sprite, uint32_t elapsed) {
  // Tick runs only when Elapse reports that a step is due.
  if (sprite.Elapse(elapsed)) sprite.Tick();
}

// A picture whose cell table holds the given groups.
void SetGroups(classSurface& picture, const std::vector<std::vector<FrameRecord>>& groups) {
  // Groups are appended in order, each noting where its records start in the shared list and how
  // many it has, so a group's first index is the sum of the sizes before it.
  CellTable& table = picture.cellTable;
  for (const auto& group : groups) {
    table.groupFirstRecord.push_back(static_cast<int32_t>(table.records.size()));
    table.groupRecordCount.push_back(static_cast<int32_t>(group.size()));
    table.records.insert(table.records.end(), group.begin(), group.end());
  }
  table.groupCount = static_cast<int32_t>(groups.size());
}

// Records last 10, 20 and 30 ms. Modes 2, 6 and 102 loop forward. Mode 3 starts at frame 0 and
// wraps back to frame 2. Modes 4 and 104 stop at the last frame, 5 and 105 start there and stop at
// frame 0, and 0 and 50 never move.
TEST(SpriteModes, FramesOverTicks) {
  struct Case {
    int32_t mode;
    uint32_t tick;
    std::vector<int32_t> frames;  // after each tick
  };
  // With 15 ms ticks, mode 102 carries the overshoot: frame 0 ends 5 ms early, so frame 1 has 15
  // left and ends on tick two. Mode 2 drops the overshoot, so frame 1 starts with all 20 ms and
  // still shows after tick two.
  const std::vector<Case> cases = {
      {2, 10, {1, 1, 2, 2, 2, 0, 1}},    {3, 10, {2, 2, 2, 1, 1, 0, 2}},    {4, 10, {1, 1, 2, 2, 2, 2, 2}},
      {5, 10, {2, 2, 1, 1, 0, 0, 0}},    {6, 10, {1, 1, 2, 2, 2, 0, 1}},    {102, 10, {1, 1, 2, 2, 2, 0, 1}},
      {104, 10, {1, 1, 2, 2, 2, 2, 2}},  {105, 10, {2, 2, 1, 1, 0, 0, 0}},  {0, 10, {0, 0, 0}},
      {50, 10, {0, 0, 0}},               {102, 15, {1, 2, 2, 0}},           {2, 15, {1, 1, 2, 2}},
  };
  classSurface picture;
  const FrameRecord records[] = {Show(0, 10), Show(4, 20), Show(8, 30)};
  for (const Case& c : cases) {
    classSprite sprite;
    sprite.SetFrames(&picture, 0, 0, c.mode, 1, records, 3);
    std::vector<int32_t> frames;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      Drive(sprite, c.tick);
      frames.push_back(sprite.Frame);
    }
    EXPECT_EQ(frames, c.frames) << "mode " << c.mode << " tick " << c.tick;
    // The frame shown also sets the source rectangle, 4 pixels per frame here.
    EXPECT_EQ(sprite.SourceRect.left, sprite.Frame * 4) << "mode " << c.mode;
  }
}

// After a long gap the frames run on as if every tick had come: the frame shown is the
// one the gap ends in, with what is left of it.
TEST(SpriteModes, LongGapsCatchUpWholeCycles) {
  struct Case {
    const char* what;
    std::vector<FrameRecord> records;
    int32_t mode;
    uint32_t gap;
    int32_t frame;
    int32_t timeLeft;
  };
  // One cycle is 10 + 20 + 30 = 60 ms and 5000 = 83 x 60 + 20. Forward therefore ends 10 ms into
  // frame 1 with 10 left. Backward spends frame 0's 10 ms first; 4990 = 83 x 60 + 10 then ends 10
  // ms into frame 2 with 20 left.
  const std::vector<FrameRecord> three = {Show(0, 10), Show(4, 20), Show(8, 30)};
  // 2^31 - 1 = 35791394 x 60 + 7 leaves frame 0 with 3 ms; Jump(0) closes a 30 ms cycle where 5000
  // = 166 x 30 + 20, leaving frame 1 with 10.
  const std::vector<Case> cases = {
      {"forward", three, 102, 5000, 1, 10},
      {"forward, looping mode 6", three, 106, 5000, 1, 10},
      {"backward", three, 103, 5000, 2, 20},
      {"backward, looping mode 7", three, 107, 5000, 2, 20},
      {"forward once", three, 104, 5000, 2, kSpriteStays},
      {"backward once", three, 105, 5000, 0, kSpriteStays},
      {"a gap of 2^31 - 1 ms", three, 102, 0x7FFFFFFF, 0, 3},
      {"the longest gap saturates", three, 102, 0xFFFFFFFF, 1, 12},
      {"without carrying only the next frame", three, 2, 5000, 1, 20},
      {"a jump back makes the cycle", {Show(0, 10), Show(4, 20), Jump(0)}, 102, 5000, 1, 10},
      {"a negative frame in the cycle", {Show(0, 40), Show(4, -20), Show(8, 40)}, 102, 5000, 0, 20},
      {"a frame setting TimeLeft anew, never reaching 1", {Show(0, -5), Show(4, -3, 2), Show(8, 2, 102)}, 102,
       5000, 0, 1},
  };
  classSurface picture;
  for (const Case& c : cases) {
    classSprite sprite;
    sprite.SetFrames(&picture, 0, 0, c.mode, 1, c.records.data(), static_cast<int32_t>(c.records.size()));
    // The whole gap comes in one call, so all catching up happens within a single Elapse and Tick.
    Drive(sprite, c.gap);
    EXPECT_EQ(sprite.Frame, c.frame) << c.what;
    EXPECT_EQ(sprite.TimeLeft, c.timeLeft) << c.what;
  }
}

// Play-once holds the last frame with TimeLeft at kSpriteStays, and not even the longest gap
// counts it down.
TEST(SpriteModes, OnceModesStayAtTheirEnd) {
  classSurface picture;
  const FrameRecord records[] = {Show(0, 10), Show(4, 20), Show(8, 30)};
  classSprite sprite;
  sprite.SetFrames(&picture, 0, 0, 4, 1, records, 3);
  for (int i = 0; i < 10; ++i) Drive(sprite, 100);
  EXPECT_EQ(sprite.Frame, 2);
  EXPECT_EQ(sprite.TimeLeft, kSpriteStays);
  Drive(sprite, 0xFFFFFFFF);
  EXPECT_EQ(sprite.TimeLeft, kSpriteStays);
}

// Every chain ends, and every call, on any records, leaves the sprite due later.
TEST(SpriteFrames, RecordChains) {
  // Where a chain of records never gains time its stopping frame is left open, and such cases
  // check only TimeLeft.
  constexpr int32_t kAnyFrame = -1;  // frames that never gain time: where they stop is free
  struct Case {
    const char* what;
    std::vector<FrameRecord> records;
    int32_t mode;
    int32_t frameAfterRestart;
    int32_t frameAfterTick;
  };
  const std::vector<Case> cases = {
      {"zero at the start is passed over", {Show(0, 0), Show(4, 20), Show(8, 30)}, 2, 1, 1},
      {"all zero loops without end", {Show(0, 0), Show(4, 0), Show(8, 0)}, 2, 0, 0},
      {"negative durations", {Show(0, -5), Show(4, -1)}, 102, kAnyFrame, kAnyFrame},
      {"jump back to the start", {Show(0, 10), Show(4, 10), Jump(0)}, 2, 0, 1},
      {"a bad jump is stepped over", {Show(0, 10), Jump(9)}, 2, 0, 0},
      {"jump cycle", {Jump(1), Jump(0)}, 2, kAnyFrame, kAnyFrame},
      {"huge duration saturates", {Show(0, INT32_MAX), Show(4, INT32_MAX)}, 102, 0, 0},
  };
  classSurface picture;
  for (const Case& c : cases) {
    classSprite sprite;
    sprite.SetFrames(&picture, 0, 0, c.mode, 1, c.records.data(), static_cast<int32_t>(c.records.size()));
    if (c.frameAfterRestart != kAnyFrame) {
      EXPECT_EQ(sprite.Frame, c.frameAfterRestart) << c.what;
    }
    // On any records, both restart and tick leave at least 1 ms, so the sprite is never due again
    // at once.
    EXPECT_GE(sprite.TimeLeft, 1) << c.what;
    Drive(sprite, 10);
    if (c.frameAfterTick != kAnyFrame) {
      EXPECT_EQ(sprite.Frame, c.frameAfterTick) << c.what;
    }
    EXPECT_GE(sprite.TimeLeft, 1) << c.what;
  }
}

TEST(SpriteFrames, GroupSwitches) {
  classSurface picture;
  SetGroups(picture, {{Show(0, 10), Switch(1)}, {Show(40, 10), Show(44, 10, 4)}, {Show(80, 10), Switch(7)}});
  classSprite sprite;
  // After 10 ms frame 0 of group 0 ends, and its Switch record moves the sprite to group 1, cell
  // 40.
  ASSERT_TRUE(sprite.SetCell(&picture, 0, 0, 0, 2, 1));
  Drive(sprite, 10);
  EXPECT_EQ(sprite.CellGroup, 1);
  EXPECT_EQ(sprite.SourceRect.left, 40);
  Drive(sprite, 10);
  EXPECT_EQ(sprite.SourceRect.left, 44);
  EXPECT_EQ(sprite.AnimMode, 4) << "the record switched the sprite into play-once";
  Drive(sprite, 10);
  EXPECT_EQ(sprite.SourceRect.left, 44);
  EXPECT_EQ(sprite.TimeLeft, kSpriteStays);

  // Group 2 switches to group 7, which the table lacks; the sprite is left with no frames and
  // keeps its last cell at 80.
  ASSERT_TRUE(sprite.SetCell(&picture, 2, 0, 0, 2, 1));
  Drive(sprite, 10);
  EXPECT_EQ(sprite.FrameCount(), 0) << "a missing group leaves no frames";
  EXPECT_EQ(sprite.SourceRect.left, 80);
  // Group 3 is past groupCount and a null picture has no table, so SetCell refuses both.
  EXPECT_FALSE(sprite.SetCell(&picture, 3, 0, 0, 2, 1));
  EXPECT_FALSE(sprite.SetCell(nullptr, 0, 0, 0, 2, 1));
}

TEST(SpriteFrames, OneFrameStaysForEver) {
  classSurface picture;
  SetGroups(picture, {{Show(0, 10)}});
  classSprite sprite;
  sprite.SetCell(&picture, 0, 0, 0, 2, 1);
  // A single frame has nothing to step to, so it stays whatever its duration.
  EXPECT_EQ(sprite.TimeLeft, kSpriteStays);
}

// Installs itself as the font renderer for its lifetime and logs each call, c for a character and
// s: plus the text for a string; each render gives the sprite a fresh 2x1 picture as its source.
class RecordingFonts : public FontSlotRenderer {
 public:
  RecordingFonts() { SetFontSlotRenderer(this); }
  // Unset on destruction so that no later test renders through a destroyed object.
  ~RecordingFonts() override { SetFontSlotRenderer(nullptr); }
  void RenderCharWithFont(classSprite& sprite) override { Render(sprite, std::string(1, 'c')); }
  void RenderStringWithFont(classSprite& sprite) override { Render(sprite, std::string("s:") + sprite.Text.get()); }

  std::vector<std::string> calls;
  // The pictures made, in the order of the calls.
  std::vector<const classSurface*> made;

 private:
  void Render(classSprite& sprite, const std::string& call) {
    calls.push_back(call);
    sprite.Source = new classSurface;
    made.push_back(sprite.Source);
    sprite.Source->Create(2, 1, 32);
    sprite.Width = 2;
    sprite.Height = 1;
  }
};

// The layer tick steps the frames only of sprites that show: on a visible layer, with a
// source, visible, animated and not held by the choice code.
TEST(SpriteTick, OnlySpritesThatShowStepTheirFrames) {
  struct Case {
    const char* what;
    uint8_t layerVisible;
    uint8_t spriteVisible;
    bool source;
    uint8_t hold;
    int32_t mode;
    int32_t frame;  // after 15 ms
    bool changed;
  };
  // Only the first case meets every condition; mode 1 keeps a still frame, so it does not step
  // either.
  const Case cases[] = {
      {"shown", 1, 1, true, 0, 2, 1, true},
      {"on a hidden layer", 0, 1, true, 0, 2, 0, false},
      {"hidden", 1, 0, true, 0, 2, 0, false},
      {"without a source", 1, 1, false, 0, 2, 0, false},
      {"held", 1, 1, true, 1, 2, 0, false},
      {"still mode 1", 1, 1, true, 0, 1, 0, false},
  };
  const FrameRecord records[] = {Show(0, 10), Show(4, 20)};
  for (const Case& c : cases) {
    classGraphicLayerList list;
    classGraphicLayer* layer = list.CreateLayer(0);
    layer->Visible = c.layerVisible;
    auto made = std::make_unique<classSprite>();
    made->SetFrames(&layer->Image, 0, 0, c.mode, c.spriteVisible, records, 2);
    if (!c.source) made->Source = nullptr;
    made->AnimationHold = c.hold;
    classSprite* sprite = layer->AddSprite(std::move(made));
    // Kept to check that a sprite that does not step loses no time either.
    const int32_t timeLeft = sprite->TimeLeft;
    list.ClearDirty();
    EXPECT_EQ(list.TickLayers(15), c.changed) << c.what;
    EXPECT_EQ(sprite->Frame, c.frame) << c.what;
    if (!c.changed) {
      EXPECT_EQ(sprite->TimeLeft, timeLeft) << c.what << ": no time taken off";
    }
    // Once every condition is restored, each case steps again: mode 2 is on frame 1 after 15 ms
    // from either starting point.
    layer->Visible = 1;
    sprite->Visible = 1;
    sprite->AnimationHold = 0;
    sprite->Source = &layer->Image;
    list.TickLayers(15);
    EXPECT_EQ(sprite->Frame, c.mode == 2 ? 1 : 0) << c.what << ": once it shows";
  }
}

TEST(SpriteText, CharactersAndStrings) {
  RecordingFonts fonts;
  classSprite wide;
  ASSERT_TRUE(wide.SetTextChar("\x82\xa0x", 1, 2, 3, 0xFF, 0, 0, 0));
  EXPECT_EQ(wide.Char[0], 0x82);
  EXPECT_EQ(wide.Char[1], 0xa0);
  EXPECT_EQ(wide.Kind, SpriteText);
  classSprite narrow;
  // A single-byte character keeps only its first byte, and the second stays 0.
  narrow.SetTextChar("AB", 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(narrow.Char[0], 'A');
  EXPECT_EQ(narrow.Char[1], 0);
  // A null character is refused and makes no render call.
  EXPECT_FALSE(narrow.SetTextChar(nullptr, 0, 0, 0, 0, 0, 0, 0));
  classSprite blank;
  // A null string is accepted and renders as a single space; RenderText renders it once more,
  // giving the second s: call.
  EXPECT_TRUE(blank.SetTextString(nullptr, 0, 0, 0, 0, 0, 0, 0));
  blank.RenderText();
  EXPECT_EQ(fonts.calls, (std::vector<std::string>{"c", "c", "s: ", "s: "}));
}

// Every text sprite of every layer, shown or not, renders again; other kinds do not.
TEST(SpriteText, RefreshRendersEveryTextSpriteAgain) {
  RecordingFonts fonts;
  classGraphicLayerList list;
  classGraphicLayer* shown = list.CreateLayer(10);
  shown->Visible = 1;
  classGraphicLayer* hidden = list.CreateLayer(-3);
  auto add = [](classGraphicLayer& layer, auto make) {
    auto sprite = std::make_unique<classSprite>();
    make(*sprite);
    return layer.AddSprite(std::move(sprite));
  };
  add(*shown, [](classSprite& s) { s.SetTextChar("A", 0, 0, 0, 0, 0, 0, 0); });
  classSprite* text = add(*shown, [](classSprite& s) { s.SetTextString("abc", 0, 0, 1, 0, 0, 0, 0); });
  add(*hidden, [](classSprite& s) { s.SetTextString("hid", 0, 0, 0, 0, 0, 0, 0); });
  classSprite* other = add(*shown, [](classSprite& s) {
    s.SetTextChar("B", 0, 0, 0, 0, 0, 0, 0);
    s.Kind = SpriteOwnPicture;
  });
  // Neither the deleted sprite nor the SpriteOriginalFontGlyph one may render, which leaves hid, A
  // and abc.
  shown->DeleteSprite(other);
  add(*shown, [](classSprite& s) {
    s.Kind = SpriteOriginalFontGlyph;
    s.Text = std::make_unique<char[]>(2);
  });
  fonts.calls.clear();
  EXPECT_TRUE(list.RefreshTextSprites());
  EXPECT_EQ(fonts.calls, (std::vector<std::string>{"s:hid", "c", "s:abc"})) << "lowest layer first";
  // An address comparison with the old picture would not do: the allocator may hand the
  // freed block out again.
  EXPECT_EQ(text->Source, fonts.made.back()) << "the new picture replaces the old";
}

// Each copy owns what it was given; both go without a double free or a leak.
TEST(SpriteCopy, OwnedPicturesAndTexts) {
  RecordingFonts fonts;
  // Both owning kinds must copy the same way.
  for (const int32_t kind : {SpriteText, SpriteOwnPicture}) {
    classSprite original;
    original.SetTextString("abc", 0, 0, 0, 0, 0, 0, 0);
    original.Kind = kind;
    const FrameRecord records[] = {Show(0, 10), Show(4, 10)};
    original.Frames.assign(records, records + 2);
    auto copy = std::make_unique<classSprite>();
    copy->CopyFrom(original);
    EXPECT_NE(copy->Source, original.Source);
    ASSERT_NE(copy->Source, nullptr);
    EXPECT_EQ(copy->Source->width, 2);
    EXPECT_NE(copy->Text.get(), original.Text.get());
    EXPECT_STREQ(copy->Text.get(), "abc");
    EXPECT_EQ(copy->FrameCount(), 2);
    copy.reset();
    // Freeing the copy must leave the original's picture intact.
    EXPECT_EQ(original.Source->width, 2);
  }
}

}  // namespace
