/*
 * Checks the text-output commands StrOut, StrOutNW, StrOutNWC, NameOut, LF and PF, both by calling
 * their handlers directly and by running scripts. The fixture pins the character and ruby sizes,
 * installs a size-only renderer and a FakeHost that counts screen updates, frame waits, page-break
 * waits and stored pages, and runs time on a virtual clock so delays can be compared exactly.
 * RunToEnd copies what the interpreter does: it executes the handler again while any text's
 * position in frame.textPos is short of its end, then clears the positions. The tests compare
 * execution counts, host counts, elapsed milliseconds, whether drawing stayed frozen, and where
 * the sprites landed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "game/main_window.h"
#include "graphics/font_slot_interface.h"
#include "graphics/font_table.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/size_only_renderer.h"
#include "graphics/surface_helpers.h"
#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "script/command_table.h"
#include "script/commands/commands.h"
#include "script/script_loader.h"
#include "script/skipping.h"
#include "script/text_output.h"
#include "script/text_window.h"
#include "script_run_support.h"
#include "shell/already_data.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

// A second layer beside the text window, with the same text rectangle.
constexpr int32_t kOtherLayer = 20;
// The font slot that ruby text is drawn with.
constexpr int kRubySlot = 1;

// Shift-JIS characters.
const std::string kA = "\x82\xA0";      // あ
const std::string kI = "\x82\xA2";      // い
const std::string kU = "\x82\xA4";      // う
const std::string kComma = "\x81\x41";  // 、
const std::string kStop = "\x81\x42";   // 。
const std::string kSpace = "\x81\x40";  // 　

// Concatenates count copies of text. A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// Counts what the text output asks for; the key wait stands for one in which a new
// voice became pending.
class FakeHost final : public TextOutputHost {
 public:
  void UpdateScreen() override { ++updates; }
  void WaitFrame() override { ++frameWaits; }
  // Records the speed and the skip state in force at each wait. It then replaces the pending
  // voice, so tests can check that the output puts back the sentence's own voice. duringWait lets
  // a test push frames from inside the wait.
  void PageBreakKeyWait(ScriptEngine& engine) override {
    speedsSeen.push_back(theSystemData.TextSpeed);
    skippingSeen.push_back(IsSkipping(engine));
    engine.history.pendingVoiceText = "the next voice";
    if (duringWait) duringWait(engine);
  }
  // Each stored page counts as one page break or page feed.
  void HistoryStore(ScriptEngine&) override { ++pages; }

  int updates = 0;
  int frameWaits = 0;
  int pages = 0;
  std::vector<int32_t> speedsSeen;
  std::vector<bool> skippingSeen;
  std::function<void(ScriptEngine&)> duringWait;
};

struct Input {
  // The implicit constructors let a braced list mix layer numbers and texts, such as {20, "a"}.
  Input(int32_t value) : number(value) {}
  Input(std::string value) : isText(true), text(std::move(value)) {}
  Input(const char* value) : Input(std::string(value)) {}
  bool isText = false;
  int32_t number = 0;
  std::string text;
};

struct SpriteAt {
  // The kind, position and font slot of one placed sprite, compared field by field.
  int32_t kind, x, y, slot;
  bool operator==(const SpriteAt&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SpriteAt& s) {
  return out << "{kind " << s.kind << ", " << s.x << ", " << s.y << ", slot " << s.slot << "}";
}

// Layer 10, the text window, with the text rectangle (10, 5, 586, 78) and 24-pixel
// characters; layer 20 beside it; 12-pixel ruby; time on a virtual clock.
class TextOutputTest : public ScriptRunTest {
 protected:
  TextOutputTest() {
    for (int slot : {0, kRubySlot}) {
      // Saves the metrics of the two slots it changes, so the destructor can restore them.
      saved_[slot][0] = FontTable[slot].CharWidth;
      saved_[slot][1] = FontTable[slot].LineHeight;
    }
    // Characters are 24 pixels and ruby is 12. Every expected position below is built on these
    // sizes.
    FontTable[0].CharWidth = FontTable[0].LineHeight = 24;
    FontTable[kRubySlot].CharWidth = FontTable[kRubySlot].LineHeight = 12;
    SetFontSlotRenderer(&renderer_);
    SetTextOutputHost(&host_);
    window_ = list_.CreateLayer(kTextWindowLayerNumber);
    other_ = list_.CreateLayer(kOtherLayer);
    for (classGraphicLayer* layer : {window_, other_}) {
      // With 24-pixel lines, the rectangle's top of 5 gives lines at y 5, 29 and 53, so a page
      // holds three lines.
      layer->TextRect = {10, 5, 586, 78};
      layer->ResetTextCursor();
    }
    engine_->layerList = &list_;
    BindTextWindowLayer(*engine_, kTextWindowLayerNumber);
    theSystemData.RubyFont = kRubySlot;
    theSystemData.TextSpeed = 0;
    theSystemData.TextAlreadyColor = -1;
    theSystemData.AutoModeCharactorWait = 0;
    theSystemData.AutoModeCharacterCount = 0;
    savedLineHead_ = std::move(theSystemData.LineHeadManageCharacter);
    // The comma, the full stop and the full-width space are the characters the line-head rule
    // manages by default.
    SetLineHead(kComma + kStop + kSpace);
    theMainWindow.transitionRunning = 0;
    theMainWindow.wheelNotches = 0;
    // Glyph n of the graphic font is 8 x 8.
    CellTable& table = theGraphicFontSurface.cellTable;
    // Glyph n is cut from x = 8n in an 8 x 8 cell, with one record per group, for glyphs 0 to 10.
    for (int32_t glyph = 0; glyph <= 10; ++glyph) {
      table.records.push_back({glyph * 8, 0, 8, 8, 0, 0, 0, 0});
      table.groupFirstRecord.push_back(glyph);
      table.groupRecordCount.push_back(1);
    }
    table.groupCount = 11;
  }

  ~TextOutputTest() override {
    engine_->layerList = nullptr;
    engine_->textWindowLayer = nullptr;
    SetTextOutputHost(nullptr);
    SetFontSlotRenderer(nullptr);
    for (int slot : {0, kRubySlot}) {
      FontTable[slot].CharWidth = saved_[slot][0];
      FontTable[slot].LineHeight = saved_[slot][1];
    }
    theSystemData.LineHeadManageCharacter = std::move(savedLineHead_);
    theSystemData.TextSpeed = savedSpeed_;
    theSystemData.TextAlreadyColor = savedAlreadyColor_;
    theSystemData.RubyFont = savedRubyFont_;
    theGraphicFontSurface.cellTable = CellTable{};
    theMainWindow.transitionRunning = 0;
    theMainWindow.wheelNotches = 0;
  }

  // Stores a heap copy of the list. The caller's string can go away afterwards.
  void SetLineHead(const std::string& list) { theSystemData.LineHeadManageCharacter = CopyText(list.c_str()); }

  ScriptFrame& Frame() {
    // Pushes a frame only when none exists, so every call returns the same top frame.
    if (engine_->frameTop == nullptr) ScriptFramePush(*engine_);
    return *engine_->frameTop;
  }

  CommandArguments Args(const std::vector<Input>& inputs) {
    CommandArguments arguments;
    arguments.count = static_cast<uint32_t>(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
      CommandArgument& item = arguments.items[i];
      if (inputs[i].isText) {
        // Texts are kept in a std::list, whose elements never move, so each c_str pointer stays
        // valid while later arguments are added.
        texts_.push_back(inputs[i].text);
        item.kind = ScriptOperandKind::TextConstant;
        item.value = ArgumentValue::Text;
        item.text = texts_.back().c_str();
      } else {
        item.kind = ScriptOperandKind::IntegerConstant;
        item.value = ArgumentValue::Integer;
        item.integer = inputs[i].number;
      }
    }
    return arguments;
  }

  // Whether the interpreter would execute the instruction again.
  bool Incomplete(const CommandArguments& arguments) {
    const ScriptFrame& frame = Frame();
    auto notAtEnd = [](const char* text, int32_t pos) { return std::strlen(text) > static_cast<size_t>(pos); };
    // A single argument is one text tracked in textPos[0]. Otherwise the arguments are layer/text
    // pairs with the text at the odd index, capped at kScriptTextPositions. For example, {10, "",
    // 10, "あい"} checks positions 0 and 1.
    if (arguments.count == 1) return notAtEnd(arguments.Text(0), frame.textPos[0]);
    const uint32_t texts = std::min<uint32_t>(arguments.count / 2, kScriptTextPositions);
    for (uint32_t k = 0; k < texts; ++k) {
      if (notAtEnd(arguments.Text(2 * k + 1), frame.textPos[k])) return true;
    }
    return false;
  }

  struct RunResult {
    int executions = 0;
    bool frozenAfterFirst = false;
  };

  // Executes the instruction as the interpreter does, until its texts are complete.
  RunResult RunToEnd(CommandHandler handler, const CommandArguments& arguments) {
    ScriptFrame& frame = Frame();
    RunResult result;
    // The cap turns a text that never completes into a test failure instead of an endless loop.
    while (result.executions < 10000) {
      handler(*engine_, arguments);
      // Records whether the first execution left drawing frozen, which is how a text shown all at
      // once begins.
      if (++result.executions == 1) result.frozenAfterFirst = theMainWindow.transitionRunning != 0;
      if (!Incomplete(arguments)) {
        // Clearing the positions, as the interpreter does on completion, lets the next text start
        // from its beginning.
        std::fill(std::begin(frame.textPos), std::end(frame.textPos), 0);
        return result;
      }
    }
    ADD_FAILURE() << "the text never completed";
    return result;
  }

  RunResult Print(CommandHandler handler, const std::vector<Input>& inputs) { return RunToEnd(handler, Args(inputs)); }

  // Null slots are skipped, so the returned vector holds only real sprites in array order.
  static std::vector<classSprite*> SpritesOf(const classGraphicLayer& layer) {
    std::vector<classSprite*> sprites;
    for (int32_t i = 0; i < layer.SpriteCount; ++i) {
      if (layer.Sprites[i] != nullptr) sprites.push_back(layer.Sprites[i]);
    }
    return sprites;
  }

  // Positions of the sprites from index first onwards, counting only real sprites.
  static std::vector<SpriteAt> PlacesFrom(const classGraphicLayer& layer, size_t first) {
    std::vector<SpriteAt> places;
    const std::vector<classSprite*> sprites = SpritesOf(layer);
    for (size_t i = first; i < sprites.size(); ++i) {
      places.push_back({sprites[i]->Kind, sprites[i]->X, sprites[i]->Y, sprites[i]->FontSlot});
    }
    return places;
  }

  uint64_t Elapsed() { return clock_.NowMs(); }

  platform::ScopedVirtualClock clock_{0, 0, true};
  SizeOnlyRenderer renderer_;
  FakeHost host_;
  classGraphicLayerList list_;
  classGraphicLayer* window_ = nullptr;
  classGraphicLayer* other_ = nullptr;
  std::list<std::string> texts_;
  int32_t saved_[2][2] = {};
  HeapText savedLineHead_;
  // Default member initializers run before the constructor body, so these keep the values the
  // globals held before the fixture changed them.
  int32_t savedSpeed_ = theSystemData.TextSpeed;
  int32_t savedAlreadyColor_ = theSystemData.TextAlreadyColor;
  int32_t savedRubyFont_ = theSystemData.RubyFont;
};

TEST_F(TextOutputTest, StepsDelaysAndTheFreeze) {
  struct Case {
    const char* name;
    CommandHandler handler;
    std::string text;
    int32_t speed;
    uint8_t readMark, alreadyNoWait;
    int executions, updates, frameWaits;
    uint64_t elapsedMs;
  };
  const std::string three = kA + kI + kU;
  // At 30 ms a character, three characters take 90 ms with an update each. Speed 0, a negative
  // speed, StrOutNW, or read text in no-wait mode still take three executions, but freeze after
  // the first, wait one frame, and take no time. Three single bytes, one of them a lone lead byte,
  // make three sprites. An empty text runs once and places nothing.
  const std::vector<Case> cases = {
      {"30 ms a character", CommandStrOut, three, 30, 0, 0, 3, 3, 0, 90},
      {"speed 0 shows the text at its end", CommandStrOut, three, 0, 0, 0, 3, 0, 1, 0},
      {"a negative speed counts as 0", CommandStrOut, three, -1, 0, 0, 3, 0, 1, 0},
      {"StrOutNW takes no time", CommandStrOutNW, three, 30, 0, 0, 3, 0, 1, 0},
      {"read text without delay", CommandStrOut, three, 30, 1, 1, 3, 0, 1, 0},
      {"read text, no-wait mode off", CommandStrOut, three, 30, 1, 0, 3, 3, 0, 90},
      {"single bytes and a lone lead byte", CommandStrOut, "ab\x82", 0, 0, 0, 3, 0, 1, 0},
      {"an empty text", CommandStrOut, "", 0, 0, 0, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    host_ = FakeHost{};
    window_->DeleteAllSprites();
    window_->ResetTextCursor();
    const uint64_t start = Elapsed();
    theSystemData.TextSpeed = c.speed;
    engine_->readMark = c.readMark;
    engine_->alreadyNoWaitMode = c.alreadyNoWait;
    const RunResult result = Print(c.handler, {c.text});
    EXPECT_EQ(result.executions, c.executions) << c.name;
    // A freeze after the first step is expected only when the case waits a frame and has more than
    // one step, which excludes the empty text.
    EXPECT_EQ(result.frozenAfterFirst, c.frameWaits == 1 && c.executions > 1) << c.name;
    EXPECT_EQ(host_.updates, c.updates) << c.name;
    EXPECT_EQ(host_.frameWaits, c.frameWaits) << c.name;
    EXPECT_EQ(Elapsed() - start, c.elapsedMs) << c.name;
    EXPECT_EQ(theMainWindow.transitionRunning, 0) << c.name;
    EXPECT_EQ(SpritesOf(*window_).size(), c.text.empty() ? 0u : 3u) << c.name;
  }
}

TEST_F(TextOutputTest, EveryUsedPositionDecidesTheFirstStep) {
  // The first pair's empty text is already complete. The freeze must still be decided from the
  // second pair, which takes two steps.
  const RunResult result = Print(CommandStrOut, {kTextWindowLayerNumber, "", kTextWindowLayerNumber, kA + kI});
  EXPECT_EQ(result.executions, 2);
  EXPECT_EQ(theMainWindow.transitionRunning, 0);
  EXPECT_EQ(host_.frameWaits, 1);
  EXPECT_EQ(SpritesOf(*window_).size(), 2u);
}

TEST_F(TextOutputTest, SixteenPairsArePrinted) {
  std::vector<Input> inputs;
  for (int i = 0; i < 16; ++i) {
    inputs.emplace_back(kTextWindowLayerNumber);
    inputs.emplace_back("a");
  }
  inputs.emplace_back(kOtherLayer);
  inputs.emplace_back("b");
  // Sixteen pairs fill every tracked position. The seventeenth pair, for the other layer, is
  // ignored, so it gets no sprite.
  EXPECT_EQ(Print(CommandStrOut, inputs).executions, 1);
  EXPECT_EQ(SpritesOf(*window_).size(), 16u);
  EXPECT_TRUE(SpritesOf(*other_).empty());
}

TEST_F(TextOutputTest, AlreadyReadColourOnlyWhileThePrintLasts) {
  struct Case {
    uint8_t readMark;
    int32_t alreadyColor;
    uint32_t shown;
  };
  // Read text uses TextAlreadyColor. Unread text, or a colour of -1, stays white, and the layer's
  // own colour is white again once the print ends.
  for (const Case& c : {Case{1, 0x123456, 0x123456}, Case{0, 0x123456, 0xFFFFFF}, Case{1, -1, 0xFFFFFF}}) {
    window_->DeleteAllSprites();
    engine_->readMark = c.readMark;
    theSystemData.TextAlreadyColor = c.alreadyColor;
    Print(CommandStrOut, {kA});
    ASSERT_EQ(SpritesOf(*window_).size(), 1u);
    EXPECT_EQ(SpritesOf(*window_)[0]->Color, c.shown) << c.readMark << " " << c.alreadyColor;
    EXPECT_EQ(window_->CharColor, 0xFFFFFFu);
  }
}

TEST_F(TextOutputTest, WheelNotchCountsAsOneDecidePress) {
  struct Case {
    uint32_t skipMode;
    uint64_t elapsedMs;  // the steps after the press are cut short where skipping is allowed
  };
  // Four characters at 30 ms take 120 ms when nothing is cut short. With skipping allowed, the
  // steps after the wheel press shorten the total to 60 ms.
  for (const Case& c : {Case{1, 60}, Case{0, 120}}) {
    Frame().skipMode = c.skipMode;
    theSystemData.TextSpeed = 30;
    ResetRunFlags();
    const uint32_t pressesBefore = theMainWindow.decide.presses;
    const uint64_t start = Elapsed();
    const CommandArguments arguments = Args({kA + kI + kU + kA});
    CommandStrOut(*engine_, arguments);
    theMainWindow.wheelNotches += 1;
    RunToEnd(CommandStrOut, arguments);
    EXPECT_EQ(theMainWindow.decide.presses - pressesBefore, 1u) << c.skipMode;
    EXPECT_EQ(Elapsed() - start, c.elapsedMs) << c.skipMode;
  }
}

TEST_F(TextOutputTest, AutoModeCountGrowsOncePerExecution) {
  theSystemData.AutoModeCharactorWait = 7;
  Print(CommandStrOut, {kA + kI + kU});
  // Each execution adds the wait once: 3 steps × 7 = 21. The two pairs then take 2 steps, the
  // length of the longer text, adding 14 for 35.
  EXPECT_EQ(theSystemData.AutoModeCharacterCount, 21);
  Print(CommandStrOut, {kTextWindowLayerNumber, kA + kI, kOtherLayer, "a"});
  EXPECT_EQ(theSystemData.AutoModeCharacterCount, 35);
}

TEST_F(TextOutputTest, RequestCutsTheDelayShort) {
  theSystemData.TextSpeed = 1000000;
  // A pending load request cuts the million-millisecond delay short.
  theSystemData.LoadRequested = 1;
  Print(CommandStrOut, {kA});
  EXPECT_LE(Elapsed(), 100u);
}

// A request leaves a frozen text half printed; the next text must not inherit the
// freeze, nor lift a freeze that is not its own.
TEST_F(TextOutputTest, OnlyTheTextsOwnFreezeOutlivesIt) {
  ScriptFrame& frame = Frame();
  // StrOutNW freezes drawing after its first step. The positions are then cleared, as if a request
  // had abandoned the text halfway.
  CommandStrOutNW(*engine_, Args({kA + kI}));
  ASSERT_EQ(theMainWindow.transitionRunning, 1);
  std::fill(std::begin(frame.textPos), std::end(frame.textPos), 0);
  theSystemData.TextSpeed = 30;
  // The next delayed text must run unfrozen and update once.
  Print(CommandStrOut, {kA});
  EXPECT_EQ(theMainWindow.transitionRunning, 0);
  EXPECT_EQ(host_.updates, 1);

  Print(CommandStrOutNW, {kA});
  // A freeze set from outside before the text starts is left in place when the text finishes.
  theMainWindow.transitionRunning = 1;
  Print(CommandStrOut, {kA});
  EXPECT_EQ(theMainWindow.transitionRunning, 1);
}

// 23 characters fill a line; the 23rd wraps the cursor to (10, 29).
TEST_F(TextOutputTest, LineHeadRule) {
  struct Case {
    const char* name;
    std::string list;
    std::string rest;
    int executions;
    std::vector<SpriteAt> places;
  };
  const int32_t kText = SpriteText;
  // 23 characters end at x 562 on the first line, and a managed comma may hang there. Two managed
  // characters both move down to (10, 29) and (34, 29). Spaces that follow a hung comma are
  // dropped. A lone lead byte wraps without crashing into the next byte. The list is compared two
  // bytes at a time, so an odd trailing byte manages nothing.
  const std::vector<Case> cases = {
      {"a comma hangs at the line end", "", kComma, 24, {{kText, 562, 5, 0}}},
      {"two managed characters both start the line", "", kComma + kStop, 25,
       {{kText, 10, 29, 0}, {kText, 34, 29, 0}}},
      {"spaces after a hung comma are dropped", kComma + kStop, kComma + kSpace + kSpace + kA, 25,
       {{kText, 562, 5, 0}, {kText, 10, 29, 0}}},
      {"a managed space after the comma hangs neither", "", kComma + kSpace, 25,
       {{kText, 10, 29, 0}, {kText, 34, 29, 0}}},
      {"a lone lead byte ends cleanly", "", "\x81", 24, {{kText, 10, 29, 0}}},
      {"an odd list is compared pair by pair", kComma + "\x81", kStop, 24, {{kText, 10, 29, 0}}},
      {"an empty list manages nothing", std::string(1, '\0'), kComma, 24, {{kText, 10, 29, 0}}},
  };
  for (const Case& c : cases) {
    // An empty case list keeps the default comma, stop and space list.
    if (!c.list.empty()) SetLineHead(c.list);
    window_->DeleteAllSprites();
    window_->ResetTextCursor();
    EXPECT_EQ(Print(CommandStrOut, {Repeat(kA, 23) + c.rest}).executions, c.executions) << c.name;
    EXPECT_EQ(PlacesFrom(*window_, 23), c.places) << c.name;
    SetLineHead(kComma + kStop + kSpace);
  }
}

TEST_F(TextOutputTest, InlineCodes) {
  struct Case {
    const char* name;
    int before;  // characters put first
    std::string text;
    int executions;
    std::vector<SpriteAt> places;  // of the sprites after those characters
    int32_t cursorX, cursorY;
  };
  const int32_t kText = SpriteText;
  const int32_t kGlyph = SpriteGraphicFontGlyph;
  const int32_t kBreak = SpriteLineBreak;
  // The ruby "abc" is 18 wide and 12 high.
  const std::vector<Case> cases = {
      {"ruby centred over two characters", 2, "@r(2,abc)", 1,
       {{kText, 25, -7, kRubySlot}, {kText, 31, -7, kRubySlot}, {kText, 37, -7, kRubySlot}}, 58, 5},
      {"ruby after leading spaces", 1, "@r(  1," + kI + ")", 1, {{kText, 16, -7, kRubySlot}}, 34, 5},
      {"ruby without a comma puts nothing", 0, "@r(2abc)a", 2, {{kText, 10, 5, 0}}, 22, 5},
      {"an unclosed ruby ends with the text", 0, "@r(1,ab", 1,
       {{kText, -8, -7, kRubySlot}, {kText, -2, -7, kRubySlot}}, 10, 5},
      {"a line feed ends the code", 0, "@r(1,a\nb)", 4,
       {{kText, -5, -7, kRubySlot}, {kText, 10, 5, 0}, {kText, 22, 5, 0}, {kText, 34, 5, 0}}, 46, 5},
      {"a huge ruby count saturates", 0, "@r(-2147483647,a)", 1, {{kText, INT32_MAX, -7, kRubySlot}}, 10, 5},
      {"a huge negative offset saturates", 0, "@r(2147483647,a)", 1, {{kText, INT32_MIN, -7, kRubySlot}}, 10, 5},
      {"@rx is plain text", 0, "@rx", 3, {{kText, 10, 5, 0}, {kText, 22, 5, 0}, {kText, 34, 5, 0}}, 46, 5},
      {"keep-together breaks before the edge", 22, "@m(3)" + kA + kI + kU, 4,
       {{kBreak, 10, 29, 0}, {kText, 10, 29, 0}, {kText, 34, 29, 0}, {kText, 58, 29, 0}}, 82, 29},
      {"keep-together that fits", 0, "@m(3)" + kA + kI + kU, 4,
       {{kText, 10, 5, 0}, {kText, 34, 5, 0}, {kText, 58, 5, 0}}, 82, 5},
      {"keep-together of a huge count", 0, "@m(2147483647)" + kA, 2, {{kText, 10, 5, 0}}, 34, 5},
      {"glyph in hexadecimal", 0, "@gf(0x0A)", 1, {{kGlyph, 10, 5, 10}}, 34, 5},
      {"glyph of an empty inside", 0, "@gf()", 1, {{kGlyph, 10, 5, 0}}, 34, 5},
      {"negative glyph", 0, "@gf(-1)", 1, {}, 10, 5},
      {"glyph code without inside", 0, "@gf(", 1, {}, 10, 5},
  };
  for (const Case& c : cases) {
    window_->DeleteAllSprites();
    window_->ResetTextCursor();
    // Characters placed first give the ruby and keep-together codes something to stand after.
    if (c.before > 0) Print(CommandStrOut, {Repeat(kA, c.before)});
    EXPECT_EQ(Print(CommandStrOut, {c.text}).executions, c.executions) << c.name;
    EXPECT_EQ(PlacesFrom(*window_, static_cast<size_t>(c.before)), c.places) << c.name;
    EXPECT_EQ(window_->CursorX, c.cursorX) << c.name;
    EXPECT_EQ(window_->CursorY, c.cursorY) << c.name;
  }
}

// A ruby of 30-pixel lines over the last line wraps inside the band above it; the page
// still has room for the next character.
TEST_F(TextOutputTest, RubyNeverFillsThePage) {
  // Ruby lines of 30 pixels are taller than the 12-pixel band the ruby is placed in.
  FontTable[kRubySlot].LineHeight = 30;
  // 68 characters fill two lines and 22 of the third. The ruby covers the last of them, and い then
  // lands at (538, 53), still on the third line, without a page break.
  Print(CommandStrOut, {Repeat(kA, 68) + "@r(1," + std::string(20, 'a') + ")" + kI});
  EXPECT_EQ(host_.pages, 0);
  const std::vector<SpriteAt> last = PlacesFrom(*window_, 88);
  EXPECT_EQ(last, (std::vector<SpriteAt>{{SpriteText, 538, 53, 0}}));
}

TEST_F(TextOutputTest, LongCodesStayInTheirBounds) {
  // The inside keeps 255 bytes: the count, the comma and 253 ruby characters.
  EXPECT_EQ(Print(CommandStrOut, {"@r(1," + std::string(300, 'a') + ")"}).executions, 1);
  EXPECT_EQ(SpritesOf(*window_).size(), 253u);
  window_->DeleteAllSprites();
  // The oversized keep-together count is accepted, and the run completes after 301 executions.
  EXPECT_EQ(Print(CommandStrOut, {"@m(300)" + std::string(300, 'b')}).executions, 301);
  window_->DeleteAllSprites();
  // A glyph number of 400 digits completes in a single execution.
  EXPECT_EQ(Print(CommandStrOut, {"@gf(" + std::string(400, '9') + ")"}).executions, 1);
}

// Five lines of text in a rectangle of three.
TEST_F(TextOutputTest, PageBreakWaitsFeedsAndKeepsTheVoice) {
  struct Case {
    const char* name;
    CommandHandler handler;
    int32_t layer;
  };
  // The other layer is paged together with the text window, so the text window is cleared when the
  // other layer breaks.
  const std::vector<Case> cases = {
      {"StrOut", CommandStrOut, kTextWindowLayerNumber},
      {"StrOutNW sees the player's speed", CommandStrOutNW, kTextWindowLayerNumber},
      {"another layer is fed with the text window", CommandStrOut, kOtherLayer},
  };
  for (const Case& c : cases) {
    host_ = FakeHost{};
    // The wait replaces this voice. After the page break, the sentence's own voice must be back.
    engine_->history.pendingVoiceText = "this sentence's voice";
    theSystemData.TextSpeed = 50;
    for (classGraphicLayer* layer : {window_, other_}) {
      layer->DeleteAllSprites();
      layer->ResetTextCursor();
    }
    // The stray character on the text window shows whether the page feed clears it.
    window_->PutCharacterCurrentFont("x");
    classGraphicLayer& target = *list_.FindLayer(c.layer);
    const uint64_t start = Elapsed();
    Print(c.handler, {c.layer, Repeat(kA, 23 * 5)});
    // Even StrOutNW runs its wait under the player's speed of 50.
    EXPECT_EQ(host_.speedsSeen, std::vector<int32_t>{50}) << c.name;
    EXPECT_EQ(host_.pages, 1) << c.name;
    EXPECT_EQ(engine_->history.pendingVoiceText, "this sentence's voice") << c.name;
    const std::vector<classSprite*> kept = SpritesOf(target);
    ASSERT_EQ(kept.size(), 46u) << c.name;
    EXPECT_EQ(kept[0]->X, 10) << c.name;
    EXPECT_EQ(kept[0]->Y, 5) << c.name;
    EXPECT_EQ(target.PageFull, 0) << c.name;
    // Whichever layer is printed, the text window keeps only the new page's sprites when it is the
    // target, and none otherwise.
    EXPECT_EQ(SpritesOf(*window_).size(), &target == window_ ? 46u : 0u) << c.name;
    if (c.handler == CommandStrOutNW) {
      // StrOutNW spends no virtual time, even across the page break.
      EXPECT_EQ(Elapsed(), start) << c.name;
    }
  }
}

// Drawing frozen (speed 0) and the 70th character finds the page full; the wait pushes
// a sub-menu frame, whose own text of read text sets the text state meanwhile. The page
// stays and drawing is unfrozen while the sub-menu runs; afterwards the same wait comes
// again and the text goes on from its break, frozen and in its own colour.
TEST_F(TextOutputTest, PageBreakWaitLeavesTheTextPausedForASubMenu) {
  theSystemData.TextAlreadyColor = 0x123456;
  // With 71 characters the one that finds the page full is not the last. With 70 it is.
  for (const int characters : {71, 70}) {
    host_ = FakeHost{};
    window_->DeleteAllSprites();
    window_->ResetTextCursor();
    other_->DeleteAllSprites();
    ScriptFrame& own = Frame();
    std::vector<size_t> pageAtWaits;
    host_.duringWait = [&](ScriptEngine& engine) {
      pageAtWaits.push_back(SpritesOf(*window_).size());
      // Only the first wait pushes the sub-menu frame. The wait that comes back after the pop
      // proceeds.
      if (pageAtWaits.size() == 1) ScriptFramePush(engine);
    };
    const CommandArguments text = Args({Repeat(kA, characters)});
    // 70 executions place 69 characters and reach the wait. The own frame's position stands at 69
    // × 2 = 138 bytes, since each Shift-JIS character takes two.
    for (int i = 0; i < 70; ++i) CommandStrOut(*engine_, text);
    ASSERT_NE(engine_->frameTop, &own) << characters;
    EXPECT_EQ(theMainWindow.transitionRunning, 0) << characters;
    // The position stays at the break, so the resumed text does not repeat or skip characters.
    EXPECT_EQ(own.textPos[0], 69 * 2) << characters;
    EXPECT_EQ(host_.pages, 0) << characters;

    engine_->readMark = 1;
    // The sub-menu's read text takes the already-read colour on the other layer. It must not
    // colour the paused text.
    Print(CommandStrOut, {kOtherLayer, kI});
    ScriptFramePop(*engine_, engine_->frameTop);
    engine_->readMark = 0;
    const RunResult rest = RunToEnd(CommandStrOut, text);
    // After the pop, the rest is one execution per remaining character: 2 for 71, 1 for 70.
    EXPECT_EQ(rest.executions, characters - 69) << characters;
    // A freeze is expected only when more than one step remains.
    EXPECT_EQ(rest.frozenAfterFirst, characters == 71) << characters;
    EXPECT_EQ(theMainWindow.transitionRunning, 0) << characters;
    EXPECT_EQ(pageAtWaits, (std::vector<size_t>{69, 69})) << characters;
    EXPECT_EQ(host_.pages, 1) << characters;
    const std::vector<classSprite*> page = SpritesOf(*window_);
    EXPECT_EQ(page.size(), static_cast<size_t>(characters - 69)) << characters;
    for (const classSprite* sprite : page) EXPECT_EQ(sprite->Color, 0xFFFFFFu) << characters;
    ASSERT_EQ(SpritesOf(*other_).size(), 1u);
    EXPECT_EQ(SpritesOf(*other_)[0]->Color, 0x123456u);
  }
}

// Through the interpreter, the sub-menu opened from the page-break wait of unread text
// twice: the wait comes back over the same page each time and still sees unread text,
// though the sub-menu's own instructions are read by its second opening; the text goes
// on from its break, whether the character that found the page full is its last or not.
TEST_F(TextOutputTest, TextGoesOnFromItsPageBreakAfterTheSubMenu) {
  // Each opening of the sub-menu script counts itself in Flag[1] and prints to layer 20.
  WriteScript("sub.qns", "Flag[1] = Flag[1] + 1; StrOut(20, \"x\");");
  for (const int characters : {71, 70}) {
    theAlreadyData.Clear();
    host_ = FakeHost{};
    window_->DeleteAllSprites();
    window_->ResetTextCursor();
    engine_->Flag[1] = 0;
    std::vector<size_t> pageAtWaits;
    std::vector<uint8_t> readMarksAtWaits;
    host_.duringWait = [&](ScriptEngine& engine) {
      pageAtWaits.push_back(SpritesOf(*window_).size());
      readMarksAtWaits.push_back(engine.readMark);
      // The first two waits open the sub-menu. The third wait lets the text go on.
      if (pageAtWaits.size() <= 2) ScriptFramePushFile(engine, "sub.qns");
    };
    ASSERT_TRUE(Run("StrOut(\"" + Repeat("あ", characters) + "\");")) << characters;
    EXPECT_EQ(engine_->Flag[1], 2) << characters;
    EXPECT_EQ(pageAtWaits, (std::vector<size_t>{69, 69, 69})) << characters;
    // Every wait still sees unread text, even after the sub-menu's own instructions have become
    // read.
    EXPECT_EQ(readMarksAtWaits, (std::vector<uint8_t>{0, 0, 0})) << characters;
    EXPECT_EQ(host_.pages, 1) << characters;
    // Only the characters past the 69-character page remain on the new page.
    EXPECT_EQ(SpritesOf(*window_).size(), static_cast<size_t>(characters - 69)) << characters;
  }
}

TEST_F(TextOutputTest, CentredTextsAndTheMissingLayerBox) {
  Print(CommandStrOutNWC, {kA + kI + kU});
  // 10 + (586 - 10 - 72) / 2
  EXPECT_EQ(SpritesOf(*window_)[0]->X, 262);
  // The cursor ends just past the three characters: 262 + 72 = 334.
  EXPECT_EQ(window_->CursorX, 334);

  engine_->nameWindowLayerNumber = kOtherLayer;
  other_->TextRect = {0, 0, 200, 30};
  other_->ResetTextCursor();
  // NameOut centres in the name window: (200 - 48) / 2 = 76, and the second character follows at
  // 100.
  EXPECT_EQ(Print(CommandNameOut, {kA + kI}).executions, 2);
  ASSERT_EQ(SpritesOf(*other_).size(), 2u);
  EXPECT_EQ(SpritesOf(*other_)[0]->X, 76);
  EXPECT_EQ(SpritesOf(*other_)[1]->X, 100);

  // A missing layer 30 raises one message box quoting the command and its text. The other pair is
  // still printed, making three sprites on the other layer.
  EXPECT_EQ(Print(CommandStrOutNWC, {30, "abc", kOtherLayer, "d"}).executions, 1);
  const std::vector<platform::RecordedMessageBox> boxes = recorder_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  const platform::MessageBoxRequest& box = boxes[0].request;
  EXPECT_EQ(box.text, "String Output Graphic Layer Not Found\n\nCommand   :StrOutNWC()\nOutputText:abc");
  EXPECT_EQ(box.caption, "No Graphic Layer");
  EXPECT_EQ(box.flags, 0x30u);
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(SpritesOf(*other_).size(), 3u);
}

// TextWindowSet of a missing layer keeps the bound layer for the text, but centring
// looks the window up by its number: there is none, so the box shows and the text is
// put where the cursor stands.
TEST_F(TextOutputTest, CentringFindsTheTextWindowByItsNumber) {
  ASSERT_TRUE(Run("TextWindowSet(99); StrOutNWC(\"あい\");"));
  const std::vector<classSprite*> put = SpritesOf(*window_);
  ASSERT_EQ(put.size(), 2u);
  EXPECT_EQ(put[0]->X, 10);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "String Output Graphic Layer Not Found\n\nCommand   :StrOutNWC()\nOutputText:あい"});
}

TEST_F(TextOutputTest, NameOutWithOtherArgumentCountsPrintsNothing) {
  engine_->nameWindowLayerNumber = kOtherLayer;
  // NameOut prints only when given exactly one text, so a layer/text pair places nothing on either
  // layer.
  EXPECT_EQ(Print(CommandNameOut, {kTextWindowLayerNumber, "ab"}).executions, 1);
  EXPECT_TRUE(SpritesOf(*window_).empty());
  EXPECT_TRUE(SpritesOf(*other_).empty());
}

TEST_F(TextOutputTest, MissingLayersCompleteAtOnce) {
  engine_->textWindowLayerNumber = 99;
  engine_->textWindowLayer = nullptr;
  // With the text window unbound and deleted, output to it completes at once without a box.
  list_.DeleteLayer(kTextWindowLayerNumber);
  EXPECT_EQ(Print(CommandStrOut, {kA + kI}).executions, 1);
  // The missing layer 55 is passed over, and the other layer's single character is still placed.
  EXPECT_EQ(Print(CommandStrOut, {55, kA + kI, kOtherLayer, "a"}).executions, 1);
  EXPECT_EQ(SpritesOf(*other_).size(), 1u);
  EXPECT_TRUE(recorder_->Boxes().empty());
}

TEST_F(TextOutputTest, LineAndPageFeeds) {
  const CommandArguments none = Args({});
  window_->PutCharacterCurrentFont("a");
  CommandLF(*engine_, none);
  // A line feed moves the cursor down one 24-pixel line, from 5 to 29.
  EXPECT_EQ(window_->CursorY, 29);
  CommandLF(*engine_, Args({kOtherLayer}));
  EXPECT_EQ(other_->CursorY, 29);
  // A line feed on a layer that does not exist has no visible effect.
  CommandLF(*engine_, Args({99}));

  other_->PutCharacterCurrentFont("b");
  // Paging the other layer clears it and leaves the text window's two sprites. The missing layer
  // 99 is ignored.
  CommandPF(*engine_, Args({kOtherLayer, 99}));
  EXPECT_TRUE(SpritesOf(*other_).empty());
  EXPECT_EQ(SpritesOf(*window_).size(), 2u);
  CommandPF(*engine_, none);
  EXPECT_TRUE(SpritesOf(*window_).empty());
  EXPECT_EQ(window_->CursorY, 5);
  // Each page feed stores one page and updates the screen once.
  EXPECT_EQ(host_.pages, 2);
  EXPECT_EQ(host_.updates, 2);
}

// Through the interpreter, which executes a text instruction again while a text is
// left; each execution adds the auto-mode wait once.
TEST_F(TextOutputTest, InterpreterRunsTheInstructionOncePerStep) {
  std::string sixteenPairs;
  for (int i = 0; i < 16; ++i) sixteenPairs += "10, \"a\", ";
  struct Case {
    std::string call;
    int32_t executions;
  };
  // A trailing lone layer number is ignored, so the longest text "bcd" gives 3 steps. Past sixteen
  // pairs, the extra pair is ignored. The ruby code and 字 make two steps, as do the two characters
  // of the name.
  const std::vector<Case> cases = {
      {"StrOut(\"あいう\")", 3},
      {"StrOut(\"\")", 1},
      {"StrOut(10, \"\", 10, \"あい\")", 2},
      {"StrOut(10, \"a\", 20, \"bcd\", 20)", 3},
      {"StrOut(" + sixteenPairs + "20, \"bcdef\")", 1},
      {"StrOutNWC(\"@r(1,る)字\")", 2},
      {"NameOut(\"名前\")", 2},
  };
  theSystemData.AutoModeCharactorWait = 1;
  engine_->nameWindowLayerNumber = kOtherLayer;
  for (const Case& c : cases) {
    theSystemData.AutoModeCharacterCount = 0;
    ASSERT_TRUE(Run(c.call + ";")) << c.call;
    EXPECT_EQ(theSystemData.AutoModeCharacterCount, c.executions) << c.call;
  }
}

// Through the interpreter: the instruction keeps the read mark of its first execution.
TEST_F(TextOutputTest, AlreadyReadSkipStopsAtTheUnreadPageBreak) {
  // 92 characters are four lines against a three-line page, so there is exactly one page-break
  // wait. The first run is unread and stops skipping there. The second run is read and skips
  // through.
  const std::string script = "ScriptSkipMode(1); AlreadySkipModeSet(); StrOut(\"" + Repeat("あ", 23 * 4) + "\");";
  ASSERT_TRUE(Run(script));
  ASSERT_TRUE(Run(script));
  EXPECT_EQ(host_.skippingSeen, (std::vector<bool>{false, true}));
}

// With the real fonts and compositor: white text on a black window, the ruby in the band
// above the first line.
TEST_F(TextOutputTest, TwoLinesWithRubyComposeInTheirBands) {
  constexpr int32_t kWidth = 320;
  constexpr int32_t kHeight = 120;
  constexpr int32_t kTop = 30;
  const LOGFONTA savedFonts[2] = {FontTable[0].LogFont, FontTable[kRubySlot].LogFont};
  // The face name is converted to Shift-JIS because the font table holds it in that code page.
  const std::string face = platform::Utf8ToShiftJis("ＭＳ ゴシック").value();
  for (int slot : {0, kRubySlot}) {
    SetLogFontFace(FontTable[slot].LogFont, face.c_str());
    FontTable[slot].LogFont.lfHeight = FontTable[slot].LineHeight;
    FontTable[slot].Recreate();
  }
  // Without the size-only renderer, the real fonts draw the glyphs.
  SetFontSlotRenderer(nullptr);
  Paint(window_->Image, kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight, 0));
  window_->Visible = 1;
  window_->TextRect = {10, kTop, 310, 110};
  window_->ResetTextCursor();

  ASSERT_TRUE(Run("StrOut(\"漢字@r(2,かんじ)です\"); LF(); StrOut(\"二行目\");"));
  classSurface screen;
  Paint(screen, kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight, 0));
  ASSERT_TRUE(list_.ComposeAll(screen, {0, 0, kWidth, kHeight}));

  // Rows of the ruby band, the first and the second line.
  const int32_t bands[] = {kTop - 12, kTop, kTop + 24, kTop + 48};
  int inkPerBand[3] = {};
  int inkElsewhere = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      if (ColourAt(screen, x, y) == 0) continue;
      // upper_bound finds the first band start above y, so the band before it holds y. Index -1
      // means above 18, and index 3 means from 78 down.
      const int32_t* band = std::upper_bound(std::begin(bands), std::end(bands), y);
      const auto index = band - std::begin(bands) - 1;
      if (index < 0 || index > 2) {
        ++inkElsewhere;
      } else {
        ++inkPerBand[index];
      }
    }
  }
  EXPECT_GT(inkPerBand[0], 20) << "ruby";
  EXPECT_GT(inkPerBand[1], 100) << "first line";
  EXPECT_GT(inkPerBand[2], 100) << "second line";
  EXPECT_EQ(inkElsewhere, 0);
  for (int slot : {0, kRubySlot}) {
    FontTable[slot].LogFont = savedFonts[slot == 0 ? 0 : 1];
    FontTable[slot].Recreate();
  }
}

}  // namespace
}  // namespace quon_test
