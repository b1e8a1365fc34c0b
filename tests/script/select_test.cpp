/*
 * Tests of running a choice: which body runs after each outcome, the result and select id, read
 * marks and the taken-item store, requests at entry or during the wait, damaged code, saves, timed
 * forms, what the scan makes of a block, interrupt blocks, transitions, system functions, area
 * scripts and the starting highlight. The fake host answers each wait from its outcome list and
 * calls onWait with the selecter first, where tests look at areas or change the outcome list. The
 * input tests at the end send window messages straight to the selecter's OnMessage and turn what
 * it decided into the wait's outcome.
 */
#include <gtest/gtest.h>

#include "select_fixture.h"

namespace quon_test {
namespace {

// Each body sets Flag[1] to its place, and the statement after the block sets Flag[2], so a test
// can see both the body and what follows.
constexpr const char* kTwoItems =
    "Flag[9] = Select() { Case(\"one\") { Flag[1] = 1; } Case(\"two\") { Flag[1] = 2; } } Flag[2] = 5;";

// Flag[1]: the body run; Flag[2]: what follows the block ran; Flag[9]: the result.
struct OutcomeCase {
  const char* name;
  const char* script;
  std::vector<SelecterOutcome> outcomes;
  // Expected Flag[1], the body that ran, or 0 for none.
  int32_t body;
  // Expected Flag[9], the value the choice returns.
  int32_t result;
  // Expected number of waits; each Wait call records its time-out, so the count of time-outs is
  // the count of waits.
  size_t waits;
  // Expected virtual time in ms, moved on only by waits that timed out.
  uint64_t endsAt;
};

class SelectOutcomes : public SelectTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(SelectOutcomes, GoOnInTheDecidedBodyOrAfterTheBlock) {
  const OutcomeCase& c = GetParam();
  // A copy, because the host pops the outcomes as it uses them.
  host_.outcomes.assign(c.outcomes.begin(), c.outcomes.end());
  RunChoice(c.script);
  EXPECT_EQ(engine_->Flag[1], c.body);
  EXPECT_EQ(engine_->Flag[2], 5);
  EXPECT_EQ(engine_->Flag[9], c.result);
  EXPECT_EQ(host_.timeouts.size(), c.waits);
  EXPECT_EQ(clock_.NowMs(), c.endsAt);
  // The select state is back to 0 once the choice is over.
  EXPECT_EQ(engine_->selectState, 0);
  // Each case runs one choice, which saves its select point once.
  EXPECT_EQ(host_.selectPointSaves, 1);
  EXPECT_TRUE(BoxTexts().empty());
}

// ClickOutsideIsIgnored shows that a decided -1 and an abort without a request both lead to
// another wait, so the third wait decides item 0. TimeLimitSkipsTheBlock ends at 3000 because the
// host moves the clock by the time-out of a wait that timed out.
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

// Flag[3] reads -1 because the select id is no longer set after the choice.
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
  // A second run without SelectID, which looks at the read marks during the wait.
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
  // Lets RunChoice record the areas again for this run.
  seen_ = false;
  RunChoice("Select() { Case(\"one\") { Flag[1] = 1; } Case(\"two\") { Flag[1] = 2; } }");
  ASSERT_NE(marks, nullptr);
  // Read marks are indexed by code position, so each area's bodyIndex points at its own "{".
  EXPECT_EQ(marks[firstBody_], 0);
  EXPECT_EQ(marks[secondBody_], 1);
}

TEST_F(SelectTest, ARequestAtEntryDoesNothingAndOneDuringTheWaitSkipsTheBlock) {
  // PushChoice leaves the frame at the block's "{" without running SelectID, so the id and its
  // flag are set by hand below.
  ScriptFrame* frame = PushChoice("SelectID(3); MouseSelect() { MouseCase(0, 0, 10, 10) { Flag[1] = 1; } } Flag[2] = 5;");
  ASSERT_NE(frame, nullptr);
  frame->selectId = 3;
  frame->selectIdFlag = 1;
  const int32_t brace = frame->next;
  // A load requested before the choice starts makes it return at once with no result, no save and
  // no wait. The request stays set and the frame does not move.
  theSystemData.LoadRequested = 1;
  EXPECT_EQ(SelectNow(2), nullptr);
  EXPECT_EQ(host_.selectPointSaves, 0);
  EXPECT_TRUE(host_.timeouts.empty());
  EXPECT_EQ(theSystemData.LoadRequested, 1);
  EXPECT_EQ(frame->next, brace);
  theSystemData.LoadRequested = 0;

  // A title request made during the wait, together with the aborted wait, ends the choice with 0
  // and moves next to the block's closing brace.
  host_.onWait = [](classSelecter&) { theSystemData.TitleRequested = 1; };
  host_.outcomes = {Aborted()};
  const CommandResult result = SelectNow(2);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->intValue, 0);
  int32_t close = 0;
  ASSERT_TRUE(WordTarget(*frame, *OperandAtCode(*frame, brace), &close));
  EXPECT_EQ(frame->next, close);
  // The select id stays set, but no item is recorded as taken.
  EXPECT_EQ(frame->selectIdFlag, 1);
  EXPECT_FALSE(IsSelectChoiceTaken(3, 0));
}

