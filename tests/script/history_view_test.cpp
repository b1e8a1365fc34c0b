/*
 * Tests for the history viewer that HistoryView runs, and for the key wait that opens it.
 * ScriptedWaitHost stands in the key-wait host and decides every selecter wait from a queue, and
 * its atWait callback lets each test record what a layer shows or which select areas exist just
 * before that decision. The HistoryViewTest fixture builds the text layer and the name layer of
 * the default text-window group, a history-window layer, an area layer and a three-cell picture,
 * and it resets the process-wide system data and main-window state afterwards. HistoryReplayTest
 * adds a sound system on a silent device to check voice replay. HeldBacklogButton runs the viewer
 * on a second thread against the real window and selecter on a virtual clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_call.h"
#include "game_window_fixture.h"
#include "game/main_window.h"
#include "graphics/font_slot_interface.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/size_only_renderer.h"
#include "platform/media/audio_device.h"
#include "script/history.h"
#include "script/history_view.h"
#include "script/key_waits.h"
#include "script/selecter.h"
#include "script/text_window.h"
#include "script_run_support.h"
#include "shell/system_data.h"
#include "sound/sound.h"
#include "sound/sound_device.h"
#include "sound/sound_locks.h"
#include "sound_files.h"

namespace quon_test {
namespace {

// Layers 10 and 11 form the default text-window group set in the fixture, 12 is the layer given to
// HistoryWindowSet, 20 carries the select areas and 21 carries the picture whose cells the areas
// and icons use.
constexpr int32_t kViewTextLayer = 10;
constexpr int32_t kViewNameLayer = 11;
constexpr int32_t kWindowLayer = 12;
constexpr int32_t kAreaLayer = 20;
constexpr int32_t kCellLayer = 21;

// The first field is the decided id. Aborted sets id -1 and the third flag, and
// EveryExitGivesEverythingBack labels that outcome WM_DESTROY.
SelecterOutcome Decided(int32_t id) { return {id, false, false, 0}; }
SelecterOutcome Aborted() { return {-1, false, true, 0}; }

// Decides each wait from a list (an abort once it is empty) and lets the test look at
// the screen and the selecter before each decision.
// Timed waits (polls) time out; the pointer goes through its list, and the left button
// comes up as the last place is read.
class ScriptedWaitHost : public KeyWaitHost {
 public:
  // Counts every wait and calls atWait before deciding, so a test sees the screen the viewer
  // prepared for that wait. A timed wait (a poll) always returns a timeout, the second flag, and
  // takes nothing from the outcomes queue, so drag polls never use up scripted decisions.
  SelecterOutcome Wait(classSelecter& selecter, std::optional<uint32_t> timeoutMs) override {
    ++waits;
    if (atWait) atWait(selecter);
    if (timeoutMs) {
      ++polls;
      return {-1, true, false, 0};
    }
    // An empty queue aborts, so a test that queues nothing gets exactly one wait before the viewer
    // ends.
    if (outcomes.empty()) return Aborted();
    const SelecterOutcome outcome = outcomes.front();
    outcomes.pop_front();
    return outcome;
  }
  void UpdateScreen() override {}
  void WaitFrame() override { ++frameWaits; }
  // Each call takes the next pointer position from the queue, or (0, 0) once the queue is empty.
  platform::Point PointerPosition() override {
    if (pointer.empty()) return {0, 0};
    const platform::Point at = pointer.front();
    pointer.pop_front();
    // Releasing the left button as the last position is read ends a drag after exactly as many
    // polls as there are positions.
    if (pointer.empty()) theMainWindow.leftButton.down = 0;
    return at;
  }

  // Decisions are consumed front first. Tests reset the three counters themselves when one fixture
  // runs the viewer more than once.
  std::deque<SelecterOutcome> outcomes;
  std::deque<platform::Point> pointer;
  std::function<void(classSelecter&)> atWait;
  int waits = 0;
  int polls = 0;
  int frameWaits = 0;
};

// The area of that id and kind, or null.
const SelectArea* AreaOf(const classSelecter& selecter, int32_t id, int32_t kind) {
  for (const SelectArea* area = selecter.first; area != nullptr; area = area->next) {
    if (area->id == id && area->kind == kind) return area;
  }
  return nullptr;
}

// A page of one line of characters on the text window; with a name, the name window's
// line first.
void AddHistoryPage(ScriptEngine& engine, const std::string& line, std::string voice = {},
                    const std::string& name = {}) {
  // Each character becomes one text piece 12 pixels right of the previous one, so "ab" gives
  // pieces at x 0 and x 12, all white. Name pieces come before line pieces in the entry. The voice
  // string may hold several file names separated by tabs.
  std::vector<HistoryPiece> pieces;
  auto put = [&](int32_t layer, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      HistoryPiece& piece = pieces.emplace_back();
      piece.layer = layer;
      piece.kind = kHistoryTextKind;
      piece.x = static_cast<int32_t>(12 * i);
      piece.character[0] = static_cast<uint8_t>(text[i]);
      piece.color = 0xFFFFFF;
    }
  };
  put(kViewNameLayer, name);
  put(kViewTextLayer, line);
  // The ring receives the pieces as an owned array together with their count, and it keeps them.
  auto owned = std::make_unique<HistoryPiece[]>(pieces.size());
  std::copy(pieces.begin(), pieces.end(), owned.get());
  HistoryAppend(engine.history.ring, std::move(owned), static_cast<int32_t>(pieces.size()), std::move(voice));
}

// The visible characters of a layer, top to bottom, left to right.
std::string Shown(const classGraphicLayer& layer) {
  // Only visible text sprites count. The stable sort keeps sprites on one row in their array
  // order, which is the order the viewer laid them out, and a hidden layer whose sprites stay
  // visible still reports its text.
  std::vector<const classSprite*> shown;
  for (int32_t i = 0; i < layer.SpriteCount; ++i) {
    const classSprite* sprite = layer.Sprites[i];
    if (sprite != nullptr && sprite->Kind == SpriteText && sprite->Visible == 1) shown.push_back(sprite);
  }
  std::stable_sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->Y < b->Y; });
  std::string text;
  for (const classSprite* sprite : shown) text += static_cast<char>(sprite->Char[0]);
  return text;
}

// Text layers 10 (text window) and 11 (name window) in one group, the history window
// layer 12, an area layer and a picture of three cells.
class HistoryViewTest : public ScriptRunTest {
 protected:
  // The host and the font renderer are installed before any layer exists, because the viewer
  // reaches both through globals. The name layer starts hidden, which EveryExitGivesEverythingBack
  // expects to find again after each exit.
  HistoryViewTest() {
    SetKeyWaitHost(&host_);
    SetFontSlotRenderer(&renderer_);
    text_ = list_.CreateLayer(kViewTextLayer);
    text_->TextRect = {10, 100, 600, 200};
    text_->SetVisible(1);
    name_ = list_.CreateLayer(kViewNameLayer);
    name_->TextRect = {10, 60, 200, 90};
    window_ = list_.CreateLayer(kWindowLayer);
    window_->TextRect = {0, 0, 400, 60};
    list_.CreateLayer(kAreaLayer)->SetVisible(1);
    CellTable& cells = list_.CreateLayer(kCellLayer)->Image.cellTable;
    // Each record is its own group of one. The fourth value is the height that the tests read back
    // (8, 9 and 10), so cell 1 gives a 9-high icon and cell 2 a 10-high scrollbar knob.
    cells.records = {{0, 0, 8, 8, 100, 0, 0, 0}, {8, 0, 8, 9, 100, 0, 0, 0}, {16, 0, 8, 10, 100, 0, 0, 0}};
    cells.recordCount = 3;
    cells.groupCount = 3;
    cells.groupFirstRecord = {0, 1, 2};
    cells.groupRecordCount = {1, 1, 1};
    engine_->layerList = &list_;
    BindTextWindowLayer(*engine_, kViewTextLayer);
    // The group has two layers: the text window and the name window.
    theSystemData.DefaultTextWindowGroup = {2, {kViewTextLayer, kViewNameLayer}};
  }
  // theSystemData and theMainWindow are shared by all tests, so every flag a test may set is
  // cleared here, and the engine drops its pointers into list_ before list_ is destroyed.
  ~HistoryViewTest() override {
    SetKeyWaitHost(nullptr);
    SetFontSlotRenderer(nullptr);
    engine_->layerList = nullptr;
    engine_->textWindowLayer = nullptr;
    SystemData& data = theSystemData;
    data.DefaultTextWindowGroup = {};
    data.HistoryExitToNext = 0;
    data.SaveEnable = 0;
    data.PopmenuDisableHistoryMode = 0;
    data.HistorySoundNumber = {};
    data.HistoryRowsMargin = 0;
    theMainWindow.popupMenu = nullptr;
  }

  void AddPage(const std::string& line, std::string voice = {}, const std::string& name = {}) {
    AddHistoryPage(*engine_, line, std::move(voice), name);
  }

  // What the text window shows at each wait.
  std::vector<std::string> RunSeeing(const classGraphicLayer& layer, std::vector<int32_t> ids) {
    std::vector<std::string> seen;
    for (int32_t id : ids) host_.outcomes.push_back(Decided(id));
    host_.atWait = [&](classSelecter&) { seen.push_back(Shown(layer)); };
    HistoryView(*engine_);
    return seen;
  }

  // Enables a system area on the area layer with the rectangle (0, top) to (50, top + 100) and a
  // picture from the cell layer. A later call to System for the same area keeps it enabled until a
  // test clears it.
  void EnableRecord(SystemArea which, int32_t top) {
    engine_->areas.System(which) = {1, kAreaLayer, 0, top, 50, top + 100, kCellLayer, 0, 0, 0, 1, 0, 2, -1, -1, -1, 0};
  }

  SizeOnlyRenderer renderer_;
  ScriptedWaitHost host_;
  classGraphicLayerList list_;
  classGraphicLayer* text_ = nullptr;
  classGraphicLayer* name_ = nullptr;
  classGraphicLayer* window_ = nullptr;
  // Runs script commands by name with argument lists against the fixture's engine.
  CommandCaller call_{*engine_};
};

// With no pages and no history window, the viewer never reaches a wait.
TEST_F(HistoryViewTest, EmptyRingWithoutTheWindowReturnsAtOnce) {
  call_("HistoryMode");
  EXPECT_EQ(host_.waits, 0);
}

// Page mode shows one entry at a time and starts at the newest entry.
TEST_F(HistoryViewTest, PageModeStepsThroughThePages) {
  for (const char* page : {"A", "B", "C"}) AddPage(page);
  const std::vector<std::string> seen = RunSeeing(*text_, {
      kHistoryWheelUpId, kHistoryLineBackId, kHistoryLineBackId, kHistoryLineForwardId,
      kHistoryPageForwardId, kHistoryHeadId, kHistoryLastId, kHistoryPageBackId, kHistoryLeaveAnywhereId});
  // Trace: from C, WheelUp gives B and LineBack gives A. A second LineBack stays at the oldest
  // page, A. LineForward gives B, PageForward (one page here) gives C, Head gives A, Last gives C
  // and PageBack gives B. LeaveAnywhere then ends the viewer without another wait.
  EXPECT_EQ(seen, (std::vector<std::string>{"C", "B", "A", "A", "B", "C", "A", "C", "B"}));
}

// Name pieces are stored for layer 11, so the hidden name layer must be made visible to show them.
// The one wait ends in the empty-queue abort.
TEST_F(HistoryViewTest, PagesGoBackOntoTheirOwnLayers) {
  AddPage("ab", {}, "N");
  std::string onName, onText;
  uint8_t nameVisible = 0;
  host_.atWait = [&](classSelecter&) {
    onName = Shown(*name_);
    onText = Shown(*text_);
    nameVisible = name_->Visible;
  };
  HistoryView(*engine_);
  EXPECT_EQ(onName, "N");
  EXPECT_EQ(onText, "ab");
  EXPECT_EQ(nameVisible, 1) << "a group layer with pieces of the page is shown";
}

TEST_F(HistoryViewTest, ExitToNextLeavesPastTheNewestPage) {
  for (const char* page : {"A", "B"}) AddPage(page);
  struct Case {
    uint8_t exitToNext;
    int waits;
  };
  // With the flag set, LineForward at the newest page leaves at once, after one wait. Without it,
  // LineForward and WheelDown change nothing and only the Exit decision ends the viewer, after the
  // third wait.
  for (const Case c : {Case{1, 1}, Case{0, 3}}) {
    theSystemData.HistoryExitToNext = c.exitToNext;
    host_.waits = 0;
    host_.outcomes = {Decided(kHistoryLineForwardId), Decided(kHistoryWheelDownId), Decided(kHistoryExitId)};
    HistoryView(*engine_);
    EXPECT_EQ(host_.waits, c.waits) << int{c.exitToNext};
  }
}

// The history window stacks the pages; each notch moves one page, a page key by the
// page size.
TEST_F(HistoryViewTest, HistoryWindowStacksThePagesThatFit) {
  for (const char* page : {"A", "B", "C", "D", "E"}) AddPage(page);
  call_("HistoryWindowSet", {kWindowLayer});
  call_("AreaSetHistoryPageSize", {3});
  const std::vector<std::string> seen = RunSeeing(*window_, {
      kHistoryWheelUpId, kHistoryPageBackId, kHistoryWheelDownId, kHistoryPageForwardId, kHistoryWheelDownId});
  // 24 high each, 60 high window: the last position shows D and E; a third line would
  // reach below the rectangle and stays hidden.
  EXPECT_EQ(seen, (std::vector<std::string>{"DE", "CD", "AB", "BC", "DE", "DE"}));
}

TEST_F(HistoryViewTest, PageSizeOfAnyValueStaysInRange) {
  for (const char* page : {"A", "B", "C", "D", "E"}) AddPage(page);
  call_("HistoryWindowSet", {kWindowLayer});
  // Zero, negative and extreme page sizes must neither wrap the position nor overflow. Each of the
  // five waits (four moves and the abort) must still show two whole pages.
  for (const int32_t size : {0, -7, INT32_MAX, INT32_MIN}) {
    engine_->historyPageSize = size;
    const std::vector<std::string> seen =
        RunSeeing(*window_, {kHistoryPageBackId, kHistoryPageForwardId, kHistoryHeadId, kHistoryPageBackId});
    ASSERT_EQ(seen.size(), 5u) << size;
    for (const std::string& page : seen) EXPECT_EQ(page.size(), 2u) << size;
  }
}

// With three pages and two that fit, positions run from 0 to 1. The HistoryPrev and HistoryNext
// areas appear as rectangles under the line-back and line-forward ids.
TEST_F(HistoryViewTest, EndsDisableTheirAreas) {
  for (const char* page : {"A", "B", "C"}) AddPage(page);
  call_("HistoryWindowSet", {kWindowLayer});
  EnableRecord(SystemArea::HistoryPrev, 0);
  EnableRecord(SystemArea::HistoryNext, 100);
  std::vector<std::pair<int, int>> disabled;
  host_.outcomes = {Decided(kHistoryHeadId), Decided(kHistoryWheelDownId)};
  host_.atWait = [&](classSelecter& selecter) {
    const SelectArea* prev = AreaOf(selecter, kHistoryLineBackId, AreaRectangle);
    const SelectArea* next = AreaOf(selecter, kHistoryLineForwardId, AreaRectangle);
    ASSERT_NE(prev, nullptr);
    ASSERT_NE(next, nullptr);
    disabled.emplace_back(prev->disabled, next->disabled);
  };
  HistoryView(*engine_);
  // At the last position (1), at 0, at 1 again.
  EXPECT_EQ(disabled, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {0, 1}}));
}

// Exactly one of the two rectangles exists: the exit area when it is enabled, otherwise a
// leave-anywhere area.
TEST_F(HistoryViewTest, WithoutAnExitAreaTheWholeWindowLeaves) {
  AddPage("A");
  struct Case {
    bool exitArea;
    bool wholeWindow;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    // Cleared at the start of every case, because EnableRecord in the previous case leaves the
    // exit area enabled.
    engine_->areas.System(SystemArea::HistoryExit).enabled = 0;
    if (c.exitArea) EnableRecord(SystemArea::HistoryExit, 0);
    bool wholeWindow = false;
    bool exit = false;
    host_.atWait = [&](classSelecter& selecter) {
      wholeWindow = AreaOf(selecter, kHistoryLeaveAnywhereId, AreaRectangle) != nullptr;
      exit = AreaOf(selecter, kHistoryExitId, AreaRectangle) != nullptr;
    };
    HistoryView(*engine_);
    EXPECT_EQ(wholeWindow, c.wholeWindow) << c.exitArea;
    EXPECT_EQ(exit, c.exitArea) << c.exitArea;
  }
}

// Whatever ends the viewer, the text windows, the menu and the save switch come back.
TEST_F(HistoryViewTest, EveryExitGivesEverythingBack) {
  AddPage("A");
  AddPage("B");
  text_->PutCharacterCurrentFont("x");
  auto icon = std::make_unique<classSprite>();
  icon->SetCell(&list_.FindLayer(kCellLayer)->Image, 0, 300, 150, 0, 1);
  classSprite* frame = text_->AddSprite(std::move(icon));
  text_->CursorX = 57;
  text_->CursorY = 130;
  text_->LastPutX = 45;
  text_->PageFull = 1;
  text_->HistoryRecorded = 1;
  const std::array<classSprite*, kMaxSpritesPerLayer> sprites = text_->Sprites;
  const int32_t count = text_->SpriteCount;
  int menuStandIn = 0;
  // This menu value is only stored and compared, never used as a menu. With
  // PopmenuDisableHistoryMode set, the viewer must clear it while it runs.
  const auto menu = reinterpret_cast<platform::HMENU>(&menuStandIn);
  theSystemData.PopmenuDisableHistoryMode = 1;
  struct Case {
    const char* name;
    SelecterOutcome outcome;
    bool loadRequest;
  };
  const std::vector<Case> cases = {
      {"click", Decided(kHistoryLeaveAnywhereId), false},
      {"right button", Decided(kHistoryRightButtonId), false},
      {"load request", Decided(kHistoryWheelUpId), true},
      {"WM_DESTROY", Aborted(), false},
  };
  for (const Case& c : cases) {
    // Set again for each case, so that each case proves that the viewer restores the save switch
    // and the menu on its own.
    theSystemData.SaveEnable = 1;
    theMainWindow.popupMenu = menu;
    int otherSpritesDuring = -1;
    uint8_t saveDuring = 1;
    bool menuDuring = true;
    // Every case first steps back one page, so the text window really shows history before the
    // case's way out is taken.
    host_.outcomes = {Decided(kHistoryWheelUpId), c.outcome};
    host_.atWait = [&](classSelecter&) {
      saveDuring = theSystemData.SaveEnable;
      menuDuring = theMainWindow.popupMenu.load() != nullptr;
      otherSpritesDuring = 0;
      for (int32_t i = 0; i < text_->SpriteCount; ++i) {
        const classSprite* s = text_->Sprites[i];
        // Counts cell sprites at x 300 on the text layer while the viewer runs. Exactly one must
        // exist: a copy of the frame, since the original pointers come back unchanged afterwards.
        otherSpritesDuring += s != nullptr && s->Kind == SpriteCell && s->X == 300;
      }
      // The load request is raised at the second wait, when one decision is left. Its WheelUp
      // decision is then followed by leaving instead of a third wait.
      if (c.loadRequest && host_.outcomes.size() == 1) theSystemData.LoadRequested = 1;
    };
    HistoryView(*engine_);
    // Cleared here, because the flag is global and would otherwise end the next case at once.
    theSystemData.LoadRequested = 0;
    EXPECT_EQ(saveDuring, 0) << c.name;
    EXPECT_FALSE(menuDuring) << c.name;
    EXPECT_EQ(otherSpritesDuring, 1) << c.name << ": a frame stays as a copy";
    EXPECT_EQ(text_->Sprites, sprites) << c.name;
    EXPECT_EQ(text_->SpriteCount, count) << c.name;
    EXPECT_EQ(text_->Sprites[count - 1], frame) << c.name;
    EXPECT_EQ(text_->CursorX, 57) << c.name;
    EXPECT_EQ(text_->CursorY, 130) << c.name;
    EXPECT_EQ(text_->LastPutX, 45) << c.name;
    EXPECT_EQ(text_->PageFull, 1) << c.name;
    EXPECT_EQ(text_->HistoryRecorded, 1) << c.name;
    EXPECT_EQ(text_->Visible, 1) << c.name;
    EXPECT_EQ(name_->Visible, 0) << c.name;
    EXPECT_EQ(name_->SpriteCount, 0) << c.name;
    EXPECT_EQ(theSystemData.SaveEnable, 1) << c.name;
    EXPECT_EQ(theMainWindow.popupMenu.load(), menu) << c.name;
  }
}

// Each step decided at a wait costs one frame wait before the next wait, so the frame counter seen
// at the five waits (four steps and the abort) is 0, 1, 2, 3 and 4.
TEST_F(HistoryViewTest, HeldStepsTakeAFrameEach) {
  for (const char* page : {"A", "B", "C", "D"}) AddPage(page);
  std::vector<int> framesAtWait;
  host_.outcomes = {Decided(kHistoryLineBackId), Decided(kHistoryLineBackId), Decided(kHistoryPageBackId),
                    Decided(kHistoryLineForwardId)};
  host_.atWait = [&](classSelecter&) { framesAtWait.push_back(host_.frameWaits); };
  HistoryView(*engine_);
  EXPECT_EQ(framesAtWait, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(HistoryViewTest, KnobFollowsThePositionAndStaysAtTheTopWithOnePage) {
  // The bar covers (0, 40) to (20, 140), and field 9 selects cell 2 as the knob: 10 high on a
  // 100-high track.
  engine_->areas.System(SystemArea::HistoryScrollBarV) = {1, kAreaLayer, 0, 40, 20, 140, kCellLayer, 0, 0,
                                                         2, -1,         0, -1, -1, -1, -1, 0};
  struct Case {
    int pages;
    std::vector<int32_t> knobY;
  };
  // Knob 10 high on a track of 100: 90 to travel.
  const std::vector<Case> cases = {{1, {40, 40}}, {3, {130, 85, 40}}};
  for (const Case& c : cases) {
    // The ring is emptied between cases, so the page counts do not add up.
    HistoryClear(*engine_);
    for (int i = 0; i < c.pages; ++i) AddPage("P");
    std::vector<int32_t> knobY;
    host_.outcomes = {Decided(kHistoryWheelUpId), Decided(kHistoryWheelUpId)};
    host_.atWait = [&](classSelecter& selecter) {
      const SelectArea* bar = AreaOf(selecter, kHistoryScrollBarVId, AreaRectangle);
      ASSERT_NE(bar, nullptr);
      ASSERT_NE(bar->normalSprite, nullptr);
      if (knobY.size() < c.knobY.size()) knobY.push_back(bar->normalSprite->Y);
    };
    HistoryView(*engine_);
    EXPECT_EQ(knobY, c.knobY) << c.pages;
  }
}

// Pressed on the bar, the knob follows the pointer (clamped to the track) while the left
// button stays down; a press already let go moves nothing.
TEST_F(HistoryViewTest, KnobDraggedWhileTheLeftButtonIsDown) {
  engine_->areas.System(SystemArea::HistoryScrollBarV) = {1, kAreaLayer, 0, 40, 20, 140, kCellLayer, 0, 0,
                                                         2, -1,         0, -1, -1, -1, -1, 0};
  // The knob Y values are in area-layer coordinates (40 to 130), while the pointer positions are
  // in screen coordinates (140 to 240).
  list_.FindLayer(kAreaLayer)->Y = 100;  // the track is 140..240 on the screen
  for (const char* page : {"A", "B", "C", "D", "E"}) AddPage(page);
  struct Case {
    const char* name;
    std::vector<int32_t> pointerY;
    std::vector<std::string> pages;  // at each wait, polls included
    std::vector<int32_t> knobY;
  };
  // Knob 10 high on a track of 100: 90 to travel over positions 0..4.
  const std::vector<Case> cases = {
      {"dragged", {140, 240, 190, 0, 900, 215}, {"E", "A", "E", "C", "A", "E", "D", "D"},
       {130, 40, 130, 85, 40, 130, 107, 107}},
      {"let go", {}, {"E", "E"}, {130, 130}},
  };
  for (const Case& c : cases) {
    host_.pointer.clear();
    for (const int32_t y : c.pointerY) host_.pointer.push_back({5, y});
    // With no positions queued the button starts up, so deciding the bar starts no drag and causes
    // no polls.
    theMainWindow.leftButton.down = c.pointerY.empty() ? 0 : 1;
    host_.polls = 0;
    std::vector<std::string> pages;
    std::vector<int32_t> knobY;
    host_.outcomes = {Decided(kHistoryScrollBarVId), Decided(kHistoryExitId)};
    host_.atWait = [&](classSelecter& selecter) {
      pages.push_back(Shown(*text_));
      const SelectArea* bar = AreaOf(selecter, kHistoryScrollBarVId, AreaRectangle);
      ASSERT_NE(bar, nullptr);
      knobY.push_back(bar->normalSprite->Y);
    };
    HistoryView(*engine_);
    EXPECT_EQ(pages, c.pages) << c.name;
    EXPECT_EQ(knobY, c.knobY) << c.name;
    EXPECT_EQ(host_.polls, static_cast<int>(c.pointerY.size())) << c.name;
  }
  // The button state is global, so it is released in case a failed assertion left a position
  // unread.
  theMainWindow.leftButton.down = 0;
}

// The window-erase keys hide the text windows until the player shows them again, then
// the viewer goes on with the same page; with the history window, where the text
// window is hidden, they do nothing.
TEST_F(HistoryViewTest, EraseKeysHideTheWindowsAndTheViewerGoesOn) {
  AddPage("A");
  AddPage("B");
  struct Case {
    bool windowed;
    std::vector<uint8_t> textVisible;
    std::vector<std::string> pages;
  };
  // Without the history window: B shown, the erase decision, then a wait with the text hidden
  // whose decision shows it again, then B again and Exit. With the window the text layer stays
  // hidden and the viewer ends after two waits.
  const std::vector<Case> cases = {
      {false, {1, 0, 1}, {"B", "", "B"}},
      {true, {0, 0}, {"", ""}},
  };
  for (const Case& c : cases) {
    // HistoryWindowSet stays in effect afterwards, which is why the windowed case comes last.
    if (c.windowed) call_("HistoryWindowSet", {kWindowLayer});
    std::vector<uint8_t> visible;
    std::vector<std::string> pages;
    host_.outcomes = {Decided(kHistoryEraseId), Decided(0), Decided(kHistoryExitId)};
    host_.atWait = [&](classSelecter&) {
      visible.push_back(text_->Visible);
      pages.push_back(text_->Visible == 1 ? Shown(*text_) : "");
    };
    HistoryView(*engine_);
    EXPECT_EQ(visible, c.textVisible) << c.windowed;
    EXPECT_EQ(pages, c.pages) << c.windowed;
    EXPECT_EQ(text_->Visible, 1) << c.windowed << ": given back";
  }
}

// A voice icon is a rectangle that decides, with both state sprites, passed over by the
// keyboard; pages without a voice have none.
TEST_F(HistoryViewTest, VoiceIconDecidesWithBothSprites) {
  AddPage("A", "a.wav");
  AddPage("B");
  call_("HistoryWindowSet", {kWindowLayer});
  // The icon takes cell 1 for its normal sprite and cell 2 for its selected sprite, so the heights
  // read are 9 and 10.
  call_("HistorySoundIconSet", {kCellLayer, 1, 2});
  bool second = true;
  std::vector<int32_t> heights;
  // Both pages fit in the window, but only the voiced one gets an icon, so the id after the base
  // must be absent.
  host_.atWait = [&](classSelecter& selecter) {
    const SelectArea* icon = AreaOf(selecter, kHistoryVoiceIconBaseId, AreaRectangle);
    second = AreaOf(selecter, kHistoryVoiceIconBaseId + 1, AreaRectangle) != nullptr;
    ASSERT_NE(icon, nullptr);
    for (const classSprite* sprite : {icon->normalSprite, icon->selectedSprite}) {
      heights.push_back(sprite != nullptr ? sprite->Height : -1);
    }
    EXPECT_EQ(icon->skipInNavigation, 1);
    EXPECT_EQ(icon->noDecide, 0);
    EXPECT_EQ(icon->hoverDecides, 0);
    EXPECT_EQ(icon->disabled, 0);
  };
  HistoryView(*engine_);
  EXPECT_EQ(heights, (std::vector<int32_t>{9, 10}));
  EXPECT_FALSE(second);
}

TEST_F(HistoryViewTest, ColoursOfVoicedAndPlainPages) {
  AddPage("A", "a.wav");
  AddPage("B");
  struct Case {
    std::vector<Argument> colours;
    uint32_t voiced;
    uint32_t plain;
  };
  // No colours leaves both white. One colour applies to plain pages, a second to voiced pages, and
  // -1 leaves a colour unchanged.
  const std::vector<Case> cases = {
      {{}, 0xFFFFFF, 0xFFFFFF},
      {{0x0000FF}, 0xFFFFFF, 0x0000FF},
      {{0x0000FF, 0x00FF00}, 0x00FF00, 0x0000FF},
      {{-1, -1}, 0xFFFFFF, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    // Clearing history for each case also clears any colours set by the previous case.
    engine_->history = {};
    AddPage("A", "a.wav");
    AddPage("B");
    if (!c.colours.empty()) call_("HistoryTextColor", c.colours);
    std::vector<uint32_t> colours;
    host_.outcomes = {Decided(kHistoryWheelUpId), Decided(kHistoryExitId)};
    // The first wait shows B (plain) and the second, after WheelUp, shows A (voiced), which gives
    // the order plain then voiced. Exit ends before a third wait.
    host_.atWait = [&](classSelecter&) {
      for (int32_t i = 0; i < text_->SpriteCount; ++i) {
        const classSprite* s = text_->Sprites[i];
        if (s != nullptr && s->Kind == SpriteText && s->Visible == 1) colours.push_back(s->Color);
      }
    };
    HistoryView(*engine_);
    EXPECT_EQ(colours, (std::vector<uint32_t>{c.plain, c.voiced})) << c.colours.size();
  }
}

// The key wait puts the page on screen into the backlog for the viewer and takes it
// out again afterwards, its voice pending as before.
TEST_F(HistoryViewTest, KeyWaitShowsThePageOnScreenAndTakesItBack) {
  AddPage("A", "a.wav");
  AddPage("B");
  // The page still on screen, C, has not yet been appended to the ring, and its voice is still
  // pending.
  text_->PutCharacterCurrentFont("C");
  engine_->history.pendingVoiceText = "c.wav";
  // The pushed frame gives KeyWaitRun a script position to wait at.
  ScriptFrame* frame = ScriptFramePush(*engine_);
  frame->ip = 4;
  frame->next = 6;
  frame->codeCount = 10;
  // Ids of the key wait's own choices: opening the backlog and a plain click that ends the wait.
  constexpr int32_t kKeyWaitBacklogId = 2;
  constexpr int32_t kKeyWaitClick = 1;
  std::vector<std::string> seen;
  host_.outcomes = {Decided(kKeyWaitBacklogId), Decided(kHistoryWheelUpId), Decided(kHistoryExitId),
                    Decided(kKeyWaitClick)};
  host_.atWait = [&](classSelecter&) { seen.push_back(Shown(*text_)); };
  KeyWaitRun(*engine_);
  // C at the key wait, C as the viewer's newest page, B after WheelUp, and C again at the key wait
  // after Exit.
  EXPECT_EQ(seen, (std::vector<std::string>{"C", "C", "B", "C"}));
  // After the viewer, the ring again holds only A and B. The slot used for C is empty and the
  // voice is still pending for C's page.
  EXPECT_EQ(engine_->history.ring.next, 2);
  EXPECT_EQ(engine_->history.ring.oldest, 0);
  EXPECT_EQ(engine_->history.ring.entries[2].count, 0);
  EXPECT_EQ(engine_->history.pendingVoiceText, "c.wav");
  EXPECT_EQ(text_->HistoryRecorded, 0);
}

// The sound system on a device without output.
class HistoryReplayTest : public HistoryViewTest {
 protected:
  // The device opener must be replaced before SoundSystemInit so that the system opens the silent
  // device. Both files are stereo, 22050 Hz, 16-bit tones.
  HistoryReplayTest() {
    SetSoundDeviceOpenerForTest([] { return std::make_unique<platform::NullAudioDevice>(); });
    SoundSystemInit();
    const platform::PcmFormat format = PcmFormatOf(2, 22050, 16);
    folder_.Write("a.wav", WaveFile(format, TonePcm(format, 441, 0.5, 22050)));
    folder_.Write("b.wav", WaveFile(format, TonePcm(format, 882, 0.5, 22050)));
    call_("HistoryWindowSet", {kWindowLayer});
    call_("HistorySoundIconSet", {kCellLayer, 1, 2});
  }
  // Sounds are removed before the sound system ends, and the opener is reset so that later tests
  // get the default device.
  ~HistoryReplayTest() override {
    engine_->soundManager.RemoveAll();
    SoundSystemTerm();
    SetSoundDeviceOpenerForTest({});
  }

  // Reads the voice list under SoundLock, in list order from voiceHead.
  std::vector<int32_t> VoiceIds() {
    std::lock_guard lock(SoundLock);
    std::vector<int32_t> ids;
    for (classSound* v = engine_->soundManager.voiceHead; v != nullptr; v = v->next) ids.push_back(v->id);
    return ids;
  }
};

TEST_F(HistoryReplayTest, ReplayPlaysThePageVoicesOnceUnderTheNumberSet) {
  // One page with two files separated by a tab, replayed under sound number 40.
  AddPage("A", "a.wav\tb.wav");
  call_("HistorySoundNumberSet", {40});
  std::string sources;
  int32_t status = -1;
  host_.outcomes = {Decided(kHistoryVoiceIconBaseId), Decided(kHistoryExitId)};
  host_.atWait = [&](classSelecter&) {
    // Only the wait after the icon decision, when just Exit is left, sees the replay.
    if (host_.outcomes.size() != 1) return;
    std::lock_guard lock(SoundLock);
    classSound* voice = engine_->soundManager.Find(40);
    ASSERT_NE(voice, nullptr);
    sources = voice->SourceNamesGet();
    status = voice->StatusGet();
    EXPECT_EQ(voice->loop, 0);
  };
  HistoryView(*engine_);
  EXPECT_EQ(sources, "a.wav\tb.wav");
  EXPECT_EQ(status, kSoundPlayingOnce);
  std::lock_guard lock(SoundLock);
  classSound* voice = engine_->soundManager.Find(40);
  // After Exit the voice still exists, set to delete itself when stopped and given a nonzero fade
  // step.
  ASSERT_NE(voice, nullptr) << "the exit fades the replay out rather than cutting it";
  EXPECT_EQ(voice->deleteWhenStopped, 1);
  EXPECT_NE(voice->fadeStep, 0.0);
}

TEST_F(HistoryReplayTest, ReplayNumberFollowsTheLastVoice) {
  struct Case {
    std::vector<int32_t> voices;
    int32_t replay;
  };
  // The replay number is one above the highest voice (3 and 8 give 9), 0 when there are no voices,
  // and below the top run when the highest is INT32_MAX: INT32_MAX alone gives INT32_MAX - 1, and
  // adding INT32_MAX - 1 gives INT32_MAX - 2.
  const std::vector<Case> cases = {
      {{}, 0}, {{3, 8}, 9}, {{INT32_MAX}, INT32_MAX - 1}, {{5, INT32_MAX - 1, INT32_MAX}, INT32_MAX - 2},
  };
  for (const Case& c : cases) {
    std::lock_guard lock(SoundLock);
    engine_->soundManager.RemoveAll();
    for (const int32_t id : c.voices) engine_->soundManager.Obtain(id);
    EXPECT_EQ(HistoryReplayNumber(*engine_), c.replay) << c.voices.size();
  }
}

// With voices 3 and 8 taken and no number set, the first replay gets 9 and the second 10. Starting
// the second marks 9 to delete itself when stopped.
TEST_F(HistoryReplayTest, SecondReplayFadesTheFirst) {
  AddPage("A", "a.wav");
  AddPage("B", "b.wav");
  {
    // Obtain runs under SoundLock, as every manager access in these tests does.
    std::lock_guard lock(SoundLock);
    engine_->soundManager.Obtain(3);
    engine_->soundManager.Obtain(8);
  }
  host_.outcomes = {Decided(kHistoryVoiceIconBaseId), Decided(kHistoryVoiceIconBaseId + 1),
                    Decided(kHistoryExitId)};
  std::vector<std::vector<int32_t>> idsAtWait;
  std::vector<uint8_t> firstDeleting;
  host_.atWait = [&](classSelecter&) {
    idsAtWait.push_back(VoiceIds());
    std::lock_guard lock(SoundLock);
    // Recorded only at the waits where voice 9 exists: the second and third.
    if (classSound* first = engine_->soundManager.Find(9)) firstDeleting.push_back(first->deleteWhenStopped);
  };
  HistoryView(*engine_);
  EXPECT_EQ(idsAtWait, (std::vector<std::vector<int32_t>>{{3, 8}, {3, 8, 9}, {3, 8, 9, 10}}));
  EXPECT_EQ(firstDeleting, (std::vector<uint8_t>{0, 1}));
}

// The voices of the history groups are the manager's voice groups: they duck the
// restrain targets while they speak, and their files wait for the next page.
TEST_F(HistoryReplayTest, HistoryGroupVoicesDuckTheMusicAndAreRecorded) {
  // Group 5 covers sounds 100 to 199 and group 2 covers 0 to 99. Group 2 is made the history sound
  // group and restrains group 5 to 300 while it plays.
  call_("SoundGroupSet", {5, 100, 199});
  call_("SoundGroupSet", {2, 0, 99});
  call_("HistorySoundGroupSet", {2});
  call_("SoundGroupRestrainTarget", {300, 5});
  call_("SoundPlayLoop", {150, "a.wav"});
  std::vector<int16_t> block(platform::AudioDevice::kBlockFrames * 2);
  // Music volumes seen over the steps of the mixer, each with a block of the output.
  auto volumes = [&](int steps) {
    std::vector<int32_t> seen;
    for (int i = 0; i < steps; ++i) {
      engine_->soundManager.Tick(16);
      theSoundDevice.load()->Render(block.data(), platform::AudioDevice::kBlockFrames);
      std::lock_guard lock(SoundLock);
      seen.push_back(engine_->soundManager.GroupFind(5)->VolumeGet());
    }
    return seen;
  };
  const std::vector<int32_t> before = volumes(5);
  EXPECT_EQ(*std::min_element(before.begin(), before.end()), 1000);
  call_("SoundPlay", {10, "b.wav"});
  const std::vector<int32_t> during = volumes(30);
  EXPECT_EQ(*std::min_element(during.begin(), during.end()), 300);
  const std::vector<int32_t> after = volumes(150);
  EXPECT_EQ(after.back(), 1000) << "the music comes back once the voice has ended";
  // A voice of the history group is left pending for the next history page.
  EXPECT_EQ(engine_->history.pendingVoiceText, "b.wav");
}

TEST_F(HistoryReplayTest, MissingFilesAndPicturesStillOpenAndLeave) {
  AddPage("A", "missing.wav");
  // A piece of a layer that is gone, of a font slot and a glyph that do not exist.
  HistoryEntry& damaged = engine_->history.ring.entries[0];
  damaged.pieces[0].layer = 77;
  damaged.pieces[0].slotOrNumber = 99;
  AddPage("B");
  engine_->history.ring.entries[1].pieces[0].kind = kHistoryGraphicFontKind;
  engine_->history.ring.entries[1].pieces[0].slotOrNumber = 5000;
  call_("HistorySoundIconSet", {77, 1, 2});
  call_("HistoryWindowSet", {99});
  host_.outcomes = {Decided(kHistoryVoiceIconBaseId), Decided(kHistoryWheelUpId), Decided(kHistoryExitId)};
  HistoryView(*engine_);
  // All three decisions are still reached: the icon, WheelUp and Exit.
  EXPECT_EQ(host_.waits, 3);
  // With no argument the history window is cleared, so the second run shows the damaged pages in
  // page mode.
  call_("HistoryWindowSet");
  host_.waits = 0;
  host_.outcomes = {Decided(kHistoryWheelUpId), Decided(kHistoryWheelDownId), Decided(kHistoryExitId)};
  HistoryView(*engine_);
  EXPECT_EQ(host_.waits, 3);
  EXPECT_EQ(text_->Visible, 1);
}

// Passes the waits to the real selecter; the screen and the frames are left alone.
class SelecterWaitHost : public KeyWaitHost {
 public:
  // Waits are counted atomically, and whether the last wait had a timeout is recorded, because the
  // test thread reads both while the viewer thread writes them.
  SelecterOutcome Wait(classSelecter& selecter, std::optional<uint32_t> timeoutMs) override {
    timed = timeoutMs.has_value();
    ++waits;
    return KeyWaitHost::Wait(selecter, timeoutMs);
  }
  void UpdateScreen() override {}
  void WaitFrame() override {}

  // Of the last wait begun.
  std::atomic<bool> timed{false};
  std::atomic<int> waits{0};
};

// The viewer on the real game window with the real selecter, on the virtual clock: the
// test thread serves the window while the viewer runs as on the game thread. Ten pages
// A to J; the back button, HistoryPrev, covers (0, 0) to (50, 40).
class HeldBacklogButton : public GameWindowTest {
 protected:
  // The window must exist before the viewer runs, and the test checks created_ before starting it.
  // The group holds only the text layer.
  HeldBacklogButton()
      : created_(CreateGameWindow(window_test::kWidth, window_test::kHeight,
                                  std::make_unique<window_test::FakeLayers>())) {
    SetKeyWaitHost(&host_);
    SetFontSlotRenderer(&renderer_);
    text_ = list_.CreateLayer(kViewTextLayer);
    text_->TextRect = {10, 100, 600, 200};
    text_->SetVisible(1);
    list_.CreateLayer(kAreaLayer)->SetVisible(1);
    engine_->layerList = &list_;
    BindTextWindowLayer(*engine_, kViewTextLayer);
    theSystemData.DefaultTextWindowGroup = {1, {kViewTextLayer}};
    // The back button has no picture (-1). It sits on the visible area layer at (0, 0) to (50,
    // 40).
    engine_->areas.System(SystemArea::HistoryPrev) = {1, kAreaLayer, 0, 0, 50, 40, -1, 0, 0,
                                                     -1, -1,         0, -1, -1, -1, -1, 0};
    for (const char* page : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}) AddHistoryPage(*engine_, page);
  }
  ~HeldBacklogButton() override {
    // Stops the viewer thread first, because it still uses the host, the renderer and list_, and
    // those members are destroyed after this body.
    EndViewer();
    SetKeyWaitHost(nullptr);
    SetFontSlotRenderer(nullptr);
    engine_->layerList = nullptr;
    engine_->textWindowLayer = nullptr;
    theSystemData.DefaultTextWindowGroup = {};
  }

  static SDL_Event Motion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
  }

  // Whatever the test saw, the viewer ends: a quit request, which any message brings to
  // its wait.
  void EndViewer() {
    // The quit flag alone does not wake the viewer. Each loop advances the clock by 100 ms and
    // dispatches a motion message until the future is ready, and get() rethrows anything the
    // viewer threw.
    if (!viewer_.valid()) return;
    theSystemData.QuitRequested = 1;
    while (viewer_.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      clock_.Advance(100);
      Push(Motion(300, 300));
      platform::DispatchAll();
    }
    viewer_.get();
    theSystemData.QuitRequested = 0;
  }

  // The page shown once the viewer waits on the clock: the repeat it waits for is not
  // due yet.
  std::string ShownWhileWaitingOnTheClock() {
    // AwaitWaiters(1) returns once the viewer sleeps on the virtual clock, so the layer is read
    // after a step has been drawn, not during one.
    EXPECT_TRUE(clock_.AwaitWaiters(1)) << "no repeat is waited for";
    return Shown(*text_);
  }

  bool created_ = false;
  platform::ScopedVirtualClock clock_;
  SelecterWaitHost host_;
  SizeOnlyRenderer renderer_;
  classGraphicLayerList list_;
  classGraphicLayer* text_ = nullptr;
  std::future<void> viewer_;
};

// Held down, the back button steps a page at the press, again 500 ms later and then
// every 33 ms; let go, it stops.
TEST_F(HeldBacklogButton, StepsPagesWhileHeldOnTheVirtualClock) {
  ASSERT_TRUE(created_);
  // The viewer runs on its own thread while this thread serves window messages, until the viewer
  // has hooked its wait.
  viewer_ = std::async(std::launch::async, [this] { HistoryView(*engine_); });
  ASSERT_TRUE(ServeUntil(Hooked));
  EXPECT_EQ(Shown(*text_), "J");
  // Pressing inside the back button steps once at once, from J to I.
  Push(Motion(5, 5));
  Push(Button(true));
  platform::DispatchAll();
  EXPECT_EQ(ShownWhileWaitingOnTheClock(), "I");
  // At 499 ms nothing more happens. At 500 ms the repeat steps to H, and every 33 ms after that
  // steps one page.
  clock_.Advance(499);
  EXPECT_EQ(ShownWhileWaitingOnTheClock(), "I") << "a click steps once";
  clock_.Advance(1);
  EXPECT_EQ(ShownWhileWaitingOnTheClock(), "H");
  for (const char* page : {"G", "F", "E"}) {
    clock_.Advance(33);
    EXPECT_EQ(ShownWhileWaitingOnTheClock(), page);
  }
  Push(Button(false));
  platform::DispatchAll();
  const int waits = host_.waits;
  clock_.Advance(33);
  // Waits for a new untimed wait, that is a plain selection wait with no repeat pending, and only
  // then reads the page.
  ASSERT_TRUE(ServeUntil([&] { return host_.waits > waits && !host_.timed && Hooked(); }));
  EXPECT_EQ(Shown(*text_), "E") << "let go, the button repeats no more";
}

}  // namespace
}  // namespace quon_test
