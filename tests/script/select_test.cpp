#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/main_window.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/size_only_renderer.h"
#include "graphics/sprite.h"
#include "platform/core/clock.h"
#include "platform/ui/virtual_keys.h"
#include "script/commands/commands.h"
#include "script/frame_access.h"
#include "script/interpreter.h"
#include "script/key_waits.h"
#include "script/script_loader.h"
#include "script/select_items.h"
#include "script/select_run.h"
#include "script/selecter.h"
#include "script/text_window.h"
#include "script_run_support.h"
#include "shell/already_data.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

constexpr int32_t kChoiceLayer = 30;
constexpr int32_t kItemLayer = 31;
constexpr int32_t kCellLayer = 32;

SelecterOutcome Decided(int32_t id) { return {id, false, false, 0}; }
SelecterOutcome TimedOut() { return {-1, true, false, 0}; }
SelecterOutcome Aborted() { return {-1, false, true, 0}; }

// What an area was when the first wait saw it.
struct AreaSeen {
  int32_t id;
  int32_t kind;
  bool atBrace;  // bodyIndex names a "{"
  bool operator==(const AreaSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AreaSeen& a) {
  return out << "{" << a.id << " kind " << a.kind << (a.atBrace ? " at {" : "") << "}";
}

// Each wait: the test's look at the selecter, then the next outcome of the list (a
// time-out moves the clock on by the wait's time-out). Once the list is empty a wait
// with a time-out times out and one without is aborted with a quit, so no test hangs.
class FakeChoiceHost : public KeyWaitHost {
 public:
  explicit FakeChoiceHost(platform::VirtualClock& clock) : clock_(clock) {}

  SelecterOutcome Wait(classSelecter& selecter, std::optional<uint32_t> timeoutMs) override {
    timeouts.push_back(timeoutMs);
    waitStarts.push_back(clock_.NowMs());
    if (onWait) onWait(selecter);
    if (outcomes.empty()) {
      if (timeoutMs) {
        clock_.Advance(*timeoutMs);
        return TimedOut();
      }
      theSystemData.QuitRequested = 1;
      return Aborted();
    }
    SelecterOutcome outcome = outcomes.front();
    outcomes.pop_front();
    if (outcome.timedOut && timeoutMs) clock_.Advance(*timeoutMs);
    return outcome;
  }
  void UpdateScreen() override {}
  void WaitFrame() override { ++frameWaits; }
  void WriteSnapshot(ScriptEngine&) override { ++snapshots; }
  void WriteSelectPointSave(ScriptEngine&) override { ++selectPointSaves; }
  void ChoiceAppearanceTransition(int32_t type, int32_t duration) override {
    transitions.push_back({type, duration});
  }
  void HistoryView(ScriptEngine&) override { ++historyViews; }
  bool VoiceExists(int32_t voiceId) override { return voiceId == 7 || voiceId == 8; }

  std::deque<SelecterOutcome> outcomes;
  std::function<void(classSelecter&)> onWait;
  std::vector<std::optional<uint32_t>> timeouts;
  std::vector<uint64_t> waitStarts;
  std::vector<std::pair<int32_t, int32_t>> transitions;
  int frameWaits = 0;
  int snapshots = 0;
  int selectPointSaves = 0;
  int historyViews = 0;

 private:
  platform::VirtualClock& clock_;
};


// A sprite as an area shows it: -1 in every field for none.
struct SpriteLook {
  int32_t x = -1;
  int32_t y = -1;
  int64_t color = -1;
  int32_t cell = -1;
  int visible = -1;
  bool operator==(const SpriteLook&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SpriteLook& s) {
  return out << "(" << s.x << "," << s.y << " colour " << std::hex << s.color << std::dec << " cell " << s.cell
             << " visible " << s.visible << ")";
}

SpriteLook LookOf(const classSprite* sprite, bool text) {
  if (sprite == nullptr) return {};
  return {sprite->X, sprite->Y, text ? int64_t{sprite->Color} : -1, text ? -1 : sprite->CellGroup, sprite->Visible};
}

struct AreaLook {
  int32_t id;
  AreaRect rect;
  SpriteLook normal;
  SpriteLook selected;
  SpriteLook disabled;
};

class SelectTest : public ScriptRunTest {
 protected:
  SelectTest() : host_(clock_) {
    SetKeyWaitHost(&host_);
    SetFontSlotRenderer(&renderer_);
    saved_ = SavedLooks{};
    std::copy_n(theSystemData.SelectModeValues, 7, saved_.mode);
    std::copy_n(theSystemData.SelectPositionValues, 5, saved_.position);
    const int32_t mode[7] = {0x030303, 0xFFFFFF, -1, -1, 0, 0, 0};
    const int32_t position[5] = {kChoiceLayer, 0, 0, 0, 30};
    std::copy_n(mode, 7, theSystemData.SelectModeValues);
    std::copy_n(position, 5, theSystemData.SelectPositionValues);
    theSystemData.SelectIDAutoSet = 0;
    theSystemData.SelectOption1 = 0;
    theSystemData.SelectOption2 = 0;
    engine_->selectFunctionMask = 0;
  }

  ~SelectTest() override {
    SetKeyWaitHost(nullptr);
    SetFontSlotRenderer(nullptr);
    SetCommandHandlerForTest(timerStartRow_, nullptr);
    SetCommandHandlerForTest(waitRow_, nullptr);
    engine_->layerList = nullptr;
    engine_->textWindowLayer = nullptr;
    std::copy_n(saved_.mode, 7, theSystemData.SelectModeValues);
    std::copy_n(saved_.position, 5, theSystemData.SelectPositionValues);
    theSystemData.SelectIDAutoSet = 0;
    theSystemData.SaveEnable = 0;
    TimedWaitCounter = 0;
  }