// Damaged code: an operand index, an argument count and a brace value out of range.
TEST_F(SelectTest, DamagedCodeEndsTheScanCleanly) {
  enum Damage { OperandIndex, ArgumentCount, BraceValue };
  // Each damage is applied to a newly pushed copy of the script.
  for (const Damage damage : {OperandIndex, ArgumentCount, BraceValue}) {
    ScriptFrame* frame = PushChoice("Select() { Case(\"a\") { Flag[1] = 1; } TimeInterrupt(5) { } }");
    ASSERT_NE(frame, nullptr);
    const int32_t brace = frame->next;
    int32_t caseAt = brace + 1;
    switch (damage) {
      case OperandIndex:
        // Overwrites the word just after the "{" with an operand index far out of range.
        frame->code[caseAt] = 0x7FFFFFFF;
        break;
      case ArgumentCount:
        frame->code[caseAt + 1] = 0xFFFFFFF0;
        break;
      case BraceValue:
        // Follows the operand index stored three words after the "{" and moves that operand's
        // value offset out of range.
        frame->operands[frame->code[caseAt + 3]].valueOffset = 0x7FFFFFF0;
        break;
    }
    seen_ = false;
    areas_.clear();
    // Decided(0) for when an item survives the damage, then TimedOut for when the scan kept only
    // the interrupt.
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
    // Whatever the damage, next stays inside the frame's code, the end included.
    EXPECT_GE(frame->next, 0);
    EXPECT_LE(frame->next, frame->codeCount);
    // Popped so that the next damage starts from a new frame.
    ScriptFramePop(*engine_, frame);
    host_.timeouts.clear();
  }
}

TEST_F(SelectTest, MouseSelectChecksRequestsBeforeItSavesAndThenSavesTwice) {
  theSystemData.SaveEnable = 1;
  // A title request already set when MouseSelect starts makes it return before it saves anything.
  theSystemData.TitleRequested = 1;
  // An empty frame is enough, because the handler returns before it reads any code.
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
  // An ordinary MouseSelect saves its select point twice and takes one snapshot.
  EXPECT_EQ(host_.selectPointSaves, 2);
  EXPECT_EQ(host_.snapshots, 1);
}

TEST_F(SelectTest, TheLoopFormStoresOneAfterExactlyTenSeconds) {
  // The host moves the clock 10000 ms when it times out the loop form's wait.
  host_.outcomes = {TimedOut()};
  RunChoice("SelectTTELoop(10000) { Case(\"one\") { } }");
  EXPECT_EQ(TimedWaitCounter, 1u);
  host_.outcomes = {TimedOut()};
  RunChoice("SelectTTE(2500) { Case(\"one\") { } }");
  // The plain form stores 2500, its full time; neither form leaves the timed select marked as
  // running.
  EXPECT_EQ(TimedWaitCounter, 2500u);
  EXPECT_EQ(TimedSelectRunning, 0);
}

