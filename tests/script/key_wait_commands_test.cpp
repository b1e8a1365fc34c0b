/*
 * Tests the script key wait against a fake host that decides each wait pass from a queue, counts
 * what the wait asks of the host, and moves a virtual clock. KeyWaitTest builds a scene of layers
 * and pushes one script frame. Most tests then call KeyWaitRun directly and check the skip,
 * already-read skip and auto modes, the number of wait passes and the frame left on top. Other
 * tests run short scripts through Run and read flags afterwards, or call helpers such as
 * AddSelectArea and KeyWaitIconPosition on their own. Global system data touched by a test is
 * reset in the fixture destructor or at the end of that test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/main_window.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/private_messages.h"
#include "platform/core/clock.h"
#include "script/click_areas.h"
#include "script/frame_access.h"
#include "script/interpreter.h"
#include "script/key_waits.h"
#include "script/modes.h"
#include "script/script_loader.h"
#include "script/selecter.h"
#include "script/text_window.h"
#include "script_run_support.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

// Ids of the default mask 2047: every function offered.
constexpr int32_t kClick = 1;
constexpr int32_t kBacklogId = 2;
constexpr int32_t kEraseId = 3;
constexpr int32_t kSkipId = 4;
constexpr int32_t kAutoId = 5;
constexpr int32_t kAlreadyId = 6;
constexpr int32_t kHeldId = 7;
constexpr int32_t kSubMenuId = 8;
// Area scripts take ids counting up from here, in record order; a record with another flag still
// takes an id, which is why a later test picks kAreaBaseId + 1.
constexpr int32_t kAreaBaseId = 9;

// Layer numbers of the fixture scene: kShowLayer starts hidden and kHideLayer visible, so the
// wait's show and hide lists can be seen flipping them.
constexpr int32_t kAreaLayer = 20;
constexpr int32_t kCellLayer = 21;
constexpr int32_t kShowLayer = 22;
constexpr int32_t kHideLayer = 23;

// The outcome fields are the id, the time-out flag, the abort flag and the message, in that order;
// a time-out and an abort both carry id -1.
SelecterOutcome Decided(int32_t id, uint32_t message = 0) { return {id, false, false, message}; }
SelecterOutcome TimedOut() { return {-1, true, false, 0}; }
SelecterOutcome Aborted() { return {-1, false, true, 0}; }

// The three mode flags as one value, so a single EXPECT_EQ compares them all; WaitCase also uses
// it to hold the three cancel keys.
struct Modes {
  uint8_t skip = 0;
  uint8_t alreadySkip = 0;
  uint8_t autoMode = 0;
  bool operator==(const Modes&) const = default;
};

// Lets gtest print the modes readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Modes& m) {
  return out << "skip " << int{m.skip} << " alreadySkip " << int{m.alreadySkip} << " auto " << int{m.autoMode};
}

// Reads each atomic mode flag of theSystemData with load.
Modes CurrentModes() {
  return {theSystemData.SkipMode.load(), theSystemData.AlreadySkipMode.load(), theSystemData.AutoMode.load()};
}

// A copy of the SelectArea fields the fake records, compared with == against an expected list.
struct AreaSeen {
  int32_t id;
  int32_t kind;
  int32_t button;
  uint32_t message;
  uint8_t whileHeld;
  bool operator==(const AreaSeen&) const = default;
};

// Decides each wait from a list (a click once the list is empty, a time-out for a wait
// with a time-out), moving the virtual clock on by the time-outs, and counts what the
// key wait asks of the screen, the backlog, the snapshot and the sounds.
class FakeKeyWaitHost : public KeyWaitHost {
 public:
  // Holds the clock by reference, so the clock must outlive the host; the fixture declares clock_
  // before host_ for that reason.
  explicit FakeKeyWaitHost(platform::VirtualClock& clock) : clock_(clock) {}

  // Records the time-out of the pass, the areas of the first pass, runs the hook, then takes the
  // next queued outcome. With an empty queue, a pass with a time-out of 1000 times out and moves
  // the clock 1000, and a pass without a time-out is clicked.
  SelecterOutcome Wait(classSelecter& selecter, std::optional<uint32_t> timeoutMs) override {
    timeouts.push_back(timeoutMs);
    // Only the first pass's areas are kept, so later passes, which may offer different areas, do
    // not append to the list.
    if (areas.empty()) {
      for (const SelectArea* area = selecter.first; area != nullptr; area = area->next) {
        areas.push_back({area->id, area->kind, area->button, area->message, area->whileHeld});
      }
    }
    // The hook runs after this pass's time-out is recorded, so inside it timeouts.size() is the
    // number of the current pass, 1 for the first.
    if (duringWait) duringWait();
    SelecterOutcome outcome = outcomes.empty() ? (timeoutMs ? TimedOut() : Decided(kClick)) : outcomes.front();
    if (!outcomes.empty()) outcomes.pop_front();
    // A time-out moves the clock by its own length, so an auto wait of 1150 that times out leaves
    // the clock 1150 later.
    if (outcome.timedOut && timeoutMs) clock_.Advance(*timeoutMs);
    // A click may also use up time, set through clickTakes; the TTE tests use this to control how
    // long a wait lasted.
    if (outcome.id == kClick && !outcome.timedOut && clickTakes) clock_.Advance(clickTakes);
    return outcome;
  }
  void UpdateScreen() override { ++updates; }
  void WaitFrame() override { ++frameWaits; }
  void WriteSnapshot(ScriptEngine&) override { ++snapshots; }
  bool HistoryStore(ScriptEngine&) override {
    ++historyStores;
    return true;
  }
  void HistoryView(ScriptEngine&) override { ++historyViews; }
  void HistoryTakeBackPage(ScriptEngine&) override { ++pagesTakenBack; }
  // A voice counts as playing while the clock is before voiceEndsAt; the default 0 means no voice.
  bool AutomodeSoundPlaying() override { return voiceEndsAt > clock_.NowMs(); }
  void AutomodeSoundsFadeOut(uint32_t) override { ++fades; }

  // Outcomes are taken from the front, one per pass, until the queue is empty.
  std::deque<SelecterOutcome> outcomes;
  std::vector<std::optional<uint32_t>> timeouts;
  std::vector<AreaSeen> areas;
  std::function<void()> duringWait;
  uint64_t voiceEndsAt = 0;
  uint32_t clickTakes = 0;
  int updates = 0;
  int frameWaits = 0;
  int snapshots = 0;
  int historyStores = 0;
  int historyViews = 0;
  int pagesTakenBack = 0;
  int fades = 0;

 private:
  platform::VirtualClock& clock_;
};

// A scene with the text window 10, an area layer and a cell picture of three groups.
class KeyWaitTest : public ScriptRunTest {
 protected:
  // Routes the key wait to the fake host and builds the scene: the text window, a visible area
  // layer, a cell layer, a hidden show layer and a visible hide layer.
  KeyWaitTest() : clock_(0, 0, true), host_(clock_) {
    SetKeyWaitHost(&host_);
    classGraphicLayer* text = list_.CreateLayer(kTextWindowLayerNumber);
    // The icon position tests derive their expected points from this rectangle.
    text->TextRect = {10, 5, 586, 78};
    text->SetVisible(1);
    list_.CreateLayer(kAreaLayer)->SetVisible(1);
    CellTable& cells = list_.CreateLayer(kCellLayer)->Image.cellTable;
    // Three 8 by 8 cells side by side; each group holds exactly one record, so group n shows
    // record n.
    cells.records = {{0, 0, 8, 8, 100, 0, 0, 0}, {8, 0, 8, 8, 100, 0, 0, 0}, {16, 0, 8, 8, 100, 0, 0, 0}};
    cells.recordCount = 3;
    cells.groupCount = 3;
    cells.groupFirstRecord = {0, 1, 2};
    cells.groupRecordCount = {1, 1, 1};
    list_.CreateLayer(kShowLayer);
    list_.CreateLayer(kHideLayer)->SetVisible(1);
    engine_->layerList = &list_;
    BindTextWindowLayer(*engine_, kTextWindowLayerNumber);
    // The tests expect next to stay 6 when a wait ends here, and to be set to ip when the wait
    // leaves for another script and must run again.
    frame_ = ScriptFramePush(*engine_);
    frame_->ip = 4;
    frame_->next = 6;
    frame_->codeCount = 10;
  }

  // Clears the host before host_ is destroyed and resets the globals the tests change, since
  // theSystemData is shared by every test.
  ~KeyWaitTest() override {
    SetKeyWaitHost(nullptr);
    engine_->layerList = nullptr;
    engine_->textWindowLayer = nullptr;
    theSystemData.AutoSpeed = 0;
    theSystemData.AutoModeCharacterCount = 0;
    theSystemData.DefaultKeyinSoundStop = 0;
    theSystemData.PopmenuDisableViewMode = 0;
    theSystemData.DefaultTextWindowGroup = {};
    theSystemData.SaveEnable = 0;
    TimedWaitCounter = 0;
  }

  // For the tests that run scripts: only their frames are on the stack.
  void DropFrame() {
    // Pops the fixture frame so that the frames pushed by Run are the only ones on the stack.
    ScriptFramePop(*engine_, frame_);
    frame_ = nullptr;
  }

  // The auto area shows cell group 0, its auto-on look group 2; the auto icon group 0.
  void DefineAutoAreaAndIcon() {
    // The two records differ only in the cell group, 0 for the auto area and 2 for its look while
    // auto runs.
    engine_->areas.System(SystemArea::AutoMode) = {1, kAreaLayer, 0,  0,  50, 20, kCellLayer, 3, 4,
                                                   0, -1,         -1, -1, -1, -1, -1,         0};
    engine_->areas.System(SystemArea::AutoModeExecute) = {1, kAreaLayer, 0,  0,  50, 20, kCellLayer, 3, 4,
                                                          2, -1,         -1, -1, -1, -1, -1,         0};
    DefineModeIcon(kAutoModeIcon, kTextWindowLayerNumber, 1, 2, kCellLayer, 0);
  }

  // The cell groups of the sprites on the area layer.
  void AppendAreaLayerGroups(std::vector<int32_t>& groups) {
    // Collects the cell group of each non-null sprite; called from a wait hook, it shows which
    // look the auto area has in each pass.
    for (classSprite* sprite : list_.FindLayer(kAreaLayer)->Sprites) {
      if (sprite != nullptr) groups.push_back(sprite->CellGroup);
    }
  }

  // Counts the non-null slots below SpriteCount; the layer must exist.
  int SpritesOn(int32_t number) {
    classGraphicLayer* layer = list_.FindLayer(number);
    int count = 0;
    for (int32_t i = 0; i < layer->SpriteCount; ++i) count += layer->Sprites[i] != nullptr;
    return count;
  }

  platform::ScopedVirtualClock clock_;
  FakeKeyWaitHost host_;
  classGraphicLayerList list_;
  ScriptFrame* frame_ = nullptr;
};

// waits is the number of passes the fake host expects to see.
struct WaitCase {
  const char* name;
  Modes before;
  uint8_t readMark;
  Modes cancelKeys;  // AutoModeCancelLKey as autoMode, and so on
  uint8_t exclusive;
  std::vector<SelecterOutcome> outcomes;
  Modes after;
  size_t waits;
};

class KeyWaitDecisions : public KeyWaitTest, public testing::WithParamInterface<WaitCase> {};

// Sets the modes, cancel keys and exclusive setting from the case; AutoSpeed 1000 gives auto
// passes a time-out, so an auto pass with nothing queued times out and ends the wait.
TEST_P(KeyWaitDecisions, SetModesAndEndOrWaitOn) {
  const WaitCase& c = GetParam();
  theSystemData.SkipMode = c.before.skip;
  theSystemData.AlreadySkipMode = c.before.alreadySkip;
  theSystemData.AutoMode = c.before.autoMode;
  theSystemData.AutoModeCancelLKey = c.cancelKeys.autoMode;
  theSystemData.AlreadySkipModeCancelLKey = c.cancelKeys.alreadySkip;
  theSystemData.SkipModeCancelLKey = c.cancelKeys.skip;
  theSystemData.ModeExclusive = c.exclusive;
  theSystemData.AutoSpeed = 1000;
  engine_->readMark = c.readMark;
  host_.outcomes.assign(c.outcomes.begin(), c.outcomes.end());
  KeyWaitRun(*engine_);
  EXPECT_EQ(CurrentModes(), c.after);
  EXPECT_EQ(host_.timeouts.size(), c.waits);
  // The wait must end in place: the same frame stays on top with next unchanged.
  EXPECT_EQ(engine_->frameTop, frame_);
  EXPECT_EQ(frame_->next, 6);
  EXPECT_EQ(engine_->keyWaitPassed, 1);
}

const Modes kOff{0, 0, 0};
const Modes kCancelAll{1, 1, 1};

// For AutoAreaTurnsAutoOn the first pass picks the auto area and turns auto on; the second pass
// gets a time-out of 0, the fake host times it out, and the wait ends after 2 passes. For
// SkipAreaExclusive, exclusive 1 makes skip turned on clear already-read skip and auto, so {0, 1,
// 1} becomes {1, 0, 0}.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyWaitDecisions,
    testing::Values(WaitCase{"Click", kOff, 0, kCancelAll, 0, {Decided(kClick)}, kOff, 1},
                    WaitCase{"SkipAreaTurnsSkipOn", kOff, 0, kCancelAll, 0, {Decided(kSkipId)}, {1, 0, 0}, 1},
                    WaitCase{"SkipAreaExclusive", {0, 1, 1}, 0, kOff, 1, {Decided(kSkipId)}, {1, 0, 0}, 1},
                    WaitCase{"AlreadySkipAreaExclusive", {0, 0, 1}, 1, kOff, 1, {Decided(kAlreadyId)}, {0, 1, 0}, 1},
                    WaitCase{"AutoAreaExclusive", {0, 1, 0}, 0, kOff, 1, {Decided(kAutoId)}, {0, 0, 1}, 2},
                    // Already-read skip over read text passes; over unread text it waits on, and
                    // with its cancel setting the mode goes off again at once.
                    WaitCase{"AlreadySkipOverReadText", kOff, 1, kCancelAll, 0, {Decided(kAlreadyId)}, {0, 1, 0}, 1},
                    WaitCase{"AlreadySkipUnreadCancelled", kOff, 0, kCancelAll, 0, {Decided(kAlreadyId)}, kOff, 2},
                    WaitCase{"AlreadySkipUnreadKept", kOff, 0, kOff, 0, {Decided(kAlreadyId)}, {0, 1, 0}, 2},
                    // The frame is never skipped: its waits wait whatever mode is on, and the
                    // click that ends one stops the mode.
                    WaitCase{"AlreadySkipOnOverReadTextInAFrameThatIsNotSkippedWaits", {0, 1, 0}, 1, kCancelAll, 0,
                             {}, kOff, 1},
                    // Auto switched on ends the wait at once: the next pass has a time-out of 0.
                    WaitCase{"AutoAreaTurnsAutoOn", kOff, 0, {0, 1, 1}, 0, {Decided(kAutoId)}, {0, 0, 1}, 2},
                    WaitCase{"ClickDuringAutoStopsAutoOnly", {0, 0, 1}, 0, kCancelAll, 0, {Decided(kClick)}, kOff, 2},
                    WaitCase{
                        "AutoAreaDuringAutoStopsAutoOnly", {0, 0, 1}, 0, kCancelAll, 0, {Decided(kAutoId)}, kOff, 2},
                    WaitCase{"AutoTimesOut", {0, 0, 1}, 0, kCancelAll, 0, {TimedOut()}, {0, 0, 1}, 1},
                    WaitCase{"EraseDuringAutoStopsAuto", {0, 0, 1}, 0, {1, 1, 0}, 0, {Decided(kEraseId)}, kOff, 2},
                    WaitCase{"EraseWaitsOn", kOff, 0, kCancelAll, 0, {Decided(kEraseId)}, kOff, 2},
                    WaitCase{"BacklogWaitsOn", kOff, 0, kCancelAll, 0, {Decided(kBacklogId)}, kOff, 2},
                    WaitCase{"SkipWhileHeldEnds", kOff, 0, kCancelAll, 0, {Decided(kHeldId)}, kOff, 1},
                    WaitCase{"SubMenuWithoutScriptWaitsOn", kOff, 0, kCancelAll, 0, {Decided(kSubMenuId)}, kOff, 2},
                    WaitCase{"AreaScriptWithoutRecordWaitsOn", kOff, 0, kCancelAll, 0, {Decided(kAreaBaseId)}, kOff, 2},
                    // An ended pass decides nothing and waits on.
                    WaitCase{"AbortWaitsOn", kOff, 0, kCancelAll, 0, {Aborted()}, kOff, 2},
                    WaitCase{"SkipOnInAFrameThatIsNotSkippedWaits", {1, 0, 0}, 0, kCancelAll, 0, {}, kOff, 1}),
    [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// The menu or a skip key changed a mode and ended the pass: the new mode stays and
// decides again whether the wait passes, and an auto wait times from its start.
TEST_F(KeyWaitTest, AModeTurnedOnWhileWaitingIsKeptAndDecidesAgain) {
  // timeouts lists the time-out of each pass, in order.
  struct Case {
    Modes turnedOn;
    uint8_t readMark;
    std::vector<std::optional<uint32_t>> timeouts;
  };
  // In the auto case the first pass has no time-out, the hook turns auto on and the pass aborts;
  // the second pass then waits AutoSpeed, 700, and times out. Already-read skip over unread text
  // (readMark 0) waits on without a time-out, and the default click ends it.
  const Case cases[] = {{{1, 0, 0}, 0, {std::nullopt}},
                        {{0, 1, 0}, 1, {std::nullopt}},
                        {{0, 1, 0}, 0, {std::nullopt, std::nullopt}},
                        {{0, 0, 1}, 0, {std::nullopt, 700}}};
  // Makes the fixture frame skippable, unlike the frames the other tests leave as built.
  frame_->skipMode = 1;
  theSystemData.AutoSpeed = 700;
  // So that the click that ends a second pass keeps every mode.
  theSystemData.SkipModeCancelLKey = 0;
  theSystemData.AlreadySkipModeCancelLKey = 0;
  theSystemData.AutoModeCancelLKey = 0;
  for (const Case& c : cases) {
    theSystemData.SkipMode = 0;
    theSystemData.AlreadySkipMode = 0;
    theSystemData.AutoMode = 0;
    engine_->readMark = c.readMark;
    host_.timeouts.clear();
    host_.outcomes = {Aborted()};
    // Changes the modes only during the first pass, so the second pass sees them unchanged.
    host_.duringWait = [&] {
      if (host_.timeouts.size() > 1) return;
      theSystemData.SkipMode = c.turnedOn.skip;
      theSystemData.AlreadySkipMode = c.turnedOn.alreadySkip;
      theSystemData.AutoMode = c.turnedOn.autoMode;
    };
    KeyWaitRun(*engine_);
    EXPECT_EQ(CurrentModes(), c.turnedOn);
    EXPECT_EQ(host_.timeouts, c.timeouts) << c.turnedOn;
  }
}

// In a frame that is never skipped, skip turned on by the menu during a wait does not
// end it: the wait waits on, with skip still on.
TEST_F(KeyWaitTest, SkipTurnedOnWhileWaitingInAFrameThatIsNotSkippedWaitsOn) {
  // A cancel key of 0 keeps skip on through the click that ends the second pass.
  theSystemData.SkipModeCancelLKey = 0;
  host_.outcomes = {Aborted()};
  host_.duringWait = [] { theSystemData.SkipMode = 1; };
  KeyWaitRun(*engine_);
  EXPECT_EQ(host_.timeouts.size(), 2u);
  EXPECT_EQ(theSystemData.SkipMode, 1);
}

TEST_F(KeyWaitTest, ARequestEndsTheWait) {
  host_.outcomes = {Aborted()};
  // A title request raised during the pass makes the aborted pass end the wait instead of waiting
  // on.
  host_.duringWait = [] { theSystemData.TitleRequested = 1; };
  KeyWaitRun(*engine_);
  EXPECT_EQ(host_.timeouts.size(), 1u);
}

TEST_F(KeyWaitTest, AreasInIdOrder) {
  // A sub-menu script with the frame's sub-menu enabled gives the right-button area id 8; no skip,
  // already-read skip or auto area is defined, so those ids get no area.
  engine_->subMenuScript.Set("menu.qns");
  frame_->subMenuEnabled = 1;
  KeyWaitRun(*engine_);
  const std::vector<AreaSeen> expected = {
      {kClick, AreaRectangle, 0, 0, 0}, {kClick, AreaMouse, AreaWheelDown, 0, 0},
      {kBacklogId, AreaKeys, 0, 0, 0},  {kBacklogId, AreaMouse, AreaWheelUp, 0, 0},
      {kEraseId, AreaKeys, 0, 0, 0},    {kEraseId, AreaMessage, 0, MsgWindowErase, 0},
      {kHeldId, AreaKeys, 0, 0, 1},     {kSubMenuId, AreaMouse, AreaButtonRight, 0, 0}};
  EXPECT_EQ(host_.areas, expected);
}

TEST_F(KeyWaitTest, TheMaskDecidesWhichFunctionsGetIds) {
  // With only the skip area and the area scripts in the mask, the ids close up after the click, so
  // the area script record takes id 4.
  engine_->keyWaitFunctionMask = kWaitSkipArea | kWaitAreaScripts;
  AreaScriptRecord& record = engine_->areas.scripts.FindOrAppend(5);
  record.SetScript("area.qns");
  record.keys.SetOne(0x41);
  KeyWaitRun(*engine_);
  // Skip 2, skip while held 3, the area scripts from 4.
  const std::vector<AreaSeen> expected = {{kClick, AreaRectangle, 0, 0, 0},
                                          {kClick, AreaMouse, AreaWheelDown, 0, 0},
                                          {3, AreaKeys, 0, 0, 1},
                                          {4, AreaKeys, 0, 0, 0}};
  EXPECT_EQ(host_.areas, expected);
}

// A voice playing when a poll begins makes the wait poll once more: it ends with the
// first poll that began after the voice stopped.
TEST_F(KeyWaitTest, AutoWaitsAutoSpeedPlusTheCharacters) {
  struct Case {
    int32_t autoSpeed;
    int32_t characters;
    uint64_t voiceEndsAt;
    uint64_t endsAt;
  };
  // 1000 + 150 gives 1150; a voice ending at 730 ends the wait at 900; a negative speed with no
  // characters ends at once; INT32_MAX plus INT32_MAX stays at INT32_MAX instead of wrapping.
  const Case cases[] = {
      {1000, 150, 0, 1150}, {1000, 150, 730, 900}, {-5, 0, 0, 0}, {INT32_MAX, INT32_MAX, 0, INT32_MAX}};
  // Each case is measured from the clock at its own start.
  uint64_t start = clock_.NowMs();
  for (const Case& c : cases) {
    theSystemData.AutoMode = 1;
    theSystemData.AutoSpeed = c.autoSpeed;
    theSystemData.AutoModeCharacterCount = c.characters;
    host_.voiceEndsAt = start + c.voiceEndsAt;
    KeyWaitRun(*engine_);
    EXPECT_EQ(clock_.NowMs() - start, c.endsAt) << c.autoSpeed << " " << c.voiceEndsAt;
    // The character count is used up by the wait, while auto stays on.
    EXPECT_EQ(theSystemData.AutoModeCharacterCount, 0);
    EXPECT_EQ(theSystemData.AutoMode, 1);
    start = clock_.NowMs();
  }
}

TEST_F(KeyWaitTest, KeyVoiceWaitOutsideAutoWaitsOnlyForTheVoice) {
  // Outside auto, with no voice, the wait polls once with a time-out of 0 and no time passes; with
  // a voice until 250 the test expects the clock at 300.
  KeyVoiceWaitRun(*engine_);
  EXPECT_EQ(clock_.NowMs(), 0u);
  ASSERT_EQ(host_.timeouts.size(), 1u);
  EXPECT_EQ(host_.timeouts[0], std::optional<uint32_t>(0));
  host_.voiceEndsAt = 250;
  KeyVoiceWaitRun(*engine_);
  EXPECT_EQ(clock_.NowMs(), 300u);
}

TEST_F(KeyWaitTest, SkippingPassesAtOnceRedrawsAndCutsVoices) {
  // A skippable frame with skip on passes without a single Wait, redraws once, fades the voices
  // once and leaves the character count alone.
  frame_->skipMode = 1;
  theSystemData.SkipMode = 1;
  theSystemData.AutoModeCharacterCount = 40;
  KeyWaitRun(*engine_);
  EXPECT_TRUE(host_.timeouts.empty());
  EXPECT_EQ(host_.updates, 1);
  EXPECT_EQ(host_.fades, 1);
  EXPECT_EQ(theSystemData.AutoModeCharacterCount, 40);
  // With DefaultKeyinSoundStop set, the skipped wait no longer fades the voices.
  theSystemData.DefaultKeyinSoundStop = 1;
  KeyWaitRun(*engine_);
  EXPECT_EQ(host_.fades, 1);
}

TEST_F(KeyWaitTest, AClickBeforeTheWaitStopsSkipAndIsTakenSoTheWaitWaits) {
  frame_->skipMode = 1;
  theSystemData.SkipMode = 1;
  // A left press pending before the wait; the hook checks it was acknowledged before the first
  // pass, so it neither ends the wait nor counts again later.
  ++theMainWindow.leftButton.presses;
  host_.duringWait = [] { EXPECT_EQ(theMainWindow.leftButton.presses, theMainWindow.leftButton.acknowledged); };
  KeyWaitRun(*engine_);
  EXPECT_EQ(theSystemData.SkipMode, 0);
  EXPECT_EQ(host_.timeouts.size(), 1u);
  EXPECT_EQ(host_.fades, 1);
}

TEST_F(KeyWaitTest, LeavesNothingBehind) {
  AreaRecord& skip = engine_->areas.System(SystemArea::Skip);
  // The skip area shows three sprites on the area layer while the wait runs.
  skip = {1, kAreaLayer, 0, 0, 50, 20, kCellLayer, 3, 4, 0, 1, -1, 2, -1, -1, -1, 0};
  engine_->keyWaitShowLayers[0] = kShowLayer;
  // Layer 99 does not exist, and the show list must pass over it.
  engine_->keyWaitShowLayers[1] = 99;
  engine_->keyWaitShowCount = 2;
  engine_->keyWaitHideLayers[0] = kHideLayer;
  engine_->keyWaitHideCount = 1;
  theSystemData.AutoModeCharacterCount = 70;
  // Presses the right and decide buttons during the wait, so the test can check that the wait
  // acknowledges every counter before it returns.
  host_.duringWait = [&] {
    EXPECT_EQ(SpritesOn(kAreaLayer), 3);
    EXPECT_EQ(list_.FindLayer(kShowLayer)->Visible, 1);
    EXPECT_EQ(list_.FindLayer(kHideLayer)->Visible, 0);
    ++theMainWindow.rightButton.presses;
    ++theMainWindow.decide.presses;
  };
  KeyWaitRun(*engine_);
  EXPECT_EQ(SpritesOn(kAreaLayer), 0);
  EXPECT_EQ(list_.FindLayer(kShowLayer)->Visible, 0);
  EXPECT_EQ(list_.FindLayer(kHideLayer)->Visible, 1);
  EXPECT_EQ(theSystemData.AutoModeCharacterCount, 0);
  for (PressCounter* counter : {&theMainWindow.decide, &theMainWindow.leftButton, &theMainWindow.rightButton}) {
    EXPECT_EQ(counter->presses, counter->acknowledged);
  }
  EXPECT_EQ(host_.fades, 1);
}

TEST_F(KeyWaitTest, ShowsItsIconsOnlyWhileItWaits) {
  // theSystemSurface is global, so its cell table is saved here and restored at the end.
  CellTable& cells = theSystemSurface.cellTable;
  const CellTable saved = cells;
  cells = list_.FindLayer(kCellLayer)->Image.cellTable;
  engine_->keyWaitIconOn = 1;
  engine_->keyWaitIconNumber = 2;
  DefineModeIcon(kAlreadyReadIcon, kAreaLayer, 1, 2, kCellLayer, 0);
  // The already-read icon is expected only over read text, readMark 1; the wait icon shows in both
  // cases.
  for (uint8_t readMark : {0, 1}) {
    engine_->readMark = readMark;
    host_.duringWait = [&] {
      ASSERT_EQ(SpritesOn(kTextWindowLayerNumber), 1);
      const classSprite* icon = list_.FindLayer(kTextWindowLayerNumber)->Sprites[0];
      EXPECT_EQ(icon->X, 556);
      EXPECT_EQ(icon->CellGroup, 2);
      EXPECT_EQ(icon->AnimMode, 2);
      EXPECT_EQ(IsModeIconShown(kAlreadyReadIcon), readMark == 1);
    };
    KeyWaitRun(*engine_);
    EXPECT_EQ(SpritesOn(kTextWindowLayerNumber), 0);
    EXPECT_FALSE(IsModeIconShown(kAlreadyReadIcon));
    EXPECT_EQ(SpritesOn(kAreaLayer), 0);
  }
  DefineModeIcon(kAlreadyReadIcon, 0, 0, 0, 0, 0);
  cells = saved;
}

TEST_F(KeyWaitTest, AddSelectAreaPlacesTheRecordOnItsLayer) {
  classGraphicLayer& layer = *list_.FindLayer(kAreaLayer);
  // The area rectangle is offset by the layer position truncated toward zero: left 1 + 100 gives
  // 101, top 2 - 20 gives -18, right 30 + 100 gives 130, bottom 40 - 20 gives 20.
  layer.X = 100.9;
  layer.Y = -20.5;
  const AreaRecord record = {1, kAreaLayer, 1, 2, 30, 40, kCellLayer, 3, 4, 0, 1, -1, 2, 9, -1, -1, 0};
  classSelecter selecter(nullptr);
  WaitSprites sprites(&list_);
  SelectArea* area = AddSelectArea(record, 5, 1, 1, *engine_, selecter, sprites, 0);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->id, 5);
  EXPECT_EQ(area->kind, AreaRectangle);
  EXPECT_EQ(std::vector<int32_t>({area->rect.left, area->rect.top, area->rect.right, area->rect.bottom}),
            std::vector<int32_t>({101, -18, 130, 20}));
  EXPECT_EQ(area->skipInNavigation, 1);
  EXPECT_EQ(area->disabled, 1);
  EXPECT_EQ(area->showSelectCursor, 1);
  // No sound manager yet: no voice is found.
  EXPECT_EQ(area->selectSound, kNoAreaSound);
  // The three sprites come in the order normal, selected, disabled.
  ASSERT_EQ(sprites.sprites.size(), 3u);
  EXPECT_EQ(sprites.sprites[0], area->normalSprite);
  EXPECT_EQ(sprites.sprites[2], area->disabledSprite);
  EXPECT_EQ(area->selectedSprite->CellGroup, 1);
  EXPECT_EQ(area->selectedSprite->Visible, 0);
  EXPECT_EQ(area->selectedSprite->Source, &list_.FindLayer(kCellLayer)->Image);

  // A hover rectangle; offsets at the limits stay inside 32 bits.
  layer.X = 3e9;
  AreaRecord far = record;
  far.right = INT32_MAX;
  far.spriteLayer = -1;
  // A final argument of 1 yields a hover area instead of a rectangle.
  SelectArea* hover = AddSelectArea(far, 6, 0, 0, *engine_, selecter, sprites, 1);
  ASSERT_NE(hover, nullptr);
  EXPECT_EQ(hover->kind, AreaHover);
  EXPECT_EQ(hover->rect.right, INT32_MAX);
  EXPECT_EQ(sprites.sprites.size(), 3u);

  // Removing the selected sprite takes it out of both the list and the layer, which leaves two
  // sprites.
  RemoveSpriteFromList(area->selectedSprite, sprites);
  EXPECT_EQ(sprites.sprites, std::vector<classSprite*>({area->normalSprite, area->disabledSprite}));
  EXPECT_EQ(SpritesOn(kAreaLayer), 2);
  // Refreshing with a null area creates nothing and returns null.
  EXPECT_EQ(RefreshSelectAreaSprites(nullptr, record, *engine_, sprites), nullptr);

  // Refused: disabled, a missing or hidden layer.
  AreaRecord disabled = record;
  disabled.enabled = 0;
  AreaRecord missing = record;
  missing.layer = 98;
  AreaRecord hidden = record;
  hidden.layer = kShowLayer;
  // Each refused record returns null from both calls, and id 7 is never registered with the
  // selecter.
  for (const AreaRecord& refused : {disabled, missing, hidden}) {
    EXPECT_EQ(AddSelectArea(refused, 7, 0, 0, *engine_, selecter, sprites, 0), nullptr);
    EXPECT_EQ(RefreshSelectAreaSprites(area, refused, *engine_, sprites), nullptr);
  }
  EXPECT_EQ(selecter.FindArea(7), nullptr);
  // A sprite deleted by someone else is dropped from the list and never touched.
  layer.DeleteAllSprites();
  EXPECT_EQ(sprites.sprites, std::vector<classSprite*>({nullptr, nullptr}));
  sprites.DeleteAll();
}

TEST_F(KeyWaitTest, TheAlreadySkipAreaGetsItsSpritesAgain) {
  AreaRecord& already = engine_->areas.System(SystemArea::AlreadySkip);
  // Already-read skip over unread text waits on, so there are two passes; both show the area's two
  // sprites, and none are left after.
  already = {1, kAreaLayer, 0, 0, 50, 20, kCellLayer, 3, 4, 0, 1, -1, -1, -1, -1, -1, 0};
  host_.outcomes = {Decided(kAlreadyId)};
  host_.duringWait = [&] { EXPECT_EQ(SpritesOn(kAreaLayer), 2); };
  KeyWaitRun(*engine_);
  EXPECT_EQ(host_.timeouts.size(), 2u);
  EXPECT_EQ(SpritesOn(kAreaLayer), 0);
}

TEST_F(KeyWaitTest, TheBacklogRecordsThePageAndTakesItBack) {
  // The backlog is followed by two wheel notches that arrive with no time passed; they are
  // ignored, so the default click of a fourth pass ends the wait.
  host_.outcomes = {Decided(kBacklogId), Decided(kClick, platform::WM_MOUSEWHEEL),
                    Decided(kClick, platform::WM_MOUSEWHEEL)};
  KeyWaitRun(*engine_);
  EXPECT_EQ(host_.historyStores, 1);
  EXPECT_EQ(host_.historyViews, 1);
  EXPECT_EQ(host_.pagesTakenBack, 1);
  // The notches of the turn that closed the backlog do not end the wait.
  EXPECT_EQ(host_.timeouts.size(), 4u);
}

TEST_F(KeyWaitTest, AWheelTurnLaterThanHalfASecondAfterTheBacklogEndsTheWait) {
  host_.outcomes = {Decided(kBacklogId), Decided(kClick, platform::WM_MOUSEWHEEL)};
  host_.duringWait = [&] {
    // In the second pass the clock moves on 500, and the wheel notch then ends the wait after two
    // passes.
    if (host_.timeouts.size() == 2) clock_.Advance(500);
  };
  KeyWaitRun(*engine_);
  EXPECT_EQ(host_.timeouts.size(), 2u);
}

// Auto mode stopped by a click (with its cancel setting), the window-erase area or a
// right click: the wait goes on showing the auto area and icon off.
TEST_F(KeyWaitTest, AutoStoppedWhileWaitingShowsItselfOff) {
  DefineAutoAreaAndIcon();
  struct Case {
    int32_t id;
    uint8_t autoModeCancelLKey;
  };
  // A click ends auto only with its cancel key; the erase area and the right button end it with
  // either setting.
  for (const Case& c : {Case{kClick, 1}, Case{kEraseId, 0}, Case{kSubMenuId, 0}, Case{kSubMenuId, 1}}) {
    theSystemData.AutoMode = 1;
    theSystemData.AutoModeCancelLKey = c.autoModeCancelLKey;
    theSystemData.AutoSpeed = 1000;
    std::vector<int32_t> groups;
    std::vector<bool> iconShown;
    host_.timeouts.clear();
    host_.outcomes = {Decided(c.id)};
    host_.duringWait = [&] {
      AppendAreaLayerGroups(groups);
      iconShown.push_back(IsModeIconShown(kAutoModeIcon));
    };
    KeyWaitRun(*engine_);
    EXPECT_EQ(theSystemData.AutoMode, 0) << c.id;
    // The first pass shows the auto-on look, group 2, with a time-out of 1000; the second shows
    // group 0 with no time-out.
    EXPECT_EQ(groups, std::vector<int32_t>({2, 0})) << c.id;
    EXPECT_EQ(iconShown, std::vector<bool>({true, false})) << c.id;
    EXPECT_EQ(host_.timeouts, std::vector<std::optional<uint32_t>>({1000, std::nullopt})) << c.id;
  }
  DefineModeIcon(kAutoModeIcon, 0, 0, 0, 0, 0);
}

// The menu changed a mode and ended the pass; the wait goes on and shows the new modes
// in its icons and its auto area at once.
TEST_F(KeyWaitTest, AModeChangedByTheMenuShowsAtOnceWhileTheWaitGoesOn) {
  DefineAutoAreaAndIcon();
  DefineModeIcon(kAlreadySkipIcon, kTextWindowLayerNumber, 1, 2, kCellLayer, 1);
  struct Case {
    const char* name;
    Modes before;
    Modes byTheMenu;
    std::vector<int32_t> autoAreaGroups;  // in the first pass, then in the second
    std::vector<Modes> iconsShown;        // the same; skip stays 0
  };
  const Case cases[] = {
      {"auto on", kOff, {0, 0, 1}, {0, 2}, {kOff, {0, 0, 1}}},
      {"auto off", {0, 0, 1}, kOff, {2, 0}, {{0, 0, 1}, kOff}},
      {"already-read skip on over unread text", kOff, {0, 1, 0}, {0, 0}, {kOff, {0, 1, 0}}},
  };
  theSystemData.AutoSpeed = 1000;
  for (const Case& c : cases) {
    theSystemData.SkipMode = c.before.skip;
    theSystemData.AlreadySkipMode = c.before.alreadySkip;
    theSystemData.AutoMode = c.before.autoMode;
    std::vector<int32_t> groups;
    std::vector<Modes> icons;
    host_.timeouts.clear();
    host_.outcomes = {Aborted()};
    host_.duringWait = [&] {
      AppendAreaLayerGroups(groups);
      icons.push_back({0, static_cast<uint8_t>(IsModeIconShown(kAlreadySkipIcon)),
                       static_cast<uint8_t>(IsModeIconShown(kAutoModeIcon))});
      if (host_.timeouts.size() > 1) return;
      theSystemData.SkipMode = c.byTheMenu.skip;
      theSystemData.AlreadySkipMode = c.byTheMenu.alreadySkip;
      theSystemData.AutoMode = c.byTheMenu.autoMode;
    };
    KeyWaitRun(*engine_);
    EXPECT_EQ(host_.timeouts.size(), 2u) << c.name;
    EXPECT_EQ(groups, c.autoAreaGroups) << c.name;
    EXPECT_EQ(icons, c.iconsShown) << c.name;
  }
  // Turns the modes off and syncs the icons before their definitions are cleared, so no icon stays
  // shown for later tests.
  theSystemData.AlreadySkipMode = 0;
  theSystemData.AutoMode = 0;
  SyncModeIcons(*engine_);
  DefineModeIcon(kAutoModeIcon, 0, 0, 0, 0, 0);
  DefineModeIcon(kAlreadySkipIcon, 0, 0, 0, 0, 0);
}

TEST_F(KeyWaitTest, InASystemScriptTheBacklogAreaEndsTheWait) {
  // In a system script the backlog area ends the wait in one pass and opens no backlog view.
  frame_->systemScript = 1;
  host_.outcomes = {Decided(kBacklogId)};
  KeyWaitRun(*engine_);
  EXPECT_EQ(host_.historyViews, 0);
  EXPECT_EQ(host_.timeouts.size(), 1u);
}

struct LeaveCase {
  const char* name;
  int32_t id;
  // Flags of 1 make the pushed script keep the voices; 0 makes the wait fade them.
  int32_t flags;  // of the sub-menu or the record
  const char* pushed;
  bool cut;
};

class KeyWaitLeaves : public KeyWaitTest, public testing::WithParamInterface<LeaveCase> {};

// Record 0 is a backlog indication, which still counts for the ids.
TEST_P(KeyWaitLeaves, ForASubMenuOrAreaScriptAndRunsAgainAfter) {
  const LeaveCase& c = GetParam();
  WriteScript("menu.qns", "Flag[1] = 1;");
  WriteScript("area.qns", "Flag[2] = 1;");
  engine_->subMenuScript.Set("menu.qns");
  engine_->subMenuScriptFlags = c.flags;
  frame_->subMenuEnabled = 1;
  // Appended first, the indication is record 0, so the area.qns record second takes id kAreaBaseId
  // + 1.
  AreaScriptRecord& indication = engine_->areas.scripts.FindOrAppend(7);
  SetAreaFlag(indication.area, kAreaHistoryIndicate);
  indication.SetScript("other.qns");
  AreaScriptRecord& record = engine_->areas.scripts.FindOrAppend(3);
  record.SetScript("area.qns");
  record.area.flags = c.flags;
  // The test expects a sub-menu to keep this at 1 and an area script to clear it.
  AreaScriptFromChoice = 1;
  host_.outcomes = {Decided(c.id)};
  KeyWaitRun(*engine_);
  // next is set back to ip so the wait runs again once the pushed script returns; a snapshot is
  // written once, and the pushed frame is a system script.
  EXPECT_EQ(frame_->next, frame_->ip);
  EXPECT_EQ(host_.snapshots, 1);
  ASSERT_NE(engine_->frameTop, frame_);
  EXPECT_STREQ(engine_->frameTop->fileName.Get(), c.pushed);
  EXPECT_EQ(engine_->frameTop->systemScript, 1);
  EXPECT_EQ(host_.fades, c.cut ? 1 : 0);
  EXPECT_EQ(AreaScriptFromChoice, c.id == kSubMenuId ? 1u : 0u);
  AreaScriptFromChoice = 0;
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyWaitLeaves,
                         testing::Values(LeaveCase{"SubMenu", kSubMenuId, 0, "menu.qns", true},
                                         LeaveCase{"SubMenuKeepsVoices", kSubMenuId, 1, "menu.qns", false},
                                         LeaveCase{"AreaScript", kAreaBaseId + 1, 0, "area.qns", true},
                                         LeaveCase{"AreaScriptKeepsVoices", kAreaBaseId + 1, 1, "area.qns", false}),
                         [](const testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(KeyWaitTest, TheWaitRunsAgainWhenTheAreaScriptEnds) {
  DropFrame();
  WriteScript("area.qns", "Flag[2] = Flag[1] + 1;");
  engine_->areas.scripts.FindOrAppend(3).SetScript("area.qns");
  host_.outcomes = {Decided(kAreaBaseId), Decided(kClick)};
  // Flag[1] is 5, the wait leaves for area.qns, which sets Flag[2] to 6, the wait runs again, the
  // click ends it, and Flag[3] becomes 6.
  ASSERT_TRUE(Run("Flag[1] = 5; KeyWait(); Flag[3] = Flag[2];"));
  EXPECT_EQ(host_.timeouts.size(), 2u);
  EXPECT_EQ(host_.snapshots, 1);
  EXPECT_EQ(engine_->Flag[3], 6);
}

// The wait runs again after the area script it left for, and is still unread text
// then: an instruction counts as read once it has ended. The next play reads it.
TEST_F(KeyWaitTest, AWaitThatRunsAgainAfterItsScriptIsStillUnread) {
  DropFrame();
  WriteScript("area.qns", "Flag[2] = 1;");
  engine_->areas.scripts.FindOrAppend(3).SetScript("area.qns");
  std::vector<uint8_t> readMarks;
  host_.duringWait = [&] { readMarks.push_back(engine_->readMark); };
  host_.outcomes = {Decided(kAreaBaseId), Decided(kClick)};
  // On the first run both passes see readMark 0; the second run of the same instruction sees 1.
  ASSERT_TRUE(Run("KeyWait();"));
  EXPECT_EQ(readMarks, (std::vector<uint8_t>{0, 0}));
  ASSERT_TRUE(Run("KeyWait();"));
  EXPECT_EQ(readMarks, (std::vector<uint8_t>{0, 0, 1}));
}

TEST_F(KeyWaitTest, TheIconGoesWhereItsModeSays) {
  classGraphicLayer& text = *list_.FindLayer(kTextWindowLayerNumber);
  text.CursorX = 100;
  text.CursorY = 40;
  struct Case {
    int32_t mode;
    platform::Point at;
  };
  // Mode 1 uses the position as given; mode 2 adds the TextRect corner (7 + 10, 9 + 5); mode 3
  // adds its far corner (586 + 7, 78 + 9); mode 4 adds the cursor (100 + 7, 40 + 9); mode 5 gives
  // the same point as mode 0.
  const Case cases[] = {{0, {556, 48}}, {1, {7, 9}}, {2, {17, 14}}, {3, {593, 87}}, {4, {107, 49}}, {5, {556, 48}}};
  for (const Case& c : cases) {
    text.KeyWaitIconPos[0] = 7;
    text.KeyWaitIconPos[1] = 9;
    text.KeyWaitIconPos[2] = c.mode;
    const platform::Point at = KeyWaitIconPosition(text);
    EXPECT_EQ(at.x, c.at.x) << c.mode;
    EXPECT_EQ(at.y, c.at.y) << c.mode;
  }
  // In mode 3, INT32_MAX plus the rectangle's right edge stays at INT32_MAX.
  text.KeyWaitIconPos[0] = INT32_MAX;
  text.KeyWaitIconPos[2] = 3;
  EXPECT_EQ(KeyWaitIconPosition(text).x, INT32_MAX);
}

TEST_F(KeyWaitTest, CommandsSetTheWaitSettings) {
  DropFrame();
  // Of the 18 show layers the first 16 are kept; the second KeyWaitIcon and the two-argument
  // KeyWaitIconNumber leave the first values; the position set on the missing layer 99 and the one
  // with three arguments change nothing.
  ASSERT_TRUE(
      Run("KeyWaitGraphicShow(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18);"
          "KeyWaitGraphicHide(5); KeyWaitIcon(1); KeyWaitIcon(2); KeyWaitIconNumber(7);"
          "KeyWaitIconNumber(8, 9); KeyWaitIconPositionSet(10, 2, 30, 40); KeyWaitIconPositionSet(99, 2, 3, 4);"
          "KeyWaitIconPositionSet(20, 1, 2); KeyWaitFunctionSet(5);"
          "Flag[1] = KeyWaitFunctionGet(); Flag[2] = KeyWaitFunctionGet(-1);"));
  EXPECT_EQ(engine_->keyWaitShowCount, 16);
  EXPECT_EQ(engine_->keyWaitShowLayers[15], 16);
  EXPECT_EQ(engine_->keyWaitHideCount, 1);
  EXPECT_EQ(engine_->keyWaitHideLayers[0], 5);
  EXPECT_EQ(engine_->keyWaitIconOn, 1);
  EXPECT_EQ(engine_->keyWaitIconNumber, 7);
  const int32_t* pos = list_.FindLayer(kTextWindowLayerNumber)->KeyWaitIconPos;
  EXPECT_EQ(std::vector<int32_t>(pos, pos + 3), std::vector<int32_t>({30, 40, 2}));
  EXPECT_EQ(std::vector<int32_t>(list_.FindLayer(kAreaLayer)->KeyWaitIconPos,
                                 list_.FindLayer(kAreaLayer)->KeyWaitIconPos + 3),
            std::vector<int32_t>({0, 0, 0}));
  EXPECT_EQ(engine_->Flag[1], 5);
  EXPECT_EQ(engine_->Flag[2], -1);
  // A show with no arguments empties the show list, and KeyWaitIcon(0) turns the icon off.
  ASSERT_TRUE(Run("KeyWaitGraphicShow(); KeyWaitIcon(0);"));
  EXPECT_EQ(engine_->keyWaitShowCount, 0);
  EXPECT_EQ(engine_->keyWaitIconOn, 0);
}

TEST_F(KeyWaitTest, TimedWaitsAndTTE) {
  DropFrame();
  // Each click takes 12345 of clock time; the script expects the first TTE block to run, the
  // second to be skipped, and the wait counter to be used up.
  host_.clickTakes = 12345;
  ASSERT_TRUE(Run("KeyWaitTTELoop(); Flag[1] = 1; TTE(3000) { Flag[2] = 1; } TTE(3000) { Flag[3] = 1; } Flag[4] = 1;"));
  EXPECT_EQ(std::vector<int32_t>(engine_->Flag + 1, engine_->Flag + 5), std::vector<int32_t>({1, 1, 0, 1}));
  EXPECT_EQ(TimedWaitCounter, 0u);
  host_.clickTakes = 20000;
  ASSERT_TRUE(Run("KeyWaitTTELoop(); Flag[5] = 1;"));
  EXPECT_EQ(TimedWaitCounter, 0u);
  // A wait shorter than n is used up also when no block follows.
  host_.clickTakes = 2500;
  // Each click takes 2500; TTE(2000) skips its block, and the bare TTE() and TTE(5000) leave the
  // counter at 0 before Flag[8] is set.
  ASSERT_TRUE(Run("KeyWaitTTE(); TTE(2000) { Flag[6] = 1; } Flag[7] = 1; TTE(); TTE(5000); Flag[8] = 1;"));
  EXPECT_EQ(TimedWaitCounter, 0u);
  EXPECT_EQ(std::vector<int32_t>(engine_->Flag + 6, engine_->Flag + 9), std::vector<int32_t>({0, 1, 1}));
}

// A script changed after loading may leave a block whose end lies outside the code:
// TTE then skips nothing and the block runs; a shorter wait is still used up.
TEST_F(KeyWaitTest, TTEIgnoresABlockThatEndsOutsideTheCode) {
  DropFrame();
  struct Case {
    int32_t n;
    uint32_t counterAfter;
  };
  for (const Case& c : {Case{1, 5000}, Case{9000, 0}}) {
    const std::string source = "TTE(" + std::to_string(c.n) + ") { Flag[1] = 1; } Flag[2] = 1;";
    WriteScript("start.qns", source.c_str());
    ASSERT_TRUE(ScriptFramePushFile(*engine_, "start.qns"));
    ScriptFrame& frame = *engine_->frameTop;
    int braces = 0;
    // Points the stored end of each opening brace beyond the code, at codeCount + 5.
    for (int32_t i = 0; i < frame.codeCount; ++i) {
      const ScriptOperand* word = OperandAtCode(frame, i);
      if (!IsWord(frame, word, "{")) continue;
      ASSERT_TRUE(PoolStoreInt(frame, word->valueOffset, frame.codeCount + 5));
      ++braces;
    }
    ASSERT_GT(braces, 0);
    engine_->Flag[1] = engine_->Flag[2] = 0;
    // With n of 1 the counter of 5000 is kept; with 9000 it is used up to 0; in both cases the
    // block runs.
    TimedWaitCounter = 5000;
    EXPECT_TRUE(ScriptThreadRun(*engine_));
    EXPECT_EQ(TimedWaitCounter, c.counterAfter) << c.n;
    EXPECT_EQ(std::vector<int32_t>(engine_->Flag + 1, engine_->Flag + 3), std::vector<int32_t>({1, 1})) << c.n;
  }
}

TEST_F(KeyWaitTest, KeyWaitNAWaitsOnlyOverUnreadText) {
  DropFrame();
  // Over unread text the first run waits once; the second run is over read text and passes without
  // a wait.
  ASSERT_TRUE(Run("KeyWaitNA();"));
  EXPECT_EQ(host_.timeouts.size(), 1u);
  ASSERT_TRUE(Run("KeyWaitNA();"));
  EXPECT_EQ(host_.timeouts.size(), 1u);
}

class TextWindowEraseTest : public KeyWaitTest {
 protected:
  TextWindowEraseTest() {
    // A group of three layers, one of them 77, which does not exist; saving starts enabled so the
    // test can see the erase turn it off.
    theSystemData.DefaultTextWindowGroup = {3, {kTextWindowLayerNumber, kShowLayer, 77}};
    theSystemData.SaveEnable = 1;
  }
};

TEST_F(TextWindowEraseTest, HidesTheVisibleGroupLayersUntilAClick) {
  DropFrame();
  // The pointer is only compared, to check that the popup menu is put back after the wait.
  platform::Menu* menu = reinterpret_cast<platform::Menu*>(&host_);
  theMainWindow.popupMenu = menu;
  host_.duringWait = [&] {
    EXPECT_EQ(list_.FindLayer(kTextWindowLayerNumber)->Visible, 0);
    EXPECT_EQ(theSystemData.SaveEnable, 0);
    EXPECT_EQ(theMainWindow.popupMenu.load(), menu);
    EXPECT_EQ(host_.frameWaits, 1);
  };
  ASSERT_TRUE(Run("TextWindowInvisible();"));
  EXPECT_EQ(host_.timeouts.size(), 1u);
  EXPECT_EQ(list_.FindLayer(kTextWindowLayerNumber)->Visible, 1);
  EXPECT_EQ(list_.FindLayer(kShowLayer)->Visible, 0);
  EXPECT_EQ(theSystemData.SaveEnable, 1);
  EXPECT_EQ(host_.updates, 1);
  // With this set, the popup menu is cleared while the window is erased and restored afterwards.
  theSystemData.PopmenuDisableViewMode = 1;
  host_.duringWait = [] { EXPECT_EQ(theMainWindow.popupMenu.load(), nullptr); };
  TextWindowErase(*engine_);
  EXPECT_EQ(theMainWindow.popupMenu.load(), menu);
  theMainWindow.popupMenu = nullptr;
}

TEST_F(TextWindowEraseTest, WithNothingVisibleReturnsAtOnce) {
  // With no group layer visible, the erase ends without a wait and leaves saving enabled.
  list_.FindLayer(kTextWindowLayerNumber)->SetVisible(0);
  TextWindowErase(*engine_);
  EXPECT_TRUE(host_.timeouts.empty());
  EXPECT_EQ(theSystemData.SaveEnable, 1);
}

}  // namespace
}  // namespace quon_test