  // A choice layer with its cursor at (0, 0), an item layer and a cell picture of three
  // one-frame groups.
  void UseLayers() {
    list_.CreateLayer(kChoiceLayer)->SetVisible(1);
    list_.CreateLayer(kItemLayer)->SetVisible(1);
    CellTable& cells = list_.CreateLayer(kCellLayer)->Image.cellTable;
    cells.records = {{0, 0, 8, 8, 100, 0, 0, 0}, {8, 0, 8, 8, 100, 0, 0, 0}, {16, 0, 8, 8, 100, 0, 0, 0}};
    cells.recordCount = 3;
    cells.groupCount = 3;
    cells.groupFirstRecord = {0, 1, 2};
    cells.groupRecordCount = {1, 1, 1};
    engine_->layerList = &list_;
  }

  // Runs the script; the areas of the first wait are in areas_.
  void RunChoice(const std::string& script) {
    auto look = host_.onWait;
    host_.onWait = [this, look](classSelecter& selecter) {
      if (!seen_) {
        seen_ = true;
        const ScriptFrame& frame = *engine_->frameTop;
        for (const SelectArea* area = selecter.first; area != nullptr; area = area->next) {
          const bool brace = IsWord(frame, OperandAtCode(frame, area->bodyIndex), "{");
          areas_.push_back({area->id, area->kind, brace});
        }
      }
      if (look) look(selecter);
    };
    Run(script);
  }

  // The script's frame on the stack as at a choice command: next at its first "{".
  ScriptFrame* PushChoice(const std::string& script) {
    WriteScript("choice.qns", script);
    if (!ScriptFramePushFile(*engine_, "choice.qns")) return nullptr;
    ScriptFrame* frame = engine_->frameTop;
    for (int32_t i = 0; i < frame->codeCount; ++i) {
      if (IsWord(*frame, OperandAtCode(*frame, i), "{")) {
        frame->next = i;
        break;
      }
    }
    return frame;
  }

  CommandResult SelectNow(int32_t state) {
    const CommandArguments none;
    engine_->selectState = state;
    CommandResult result = SelectRun(*engine_, none);
    engine_->selectState = 0;
    return result;
  }

  // The looks of the item areas (ids from 0) of the first wait.
  std::vector<AreaLook> LooksOf(const std::string& script, bool text = true) {
    std::vector<AreaLook> looks;
    host_.outcomes = {Decided(0)};
    host_.onWait = [&](classSelecter& selecter) {
      if (!looks.empty()) return;
      for (const SelectArea* area = selecter.first; area != nullptr; area = area->next) {
        if (area->id < 0) continue;
        looks.push_back({area->id, area->rect, LookOf(area->normalSprite, text), LookOf(area->selectedSprite, text),
                         LookOf(area->disabledSprite, text)});
      }
    };
    Run(script);
    host_.onWait = nullptr;
    return looks;
  }

  // The sprites of a layer: position, visibility and, for text, colour.
  std::vector<SpriteLook> SpritesOn(int32_t number, bool text) {
    std::vector<SpriteLook> sprites;
    classGraphicLayer* layer = list_.FindLayer(number);
    for (int32_t i = 0; i < layer->SpriteCount; ++i) {
      if (layer->Sprites[i] != nullptr) sprites.push_back(LookOf(layer->Sprites[i], text));
    }
    return sprites;
  }

  // The handler of a row allowed in interrupt blocks: it takes 100 ms and records when it
  // ran; the one of a row not allowed records too.
  void TimeBlocks() {
    timerStartRow_ = RowOf("TimerStart");
    waitRow_ = RowOf("Wait");
    SetCommandHandlerForTest(timerStartRow_, [](ScriptEngine&, const CommandArguments&) -> CommandResult {
      blockRuns_.push_back(platform::timeGetTime());
      platform::CurrentTimeSource().SleepMs(100);
      return nullptr;
    });
    SetCommandHandlerForTest(waitRow_, [](ScriptEngine&, const CommandArguments&) -> CommandResult {
      ++disallowedRuns_;
      return nullptr;
    });
  }

  static int RowOf(const char* name) {
    for (int row = 0; row < kCommandCount; ++row) {
      if (std::strcmp(CommandTable[row].name, name) == 0) return row;
    }
    return 0;
  }

  struct SavedLooks {
    int32_t mode[7];
    int32_t position[5];
  };