// Ids, kinds and bodies of what the scan makes of each item, and the assignment it runs.
TEST_F(SelectTest, TheScanMakesItemsOfDepthOneOnly) {
  host_.outcomes = {Decided(0)};
  // Case("inner") sits at depth two inside a's body, so it is not an item. The assignment Flag[4]
  // = 2 + 3 runs while the block is scanned.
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
  // Flag[6] shows that the if inside a's body ran after item 0 was decided.
  EXPECT_EQ(engine_->Flag[6], 1);
  // The time-out of the interrupt entry.
  ASSERT_FALSE(host_.timeouts.empty());
  // The first wait is limited by the 1000 ms of TimeInterrupt.
  EXPECT_EQ(host_.timeouts[0], std::optional<uint32_t>(1000));
}

TEST_F(SelectTest, AssignmentsStoreByTheirTargetsKind) {
  host_.outcomes = {Decided(0)};
  RunChoice("Select() { Flag[4] = 7; String[1] = \"no\"; Case(\"a\") { } }");
  EXPECT_EQ(engine_->Flag[4], 7);
  // An assignment to a String inside a choice block stores nothing and shows an error box.
  EXPECT_EQ(StringOf(1), "(none)");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Select Calculate To String"});
}

TEST_F(SelectTest, TheChoiceHistoryGrowsAndKeepsItsMarks) {
  struct Mark {
    int32_t count;
    int32_t item;
    uint32_t sizeAfter;
  };
  // Each entry is (item count, item marked, block size after). Marking items 9 and 8 with a count
  // of 8 leaves the size at 8, and the smaller count of 4 does not shrink the block.
  const Mark marks[] = {{3, 1, 5}, {8, 6, 8}, {8, 9, 8}, {8, 8, 8}, {4, 2, 8}};
  for (const Mark& m : marks) {
    MarkSelectChoiceTaken(12, m.count, m.item, 1);
    const uint8_t* head = theAlreadyData.GetBlock(".SELECT:12", 4);
    // Reads the size little-endian from the first four bytes; the uint32_t on the top byte keeps
    // the shift by 24 unsigned.
    const uint32_t size = head[0] | head[1] << 8 | head[2] << 16 | uint32_t{head[3]} << 24;
    EXPECT_EQ(size, m.sizeAfter) << m.count << " " << m.item;
  }
  EXPECT_TRUE(IsSelectChoiceTaken(12, 1));
  EXPECT_TRUE(IsSelectChoiceTaken(12, 6));
  EXPECT_TRUE(IsSelectChoiceTaken(12, 2));
  EXPECT_FALSE(IsSelectChoiceTaken(12, 8));
  // Items 8 and 9 were at or past the count of 8, so they were not recorded.
  EXPECT_FALSE(IsSelectChoiceTaken(12, 9));
  EXPECT_FALSE(IsSelectChoiceTaken(12, 0));
  EXPECT_FALSE(IsSelectChoiceTaken(13, 0));
  // The first marks block stays in the store beside the grown one.
  EXPECT_EQ(theAlreadyData.GetBlock(".SELECT:12", 5)[1], 1);

  // Into the test's folder, the current one.
  theAlreadyData.SetQuiet(true);
  // Saves and reloads the store to show that the marks survive a round trip.
  ASSERT_TRUE(theAlreadyData.Save());
  theAlreadyData.Clear();
  theAlreadyData.Load();
  EXPECT_TRUE(IsSelectChoiceTaken(12, 6));
  EXPECT_FALSE(IsSelectChoiceTaken(12, 5));
}

TEST_F(SelectTest, ATimeInterruptRunsOnceAndAnIntervalRepeatsAfterItsOwnTime) {
  // TimerStart records the time and sleeps 100 ms; Wait, which is not allowed in interrupt blocks,
  // only counts its runs.
  TimeBlocks();
  blockRuns_.clear();
  disallowedRuns_ = 0;
  host_.onWait = [&](classSelecter&) {
    // The decision is made once the clock reaches 1800, after the third interval run.
    if (clock_.NowMs() >= 1800) host_.outcomes = {Decided(0)};
  };
  RunChoice("Select() { Case(\"a\") { Flag[1] = 1; } IntervalInterrupt(500) { TimerStart(); Wait(10); } "
            "TimeInterrupt(1000) { Flag[3] = Flag[3] + 1; } }");
  // 500 ms after the start, then 500 ms after each run has ended: 500 + 100 + 500 = 1100, then
  // 1700. The Wait(10) in the same block never runs.
  EXPECT_EQ(blockRuns_, (std::vector<uint32_t>{500, 1100, 1700}));
  EXPECT_EQ(disallowedRuns_, 0);
  // TimeInterrupt ran only once even though the choice lasted past 1000 ms twice over.
  EXPECT_EQ(engine_->Flag[3], 1);
  EXPECT_EQ(engine_->Flag[1], 1);
}

