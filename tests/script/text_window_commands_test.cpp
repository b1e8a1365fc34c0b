/*
 * Tests the script commands that set text window colours, fonts, window groups, window numbers and
 * the game window title. The fixture builds a two-layer list, binds one layer as the text window,
 * and runs each script through ScriptRunTest. It snapshots the shared font table and system
 * settings when it is built and writes them back when it is torn down, so no test leaks state into
 * the next. The parameterized cases pair a script with a reader function and the value that reader
 * must return. The remaining tests cover rebinding after layers or lists change, the
 * DefaultFontSet argument forms, setting the title from another thread, and a reference picture of
 * the four text effects.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/main_window.h"
#include "graphics/decoded_picture.h"
#include "graphics/font_table.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/image_decode_png.h"
#include "graphics/sprite.h"
#include "graphics/surface_helpers.h"
#include "platform/ui/ui_fixture.h"
#include "script/text_window.h"
#include "script_run_support.h"
#include "shell/system_data.h"
#include "support/picture_writer.h"

namespace quon_test {
namespace {

// The second layer's number; layer 10 is the text window.
constexpr int32_t kOtherLayer = 20;
// The font table slot the font tests write into and read back.
constexpr int kSlot = 3;

// What the commands write outside the engine, put back after each test.
struct RendererSettings {
  // Each default member initializer reads theSystemData when the object is built, so a fixture
  // member captures these values before any script runs.
  int32_t defaultFontEffect = theSystemData.DefaultFontEffect;
  int32_t shadowColor = theSystemData.DefaultTextShadowColor;
  int32_t borderColor = theSystemData.DefaultTextBorderColor;
  int32_t rubyFont = theSystemData.RubyFont;
  int32_t alreadyColor = theSystemData.TextAlreadyColor;
  TextWindowGroup group = theSystemData.DefaultTextWindowGroup;
  int32_t shadowSize = theSystemData.FontShadowThickSize;
  int32_t borderSize = theSystemData.FontBorderThickSize;
  // Only the first three GlobalFlag entries are kept, which covers the GlobalFlag[1] and
  // GlobalFlag[2] writes below.
  int32_t flags[3] = {theSystemData.GlobalFlag[0], theSystemData.GlobalFlag[1], theSystemData.GlobalFlag[2]};

  void Restore() const {
    theSystemData.DefaultFontEffect = defaultFontEffect;
    theSystemData.DefaultTextShadowColor = shadowColor;
    theSystemData.DefaultTextBorderColor = borderColor;
    theSystemData.RubyFont = rubyFont;
    theSystemData.TextAlreadyColor = alreadyColor;
    theSystemData.DefaultTextWindowGroup = group;
    theSystemData.FontShadowThickSize = shadowSize;
    theSystemData.FontBorderThickSize = borderSize;
    // sizeof flags is the whole three-element array, so exactly GlobalFlag[0] to GlobalFlag[2] are
    // written back.
    std::memcpy(theSystemData.GlobalFlag, flags, sizeof flags);
  }
};

// A slot as System.dat keeps it.
struct SlotState {
  // The log font in the kLogFontBytes byte form StoreLogFont produces, so that two slots can be
  // compared byte by byte.
  std::array<uint8_t, kLogFontBytes> logFont{};
  int32_t charWidth = 0;
  int32_t lineHeight = 0;

  // Serialises the slot's LogFont through StoreLogFont and copies both advances.
  static SlotState Of(const classFont& font) {
    SlotState state;
    StoreLogFont(font.LogFont, state.logFont.data());
    state.charWidth = font.CharWidth;
    state.lineHeight = font.LineHeight;
    return state;
  }
  // The defaulted comparison goes member by member, so any changed byte or advance makes two
  // states unequal.
  bool operator==(const SlotState&) const = default;
};

// The engine's scene: layers 10 and 20, layer 10 bound as the text window.
class TextWindowCommands : public ScriptRunTest {
 protected:
  // Saves every slot's LogFont and advances before any script can change them, then creates both
  // layers and binds layer 10.
  TextWindowCommands() {
    for (size_t slot = 0; slot < kFontSlotCount; ++slot) {
      savedSlots_[slot] = FontTable[slot].LogFont;
      savedAdvances_[slot] = {FontTable[slot].CharWidth, FontTable[slot].LineHeight};
    }
    textWindow_ = list_.CreateLayer(kTextWindowLayerNumber);
    other_ = list_.CreateLayer(kOtherLayer);
    // The engine looks layers up in list_, which this fixture owns.
    engine_->layerList = &list_;
    BindTextWindowLayer(*engine_, kTextWindowLayerNumber);
  }

  // list_ is destroyed after this body but before the base fixture, so the engine must drop its
  // pointers into it first.
  ~TextWindowCommands() override {
    engine_->layerList = nullptr;
    engine_->textWindowLayer = nullptr;
    settings_.Restore();
    for (size_t slot = 0; slot < kFontSlotCount; ++slot) {
      FontTable[slot].LogFont = savedSlots_[slot];
      FontTable[slot].CharWidth = savedAdvances_[slot][0];
      FontTable[slot].LineHeight = savedAdvances_[slot][1];
    }
  }

  // ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test goes
  // on.
  void RunScript(const std::string& script) { ASSERT_TRUE(Run(script)) << script; }

  // Declared first so its snapshot is taken before the constructor body runs.
  RendererSettings settings_;
  LOGFONTA savedSlots_[kFontSlotCount];
  // Index 0 holds CharWidth and index 1 holds LineHeight.
  std::array<int32_t, 2> savedAdvances_[kFontSlotCount];
  // Owns both layers; textWindow_ and other_ point into it without owning.
  classGraphicLayerList list_;
  classGraphicLayer* textWindow_ = nullptr;
  classGraphicLayer* other_ = nullptr;
};

// One parameterized case: a script, a reader and the value that reader must return.
struct EdgeCase {
  // Also used as the test's name, so it must stay a valid gtest identifier.
  const char* name;
  const char* script;
  // What the case looks at after the script ran.
  int64_t (*read)(const ScriptEngine& engine, const classGraphicLayer& textWindow, const classGraphicLayer& other);
  // Wide enough for 0xFFFFFFFF colours and for the packed advances from Advances.
  int64_t expected;
};

class TextWindowEdgeCases : public TextWindowCommands, public testing::WithParamInterface<EdgeCase> {};

TEST_P(TextWindowEdgeCases, SetWhatTheyShould) {
  const EdgeCase& c = GetParam();
  RunScript(c.script);
  EXPECT_EQ(c.read(*engine_, *textWindow_, *other_), c.expected) << c.script;
}

using Engine = const ScriptEngine&;
using Layer = const classGraphicLayer&;

// Every reader takes the engine and both layers so it fits EdgeCase::read; the parameters it does
// not use are left unnamed.
int64_t TextWindowColor(Engine, Layer window, Layer) { return window.CharColor; }
int64_t OtherColor(Engine, Layer, Layer other) { return other.CharColor; }
int64_t OtherShadow(Engine, Layer, Layer other) { return other.ShadowColor; }
int64_t WindowBorder(Engine, Layer window, Layer) { return window.BorderColor; }
int64_t OtherFontSlot(Engine, Layer, Layer other) { return other.FontSlot; }
int64_t Flag1(Engine engine, Layer, Layer) { return engine.Flag[1]; }
int64_t DefaultShadow(Engine, Layer, Layer) { return theSystemData.DefaultTextShadowColor; }
int64_t DefaultBorder(Engine, Layer, Layer) { return theSystemData.DefaultTextBorderColor; }
int64_t DefaultEffect(Engine, Layer, Layer) { return theSystemData.DefaultFontEffect; }
int64_t AlreadyColor(Engine, Layer, Layer) { return theSystemData.TextAlreadyColor; }
int64_t RubyFont(Engine, Layer, Layer) { return theSystemData.RubyFont; }
int64_t GroupCount(Engine, Layer, Layer) { return theSystemData.DefaultTextWindowGroup.count; }
// CharWidth goes in the high 32 bits and LineHeight in the low 32 bits; the uint32_t cast stops a
// negative height from sign-extending over the width.
int64_t SlotAdvances(Engine, Layer, Layer) {
  return int64_t{FontTable[kSlot].CharWidth} << 32 | static_cast<uint32_t>(FontTable[kSlot].LineHeight);
}
// Packs the same way as SlotAdvances; for example, Advances(24, 12) is 24 << 32 | 12, which is
// 0x000000180000000C.
int64_t Advances(int32_t charWidth, int32_t lineHeight) {
  return int64_t{charWidth} << 32 | static_cast<uint32_t>(lineHeight);
}
int64_t WindowNumber(Engine engine, Layer, Layer) { return engine.textWindowLayerNumber; }
int64_t NameNumber(Engine engine, Layer, Layer) { return engine.nameWindowLayerNumber; }
// Gives each field its own decimal digit while all are 0 to 9; in windowRect, the rect 1,2,3,4
// with the cursor at (1, 2) sums to 1+20+300+4000+10000+200000.
int64_t OtherRectAndCursor(Engine, Layer, Layer other) {
  const platform::Rect& r = other.TextRect;
  return r.left + 10 * r.top + 100 * r.right + 1000 * r.bottom + 10000 * other.CursorX + 100000 * other.CursorY;
}

// The cases show that TextColor above 0xFFFFFF stores 0xFFFFFFFF while the three-argument form
// changes nothing. RGB(1, 2, 3) puts the first value in the low byte, giving 0x030201.
// One-argument RGB reverses the low three bytes and drops the top one, so 0x7F123456 gives
// 0x563412. DefaultFontEffect stores its argument plus one. The last argument names each instance
// after EdgeCase::name.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextWindowEdgeCases,
    testing::Values(
        EdgeCase{"colourAboveTableIsNone", "TextColor(0x1000000);", TextWindowColor, 0xFFFFFFFF},
        EdgeCase{"colourOfLayer", "TextColor(20, 0x123456);", OtherColor, 0x123456},
        EdgeCase{"tableEntryOfLayer", "TextColorFromGlobalFlag(20, 5);", OtherColor, 0xFF000005},
        EdgeCase{"oneArgumentIsPlainColour", "TextColorFromGlobalFlag(5);", TextWindowColor, 5},
        EdgeCase{"colourThreeArgumentsNothing", "TextColor(20, 5, 6);", OtherColor, 0xFFFFFF},
        EdgeCase{"shadowOfLayer", "TextShadowColor(20, 0xFF);", OtherShadow, 0xFF},
        EdgeCase{"borderMinusOneIsNone", "TextBorderColor(7); TextBorderColor(-1);", WindowBorder, 0xFFFFFFFF},
        EdgeCase{"rgbThree", "Flag[1]=RGB(255, 0, 0);", Flag1, 255},
        EdgeCase{"rgbThreeShifts", "Flag[1]=RGB(1, 2, 3);", Flag1, 0x030201},
        EdgeCase{"rgbOneTurnsRound", "Flag[1]=RGB(0x0000FF);", Flag1, 0xFF0000},
        EdgeCase{"rgbOneIgnoresTopByte", "Flag[1]=RGB(0x7F123456);", Flag1, 0x563412},
        EdgeCase{"rgbTextStopsAtItsEnd", "Flag[1]=RGB(\"AB\");", Flag1, 0x414200},
        EdgeCase{"rgbNoArgument", "Flag[1]=9; Flag[1]=RGB();", Flag1, 0},
        EdgeCase{"rgbTwoArguments", "Flag[1]=9; Flag[1]=RGB(1, 2);", Flag1, 0},
        EdgeCase{"fontSetAdvances", "DefaultFontSet(3, \"\", 24, 12, 400);", SlotAdvances, Advances(24, 12)},
        EdgeCase{"shadowDefaultNegative", "DefaultTextShadowColor(-5);", DefaultShadow, -1},
        EdgeCase{"shadowDefaultAboveTable", "DefaultTextShadowColor(0x1000000);", DefaultShadow, -1},
        EdgeCase{"borderDefault", "DefaultTextBorderColor(0xFFFFFF);", DefaultBorder, 0xFFFFFF},
        EdgeCase{"effectStoredPlusOne", "DefaultFontEffect(2);", DefaultEffect, 3},
        EdgeCase{"alreadyColourNone", "TextAlreadyColor(5); TextAlreadyColor();", AlreadyColor, -1},
        EdgeCase{"alreadyColourUnchecked", "TextAlreadyColor(0x1000000);", AlreadyColor, 0x1000000},
        EdgeCase{"rubyFontTwoArgumentsNothing", "RubyFontSet(4); RubyFontSet(5, 6);", RubyFont, 4},
        EdgeCase{"rubyFontReturned", "Flag[1]=RubyFontSet(3); Flag[1]=Flag[1]*10+RubyFontSet();", Flag1, 33},
        EdgeCase{"fontSlotAsGiven", "FontSet(20, 16);", OtherFontSlot, 16},
        EdgeCase{"fontSetMissingSlot", "FontSet(20, 2); FontSet(20);", OtherFontSlot, 2},
        EdgeCase{"groupEmptied", "DefaultTextWindowGroup(1, 2); DefaultTextWindowGroup();", GroupCount, 0},
        EdgeCase{"groupSkipsTexts", "DefaultTextWindowGroup(1, \"a\", 2);", GroupCount, 2},
        EdgeCase{"windowNumberChanges", "TextWindowSet(99);", WindowNumber, 99},
        EdgeCase{"windowTwoArgumentsNothing", "TextWindowSet(20, 1);", WindowNumber, 10},
        EdgeCase{"windowRect", "TextWindowSet(20, 1, 2, 3, 4);", OtherRectAndCursor, 1 + 20 + 300 + 4000 + 10000 + 200000},
        EdgeCase{"nameWindowNumber", "NameWindowSet(7);", NameNumber, 7},
        EdgeCase{"nameWindowRect", "NameWindowSet(20, 1, 2, 3, 4);", OtherRectAndCursor,
                 1 + 20 + 300 + 4000 + 10000 + 200000}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// TextWindowSet to a missing number keeps the old layer bound, so TextColor still reaches layer
// 10; a number that exists moves the binding.
TEST_F(TextWindowCommands, AMissingLayerKeepsTheBoundObject) {
  RunScript("TextWindowSet(99); TextColor(0x123456);");
  EXPECT_EQ(TextWindowLayer(*engine_), textWindow_);
  EXPECT_EQ(textWindow_->CharColor, 0x123456u);
  RunScript("TextWindowSet(20); TextColor(0x654321);");
  EXPECT_EQ(TextWindowLayer(*engine_), other_);
  EXPECT_EQ(other_->CharColor, 0x654321u);
}

// With no layer list, neither window number changes and the lookup yields null; TextColor(5) must
// then do nothing.
TEST_F(TextWindowCommands, NoLayerListChangesNoNumber) {
  engine_->layerList = nullptr;
  RunScript("TextWindowSet(20); NameWindowSet(20); TextColor(5);");
  EXPECT_EQ(engine_->textWindowLayerNumber, kTextWindowLayerNumber);
  EXPECT_EQ(engine_->nameWindowLayerNumber, 0);
  EXPECT_EQ(TextWindowLayer(*engine_), nullptr);
}

// Run under the sanitizer: nothing may reach the freed layer.
TEST_F(TextWindowCommands, ADeletedTextWindowIsNeverTouched) {
  // The layer is freed here, and textWindow_ is cleared so the test itself cannot reach it.
  list_.DeleteLayer(kTextWindowLayerNumber);
  textWindow_ = nullptr;
  RunScript("TextColor(5); TextShadowColor(5); TextColorFromGlobalFlag(5); GraphicFont(1); OriginalFont(1);");
  EXPECT_EQ(TextWindowLayer(*engine_), nullptr);

  // A new layer with the same number is found by the next lookup; TextColor stores 0x0000FF
  // unswapped, unlike RGB.
  classGraphicLayer* fresh = list_.CreateLayer(kTextWindowLayerNumber);
  RunScript("TextColor(0x0000FF);");
  EXPECT_EQ(TextWindowLayer(*engine_), fresh);
  EXPECT_EQ(fresh->CharColor, 0xFFu);
}

// The allocator may give a freed layer's address to a new layer of another number.
TEST_F(TextWindowCommands, AnAddressReusedByAnotherLayerIsNotTheTextWindow) {
  // The number is switched to 99 first, so that planting other_'s address makes the bound pointer
  // name a layer of another number.
  RunScript("TextWindowSet(99);");
  list_.DeleteLayer(kTextWindowLayerNumber);
  textWindow_ = nullptr;
  engine_->textWindowLayer = other_;
  // The lookup checks the number, so other_ is rejected until a layer 99 exists.
  EXPECT_EQ(TextWindowLayer(*engine_), nullptr);
  classGraphicLayer* wanted = list_.CreateLayer(99);
  EXPECT_EQ(TextWindowLayer(*engine_), wanted);
}

// Both glyph commands add sprites to the layer bound by TextWindowSet(20), not to layer 10, and
// the original-font glyph takes the current character colour.
TEST_F(TextWindowCommands, GlyphsGoToTheBoundTextWindowInItsColour) {
  RunScript("TextWindowSet(20); TextColor(0x123456); GraphicFont(2); OriginalFont(3);");
  EXPECT_EQ(textWindow_->SpriteCount, 0);
  ASSERT_EQ(other_->SpriteCount, 2);
  EXPECT_EQ(other_->Sprites[0]->Kind, SpriteGraphicFontGlyph);
  EXPECT_EQ(other_->Sprites[1]->Kind, SpriteOriginalFontGlyph);
  EXPECT_EQ(other_->Sprites[1]->Color, 0x123456u);
}

TEST_F(TextWindowCommands, ANewLayerListDropsTheOldObject) {
  {
    // The scope ends only after the engine points back to list_, so the engine never holds a
    // destroyed list.
    classGraphicLayerList fresh;
    engine_->layerList = &fresh;
    // In the new list the old bound object is not returned, and nothing is returned until that
    // list has layer 10.
    EXPECT_EQ(TextWindowLayer(*engine_), nullptr);
    classGraphicLayer* layer = fresh.CreateLayer(kTextWindowLayerNumber);
    EXPECT_EQ(TextWindowLayer(*engine_), layer);
    engine_->layerList = &list_;
  }
  EXPECT_EQ(TextWindowLayer(*engine_), textWindow_);
}

// One DefaultFontSet call and the slot state it must leave.
struct FontForm {
  const char* script;
  LOGFONTA expected;  // height, width, weight and face are compared
  int32_t charWidth;
  int32_t lineHeight;
};

// By argument count: with 4 arguments the width is 0 and both advances take the height; with 5 the
// advances are (height, width), e.g. (20, 10); with 6 they are the last two; with 7 the width and
// both advances are given. A face longer than 31 characters is cut to 31.
TEST_F(TextWindowCommands, DefaultFontSetForms) {
  const FontForm forms[] = {
      {"DefaultFontSet(3, \"MS Mincho\", 20, 700);", {20, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "MS Mincho"}, 20, 20},
      {"DefaultFontSet(3, \"A\", 20, 10, 400);", {20, 10, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "A"}, 20, 10},
      {"DefaultFontSet(3, \"B\", 22, 400, 30, 32);", {22, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "B"}, 30, 32},
      {"DefaultFontSet(3, \"C\", 22, 11, 300, 26, 28);", {22, 11, 0, 0, 300, 0, 0, 0, 0, 0, 0, 0, 0, "C"}, 26, 28},
      {"DefaultFontSet(3, \"0123456789012345678901234567890123456789\", 20, 400);",
       {20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "0123456789012345678901234567890"}, 20, 20},
  };
  for (const FontForm& form : forms) {
    // A width left over from an earlier form would hide a form that failed to reset it to 0.
    FontTable[kSlot].LogFont.lfWidth = 99;
    RunScript(form.script);
    const classFont& font = FontTable[kSlot];
    EXPECT_EQ(font.LogFont.lfHeight, form.expected.lfHeight) << form.script;
    EXPECT_EQ(font.LogFont.lfWidth, form.expected.lfWidth) << form.script;
    EXPECT_EQ(font.LogFont.lfWeight, form.expected.lfWeight) << form.script;
    EXPECT_STREQ(font.LogFont.lfFaceName, form.expected.lfFaceName) << form.script;
    EXPECT_EQ(font.CharWidth, form.charWidth) << form.script;
    EXPECT_EQ(font.LineHeight, form.lineHeight) << form.script;
  }
}

// With 3 or 8 arguments, or slot 16 or -1, no slot may change in any byte or advance.
TEST_F(TextWindowCommands, DefaultFontSetOutsideItsFormsChangesNothing) {
  RunScript("DefaultFontSet(3, \"A\", 20, 10, 400);");
  std::vector<SlotState> before;
  for (const classFont& font : FontTable) before.push_back(SlotState::Of(font));
  RunScript(
      "DefaultFontSet(3, \"B\", 30);"
      "DefaultFontSet(3, \"B\", 30, 10, 400, 30, 32, 5);"
      "DefaultFontSet(16, \"B\", 30, 400);"
      "DefaultFontSet(-1, \"B\", 30, 400);");
  for (size_t slot = 0; slot < kFontSlotCount; ++slot) {
    EXPECT_EQ(SlotState::Of(FontTable[slot]), before[slot]) << "slot " << slot;
  }
}

TEST_F(TextWindowCommands, AHugeFontGivesABoundedCanvas) {
  // A height of 100000 must still give a canvas of at most 2^25 pixels.
  RunScript("DefaultFontSet(3, \"\", 100000, 400);");
  const classSurface* canvas = FontTable[kSlot].Canvas.get();
  ASSERT_NE(canvas, nullptr);
  EXPECT_LE(int64_t{canvas->width} * canvas->height, int64_t{1} << 25);
}

TEST_F(TextWindowCommands, TheGroupKeepsSixteenNumbers) {
  // Twenty numbers are given; only the first 16 are kept, in order.
  RunScript("DefaultTextWindowGroup(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20);");
  const TextWindowGroup& group = theSystemData.DefaultTextWindowGroup;
  ASSERT_EQ(group.count, 16);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(group.layers[i], i + 1);
}

// A number already in the group is not added again, and a full group of 16 is left as it was.
TEST(TextWindowGroupJoin, AddsTheNumberOnceAndOnlyWithRoom) {
  TextWindowGroup group{2, {10, 4}};
  JoinTextWindowGroup(group, 10);
  EXPECT_EQ(group.count, 2);
  JoinTextWindowGroup(group, 5);
  EXPECT_EQ(group.count, 3);
  EXPECT_EQ(group.layers[2], 5);

  TextWindowGroup full{16, {}};
  JoinTextWindowGroup(full, 10);
  EXPECT_EQ(full.count, 16);
  // The last entry stays 0, so a full group is not overwritten at its end.
  EXPECT_EQ(full.layers[15], 0);
}

TEST_F(TextWindowCommands, MissingArgumentsDoNothing) {
  // FontSet(20) without a slot must leave this value alone.
  other_->FontSlot = 2;
  // Neither the calls without arguments nor the one-number calls to GraphicFontSet and
  // WindowNameSet may add a sprite, change a slot or record a box text.
  RunScript("FontSet(); FontSet(20); GraphicFont(); OriginalFont(); GraphicFontSet(); OriginalFontSet(); WindowNameSet();"
            "GraphicFontSet(5); WindowNameSet(5);");
  EXPECT_EQ(other_->FontSlot, 2);
  EXPECT_EQ(textWindow_->SpriteCount, 0);
  EXPECT_TRUE(BoxTexts().empty());
}

// Without a game window the title cannot be set; the tries end.
TEST_F(TextWindowCommands, WindowNameSetWithoutAWindowEnds) {
  const std::string before = theMainWindow.Title();
  // The following Flag[1]=1 proves the script went on after the title could not be set.
  RunScript("WindowNameSet(\"タイトル\"); Flag[1]=1;");
  EXPECT_EQ(engine_->Flag[1], 1);
  EXPECT_EQ(theMainWindow.Title(), before);
}

// The game window lives on this thread, as on the UI thread; the script runs on a
// thread of its own, as on the game thread.
TEST_F(TextWindowCommands, WindowNameSetKeepsShiftJisAndShowsUtf8) {
  // platform::DispatchAll runs first on this thread, before the window is created.
  platform::DispatchAll();
  theMainWindow.width = 64;
  theMainWindow.height = 48;
  ASSERT_TRUE(theMainWindow.Create());
  std::atomic<bool> done{false};
  // The script runs on this thread while the main thread pumps platform messages through RunUntil,
  // until done is set.
  std::thread game([&] {
    RunScript("WindowNameSet(\"タイトル\");");
    done = true;
  });
  platform::RunUntil([&] { return done.load(); });
  game.join();
  // Title() and GetWindowTitle keep the script's byte string, while SDL holds the UTF-8 title.
  const std::string sjis = "\x83\x5E\x83\x43\x83\x67\x83\x8B";
  EXPECT_EQ(theMainWindow.Title(), sjis);
  EXPECT_STREQ(SDL_GetWindowTitle(platform::SdlWindowOf(theMainWindow.hwnd)), "タイトル");
  EXPECT_EQ(platform::GetWindowTitle(theMainWindow.hwnd), sjis);

  // Destroying the game window asks the program to quit; here it goes on.
  ASSERT_TRUE(theMainWindow.Destroy());
  // Clears the quit that Destroy asked for, so the next RunScript runs.
  platform::ResetMessageQueueForTest();
  ResetRunFlags();
  RunScript("WindowNameSet(\"x\");");
  // With the window gone, the title keeps its last value.
  EXPECT_EQ(theMainWindow.Title(), sjis);
}

TEST_F(TextWindowCommands, RgbAndRubyFontSetIntoGlobalFlags) {
  // Both results are stored in theSystemData's GlobalFlag, which the fixture writes back
  // afterwards.
  RunScript("GlobalFlag[1]=RGB(0x0000FF); GlobalFlag[2]=RubyFontSet(3);");
  EXPECT_EQ(theSystemData.GlobalFlag[1], 0xFF0000);
  EXPECT_EQ(theSystemData.GlobalFlag[2], 3);
}

// A 24-bit PNG of a picture given top row first.
std::string PngOf(int32_t width, int32_t height, const std::vector<uint32_t>& topDown) {
  // Each 0xRRGGBB colour becomes three samples, red first; for example, 0x336699 gives 0x33, 0x66,
  // 0x99.
  PngSpec spec;
  spec.width = static_cast<uint32_t>(width);
  spec.height = static_cast<uint32_t>(height);
  for (const uint32_t colour : topDown) {
    spec.samples.insert(spec.samples.end(), {static_cast<uint16_t>(colour >> 16 & 0xFF),
                                             static_cast<uint16_t>(colour >> 8 & 0xFF),
                                             static_cast<uint16_t>(colour & 0xFF)});
  }
  return WritePng(spec);
}

// The colours of a PNG file, top row first; empty when it cannot be read.
std::vector<uint32_t> ColoursOfPng(const std::string& path, int32_t width, int32_t height) {
  // A missing file gives no bytes, so decoding fails and the empty result makes the later size
  // check name the reference path.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DecodedPicture picture;
  if (!DecodePngPicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), PngMagic::Png, false, picture) ||
      picture.width != width || picture.height != height) {
    return {};
  }
  std::vector<uint32_t> topDown;
  // The decoded pixels run bottom row first, so the rows are read from the last up; the mask drops
  // the top byte.
  for (int32_t y = height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < width; ++x) topDown.push_back(picture.pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF);
  }
  return topDown;
}

// The largest absolute difference over the three low bytes; for example, 0xFF0000 against 0xE01010
// gives 31.
int ChannelDistance(uint32_t a, uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    largest = std::max(largest, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
  }
  return largest;
}

// Red within 32 in every channel.
bool IsRed(uint32_t colour) { return ChannelDistance(colour, 0xFF0000) <= 32; }

// Red text on a blue text window, one band per effect (plain, smooth, shadow, border),
// composed with the real fonts. Font versions may move a glyph's edge by a pixel, so
// the picture matches when at most 3% of its pixels differ by more than 24 in a
// channel. QUON_UPDATE_REFERENCES=1 writes the reference anew.
TEST_F(TextWindowCommands, TextEffectsComposeLikeTheReferencePicture) {
  constexpr int32_t kWidth = 96;
  constexpr int32_t kBand = 36;
  // Four bands of 36 rows, 144 rows in all, one band per effect.
  constexpr int32_t kHeight = 4 * kBand;
  const std::string reference = std::string(QUON_FIXTURES) + "/text/effects_red_on_blue.png";
  // Both thicknesses are restored by settings_ when the test ends.
  theSystemData.FontShadowThickSize = 2;
  theSystemData.FontBorderThickSize = 4;
  FontTable[0].CharWidth = FontTable[0].LineHeight = 24;

  RunScript(
      "DefaultFontSet(0, \"ＭＳ ゴシック\", 24, 400);"
      "TextColor(0xFF0000); DefaultTextShadowColor(0x000000); DefaultTextBorderColor(0xFFFFFF);");
  // The text window is filled blue and made visible so that it is composed.
  Paint(textWindow_->Image, kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight, 0x0000FF));
  textWindow_->Visible = 1;
  for (int32_t effect = 1; effect <= 4; ++effect) {
    // DefaultFontEffect takes values 0 to 3 here; each sprite then takes the effect, slot and
    // colours that the layer holds after the command.
    RunScript("DefaultFontEffect(" + std::to_string(effect - 1) + ");");
    auto sprite = std::make_unique<classSprite>();
    // The literal is split so the A is not read as part of the preceding hex escape. The rows
    // start at 4, 40, 76 and 112, one per band.
    sprite->SetTextString("\x8E\x9A\x82\xA0" "A", 4, 4 + (effect - 1) * kBand, textWindow_->FontSlot,
                          textWindow_->CharColor, textWindow_->TextEffect, textWindow_->ShadowColor,
                          textWindow_->BorderColor);
    sprite->Visible = 1;
    ASSERT_NE(textWindow_->AddSprite(std::move(sprite)), nullptr);
  }
  classSurface screen;
  Paint(screen, kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight, 0));
  ASSERT_TRUE(list_.ComposeAll(screen, {0, 0, kWidth, kHeight}));

  const std::vector<uint32_t> composed = Colours(screen);
  // Each band needs more than 40 red pixels, so an effect that drew no text fails even when the
  // reference matches.
  for (int32_t band = 0; band < 4; ++band) {
    const auto first = composed.begin() + band * kBand * kWidth;
    EXPECT_GT(std::count_if(first, first + kBand * kWidth, IsRed), 40) << "effect " << band + 1;
  }
  // The reference is written before it is read, so an update run compares against the new file.
  if (std::getenv("QUON_UPDATE_REFERENCES") != nullptr) {
    std::ofstream(reference, std::ios::binary) << PngOf(kWidth, kHeight, composed);
  }
  const std::vector<uint32_t> expected = ColoursOfPng(reference, kWidth, kHeight);
  ASSERT_EQ(expected.size(), composed.size()) << reference;
  int64_t differing = 0;
  for (size_t i = 0; i < composed.size(); ++i) differing += ChannelDistance(composed[i], expected[i]) > 24 ? 1 : 0;
  // With 96 × 144 = 13824 pixels, more than 3% means 415 or more differing pixels; the failing
  // picture is then written to TempDir for inspection.
  if (differing * 100 > static_cast<int64_t>(composed.size()) * 3) {
    const std::string actual = testing::TempDir() + "effects_red_on_blue.png";
    std::ofstream(actual, std::ios::binary) << PngOf(kWidth, kHeight, composed);
    ADD_FAILURE() << differing << " pixels differ from " << reference << "; the composed picture is " << actual;
  }
}

}  // namespace
}  // namespace quon_test