  platform::ScopedVirtualClock clock_{0, 0, true};
  FakeChoiceHost host_;
  SizeOnlyRenderer renderer_;
  classGraphicLayerList list_;
  SavedLooks saved_{};
  bool seen_ = false;
  std::vector<AreaSeen> areas_;
  uint32_t firstBody_ = 0;
  uint32_t secondBody_ = 0;
  int timerStartRow_ = 0;
  int waitRow_ = 0;
  static inline std::vector<uint32_t> blockRuns_;
  static inline int disallowedRuns_ = 0;
};

constexpr const char* kTwoItems =
    "Flag[9] = Select() { Case(\"one\") { Flag[1] = 1; } Case(\"two\") { Flag[1] = 2; } } Flag[2] = 5;";

// Flag[1]: the body run; Flag[2]: what follows the block ran; Flag[9]: the result.
struct OutcomeCase {
  const char* name;
  const char* script;
  std::vector<SelecterOutcome> outcomes;
  int32_t body;
  int32_t result;
  size_t waits;
  uint64_t endsAt;
};

class SelectOutcomes : public SelectTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(SelectOutcomes, GoOnInTheDecidedBodyOrAfterTheBlock) {
  const OutcomeCase& c = GetParam();
  host_.outcomes.assign(c.outcomes.begin(), c.outcomes.end());
  RunChoice(c.script);
  EXPECT_EQ(engine_->Flag[1], c.body);
  EXPECT_EQ(engine_->Flag[2], 5);
  EXPECT_EQ(engine_->Flag[9], c.result);
  EXPECT_EQ(host_.timeouts.size(), c.waits);
  EXPECT_EQ(clock_.NowMs(), c.endsAt);
  EXPECT_EQ(engine_->selectState, 0);
  EXPECT_EQ(host_.selectPointSaves, 1);
  EXPECT_TRUE(BoxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectOutcomes,
    testing::Values(
        // Its entry is due at once: one wait of 0 ms.
        OutcomeCase{"EmptyEndsAtOnce", "Flag[9] = Select() { } Flag[2] = 5;", {}, 0, 0, 1, 0},
        OutcomeCase{"SecondItem", kTwoItems, {Decided(1)}, 2, 2, 1, 0},
        OutcomeCase{"ClickOutsideIsIgnored", kTwoItems, {Decided(-1), Aborted(), Decided(0)}, 1, 1, 3, 0},
        OutcomeCase{"TimeLimitSkipsTheBlock",
                    "Flag[9] = Select(3000) { Case(\"one\") { Flag[1] = 1; } } Flag[2] = 5;",
                    {TimedOut()},
                    0,
                    0,
                    1,
                    3000},
        OutcomeCase{"DecidedBeforeTheTimeLimit",
                    "Flag[9] = Select(3000) { Case(\"one\") { Flag[1] = 1; } } Flag[2] = 5;",
                    {Decided(0)},
                    1,
                    1,
                    1,
                    0}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST_F(SelectTest, TheDecidedBodysBraceIsMarkedReadAndTheSelectIdRecordsTheChoice) {
  host_.outcomes = {Decided(1)};
  RunChoice("SelectID(4); Select() { Case(\"one\") { Flag[1] = 1; } Case(\"two\") { Flag[1] = 2; } } "
            "Flag[3] = SelectID();");
  EXPECT_EQ(engine_->Flag[1], 2);
  EXPECT_EQ(engine_->Flag[3], -1);
  EXPECT_FALSE(IsSelectChoiceTaken(4, 0));
  EXPECT_TRUE(IsSelectChoiceTaken(4, 1));
  // The read marks of the script: of the two bodies only the second's "{" is read.
  uint8_t* marks = nullptr;
  host_.outcomes = {Decided(1)};
  host_.onWait = [&](classSelecter& selecter) {
    marks = engine_->frameTop->readMarks;
    const SelectArea* first = selecter.FindArea(0);
    const SelectArea* second = selecter.FindArea(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    firstBody_ = first->bodyIndex;
    secondBody_ = second->bodyIndex;
  };
  seen_ = false;
  RunChoice("Select() { Case(\"one\") { Flag[1] = 1; } Case(\"two\") { Flag[1] = 2; } }");
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(marks[firstBody_], 0);
  EXPECT_EQ(marks[secondBody_], 1);
}

TEST_F(SelectTest, ARequestAtEntryDoesNothingAndOneDuringTheWaitSkipsTheBlock) {
  ScriptFrame* frame = PushChoice("SelectID(3); MouseSelect() { MouseCase(0, 0, 10, 10) { Flag[1] = 1; } } Flag[2] = 5;");
  ASSERT_NE(frame, nullptr);
  frame->selectId = 3;
  frame->selectIdFlag = 1;
  const int32_t brace = frame->next;
  theSystemData.LoadRequested = 1;
  EXPECT_EQ(SelectNow(2), nullptr);
  EXPECT_EQ(host_.selectPointSaves, 0);
  EXPECT_TRUE(host_.timeouts.empty());
  EXPECT_EQ(theSystemData.LoadRequested, 1);
  EXPECT_EQ(frame->next, brace);
  theSystemData.LoadRequested = 0;

  host_.onWait = [](classSelecter&) { theSystemData.TitleRequested = 1; };
  host_.outcomes = {Aborted()};
  const CommandResult result = SelectNow(2);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->intValue, 0);
  int32_t close = 0;
  ASSERT_TRUE(WordTarget(*frame, *OperandAtCode(*frame, brace), &close));
  EXPECT_EQ(frame->next, close);
  EXPECT_EQ(frame->selectIdFlag, 1);
  EXPECT_FALSE(IsSelectChoiceTaken(3, 0));
}

// Damaged code: an operand index, an argument count and a brace value out of range.
TEST_F(SelectTest, DamagedCodeEndsTheScanCleanly) {
  enum Damage { OperandIndex, ArgumentCount, BraceValue };
  for (const Damage damage : {OperandIndex, ArgumentCount, BraceValue}) {
    ScriptFrame* frame = PushChoice("Select() { Case(\"a\") { Flag[1] = 1; } TimeInterrupt(5) { } }");
    ASSERT_NE(frame, nullptr);
    const int32_t brace = frame->next;
    int32_t caseAt = brace + 1;
    switch (damage) {
      case OperandIndex:
        frame->code[caseAt] = 0x7FFFFFFF;
        break;
      case ArgumentCount:
        frame->code[caseAt + 1] = 0xFFFFFFF0;
        break;
      case BraceValue:
        frame->operands[frame->code[caseAt + 3]].valueOffset = 0x7FFFFFF0;
        break;
    }
    seen_ = false;
    areas_.clear();
    host_.outcomes = {Decided(0), TimedOut()};
    host_.onWait = [&](classSelecter& selecter) {
      if (!seen_) {
        seen_ = true;
        for (const SelectArea* area = selecter.first; area != nullptr; area = area->next) {
          areas_.push_back({area->id, area->kind, false});
        }
      }
    };
    const CommandResult result = SelectNow(1);
    ASSERT_NE(result, nullptr) << damage;
    EXPECT_GE(frame->next, 0);
    EXPECT_LE(frame->next, frame->codeCount);
    ScriptFramePop(*engine_, frame);
    host_.timeouts.clear();
  }
}

TEST_F(SelectTest, MouseSelectChecksRequestsBeforeItSavesAndThenSavesTwice) {
  theSystemData.SaveEnable = 1;
  theSystemData.TitleRequested = 1;
  ScriptFrame* frame = ScriptFramePush(*engine_);
  CommandArguments none;
  EXPECT_EQ(CommandTable[RowOf("MouseSelect")].handler(*engine_, none), nullptr);
  EXPECT_EQ(host_.selectPointSaves, 0);
  EXPECT_EQ(host_.snapshots, 0);
  theSystemData.TitleRequested = 0;
  ScriptFramePop(*engine_, frame);

  host_.outcomes = {Decided(0)};
  RunChoice("MouseSelect() { MouseCase(0, 0, 10, 10) { Flag[1] = 1; } }");
  EXPECT_EQ(engine_->Flag[1], 1);
  EXPECT_EQ(host_.selectPointSaves, 2);
  EXPECT_EQ(host_.snapshots, 1);
}

TEST_F(SelectTest, TheLoopFormStoresOneAfterExactlyTenSeconds) {
  host_.outcomes = {TimedOut()};
  RunChoice("SelectTTELoop(10000) { Case(\"one\") { } }");
  EXPECT_EQ(TimedWaitCounter, 1u);
  host_.outcomes = {TimedOut()};
  RunChoice("SelectTTE(2500) { Case(\"one\") { } }");
  EXPECT_EQ(TimedWaitCounter, 2500u);
  EXPECT_EQ(TimedSelectRunning, 0);
}

// Ids, kinds and bodies of what the scan makes of each item, and the assignment it runs.
TEST_F(SelectTest, TheScanMakesItemsOfDepthOneOnly) {
  host_.outcomes = {Decided(0)};
  RunChoice(
      "Select() {"
      "  Case(\"a\") { if (Flag[5] = 0) { Flag[6] = 1; } Case(\"inner\") { } }"
      "  Case2(0, \"hidden\") { }"
      "  TimeInterrupt(1000) { }"
      "  TimeInterrupt(50);"
      "  IndicateString(\"plain\", 0, 0);"
      "  Flag[4] = 2 + 3;"
      "  KeyCase(13) { }"
      "  Case2(1, \"b\") { }"
      "  Case() { }"
      "  KeyTableCase() { }"
      "  KeyOverNext() { }"
      "}");
  // Ids: a 0, the timed entries 1 and 2 (the second without a block), b 3, the Case
  // without its text 4 (no area), KeyOverNext 5.
  const std::vector<AreaSeen> expected = {
      {-1, AreaRectangle, false}, {0, AreaRectangle, true}, {3, AreaRectangle, true}, {5, AreaRectangle, true}};
  EXPECT_EQ(areas_, expected);
  EXPECT_EQ(engine_->Flag[4], 5);
  EXPECT_EQ(engine_->Flag[6], 1);
  // The time-out of the interrupt entry.
  ASSERT_FALSE(host_.timeouts.empty());
  EXPECT_EQ(host_.timeouts[0], std::optional<uint32_t>(1000));
}

TEST_F(SelectTest, AssignmentsStoreByTheirTargetsKind) {
  host_.outcomes = {Decided(0)};
  RunChoice("Select() { Flag[4] = 7; String[1] = \"no\"; Case(\"a\") { } }");
  EXPECT_EQ(engine_->Flag[4], 7);
  EXPECT_EQ(StringOf(1), "(none)");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Select Calculate To String"});
}

TEST_F(SelectTest, TheChoiceHistoryGrowsAndKeepsItsMarks) {
  struct Mark {
    int32_t count;
    int32_t item;
    uint32_t sizeAfter;
  };
  const Mark marks[] = {{3, 1, 5}, {8, 6, 8}, {8, 9, 8}, {8, 8, 8}, {4, 2, 8}};
  for (const Mark& m : marks) {
    MarkSelectChoiceTaken(12, m.count, m.item, 1);
    const uint8_t* head = theAlreadyData.GetBlock(".SELECT:12", 4);
    const uint32_t size = head[0] | head[1] << 8 | head[2] << 16 | uint32_t{head[3]} << 24;
    EXPECT_EQ(size, m.sizeAfter) << m.count << " " << m.item;
  }
  EXPECT_TRUE(IsSelectChoiceTaken(12, 1));
  EXPECT_TRUE(IsSelectChoiceTaken(12, 6));
  EXPECT_TRUE(IsSelectChoiceTaken(12, 2));
  EXPECT_FALSE(IsSelectChoiceTaken(12, 8));
  EXPECT_FALSE(IsSelectChoiceTaken(12, 9));
  EXPECT_FALSE(IsSelectChoiceTaken(12, 0));
  EXPECT_FALSE(IsSelectChoiceTaken(13, 0));
  // The first marks block stays in the store beside the grown one.
  EXPECT_EQ(theAlreadyData.GetBlock(".SELECT:12", 5)[1], 1);

  // Into the test's folder, the current one.
  theAlreadyData.SetQuiet(true);
  ASSERT_TRUE(theAlreadyData.Save());
  theAlreadyData.Clear();
  theAlreadyData.Load();
  EXPECT_TRUE(IsSelectChoiceTaken(12, 6));
  EXPECT_FALSE(IsSelectChoiceTaken(12, 5));
}

TEST_F(SelectTest, ATimeInterruptRunsOnceAndAnIntervalRepeatsAfterItsOwnTime) {
  TimeBlocks();
  blockRuns_.clear();
  disallowedRuns_ = 0;
  host_.onWait = [&](classSelecter&) {
    if (clock_.NowMs() >= 1800) host_.outcomes = {Decided(0)};
  };
  RunChoice("Select() { Case(\"a\") { Flag[1] = 1; } IntervalInterrupt(500) { TimerStart(); Wait(10); } "
            "TimeInterrupt(1000) { Flag[3] = Flag[3] + 1; } }");
  EXPECT_EQ(blockRuns_, (std::vector<uint32_t>{500, 1100, 1700}));
  EXPECT_EQ(disallowedRuns_, 0);
  EXPECT_EQ(engine_->Flag[3], 1);
  EXPECT_EQ(engine_->Flag[1], 1);
}

// Each wait overshoots its time by a millisecond, as a real one does, so that without a
// wait between runs the block would run again and again; the 50th run gives up.
TEST_F(SelectTest, AnIntervalOfZeroWaitsBetweenRuns) {
  timerStartRow_ = RowOf("TimerStart");
  static int runs = 0;
  runs = 0;
  SetCommandHandlerForTest(timerStartRow_, [](ScriptEngine&, const CommandArguments&) -> CommandResult {
    if (++runs == 50) theSystemData.QuitRequested = 1;
    return nullptr;
  });
  host_.onWait = [&](classSelecter&) {
    clock_.Advance(1);
    if (host_.timeouts.size() == 5) host_.outcomes = {Decided(0)};
  };
  RunChoice("Select() { Case(\"a\") { Flag[1] = 1; } IntervalInterrupt(0) { TimerStart(); } }");
  EXPECT_EQ(engine_->Flag[1], 1);
  // A run after each of the first four waits, the fifth decided.
  EXPECT_EQ(runs, 4);
}

TEST_F(SelectTest, AScriptCalledInAnInterruptEndsInsideItAndTheChoiceGoesOn) {
  WriteScript("sub.qns", "Flag[7] = Flag[7] + 1;");
  host_.onWait = [&](classSelecter&) {
    EXPECT_EQ(engine_->frameTop->callee, nullptr);
    if (host_.timeouts.size() == 2) host_.outcomes = {Decided(1)};
  };
  RunChoice("Select() { TimeInterrupt(100) { ScriptCall(\"sub.qns\"); Flag[8] = 1; } Case(\"b\") { Flag[1] = 2; } }");
  EXPECT_EQ(engine_->Flag[7], 1);
  EXPECT_EQ(engine_->Flag[8], 1);
  EXPECT_EQ(engine_->Flag[1], 2);
}

TEST_F(SelectTest, AMouseChoiceWithoutAreasSleepsUntilItsTime) {
  RunChoice("MouseSelect(2500) { } Flag[2] = 5;");
  EXPECT_TRUE(host_.timeouts.empty());
  EXPECT_EQ(clock_.NowMs(), 2500u);
  EXPECT_EQ(engine_->Flag[2], 5);
}

TEST_F(SelectTest, AnItemWhoseLayerAnInterruptDeletedStillDecides) {
  UseLayers();
  std::vector<const classSprite*> afterBlock;
  host_.onWait = [&](classSelecter& selecter) {
    if (host_.timeouts.size() < 2) return;
    const SelectArea* area = selecter.FindArea(0);
    afterBlock = {area->normalSprite, area->selectedSprite};
    host_.outcomes = {Decided(0)};
  };
  RunChoice("MouseSelect() { MouseCase(0, 0, 10, 10, 31, 32, 0, 0, 0, 1) { Flag[1] = 1; } "
            "TimeInterrupt(100) { GraphicDelete(31); } }");
  EXPECT_EQ(afterBlock, (std::vector<const classSprite*>{nullptr, nullptr}));
  EXPECT_EQ(engine_->Flag[1], 1);
}

bool SameRect(const AreaRect& a, const AreaRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Three items one step apart from (10, 5): the sprites, and rectangles from the position
// alone cut midway between the texts, from the layer's TextRect, or as given.
TEST_F(SelectTest, TextChoicesArePlacedAndGetTheirRectangles) {
  UseLayers();
  classGraphicLayer* layer = list_.FindLayer(kChoiceLayer);
  layer->X = 100;
  layer->Y = 200;
  const int32_t position[5] = {kChoiceLayer, 10, 5, 0, 30};
  std::copy_n(position, 5, theSystemData.SelectPositionValues);
  const int32_t w = theMainWindow.width;
  const char* kThree = "Select() { Case(\"a\") { } Case2(0, \"gap\") { } Case(\"b\") { } Case(\"c\") { } }";

  std::vector<AreaLook> looks = LooksOf(kThree);
  ASSERT_EQ(looks.size(), 3u);
  const AreaRect cut[3] = {{100, 190, 100 + w, 234}, {100, 235, 100 + w, 264}, {100, 265, 100 + w, 310}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(looks[i].normal, (SpriteLook{10, 5 + 30 * i, 0x030303, -1, 1}));
    EXPECT_EQ(looks[i].selected, (SpriteLook{10, 5 + 30 * i, 0xFFFFFF, -1, 0}));
    EXPECT_TRUE(SameRect(looks[i].rect, cut[i])) << looks[i].rect.top << " " << looks[i].rect.bottom;
  }

  layer->TextRect = {0, 0, 300, 100};
  looks = LooksOf(kThree);
  ASSERT_EQ(looks.size(), 3u);
  EXPECT_TRUE(SameRect(looks[1].rect, {100, 230, 400, 265}));

  looks = LooksOf("Select() { Case(\"a\", 50, 60, 1, 2, 3, 4) { } Case(\"b\", -1, 60) { } }");
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_TRUE(SameRect(looks[0].rect, {1, 2, 3, 4}));
  EXPECT_EQ(looks[0].normal.x, 50);
  EXPECT_EQ(looks[0].normal.y, 60);
  // A negative coordinate keeps the place by id.
  EXPECT_EQ(looks[1].normal.x, 10);
  EXPECT_EQ(looks[1].normal.y, 35);
}

// Colours by mode and by the taken state, from the select id or from the read mark.
TEST_F(SelectTest, TakenItemsShowInTheTakenColoursWhereTheyAreSet) {
  UseLayers();
  struct Case {
    const char* name;
    int32_t takenNormal;
    int32_t takenSelected;
    bool autoSet;
    int64_t item1Normal;
    int64_t item1Selected;
  };
  const Case cases[] = {
      {"taken colours", 0x111111, 0x222222, false, 0x111111, 0x222222},
      {"taken colours unset", -1, -1, false, 0x030303, 0xFFFFFF},
      {"only the normal one", 0x111111, -1, false, 0x111111, 0xFFFFFF},
      {"by the read mark", 0x111111, 0x222222, true, 0x111111, 0x222222},
  };
  const std::string script = "SelectID(5); Select() { Case(\"a\") { } Case(\"b\") { } }";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    theAlreadyData.Clear();
    theSystemData.SelectModeValues[2] = c.takenNormal;
    theSystemData.SelectModeValues[3] = c.takenSelected;
    theSystemData.SelectIDAutoSet = c.autoSet ? 1 : 0;
    if (c.autoSet) {
      // A first play of the same script enters the second body, marking its "{".
      host_.outcomes = {Decided(1)};
      Run("Select() { Case(\"a\") { } Case(\"b\") { } }");
    } else {
      MarkSelectChoiceTaken(5, 2, 1, 1);
    }
    const std::vector<AreaLook> looks =
        LooksOf(c.autoSet ? "Select() { Case(\"a\") { } Case(\"b\") { } }" : script);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0].normal.color, 0x030303);
    EXPECT_EQ(looks[0].selected.color, 0xFFFFFF);
    EXPECT_EQ(looks[1].normal.color, c.item1Normal);
    EXPECT_EQ(looks[1].selected.color, c.item1Selected);
  }
}

TEST_F(SelectTest, ModeTwoDrawsTheTextAndAHighlightCellAndModeOneNothing) {
  UseLayers();
  theSystemData.SelectModeValues[4] = 2;
  theSystemData.SelectModeValues[5] = kCellLayer;
  theSystemData.SelectModeValues[6] = 1;
  std::vector<AreaLook> looks = LooksOf("Select() { Case(\"a\") { } IndicateString(\"x\", 0, 0); }", false);
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(looks[0].normal, SpriteLook{});
  EXPECT_EQ(looks[0].selected, (SpriteLook{0, 0, -1, 1, 0}));

  theSystemData.SelectModeValues[4] = 1;
  looks = LooksOf("Select() { Case(\"a\") { } }");
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(looks[0].normal, SpriteLook{});
  EXPECT_EQ(looks[0].selected, SpriteLook{});
}

TEST_F(SelectTest, SelectModeTakesItsColoursInItsOwnOrder) {
  struct Case {
    std::vector<int32_t> arguments;
    std::vector<int32_t> values;
  };
  const std::vector<int32_t> start = {1, 2, 3, 4, 0, 5, 6};
  const Case cases[] = {
      {{0, 10, 20, 30, 40}, {20, 10, 40, 30, 0, 5, 6}},
      {{0}, {-1, 0xF2D51F, -1, -1, 0, 5, 6}},
      {{1}, {1, 2, 3, 4, 1, 5, 6}},
      {{2}, {1, 2, 3, 4, 2, 5, 6}},
      {{2, 20, 3}, {1, 2, 3, 4, 2, 20, 3}},
      {{7}, start},
      {{}, start},
  };
  for (const Case& c : cases) {
    std::copy(start.begin(), start.end(), theSystemData.SelectModeValues);
    CommandArguments arguments;
    arguments.count = static_cast<uint32_t>(c.arguments.size());
    for (size_t i = 0; i < c.arguments.size(); ++i) {
      arguments.items[i].kind = ScriptOperandKind::IntegerConstant;
      arguments.items[i].value = ArgumentValue::Integer;
      arguments.items[i].integer = c.arguments[i];
    }
    CommandSelectMode(*engine_, arguments);
    EXPECT_EQ(std::vector<int32_t>(theSystemData.SelectModeValues, theSystemData.SelectModeValues + 7), c.values)
        << testing::PrintToString(c.arguments);
  }
}

TEST_F(SelectTest, PlainTextsAreCentredOnTheirPoint) {
  UseLayers();
  LooksOf("Select() { IndicateString(\"abcd\", 320, 40); IndicateStringC(\"abcd\", 320, 80); Case(\"a\") { } }");
  const std::vector<SpriteLook> sprites = SpritesOn(kChoiceLayer, true);
  // Deleted when the choice ended; the looks are taken from the first wait.
  EXPECT_TRUE(sprites.empty());
  std::vector<SpriteLook> shown;
  host_.outcomes = {Decided(0)};
  host_.onWait = [&](classSelecter&) {
    if (shown.empty()) shown = SpritesOn(kChoiceLayer, true);
  };
  Run("Select() { IndicateString(\"abcd\", 320, 40); IndicateStringC(\"abcd\", 320, 80); }");
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], (SpriteLook{320, 40, 0x030303, -1, 1}));
  // Four bytes of 12: the middle of its 48 at 320.
  EXPECT_EQ(shown[1], (SpriteLook{296, 80, 0x030303, -1, 1}));
}

TEST_F(SelectTest, MouseItemsTakeTheirFlagsCellsAndStates) {
  UseLayers();
  // The areas with their sprites' looks, taken while the sprites exist.
  struct Seen {
    SelectArea area;
    SpriteLook normal;
    SpriteLook selected;
    SpriteLook disabled;
  };
  std::vector<Seen> areas;
  host_.outcomes = {Decided(0)};
  host_.onWait = [&](classSelecter& selecter) {
    if (!areas.empty()) return;
    for (const SelectArea* area = selecter.first; area != nullptr; area = area->next) {
      areas.push_back({*area, LookOf(area->normalSprite, false), LookOf(area->selectedSprite, false),
                       LookOf(area->disabledSprite, false)});
    }
  };
  MarkSelectChoiceTaken(2, 4, 2, 1);
  Run("SelectID(2); MouseSelect() {"
      " MouseCase(0, 0, 10, 10, 31, 32, 0, 0, 0, 1, 7, 9, 0x4F) { }"
      " MouseCase2(0, 20, 0, 30, 10, 31, 32, 20, 0, 0, 1, 2, -1, -1, 0x40) { }"
      " MouseCase2Already(1, 40, 0, 50, 10, 31, 32, 40, 0, 0, 1, 2, 2, 1, 0, 8) { }"
      " MouseKeyCase(4, 1) { }"
      "}");
  ASSERT_EQ(areas.size(), 4u);
  const SelectArea& mouse = areas[0].area;
  EXPECT_EQ(mouse.showSelectCursor, 0);
  EXPECT_EQ(mouse.noHoverLink, 1);
  EXPECT_EQ(mouse.noDecide, 1);
  EXPECT_EQ(mouse.skipInNavigation, 1);
  EXPECT_EQ(mouse.hoverDecides, 1);
  EXPECT_EQ(mouse.selectSound, 7);
  EXPECT_EQ(mouse.decideSound, kNoAreaSound) << "voice 9 does not exist";
  EXPECT_EQ(areas[0].normal, (SpriteLook{0, 0, -1, 0, 1}));
  EXPECT_EQ(areas[0].selected, (SpriteLook{0, 0, -1, 1, 0}));

  const SelectArea& disabled = areas[1].area;
  EXPECT_EQ(disabled.disabled, 1);
  EXPECT_EQ(disabled.showSelectCursor, 0);
  EXPECT_EQ(disabled.hoverDecides, 0) << "0x40 is MouseCase's alone";
  EXPECT_EQ(areas[1].normal.visible, 0);
  EXPECT_EQ(areas[1].disabled, (SpriteLook{20, 0, -1, 2, 1}));

  // Item 2 was taken: the taken cells, in the order normal, selected, disabled.
  EXPECT_EQ(areas[2].normal.cell, 2);
  EXPECT_EQ(areas[2].selected.cell, 1);
  EXPECT_EQ(areas[2].disabled.cell, 0);
  EXPECT_EQ(areas[2].area.selectSound, 8);

  // A second argument alone: the button everywhere.
  const SelectArea& wheel = areas[3].area;
  EXPECT_EQ(wheel.kind, AreaMouse);
  EXPECT_EQ(wheel.button, AreaWheelUp);
  EXPECT_TRUE(SameRect(wheel.rect, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
  EXPECT_EQ(wheel.skipInNavigation, 0);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SelectTest, MissingLayersShowTheirBoxesOnlyForTheItemsThatReportThem) {
  UseLayers();
  host_.outcomes = {Decided(0)};
  Run("MouseSelect() {"
      " MouseCase(0, 0, 10, 10, 40, 32, 0, 0, 0, 1) { }"
      " MouseCase2(1, 0, 0, 10, 10, 31, 41, 0, 0, -1, -1, 2) { }"
      " MouseCase(0, 0, 10, 10, 40, 32, 0, 0, -1, -1) { }"
      " MouseKeyCase(1, 0, 0, 10, 10, 40, 41, 0, 0, 0, 1) { }"
      " AlreadyIndicatePreceding(31, 42, 0, 1) { }"
      "}");
  const std::vector<std::string> expected = {
      "Display Graphic Layer Not Found\n\nCommand[MouseCase]\nScripte[start.qns]\n\nGraphicLayerNumber[40]\n"
      "SelectLine[1]",
      "Sprite Base Graphic Layer Not Found\n\nCommand[MouseCase]\nScripte[start.qns]\n\nGraphicLayerNumber[41]\n"
      "SelectLine[2]",
      "Sprite Base Graphic Layer Not Found\n\nCommand[AlreadyIndicatePreceding]\nScripte[start.qns]\n\n"
      "GraphicLayerNumber[42]\nSelectLine[5]"};
  EXPECT_EQ(BoxTexts(), expected);
}

TEST_F(SelectTest, AlreadyIndicatePrecedingShowsWhetherTheItemBeforeWasTaken) {
  UseLayers();
  MarkSelectChoiceTaken(6, 4, 0, 1);
  std::vector<SpriteLook> shown;
  host_.outcomes = {Decided(0)};
  host_.onWait = [&](classSelecter&) {
    if (shown.empty()) shown = SpritesOn(kItemLayer, false);
  };
  Run("SelectID(6); Select() { Case(\"a\") { } AlreadyIndicatePreceding(31, 32, 0, 1) { }"
      " Case(\"b\") { } AlreadyIndicatePreceding(31, 32, 100, 7, 0, 1) { } }");
  // The first beside the taken item at its place, the second at its point for the
  // item not taken.
  EXPECT_EQ(shown, (std::vector<SpriteLook>{{0, 0, -1, 1, 1}, {100, 7, -1, 0, 1}}));
}

// The player's messages given straight to the selecter a choice built, as its hook gets
// them; the wait then ends with what they decided.
class SelectInputTest : public SelectTest {
 protected:
  using Input = std::function<void(classSelecter&)>;

  // The decided id (or -1) of the choice's first wait after the input.
  void Give(Input input) {
    host_.outcomes.clear();
    host_.onWait = [this, input](classSelecter& selecter) {
      if (given_) return;
      given_ = true;
      selecter.event = std::make_unique<platform::Event>(true, false);
      input(selecter);
      const bool ended = selecter.event->IsSet();
      host_.outcomes = {ended && selecter.chosen != nullptr ? Decided(selecter.chosen->id) : Aborted()};
    };
  }

  static void Send(classSelecter& selecter, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) {
    selecter.OnMessage(nullptr, message, wParam, lParam);
  }
  static void Key(classSelecter& selecter, uint32_t key) { Send(selecter, platform::WM_KEYDOWN, key, 1); }
  static void Move(classSelecter& selecter, int x, int y) {
    Send(selecter, platform::WM_MOUSEMOVE, 0, platform::PointToLParam(x, y));
  }
  static int32_t CurrentId(const classSelecter& selecter) {
    return selecter.current != nullptr ? selecter.current->id : INT32_MIN;
  }

  bool given_ = false;
};

constexpr const char* kThreeTexts =
    "Select() { Case(\"a\") { Flag[1] = 1; } Case(\"b\") { Flag[1] = 2; } Case(\"c\") { Flag[1] = 3; } "
    "KeyOverNext() { Flag[1] = 4; } }";

TEST_F(SelectInputTest, ThePointerShowsTheSelectedSpriteAndAClickDecides) {
  UseLayers();
  std::vector<int> shown;
  Give([&](classSelecter& selecter) {
    Move(selecter, 50, 40);
    const SelectArea* second = selecter.FindArea(1);
    shown = {second->normalSprite->Visible, second->selectedSprite->Visible, CurrentId(selecter)};
    Send(selecter, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::PointToLParam(50, 40));
  });
  RunChoice(kThreeTexts);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(engine_->Flag[1], 2);
}

struct KeyCase {
  const char* name;
  std::vector<uint32_t> keys;
  std::vector<uint32_t> nextKeys;  // SelectNextKeys
  int32_t body;
};

class SelectKeys : public SelectInputTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(SelectKeys, MoveAndDecide) {
  const KeyCase& c = GetParam();
  UseLayers();
  const KeyCodeList saved(theSystemData.SelectNextKeys);
  std::vector<int32_t> values(c.nextKeys.begin(), c.nextKeys.end());
  theSystemData.SelectNextKeys.SetFromValues(values.data(), static_cast<uint32_t>(values.size()));
  theSystemData.DecideKeys.SetOne(platform::VK_RETURN);
  Give([&](classSelecter& selecter) {
    for (uint32_t key : c.keys) Key(selecter, key);
  });
  RunChoice(kThreeTexts);
  theSystemData.SelectNextKeys = saved;
  EXPECT_EQ(engine_->Flag[1], c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectKeys,
    testing::Values(KeyCase{"DownDownReturn", {40, 40, 13}, {}, 2},
                    KeyCase{"DownUpReturn", {40, 40, 38, 13}, {}, 1},
                    KeyCase{"PastTheLastIntoKeyOverNext", {40, 40, 40, 40}, {}, 4},
                    KeyCase{"RightAfterItBecameTheNextKey", {39, 39, 13}, {39}, 2},
                    KeyCase{"DownIsNoLongerOne", {40, 40, 39, 13}, {39}, 1}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(SelectInputTest, AKeySequenceDecidesOnlyInItsOrder) {
  for (const bool inOrder : {true, false}) {
    given_ = false;
    engine_->Flag[2] = 0;
    const std::vector<uint32_t> keys =
        inOrder ? std::vector<uint32_t>{38, 38, 40, 40} : std::vector<uint32_t>{38, 40, 38, 40};
    Give([&](classSelecter& selecter) {
      for (uint32_t key : keys) Key(selecter, key);
    });
    RunChoice("Select() { KeyTableCase(38, 38, 40, 40) { Flag[2] = 1; } }");
    EXPECT_EQ(engine_->Flag[2], inOrder ? 1 : 0) << inOrder;
  }
}

TEST_F(SelectInputTest, TheWheelsDirectionPicksItsItem) {
  for (const int delta : {120, -120}) {
    given_ = false;
    engine_->Flag[1] = 0;
    Give([&](classSelecter& selecter) {
      const auto wParam = static_cast<platform::WPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16);
      Send(selecter, platform::WM_MOUSEWHEEL, wParam, platform::PointToLParam(5, 5));
    });
    RunChoice("MouseSelect() { MouseKeyCase(4) { Flag[1] = 4; } MouseKeyCase(5) { Flag[1] = 5; } }");
    EXPECT_EQ(engine_->Flag[1], delta > 0 ? 4 : 5) << delta;
  }
}

// A right click leaves for the sub-menu with the choice on screen; when the sub-menu
// ends the choice runs again, its old sprites gone.
TEST_F(SelectInputTest, TheSubMenuKeepsTheChoiceOnScreenUntilItRunsAgain) {
  UseLayers();
  engine_->selectFunctionMask = kWaitSubMenu;
  static classGraphicLayerList* list = nullptr;
  static int spritesInMenu = 0;
  list = &list_;
  timerStartRow_ = RowOf("TimerStart");
  SetCommandHandlerForTest(timerStartRow_, [](ScriptEngine&, const CommandArguments&) -> CommandResult {
    classGraphicLayer* layer = list->FindLayer(kChoiceLayer);
    spritesInMenu = 0;
    for (int32_t i = 0; i < layer->SpriteCount; ++i) spritesInMenu += layer->Sprites[i] != nullptr;
    return nullptr;
  });
  WriteScript("menu.qns", "TimerStart(); Flag[7] = 1;");
  int spritesAgain = -1;
  Give([&](classSelecter& selecter) {
    Send(selecter, platform::WM_RBUTTONDOWN, 0, platform::PointToLParam(5, 5));
  });
  auto give = host_.onWait;
  host_.onWait = [&, give](classSelecter& selecter) {
    if (!given_) {
      give(selecter);
      return;
    }
    classGraphicLayer* layer = list_.FindLayer(kChoiceLayer);
    spritesAgain = 0;
    for (int32_t i = 0; i < layer->SpriteCount; ++i) spritesAgain += layer->Sprites[i] != nullptr;
    host_.outcomes = {Decided(0)};
  };
  RunChoice("SubMenuScript(\"menu.qns\"); SubMenuEnableMode(1); Select() { Case(\"a\") { Flag[1] = 1; } }");
  EXPECT_EQ(spritesInMenu, 2);
  EXPECT_EQ(engine_->Flag[7], 1);
  EXPECT_EQ(spritesAgain, 2);
  EXPECT_EQ(engine_->Flag[1], 1);
  EXPECT_EQ(host_.snapshots, 1);
}

}  // namespace
}  // namespace quon_test