// Each wait overshoots its time by a millisecond, as a real one does, so that without a
// wait between runs the block would run again and again; the 50th run gives up.
TEST_F(SelectTest, AnIntervalOfZeroWaitsBetweenRuns) {
  timerStartRow_ = RowOf("TimerStart");
  // Static so that the capture-free handler can count the runs; the quit at 50 runs stops the test
  // if it loops.
  static int runs = 0;
  runs = 0;
  SetCommandHandlerForTest(timerStartRow_, [](ScriptEngine&, const CommandArguments&) -> CommandResult {
    if (++runs == 50) theSystemData.QuitRequested = 1;
    return nullptr;
  });
  host_.onWait = [&](classSelecter&) {
    clock_.Advance(1);
    // The fifth wait decides item 0.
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
    // A script called from the interrupt block has ended before each wait, so no callee is left
    // pending.
    EXPECT_EQ(engine_->frameTop->callee, nullptr);
    // The timed entry takes id 0, so b is decided as id 1 on the second wait, after the interrupt
    // has run.
    if (host_.timeouts.size() == 2) host_.outcomes = {Decided(1)};
  };
  RunChoice("Select() { TimeInterrupt(100) { ScriptCall(\"sub.qns\"); Flag[8] = 1; } Case(\"b\") { Flag[1] = 2; } }");
  EXPECT_EQ(engine_->Flag[7], 1);
  EXPECT_EQ(engine_->Flag[8], 1);
  EXPECT_EQ(engine_->Flag[1], 2);
}

TEST_F(SelectTest, AMouseChoiceWithoutAreasSleepsUntilItsTime) {
  RunChoice("MouseSelect(2500) { } Flag[2] = 5;");
  // With no areas there is no wait at all; the virtual clock moves on by the full 2500 ms.
  EXPECT_TRUE(host_.timeouts.empty());
  EXPECT_EQ(clock_.NowMs(), 2500u);
  EXPECT_EQ(engine_->Flag[2], 5);
}

TEST_F(SelectTest, AnItemWhoseLayerAnInterruptDeletedStillDecides) {
  UseLayers();
  std::vector<const classSprite*> afterBlock;
  host_.onWait = [&](classSelecter& selecter) {
    // The first wait has no outcome and times out after 100 ms, which runs the interrupt that
    // deletes layer 31.
    if (host_.timeouts.size() < 2) return;
    const SelectArea* area = selecter.FindArea(0);
    afterBlock = {area->normalSprite, area->selectedSprite};
    host_.outcomes = {Decided(0)};
  };
  RunChoice("MouseSelect() { MouseCase(0, 0, 10, 10, 31, 32, 0, 0, 0, 1) { Flag[1] = 1; } "
            "TimeInterrupt(100) { GraphicDelete(31); } }");
  // The area lost both sprites with the layer and still decides, which runs its body.
  EXPECT_EQ(afterBlock, (std::vector<const classSprite*>{nullptr, nullptr}));
  EXPECT_EQ(engine_->Flag[1], 1);
}

constexpr int32_t kTextLayer = 33;

