/*
 * These tests check the script history. It keeps pages in a ring that holds at most 999 live
 * pages, and pages are stored from the visible sprites of chosen layers. A page can be taken back,
 * and the ring can be written to a byte block and restored from it. The tests also cover the pure
 * layout helpers and the script commands that change history settings. The HistoryTest fixture
 * creates a text layer and a name layer, links them to the engine and binds the text window. Its
 * destructor unlinks them and resets the shared system data, so the tests do not affect each
 * other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "command_call.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "script/history.h"
#include "script/history_layout.h"
#include "script/text_window.h"
#include "script_run_support.h"
#include "shell/system_data.h"
#include "sound/sound_locks.h"

namespace quon_test {
namespace {

// The fixture creates layers under these numbers. The same numbers appear as the first field of
// every stored piece.
constexpr int32_t kTextLayer = 10;
constexpr int32_t kNameLayer = 11;

// Only character[0] is set, and the colour is white. In the block fixture that colour is written
// as "ffffff00".
HistoryPiece Character(int32_t layer, int32_t x, int32_t y, char c) {
  HistoryPiece piece;
  piece.layer = layer;
  piece.kind = kHistoryTextKind;
  piece.x = x;
  piece.y = y;
  piece.character[0] = static_cast<uint8_t>(c);
  piece.color = 0xFFFFFF;
  return piece;
}

// Only layer and kind are set. The block fixture writes this kind as 7 and every other field as
// zero.
HistoryPiece LineBreak(int32_t layer) {
  HistoryPiece piece;
  piece.layer = layer;
  piece.kind = kHistoryLineBreakKind;
  return piece;
}

// A page of one character whose letter tells the pages apart.
void AppendPage(HistoryRing& ring, char letter, std::string voice = {}) {
  auto pieces = std::make_unique<HistoryPiece[]>(1);
  pieces[0] = Character(kTextLayer, 0, 0, letter);
  HistoryAppend(ring, std::move(pieces), 1, std::move(voice));
}

using XY = std::pair<int32_t, int32_t>;

// The points become pairs so that gtest can compare and print them.
std::vector<XY> Pairs(const std::vector<platform::Point>& points) {
  std::vector<XY> pairs;
  for (const platform::Point& p : points) pairs.emplace_back(p.x, p.y);
  return pairs;
}

// Each byte becomes two lowercase hex digits, in order. The three-character buffer holds the two
// digits plus snprintf's NUL.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char digits[3];
  for (const uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

// What a page holds, in a form the tests compare.
struct PageSeen {
  // Each inner vector is one piece, flattened as layer, kind, x, y, character[0], character[1],
  // slotOrNumber and colour.
  std::vector<std::vector<int32_t>> pieces;
  std::string voice;
  bool operator==(const PageSeen&) const = default;
};

// Pages are listed in HistoryLiveEntries order. The wrap test shows the last entry in that order
// is the newest page.
std::vector<PageSeen> Pages(const ScriptEngine& engine) {
  std::vector<PageSeen> pages;
  const HistoryRing& ring = engine.history.ring;
  for (const int32_t index : HistoryLiveEntries(ring)) {
    const HistoryEntry& entry = ring.entries[index];
    PageSeen& page = pages.emplace_back();
    page.voice = entry.voiceText;
    for (int32_t i = 0; i < entry.count; ++i) {
      const HistoryPiece& p = entry.pieces[i];
      // The colour is cast so that it fits in the same int32_t vector as the other fields.
      page.pieces.push_back({p.layer, p.kind, p.x, p.y, p.character[0], p.character[1], p.slotOrNumber,
                             static_cast<int32_t>(p.color)});
    }
  }
  return pages;
}

class HistoryTest : public ScriptRunTest {
 protected:
  // Stored positions are taken relative to the TextRect's left and top. For example, a sprite at
  // (22, 9) in the text layer is stored at (12, 4).
  HistoryTest() {
    text_ = list_.CreateLayer(kTextLayer);
    text_->TextRect = {10, 5, 586, 78};
    text_->SetVisible(1);
    name_ = list_.CreateLayer(kNameLayer);
    name_->TextRect = {4, 2, 200, 30};
    name_->SetVisible(1);
    // The destructor sets these pointers back to null before list_ is destroyed.
    // DefaultTextWindowGroup is global, so it is reset there as well.
    engine_->layerList = &list_;
    BindTextWindowLayer(*engine_, kTextLayer);
  }
  ~HistoryTest() override {
    engine_->layerList = nullptr;
    engine_->textWindowLayer = nullptr;
    theSystemData.DefaultTextWindowGroup = {};
  }

  // The FontSlot and Color set here come back as a piece's slotOrNumber and colour. A text sprite
  // stores slot 2, a glyph stores slot 17, and both store 0x123456.
  classSprite* AddSprite(classGraphicLayer& layer, int32_t kind, int32_t x, int32_t y, uint8_t visible,
                         char c = 0) {
    auto sprite = std::make_unique<classSprite>();
    sprite->Kind = kind;
    sprite->X = x;
    sprite->Y = y;
    sprite->Visible = visible;
    sprite->Char[0] = static_cast<uint8_t>(c);
    sprite->FontSlot = kind == SpriteText ? 2 : 17;
    sprite->Color = 0x123456;
    return layer.AddSprite(std::move(sprite));
  }

  classGraphicLayerList list_;
  classGraphicLayer* text_ = nullptr;
  classGraphicLayer* name_ = nullptr;
  // call_ runs a script command by name against the engine, with the given arguments.
  CommandCaller call_{*engine_};
};

// Each case gives a number of appends and the expected next, oldest and live count after them.
struct RingCase {
  int stores;
  int32_t next;
  int32_t oldest;
  size_t live;
};

// With 1000 appends, next wraps to 0 and oldest moves to 1, so 999 pages stay live. From then on,
// oldest stays one slot ahead of next.
TEST_F(HistoryTest, RingWrapsKeepingNineHundredNinetyNinePages) {
  const std::vector<RingCase> cases = {
      {999, 999, 0, 999}, {1000, 0, 1, 999}, {1001, 1, 2, 999}, {1999, 999, 0, 999}, {2000, 0, 1, 999},
  };
  // Each case clears the ring first, so the counts do not add up across cases.
  for (const RingCase& c : cases) {
    HistoryClear(*engine_);
    for (int i = 0; i < c.stores; ++i) AppendPage(engine_->history.ring, static_cast<char>('A' + i % 26));
    const HistoryRing& ring = engine_->history.ring;
    EXPECT_EQ(ring.next, c.next) << c.stores;
    EXPECT_EQ(ring.oldest, c.oldest) << c.stores;
    const std::vector<int32_t> live = HistoryLiveEntries(ring);
    ASSERT_EQ(live.size(), c.live) << c.stores;
    // The newest page is the last one stored.
    EXPECT_EQ(ring.entries[live.back()].pieces[0].character[0], 'A' + (c.stores - 1) % 26) << c.stores;
  }
}

// Clearing also resets keyWaitPassed, which the test name calls the cut flag. The slot's pieces
// are released to nullptr.
TEST_F(HistoryTest, ClearEmptiesTheRingThePendingVoiceAndTheCutFlag) {
  AppendPage(engine_->history.ring, 'A', "a.ogg");
  AppendPage(engine_->history.ring, 'B');
  engine_->history.pendingVoiceText = "b.ogg";
  engine_->keyWaitPassed = 1;
  HistoryClear(*engine_);
  EXPECT_EQ(engine_->history.ring.next, 0);
  EXPECT_EQ(engine_->history.ring.oldest, 0);
  EXPECT_EQ(engine_->history.ring.entries[0].count, 0);
  EXPECT_EQ(engine_->history.ring.entries[0].pieces, nullptr);
  EXPECT_TRUE(engine_->history.ring.entries[0].voiceText.empty());
  EXPECT_TRUE(engine_->history.pendingVoiceText.empty());
  EXPECT_EQ(engine_->keyWaitPassed, 0);
}

// The hidden text 'B' gives no piece, but the hidden line break does, at (36, 4) with slot and
// colour 0. The glyph at (10, 33) is stored at (0, 28). Kinds come out as 3 for text, 7 for a
// break and 5 for a glyph.
TEST_F(HistoryTest, StoreTakesVisibleTextBreaksAndGlyphsRelativeToTheTextRectangle) {
  AddSprite(*text_, SpriteText, 22, 9, 1, 'A');
  AddSprite(*text_, SpriteText, 34, 9, 0, 'B');
  AddSprite(*text_, SpriteLineBreak, 46, 9, 0);
  AddSprite(*text_, SpriteGraphicFontGlyph, 10, 33, 1);
  // A frame after the last text sprite takes no piece of its own.
  AddSprite(*text_, SpriteCell, 500, 60, 1);
  // A tab-separated voice string is stored whole, as one string, on the page.
  engine_->history.pendingVoiceText = "v1.ogg\tv2.ogg";
  const int32_t layers[] = {kTextLayer};
  EXPECT_TRUE(HistoryStore(*engine_, layers));
  const std::vector<PageSeen> expected = {{{{kTextLayer, 3, 12, 4, 'A', 0, 2, 0x123456},
                                            {kTextLayer, 7, 36, 4, 0, 0, 0, 0},
                                            {kTextLayer, 5, 0, 28, 0, 0, 17, 0x123456}},
                                           "v1.ogg\tv2.ogg"}};
  EXPECT_EQ(Pages(*engine_), expected);
  EXPECT_EQ(text_->HistoryRecorded, 1);
  EXPECT_TRUE(engine_->history.pendingVoiceText.empty());
  // The layer is now marked recorded, so the second store returns false and next stays at 1.
  EXPECT_FALSE(HistoryStore(*engine_, layers)) << "a recorded layer gives nothing until its text is cleared";
  EXPECT_EQ(engine_->history.ring.next, 1);
}

// Only the piece count is checked here: the trailing cell sprite adds no piece.
TEST_F(HistoryTest, ASpriteAfterTheLastPieceTakenWritesNothingPastThem) {
  AddSprite(*text_, SpriteText, 22, 9, 1, 'A');
  AddSprite(*text_, SpriteCell, 500, 60, 1);
  const int32_t layers[] = {kTextLayer};
  EXPECT_TRUE(HistoryStore(*engine_, layers));
  const std::vector<PageSeen> pages = Pages(*engine_);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].pieces.size(), 1u);
}

// The break, the hidden 'B' and the visible sprite with character 0 give no page. Layer 99 does
// not exist and adds nothing. The pending voice is kept for a later page, yet the text layer is
// still marked recorded.
TEST_F(HistoryTest, PageOfBreaksOrHiddenTextKeepsThePendingVoiceButMarksTheLayer) {
  AddSprite(*text_, SpriteLineBreak, 10, 5, 0);
  AddSprite(*text_, SpriteText, 10, 5, 0, 'B');
  AddSprite(*text_, SpriteText, 22, 5, 1, 0);
  engine_->history.pendingVoiceText = "v1.ogg";
  const int32_t layers[] = {kTextLayer, 99};
  EXPECT_FALSE(HistoryStore(*engine_, layers));
  EXPECT_EQ(engine_->history.ring.next, 0);
  EXPECT_EQ(engine_->history.pendingVoiceText, "v1.ogg");
  EXPECT_EQ(text_->HistoryRecorded, 1);
}

// The group lists the name layer before the text layer. The stored pieces follow that order, not
// the layer numbers.
TEST_F(HistoryTest, StoreOfTheGroupFollowsItsLayerOrder) {
  theSystemData.DefaultTextWindowGroup = {2, {kNameLayer, kTextLayer}};
  AddSprite(*text_, SpriteText, 10, 5, 1, 'T');
  AddSprite(*name_, SpriteText, 4, 2, 1, 'N');
  EXPECT_TRUE(HistoryStoreTextWindows(*engine_));
  const std::vector<PageSeen> pages = Pages(*engine_);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].pieces.size(), 2u);
  EXPECT_EQ(pages[0].pieces[0][0], kNameLayer);
  EXPECT_EQ(pages[0].pieces[1][0], kTextLayer);
}

struct TakeBackCase {
  int before;
  int32_t next;
  int32_t oldest;
};

// Take back undoes one store, including across the wrap. For example, with 1000 pages before, next
// = 0 and oldest = 1. The store moves them to 1 and 2, and take back returns them to 0 and 1 and
// puts "v.ogg" back as the pending voice.
TEST_F(HistoryTest, TakeBackPutsTheIndicesAndTheVoiceBack) {
  const std::vector<TakeBackCase> cases = {{0, 0, 0}, {5, 5, 0}, {999, 999, 0}, {1000, 0, 1}, {1500, 500, 501}, {1998, 998, 999}};
  for (const TakeBackCase& c : cases) {
    HistoryClear(*engine_);
    for (int i = 0; i < c.before; ++i) AppendPage(engine_->history.ring, 'x');
    // The layer's text is cleared so that the HistoryRecorded flag from the previous case does not
    // block this store.
    text_->ClearText();
    AddSprite(*text_, SpriteText, 10, 5, 1, 'A');
    engine_->history.pendingVoiceText = "v.ogg";
    const int32_t layers[] = {kTextLayer};
    ASSERT_TRUE(HistoryStore(*engine_, layers)) << c.before;
    HistoryTakeBackLast(*engine_);
    EXPECT_EQ(engine_->history.ring.next, c.next) << c.before;
    EXPECT_EQ(engine_->history.ring.oldest, c.oldest) << c.before;
    EXPECT_EQ(engine_->history.pendingVoiceText, "v.ogg") << c.before;
  }
}

// Each entry is written as a little-endian piece count, then each piece, then the voice length,
// then the voice bytes. A piece is seven 4-byte words: layer, kind, x, y, the character bytes,
// slotOrNumber and colour. So -3 is written as "fdffffff", and the voice length 6 counts the five
// characters plus the NUL.
TEST_F(HistoryTest, BlockOfTwoPiecesIsItsFixture) {
  auto pieces = std::make_unique<HistoryPiece[]>(2);
  pieces[0] = Character(kTextLayer, 12, -3, 'A');
  pieces[0].character[1] = 0x82;
  pieces[0].slotOrNumber = 2;
  pieces[1] = LineBreak(kNameLayer);
  HistoryAppend(engine_->history.ring, std::move(pieces), 2, "v.ogg");
  std::vector<uint8_t> block;
  HistoryBlockWrite(*engine_, block);
  const std::string expected =
      "02000000"
      "0a000000" "03000000" "0c000000" "fdffffff" "41820000" "02000000" "ffffff00"
      "0b000000" "07000000" "00000000" "00000000" "00000000" "00000000" "00000000"
      "06000000" "762e6f676700";
  EXPECT_EQ(Hex(block), expected);
  EXPECT_EQ(block.size(), 4 + 2 * kHistoryPieceBytes + 4 + 6);
}

// Restoring must give the same pages and must leave pendingVoiceText untouched. The cases are: an
// empty ring, three pages plus one empty entry, and a wrapped ring of 1999 appends.
TEST_F(HistoryTest, BlockRoundTripsPagesAndVoices) {
  struct Case {
    const char* name;
    int stores;
  };
  for (const Case c : {Case{"empty", 0}, Case{"three entries", 3}, Case{"wrapped", 1999}}) {
    HistoryClear(*engine_);
    for (int i = 0; i < c.stores; ++i) {
      AppendPage(engine_->history.ring, static_cast<char>('a' + i % 26), i % 2 == 0 ? "v" + std::to_string(i) : "");
    }
    if (c.stores == 3) {
      // An entry without pieces keeps its place.
      HistoryAppend(engine_->history.ring, nullptr, 0, "");
    }
    const std::vector<PageSeen> before = Pages(*engine_);
    std::vector<uint8_t> block;
    HistoryBlockWrite(*engine_, block);
    HistoryClear(*engine_);
    engine_->history.pendingVoiceText = "still pending";
    EXPECT_TRUE(HistoryBlockRestore(*engine_, block)) << c.name;
    EXPECT_EQ(Pages(*engine_), before) << c.name;
    EXPECT_EQ(engine_->history.pendingVoiceText, "still pending") << c.name;
  }
  // This check runs after the last, wrapped case. Its restore holds exactly the 999 live pages.
  EXPECT_EQ(Pages(*engine_).size(), 999u);
}

// The whole block is the first entry ('A' with "a.ogg") followed by the second entry ('B' with
// voice length 0 and no voice bytes). firstEntry is the offset of the second entry.
TEST_F(HistoryTest, DamagedBlockKeepsTheEntriesReadWhole) {
  AppendPage(engine_->history.ring, 'A', "a.ogg");
  AppendPage(engine_->history.ring, 'B');
  std::vector<uint8_t> whole;
  HistoryBlockWrite(*engine_, whole);
  const size_t firstEntry = 4 + kHistoryPieceBytes + 4 + 6;
  ASSERT_EQ(whole.size(), firstEntry + 4 + kHistoryPieceBytes + 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    size_t kept;
  };
  // cut keeps only the first size bytes. patched overwrites one byte of a copy of the whole block.
  auto cut = [&](size_t size) { return std::vector<uint8_t>(whole.begin(), whole.begin() + size); };
  auto patched = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = whole;
    bytes[at] = value;
    return bytes;
  };
  // Damage to the second entry keeps the first one. Damage to the first entry's voice keeps
  // nothing. Restore returns false in every case. The initial 2 pages drop to 1 or 0, so each
  // restore replaces the ring rather than adding to it.
  const std::vector<Case> cases = {
      {"count past the end", patched(firstEntry, 2), 1},
      {"huge count", patched(firstEntry + 3, 0x7F), 1},
      {"cut in a piece", cut(firstEntry + 10), 1},
      {"cut in the count", cut(firstEntry + 2), 1},
      {"no voice length", cut(firstEntry + 4 + kHistoryPieceBytes), 1},
      {"voice without NUL", patched(firstEntry - 1, 'x'), 0},
      {"voice length past the end", patched(4 + kHistoryPieceBytes, 200), 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(HistoryBlockRestore(*engine_, c.block)) << c.name;
    EXPECT_EQ(HistoryLiveEntries(engine_->history.ring).size(), c.kept) << c.name;
  }
}

// The kind-9 piece and its 500 by 500 size are skipped. Right and bottom come only from 'A': 0 +
// 12 and 0 + 24.
TEST(HistoryLayout, UnknownKindsAreNotLaidOut) {
  std::vector<HistoryPiece> pieces = {Character(kTextLayer, 0, 0, 'A'), Character(kTextLayer, 12, 0, 'B')};
  pieces[1].kind = 9;
  const std::vector<HistoryPieceSize> sizes = {{12, 24}, {500, 500}};
  const HistoryEntryLayout layout = LayOutHistoryEntry(pieces, sizes, true, 0, 0);
  EXPECT_EQ(layout.right, 12);
  EXPECT_EQ(layout.bottom, 24);
}

// The name piece is first and the break is in the middle, so the two line rules differ.
TEST(HistoryLayout, LinesAfterABreakStartAtTheLeftEdge) {
  const std::vector<HistoryPiece> pieces = {
      Character(kNameLayer, 8, 0, 'N'),  Character(kTextLayer, 30, 0, 'A'), Character(kTextLayer, 42, 0, 'B'),
      LineBreak(kTextLayer),             Character(kTextLayer, 24, 24, 'C'), Character(kTextLayer, 36, 24, 'D'),
  };
  // Every piece is 12 wide and 24 high.
  const std::vector<HistoryPieceSize> sizes(pieces.size(), {12, 24});
  struct Case {
    const char* name;
    bool stacked;
    std::vector<XY> at;
    int64_t height;
  };
  const std::vector<Case> cases = {
      // Page mode: each piece on its own layer; only lines after a break shift.
      {"page", false, {{8, 0}, {30, 0}, {42, 0}, {0, 0}, {0, 24}, {12, 24}}, 48 + 3},
      // History window: every line starts at the edge, the text layer below the name
      // layer's bottom plus the line margin.
      {"stacked", true, {{0, 0}, {0, 26}, {12, 26}, {0, 0}, {0, 50}, {12, 50}}, 74 + 3},
  };
  for (const Case& c : cases) {
    // The argument 2 is the line margin, and 3 is added to the height in both modes. For example,
    // in stacked mode the text starts at 24 + 2 = 26, the second line at 50, and the height is 50
    // + 24 + 3.
    const HistoryEntryLayout layout = LayOutHistoryEntry(pieces, sizes, c.stacked, 2, 3);
    EXPECT_EQ(Pairs(layout.at), c.at) << c.name;
    EXPECT_EQ(layout.height, c.height) << c.name;
  }
}

// Heights run from oldest to newest. The result is the oldest index from which the newest pages
// still fit. For {30, 40, 50} in 100: 50 + 40 = 90 fits, but adding 30 gives 120, so the result is
// 1.
TEST(HistoryLayout, LastPositionFillsTheRectangleFromTheNewest) {
  struct Case {
    std::vector<int64_t> heights;
    int64_t rect;
    int32_t last;
  };
  const std::vector<Case> cases = {
      {{}, 100, 0},
      {{30, 40, 50}, 100, 1},
      {{30, 40, 50}, 120, 0},
      {{30, 40, 50}, 89, 2},
      {{10, 200}, 100, 1},  // the newest alone is taller than the rectangle
      {{60, 10, 10, 10, 10}, 50, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(HistoryLastPosition(c.heights, c.rect), c.last) << c.rect;
}

// Without complete, a line shows when its bottom is at most the limit. With complete, any cut line
// hides all lines, and a bottom of exactly 72 still counts as fitting.
TEST(HistoryLayout, CompleteOnlyHidesTheWholePageOnceALineIsCut) {
  const std::vector<int64_t> bottoms = {24, 48, 72};
  EXPECT_EQ(HistoryLineVisibility(bottoms, 50, false), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(HistoryLineVisibility(bottoms, 50, true), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(HistoryLineVisibility(bottoms, 72, true), (std::vector<bool>{true, true, true}));
}

TEST(HistoryLayout, SoundIconPlacementByType) {
  HistoryEntryLayout layout;
  layout.top = 3;
  layout.right = 101;
  layout.bottom = 52;
  layout.firstLineEnd = 77;
  layout.lastLineEnd = 41;
  constexpr int32_t kWidth = 15;
  constexpr int32_t kHeight = 11;
  constexpr int32_t kMargin = 4;
  struct Case {
    int32_t type;
    XY at;
  };
  // Centred: (52 - 3) / 2 - 11 / 2 = 24 - 5; low: 52 + 4 - 11 - 4 = 41.
  const std::vector<Case> cases = {
      {0, {0, 0}},    {1, {0, 19}},   {2, {0, 46}},    {3, {101, 0}},  {4, {101, 19}}, {5, {101, 41}},
      {6, {77, 0}},   {7, {41, 41}},  {8, {-15, 0}},   {9, {-15, 19}}, {10, {-15, 41}}, {99, {0, 0}},
      {-1, {0, 0}},
  };
  // Types 0–2 sit at x = 0, types 3–5 at right, and types 8–10 at minus the width. In each group
  // the three types are top, centred and low. Type 6 is at the first line's end and top; type 7 is
  // at the last line's end and low. Types outside 0–10 give (0, 0).
  for (const Case& c : cases) {
    const platform::Point at = PlaceHistorySoundIcon(c.type, kWidth, kHeight, layout, kMargin);
    EXPECT_EQ(XY(at.x, at.y), c.at) << c.type;
  }
}

TEST_F(HistoryTest, RecordTakesTheFirstSixteenLayersThatExist) {
  std::vector<Argument> layers;
  // in_place_index<0> builds the Argument variant's first alternative from the integer.
  for (int32_t i = 0; i < 16; ++i) layers.emplace_back(std::in_place_index<0>, 100 + i);
  layers.emplace_back(std::in_place_index<0>, kTextLayer);
  AddSprite(*text_, SpriteText, 10, 5, 1, 'A');
  // Layers 100 to 115 do not exist and fill all sixteen places, so the text layer in seventeenth
  // place is never stored.
  call_("HistoryRecord", layers);
  EXPECT_EQ(engine_->history.ring.next, 0) << "the seventeenth layer is not looked at";
  // Layer 77 does not exist and is skipped, while the text layer that exists is stored.
  call_("HistoryRecord", {77, kTextLayer});
  EXPECT_EQ(engine_->history.ring.next, 1);
  EXPECT_EQ(call_("HistoryRecord"), std::nullopt);
}

TEST_F(HistoryTest, SoundGroupsKeepTheFirstThirtyTwoOnceEach) {
  std::vector<Argument> groups;
  for (int32_t i = 0; i < 40; ++i) groups.emplace_back(std::in_place_index<0>, 0x100 + i);
  // Only 32 of the 40 arguments are kept, and they read back as 0 through 31, not as the
  // 0x100-based values passed in.
  call_("HistorySoundGroupSet", groups);
  ASSERT_EQ(engine_->history.voiceGroups.size(), 32u);
  EXPECT_EQ(engine_->history.voiceGroups.front(), 0);
  EXPECT_EQ(engine_->history.voiceGroups.back(), 31);
  call_("HistorySoundGroupSet");
  call_("HistorySoundGroupSet", {3});
  call_("HistorySoundGroupSet", {3});
  // The sound manager's list is read under SoundLock. It still holds 32 groups after the later
  // calls, while the history list has just one 3 from the duplicate calls.
  std::lock_guard lock(SoundLock);
  EXPECT_EQ(engine_->soundManager.voiceGroups.size(), 32u);
  EXPECT_EQ(engine_->history.voiceGroups, std::vector<int32_t>{3});
}

TEST_F(HistoryTest, SettingsCommands) {
  EXPECT_EQ(engine_->history.firstColor, -1);
  EXPECT_EQ(engine_->history.secondColor, -1);
  // One argument sets only the first colour and turns colours on. The second colour stays at -1.
  call_("HistoryTextColor", {0xFF0000});
  EXPECT_EQ(engine_->history.colorsEnabled, 1);
  EXPECT_EQ(engine_->history.firstColor, 0xFF0000);
  EXPECT_EQ(engine_->history.secondColor, -1) << "one argument keeps the recorded colour of voiced pages";
  call_("HistoryTextColor", {1, 2});
  EXPECT_EQ(engine_->history.secondColor, 2);

  // The last four arguments are written to that layer's TextRect. A call with no arguments turns
  // the window off.
  call_("HistoryWindowSet", {kNameLayer, 1, 2, 300, 400});
  EXPECT_EQ(engine_->history.windowOn, 1);
  EXPECT_EQ(engine_->history.windowLayer, kNameLayer);
  const platform::Rect rect = name_->TextRect;
  EXPECT_EQ((std::vector<int32_t>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<int32_t>{1, 2, 300, 400}));
  call_("HistoryWindowSet");
  EXPECT_EQ(engine_->history.windowOn, 0);

  EXPECT_EQ(call_("HistoryExitToNext"), 0);
  EXPECT_EQ(call_("HistoryExitToNext", {5}), 1);
  EXPECT_EQ(call_("HistoryExitToNext", {0}), 0);
  // HistoryExitToNext lives in the global system data, so it is reset here for the tests that
  // follow.
  theSystemData.HistoryExitToNext = 0;

  call_("HistorySoundNumberSet", {77});
  EXPECT_EQ(theSystemData.HistorySoundNumber.on, 1);
  EXPECT_EQ(theSystemData.HistorySoundNumber.value, 77);
  call_("HistorySoundNumberSet");
  EXPECT_EQ(theSystemData.HistorySoundNumber.on, 0);

  call_("HistorySoundIconSet", {20, 1, 2});
  EXPECT_EQ(engine_->history.iconOn, 1);
  EXPECT_EQ(engine_->history.iconLayer, 20);

  AppendPage(engine_->history.ring, 'A');
  // HistoryReset empties the ring, so next goes back to 0.
  call_("HistoryReset");
  EXPECT_EQ(engine_->history.ring.next, 0);
}

}  // namespace
}  // namespace quon_test