// A choice that finds drawing frozen appears by a transition: the first one right after
// a load, else the one SelectTransitionSet gave; without the freeze by none. A frame
// passes before the wait, and after it unless the script froze drawing itself.
TEST_F(SelectTest, TheChoiceAppearsByItsTransitionOnlyFromFrozenDrawing) {
  UseLayers();
  struct Case {
    const char* name;
    const char* freeze;
    uint8_t loadPending;
    const char* transition;
    std::vector<std::pair<int32_t, int32_t>> transitions;
    int frameWaits;
  };
  const Case cases[] = {
      {"right after a load", "DrawStop();\n", 1, "SelectTransitionSet(5, 300);\n", {{1, -1}}, 1},
      {"type and duration", "DrawStop();\n", 0, "SelectTransitionSet(5, 300);\n", {{5, 300}}, 1},
      {"type alone", "DrawStop();\n", 0, "SelectTransitionSet(4);\n", {{4, -1}}, 1},
      {"type 0", "DrawStop();\n", 0, "SelectTransitionSet();\n", {}, 1},
      {"drawing not frozen", "", 1, "SelectTransitionSet(5, 300);\n", {}, 2},
  };
  for (const Case& c : cases) {
    host_.transitions.clear();
    host_.frameWaits = 0;
    // loadTransitionPending set to 1 marks a load that happened just before; the first case shows
    // it takes precedence over SelectTransitionSet.
    engine_->loadTransitionPending = c.loadPending;
    host_.outcomes = {Decided(0)};
    RunChoice(std::string(c.transition) + c.freeze + "Select() {\n  Case(\"a\") {\n  }\n}\n");
    // Ends the transition the case may have started, so the next case starts without one.
    theGameWindow.transitionRunning = 0;
    EXPECT_EQ(host_.transitions, c.transitions) << c.name;
    EXPECT_EQ(host_.frameWaits, c.frameWaits) << c.name;
    // The pending load mark is cleared only when a transition ran.
    EXPECT_EQ(engine_->loadTransitionPending, c.transitions.empty() ? c.loadPending : 0) << c.name;
  }
}

// The system functions decided in a choice (ids after its one item: backlog 1, window
// erase 2, skip 3, auto 4, already-read skip 5) run only while the text window shows,
// and the choice waits again. With AlreadySkipModeCancelLKey set already-read skip is
// off again at once, whether or not it ran; auto and already-read skip clear the
// highlight.
TEST_F(SelectTest, SystemFunctionsRunWhileTheTextWindowShowsAndTheChoiceWaitsAgain) {
  UseLayers();
  classGraphicLayer* text = list_.CreateLayer(kTextLayer);
  BindTextWindowLayer(*engine_, kTextLayer);
  const TextWindowGroup group = theSystemData.DefaultTextWindowGroup;
  // The default text window group holds the text layer, which is what counts as the text window
  // showing.
  theSystemData.DefaultTextWindowGroup = {1, {kTextLayer}};
  // Without these bits the ids after the item would not be system functions.
  engine_->selectFunctionMask = kWaitBacklogArea | kWaitWindowErase | kWaitSkipArea | kWaitAutoArea | kWaitAlreadySkipArea;
  struct Case {
    const char* name;
    int32_t id;
    bool textShown;
    uint8_t alreadyCancel;
    int historyViews;
    // The erased case adds one more wait.
    bool erased;  // the text window hidden for a wait of its own
    uint8_t skip;
    uint8_t autoMode;
    uint8_t already;
    bool highlightCleared;
  };
  const Case cases[] = {
      {"backlog", 1, true, 1, 1, false, 0, 0, 0, false},
      {"backlog, no text window", 1, false, 1, 0, false, 0, 0, 0, false},
      {"window erase", 2, true, 1, 0, true, 0, 0, 0, false},
      {"skip", 3, true, 1, 0, false, 1, 0, 0, false},
      {"skip, no text window", 3, false, 1, 0, false, 0, 0, 0, false},
      {"auto", 4, true, 1, 0, false, 0, 1, 0, true},
      {"already-read skip, cancelled", 5, true, 1, 0, false, 0, 0, 0, true},
      {"already-read skip", 5, true, 0, 0, false, 0, 0, 1, true},
      {"already-read skip, no text window", 5, false, 0, 0, false, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SystemData& data = theSystemData;
    data.SkipMode = data.AutoMode = data.AlreadySkipMode = 0;
    data.AlreadySkipModeCancelLKey = c.alreadyCancel;
    text->SetVisible(c.textShown ? 1 : 0);
    host_.historyViews = 0;
    host_.timeouts.clear();
    host_.outcomes = {Decided(c.id)};
    // Window erase takes an extra wait, in which the text window is hidden, before the choice
    // waits again.
    if (c.erased) host_.outcomes.push_back(Decided(0));
    host_.outcomes.push_back(Decided(0));
    std::vector<uint8_t> textVisible;
    bool highlighted = false;
    host_.onWait = [&](classSelecter& selecter) {
      textVisible.push_back(text->Visible);
      // Highlights item 0 at the first wait, so that a cleared highlight shows at the next wait.
      if (textVisible.size() == 1) selecter.current = selecter.FindArea(0);
      highlighted = selecter.current != nullptr;
    };
    Run("Select() {\n  Case(\"a\") {\n    Flag[1] = 1;\n  }\n}\n");
    const uint8_t shown = c.textShown ? 1 : 0;
    const std::vector<uint8_t> expected =
        c.erased ? std::vector<uint8_t>{1, 0, 1} : std::vector<uint8_t>{shown, shown};
    EXPECT_EQ(textVisible, expected) << c.name;
    EXPECT_EQ(engine_->Flag[1], 1) << c.name;
    EXPECT_EQ(host_.historyViews, c.historyViews) << c.name;
    EXPECT_EQ(data.SkipMode, c.skip) << c.name;
    EXPECT_EQ(data.AutoMode, c.autoMode) << c.name;
    EXPECT_EQ(data.AlreadySkipMode, c.already) << c.name;
    EXPECT_EQ(highlighted, !c.highlightCleared) << c.name;
  }
  // Restores the global group for the tests that follow.
  theSystemData.DefaultTextWindowGroup = group;
}

// An area script decided in a choice runs as a system script with the choice waiting
// below it, and the choice runs again when it ends; the area of a record whose script
// is empty only highlights. Ids: the item 0, the area scripts' mark 1, the records
// from 2.
TEST_F(SelectTest, AnAreaScriptRunsAboveTheChoiceWhichThenRunsAgain) {
  UseLayers();
  engine_->selectFunctionMask = kWaitAreaScripts;
  // One area record for two script entries; the one with key 1 runs area.qns and the one with key
  // 2 has an empty script.
  const AreaRecord area{1, kItemLayer, 0, 0, 50, 50, -1, 0, 0, -1, -1, 0, -1, -1, -1, -1, 0};
  AreaScriptRecord& leaves = engine_->areas.scripts.FindOrAppend(1);
  leaves.area = area;
  leaves.SetScript("area.qns");
  AreaScriptRecord& highlights = engine_->areas.scripts.FindOrAppend(2);
  highlights.area = area;
  highlights.SetScript("");
  // Sets the rows that the destructor restores. The TimerStart handler is then replaced so that it
  // reads whether its frame is a system script.
  TimeBlocks();
  // Static so that the capture-free handler can store into it.
  static uint8_t systemScriptInArea = 0;
  SetCommandHandlerForTest(timerStartRow_, [](ScriptEngine& engine, const CommandArguments&) -> CommandResult {
    systemScriptInArea = engine.frameTop->systemScript;
    return nullptr;
  });
  WriteScript("area.qns", "TimerStart();\nFlag[7] = NowScriptStateGet();\n");
  // Id 3, the empty script's hover area, decides nothing and the choice waits again. Id 2 runs
  // area.qns, and after it the choice runs again and decides item 0: three waits in all.
  host_.outcomes = {Decided(3), Decided(2), Decided(0)};
  RunChoice("Select() {\n  Case(\"a\") {\n    Flag[1] = 1;\n  }\n}\n");
  const std::vector<AreaSeen> expected = {
      {-1, AreaRectangle, false}, {0, AreaRectangle, true}, {2, AreaRectangle, false}, {3, AreaHover, false}};
  EXPECT_EQ(areas_, expected);
  EXPECT_EQ(host_.timeouts.size(), 3u) << "the empty script's area decided nothing";
  // One snapshot is taken as the choice is left for the area script.
  EXPECT_EQ(host_.snapshots, 1);
  EXPECT_EQ(systemScriptInArea, 1);
  EXPECT_EQ(engine_->Flag[7], 1) << "entered from a choice";
  EXPECT_EQ(host_.selectPointSaves, 2) << "the choice ran again";
  EXPECT_EQ(engine_->Flag[1], 1);
}

// Select with SelectOption1 starts on its whole-screen area, so that no item is
// highlighted; MouseSelect with SelectOption2 on its first item, and with a second
// argument n on the item n - 1 where there is one.
TEST_F(SelectTest, TheStartingHighlightFollowsTheOptionsAndTheSecondArgument) {
  // Two mouse items, ids 0 and 1, for the MouseSelect cases.
  const std::string items = " {\n  MouseCase(0, 0, 9, 9) {\n  }\n  MouseCase(10, 0, 19, 9) {\n  }\n}\n";
  struct Case {
    std::string script;
    uint8_t option1;
    uint8_t option2;
    std::optional<int32_t> highlighted;
  };
  const std::string select = "Select() {\n  Case(\"a\") {\n  }\n  Case(\"b\") {\n  }\n}\n";
  // MouseSelect(0, 9) has no item 8, so option 2 picks the first item; MouseSelect(0, -3) without
  // option 2 starts with no highlight.
  const Case cases[] = {
      {select, 1, 0, -1},
      {select, 0, 1, std::nullopt},
      {"MouseSelect()" + items, 0, 1, 0},
      {"MouseSelect()" + items, 1, 0, std::nullopt},
      {"MouseSelect(0, 2)" + items, 0, 0, 1},
      {"MouseSelect(0, 9)" + items, 0, 1, 0},
      {"MouseSelect(0, -3)" + items, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    theSystemData.SelectOption1 = c.option1;
    theSystemData.SelectOption2 = c.option2;
    std::optional<int32_t> highlighted;
    host_.outcomes = {Decided(0)};
    host_.onWait = [&](classSelecter& selecter) {
      // Only a highlight is recorded, so nullopt means none was seen at any wait.
      if (selecter.current != nullptr) highlighted = selecter.current->id;
    };
    Run(c.script);
    EXPECT_EQ(highlighted, c.highlighted) << c.script << int{c.option1} << int{c.option2};
  }
}

// The player's messages given straight to the selecter a choice built, as its hook gets
// them; the wait then ends with what they decided.
class SelectInputTest : public SelectTest {
 protected:
  using Input = std::function<void(classSelecter&)>;

  // The decided id (or -1) of the choice's first wait after the input.
  void Give(Input input) {
    // An empty list, so that the hook alone decides the outcome of the first wait.
    host_.outcomes.clear();
    host_.onWait = [this, input](classSelecter& selecter) {
      // Only the first wait gets the input; a later wait finds the list empty and, having no
      // time-out, sets a quit and aborts, which ends the test.
      if (given_) return;
      given_ = true;
      selecter.event = std::make_unique<platform::Event>(true, false);
      input(selecter);
      // The selecter sets the event when the input ends the wait; a decision without it counts as
      // an abort.
      const bool ended = selecter.event->IsSet();
      host_.outcomes = {ended && selecter.chosen != nullptr ? Decided(selecter.chosen->id) : Aborted()};
    };
  }

  static void Send(classSelecter& selecter, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) {
    // No window handle is passed; the selecter gets only the message and its parameters.
    selecter.OnMessage(nullptr, message, wParam, lParam);
  }
  static void Key(classSelecter& selecter, uint32_t key) { Send(selecter, platform::WM_KEYDOWN, key, 1); }
  static void Move(classSelecter& selecter, int x, int y) {
    Send(selecter, platform::WM_MOUSEMOVE, 0, platform::PointToLParam(x, y));
  }
  static int32_t CurrentId(const classSelecter& selecter) {
    // INT32_MIN for no highlight, so that it cannot be taken for the whole-screen area's -1.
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
    // With the layer at (0, 0) and 30 between items, y 40 lies within item 1's band.
    Move(selecter, 50, 40);
    const SelectArea* second = selecter.FindArea(1);
    shown = {second->normalSprite->Visible, second->selectedSprite->Visible, CurrentId(selecter)};
    Send(selecter, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::PointToLParam(50, 40));
  });
  RunChoice(kThreeTexts);
  // Normal hidden, selected shown, and item 1 highlighted before the click decides it.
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
  // The keys are global, so they are saved here and restored after the run.
  const KeyCodeList saved(theSystemData.SelectNextKeys);
  std::vector<int32_t> values(c.nextKeys.begin(), c.nextKeys.end());
  theSystemData.SelectNextKeys.SetFromValues(values.data(), static_cast<uint32_t>(values.size()));
  // Return is the one decide key in every case.
  theSystemData.DecideKeys.SetOne(platform::VK_RETURN);
  Give([&](classSelecter& selecter) {
    for (uint32_t key : c.keys) Key(selecter, key);
  });
  RunChoice(kThreeTexts);
  theSystemData.SelectNextKeys = saved;
  EXPECT_EQ(engine_->Flag[1], c.body);
}

// Keys 40 down, 38 up, 39 right, 13 return. The first down highlights item 0, so two downs reach
// item 1 and body 2. A fourth down goes past c into KeyOverNext. With SelectNextKeys set to 39,
// right moves down and down does nothing, so 40, 40, 39 lands on item 0.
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
    // Flag[2] is reset before each run, so 0 shows the out-of-order keys decided nothing.
    EXPECT_EQ(engine_->Flag[2], inOrder ? 1 : 0) << inOrder;
  }
}

TEST_F(SelectInputTest, TheWheelsDirectionPicksItsItem) {
  for (const int delta : {120, -120}) {
    given_ = false;
    engine_->Flag[1] = 0;
    Give([&](classSelecter& selecter) {
      // The 16 bits of the delta go in the high word: 120 gives 0x0078 and -120 gives 0xFF88.
      const auto wParam = static_cast<platform::WPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16);
      Send(selecter, platform::WM_MOUSEWHEEL, wParam, platform::PointToLParam(5, 5));
    });
    RunChoice("MouseSelect() { MouseKeyCase(4) { Flag[1] = 4; } MouseKeyCase(5) { Flag[1] = 5; } }");
    // Up, a positive delta, picks MouseKeyCase(4) and down picks 5.
    EXPECT_EQ(engine_->Flag[1], delta > 0 ? 4 : 5) << delta;
  }
}

// A right click leaves for the sub-menu with the choice on screen; when the sub-menu
// ends the choice runs again, its old sprites gone.
TEST_F(SelectInputTest, TheSubMenuKeepsTheChoiceOnScreenUntilItRunsAgain) {
  UseLayers();
  engine_->selectFunctionMask = kWaitSubMenu;
  // Statics, so that the capture-free TimerStart handler can reach the layers and its count.
  static classGraphicLayerList* list = nullptr;
  static int spritesInMenu = 0;
  list = &list_;
  timerStartRow_ = RowOf("TimerStart");
  // Counts the choice layer's sprites while menu.qns runs.
  SetCommandHandlerForTest(timerStartRow_, [](ScriptEngine&, const CommandArguments&) -> CommandResult {
    classGraphicLayer* layer = list->FindLayer(kChoiceLayer);
    spritesInMenu = 0;
    for (int32_t i = 0; i < layer->SpriteCount; ++i) spritesInMenu += layer->Sprites[i] != nullptr;
    return nullptr;
  });
  WriteScript("menu.qns", "TimerStart(); Flag[7] = 1;");
  int spritesAgain = -1;
  Give([&](classSelecter& selecter) {
    // The right click leaves for the sub-menu, which SubMenuEnableMode in the script allows.
    Send(selecter, platform::WM_RBUTTONDOWN, 0, platform::PointToLParam(5, 5));
  });
  auto give = host_.onWait;
  // Wraps Give's hook: the first wait sends the right click, and the wait after the menu counts
  // sprites and decides item 0.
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
  // The one item's normal and selected sprites stay on screen during the menu.
  EXPECT_EQ(spritesInMenu, 2);
  EXPECT_EQ(engine_->Flag[7], 1);
  // Two again rather than four: the old sprites were removed before the choice built new ones.
  EXPECT_EQ(spritesAgain, 2);
  EXPECT_EQ(engine_->Flag[1], 1);
  EXPECT_EQ(host_.snapshots, 1);
}

}  // namespace
}  // namespace quon_test
