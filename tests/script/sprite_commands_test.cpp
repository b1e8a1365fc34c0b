/*
 * Tests the script sprite commands against a layer list where layer 20 is shown and layer 30 holds
 * a 12 x 4 sheet of three 4 x 4 cells whose cell table has four groups. SpriteCommands runs
 * scripts through the engine and finds script sprites by id on layer 20, checking creation,
 * deletion, showing, hiding and moving directly. MotionWaits runs SpriteMotionWait on a thread of
 * its own under a virtual clock. It advances the clock to release each 10 ms poll and ticks the
 * layers under ScreenLock, as the frame thread would, and ends a stuck wait with QuitRequested.
 * SpriteMotionScenario runs the frame thread itself and checks the pixels presented when the wait
 * returns.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/frame_thread.h"
#include "graphics/frame_thread_fixture.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/surface_helpers.h"
#include "integer_arguments.h"
#include "platform/core/clock.h"
#include "platform/ui/window.h"
#include "script/commands/commands.h"
#include "script_run_support.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

// Layer that shows the sprites.
constexpr int32_t kTarget = 20;
// Layer whose image is the sheet that sprites take their cells from.
constexpr int32_t kSource = 30;
// Script id given to the sprite under test.
constexpr int32_t kId = 7;

// The cell groups of the source picture.
enum Group : int32_t {
  // The values 0 to 3 are the group indexes, in the order PaintSheet adds the groups, so 4 lies
  // beyond the table.
  kOneFrame,
  kThreeFrames,      // 10 ms each
  kTurnsToPlayOnce,  // its first frame switches the sprite to mode 104
  kTurnsLater,       // its last frame switches the sprite to mode 4
};

// Appends a group's records and notes where they start and how many there are; in PaintSheet the
// groups start at records 0, 1, 4 and 7, which leaves recordCount at 10.
void AddGroup(CellTable& table, const std::vector<FrameRecord>& records) {
  table.groupFirstRecord.push_back(static_cast<int32_t>(table.records.size()));
  table.groupRecordCount.push_back(static_cast<int32_t>(records.size()));
  table.records.insert(table.records.end(), records.begin(), records.end());
  table.recordCount = static_cast<uint32_t>(table.records.size());
  ++table.groupCount;
}

// One colour per cell, indexed by column / 4.
constexpr uint32_t kCellColours[] = {0x404040, 0x808080, 0xFFFFFF};

// A 12 x 4 sheet of three 4 x 4 cells in the groups above.
void PaintSheet(classSurface& sheet) {
  // Row-major pixels: columns 0 to 3 get colour 0, 4 to 7 colour 1, 8 to 11 colour 2.
  std::vector<uint32_t> cells;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 12; ++x) cells.push_back(kCellColours[x / 4]);
  }
  Paint(sheet, 12, 4, cells);
  CellTable& table = sheet.cellTable;
  // Each record gives the cell at x, y with size 4 x 4 and 10 ms; the sixth field is the mode
  // switch described at Group.
  AddGroup(table, {{0, 0, 4, 4, 10, 0, 0, 0}});
  AddGroup(table, {{0, 0, 4, 4, 10, 0, 0, 0}, {4, 0, 4, 4, 10, 0, 0, 0}, {8, 0, 4, 4, 10, 0, 0, 0}});
  AddGroup(table, {{0, 0, 4, 4, 10, 104, 0, 0}, {4, 0, 4, 4, 10, 0, 0, 0}, {8, 0, 4, 4, 10, 0, 0, 0}});
  AddGroup(table, {{0, 0, 4, 4, 10, 0, 0, 0}, {4, 0, 4, 4, 10, 0, 0, 0}, {8, 0, 4, 4, 10, 4, 0, 0}});
}

// Layer 20 shown, layer 30 holding the sheet.
class SpriteCommands : public ScriptRunTest {
 protected:
  // The engine reaches both layers only through layerList.
  SpriteCommands() {
    target_ = list_.CreateLayer(kTarget);
    target_->SetVisible(1);
    source_ = list_.CreateLayer(kSource);
    PaintSheet(source_->Image);
    engine_->layerList = &list_;
  }
  // list_ is destroyed before the base engine, so the pointer is cleared first and the engine
  // never holds a destroyed list.
  ~SpriteCommands() override { engine_->layerList = nullptr; }

  // An ASSERT in a void helper returns only from the helper, so a failed run is recorded but the
  // calling test goes on.
  void RunScript(const std::string& script) { ASSERT_TRUE(Run(script)) << script; }

  // Only sprites with IsScriptSprite == 1 match, so a text sprite with the same id is never
  // returned; empty slots are skipped.
  std::vector<classSprite*> ScriptSprites(int32_t id) const {
    std::vector<classSprite*> found;
    for (int32_t i = 0; i < target_->SpriteCount; ++i) {
      classSprite* sprite = target_->Sprites[i];
      if (sprite != nullptr && sprite->IsScriptSprite == 1 && sprite->ScriptId == id) found.push_back(sprite);
    }
    return found;
  }
  // Null when there is no match or more than one, so a duplicate sprite fails the callers'
  // ASSERT_NE.
  classSprite* Only(int32_t id) const {
    const std::vector<classSprite*> found = ScriptSprites(id);
    return found.size() == 1 ? found[0] : nullptr;
  }

  classGraphicLayerList list_;
  classGraphicLayer* target_ = nullptr;
  classGraphicLayer* source_ = nullptr;
};

TEST_F(SpriteCommands, CreatedTwiceLeavesTheSecond) {
  // The second create replaces the first rather than adding a sprite.
  RunScript("SpriteCreate(20, 7, 1, 2, 30, 0); SpriteCreate(20, 7, 5, 6, 30, 1);");
  classSprite* sprite = Only(kId);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->X, 5);
  EXPECT_EQ(sprite->Y, 6);
  EXPECT_EQ(sprite->CellGroup, kThreeFrames);
  EXPECT_EQ(sprite->Source, &source_->Image);
  EXPECT_EQ(sprite->Kind, SpriteLayerView);
  EXPECT_EQ(sprite->AnimMode, 2);
  EXPECT_EQ(sprite->Visible, 1);
  EXPECT_EQ(target_->SpriteCount, 1);
}

TEST_F(SpriteCommands, CreateHideStartsHiddenAndStill) {
  RunScript("SpriteCreateHide(20, 7, 1, 2, 30, 1);");
  classSprite* sprite = Only(kId);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->Visible, 0);
  EXPECT_EQ(sprite->AnimMode, 0);
}

struct RefusedCase {
  const char* name;
  const char* script;  // after sprite 7 was made on layer 20
  size_t sprites;      // script sprites with id 7 afterwards
};

// Every case first makes sprite 7 from group 0, then runs its script; no case may show a message
// box.
class RefusedCreates : public SpriteCommands, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedCreates, LeaveWhatTheySay) {
  RunScript("SpriteCreate(20, 7, 0, 0, 30, 0);");
  RunScript(GetParam().script);
  EXPECT_EQ(ScriptSprites(kId).size(), GetParam().sprites);
  EXPECT_TRUE(BoxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedCreates,
                         testing::Values(RefusedCase{"missingSourceOnlyDeletes", "SpriteCreate(20, 7, 0, 0, 99, 0);",
                                                     0},
                                         RefusedCase{"groupBeyondTheTable", "SpriteCreate(20, 7, 0, 0, 30, 4);", 0},
                                         RefusedCase{"negativeGroup", "SpriteCreate(20, 7, 0, 0, 30, -1);", 0},
                                         RefusedCase{"missingTarget", "SpriteCreate(99, 7, 0, 0, 30, 0);", 1},
                                         RefusedCase{"tooFewArguments", "SpriteCreate(20, 7, 0, 0, 30);", 1},
                                         RefusedCase{"deleteOtherId", "SpriteDelete(20, 8);", 1},
                                         RefusedCase{"deleteOnOtherLayer", "SpriteDelete(30, 7);", 1},
                                         RefusedCase{"delete", "SpriteDelete(20, 7);", 0}),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(SpriteCommands, ShowHideAndMoveTheScriptSprite) {
  RunScript("SpriteCreateHide(20, 7, 0, 0, 30, 0); SpriteShow(20, 7); SpriteMove(20, 7, -3, 9);");
  classSprite* sprite = Only(kId);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->Visible, 1);
  EXPECT_EQ(sprite->X, -3);
  EXPECT_EQ(sprite->Y, 9);
  list_.ClearDirty();
  // The hide is taken, while SpriteMove and SpriteShow with these argument counts leave the sprite
  // as it was.
  RunScript("SpriteHide(20, 7); SpriteMove(20, 7, 1); SpriteShow(20, 7, 1);");
  EXPECT_EQ(sprite->Visible, 0);
  EXPECT_EQ(sprite->X, -3);
  // The list was cleared just before, so this dirty area comes from the second script.
  EXPECT_EQ(list_.Dirty().right, kWholeScreen.right);
}

TEST_F(SpriteCommands, TextSpritesWithTheIdAreUntouched) {
  // A text sprite sharing the id must be left alone by the commands, while a script sprite is
  // still made beside it.
  auto text = std::make_unique<classSprite>();
  text->ScriptId = kId;
  text->Kind = SpriteText;
  classSprite* textSprite = target_->AddSprite(std::move(text));
  RunScript("SpriteShow(20, 7); SpriteMove(20, 7, 4, 4); SpriteDelete(20, 7); SpriteCreate(20, 7, 1, 1, 30, 0);");
  EXPECT_TRUE(target_->HasSprite(textSprite));
  EXPECT_EQ(textSprite->Visible, 0);
  EXPECT_EQ(textSprite->X, 0);
  EXPECT_NE(Only(kId), nullptr);
  EXPECT_EQ(target_->SpriteCount, 2);
}

TEST_F(SpriteCommands, FullLayerBoxesOnceAndKeepsNothing) {
  // kMaxSpritesPerLayer plain sprites leave no free slot.
  for (int i = 0; i < kMaxSpritesPerLayer; ++i) target_->AddSprite(std::make_unique<classSprite>());
  RunScript("SpriteCreate(20, 7, 0, 0, 30, 0);");
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(target_->SpriteCount, kMaxSpritesPerLayer);
  EXPECT_TRUE(ScriptSprites(kId).empty());
}

// Runs SpriteMotionWait(20, 7) on its own thread under a virtual clock, ticking the
// layers as the frame thread would.
class MotionWaits : public SpriteCommands {
 protected:
  std::future<bool> StartWait() {
    // The script runs on another thread, so the test thread can move the clock the wait sleeps on.
    return std::async(std::launch::async, [this] { return Run("SpriteMotionWait(20, 7);"); });
  }
  void Tick(uint32_t ms) {
    // Ticks under ScreenLock, as the frame thread does, so the wait never reads a half-ticked
    // layer.
    std::lock_guard lock(ScreenLock);
    list_.TickLayers(ms);
  }
  // One poll of the wait: the clock moves by its 10 ms.
  void Poll() {
    // The wait thread must be asleep on the clock before it advances, or the poll would be missed.
    ASSERT_TRUE(clock_.AwaitWaiters(1));
    clock_.Advance(10);
  }
  // True when the wait ended without the clock moving; else it is ended by a request.
  bool EndsAtOnce(std::future<bool>& done) {
    // kWaitEnds is a real-time limit.
    const bool ended = done.wait_for(kWaitEnds) == std::future_status::ready;
    // A wait still running is made to end with a request; the loop below keeps the clock moving
    // until it does, so the async future is ready before it is destroyed.
    if (!ended) theSystemData.QuitRequested = 1;
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock_.Advance(10);
    return ended;
  }
  bool Waiting(std::future<bool>& done) {
    return done.wait_for(std::chrono::milliseconds(0)) == std::future_status::timeout;
  }
  void SetMode(int32_t mode) {
    std::lock_guard lock(ScreenLock);
    classSprite* sprite = Only(kId);
    sprite->AnimMode = mode;
    // Restart puts the sprite at the start of the new mode; for mode 105 the test below finds
    // frame 2.
    sprite->Restart();
  }

  platform::ScopedVirtualClock clock_;
};

struct SpriteAtOnceCase {
  const char* name;
  const char* script;
};

class MotionWaitsThatEndAtOnce : public MotionWaits, public testing::WithParamInterface<SpriteAtOnceCase> {};

// Each case must end with no poll, as the clock never moves until EndsAtOnce ends a stuck wait.
TEST_P(MotionWaitsThatEndAtOnce, DoNotPoll) {
  RunScript(GetParam().script);
  std::future<bool> done = StartWait();
  EXPECT_TRUE(EndsAtOnce(done));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MotionWaitsThatEndAtOnce,
    testing::Values(SpriteAtOnceCase{"missingSprite", ""}, SpriteAtOnceCase{"modeZero", "SpriteCreateHide(20, 7, 0, 0, 30, 1);"},
                    SpriteAtOnceCase{"loopOnOneFrame", "SpriteCreate(20, 7, 0, 0, 30, 0);"},
                    SpriteAtOnceCase{"loopThatNeverTurnsToPlayOnce", "SpriteCreate(20, 7, 0, 0, 30, 1);"},
                    SpriteAtOnceCase{"sourceDeleted", "SpriteCreate(20, 7, 0, 0, 30, 3); GraphicDelete(30);"},
                    // Frames on hidden sprites and layers stand still.
                    SpriteAtOnceCase{"hiddenSprite", "SpriteCreate(20, 7, 0, 0, 30, 2); SpriteHide(20, 7);"},
                    SpriteAtOnceCase{"hiddenLayer", "SpriteCreate(20, 7, 0, 0, 30, 2); GraphicHide(20);"}),
    [](const testing::TestParamInfo<SpriteAtOnceCase>& info) { return std::string(info.param.name); });

TEST_F(MotionWaits, PlayOnceOnOneFrameEndsAtOnce) {
  RunScript("SpriteCreate(20, 7, 0, 0, 30, 0);");
  // Group 0 has one frame, so a play-once mode is already at its end.
  SetMode(4);
  std::future<bool> done = StartWait();
  EXPECT_TRUE(EndsAtOnce(done));
}

TEST_F(MotionWaits, BackwardsEndsOnTheFirstFrame) {
  RunScript("SpriteCreate(20, 7, 0, 0, 30, 1);");
  SetMode(105);
  ASSERT_EQ(Only(kId)->Frame, 2);
  std::future<bool> done = StartWait();
  // Two polls around one tick: the first finds frame 2, the second frame 1.
  Poll();
  Tick(10);
  Poll();
  EXPECT_TRUE(Waiting(done));
  EXPECT_EQ(Only(kId)->Frame, 1);
  Tick(10);
  // The third poll sees frame 0 and ends the wait.
  clock_.Advance(10);
  EXPECT_TRUE(EndsAtOnce(done));
  EXPECT_EQ(Only(kId)->Frame, 0);
}

struct TurnCase {
  const char* name;
  int32_t group;
  int32_t modeAtTheEnd;
};

class LoopsThatTurnToPlayOnce : public MotionWaits, public testing::WithParamInterface<TurnCase> {};

TEST_P(LoopsThatTurnToPlayOnce, EndOnTheLastFrame) {
  // The command is called directly, without a script.
  CommandSpriteCreate(*engine_, IntegerArguments({kTarget, kId, 0, 0, kSource, GetParam().group}));
  std::future<bool> done = StartWait();
  // Each tick moves the sprite one frame, from 0 to 1 and then to 2.
  for (int frame = 1; frame <= 2; ++frame) {
    Poll();
    EXPECT_TRUE(Waiting(done)) << frame;
    Tick(10);
  }
  // At frame 2 the sprite is in a play-once mode, so the next poll ends the wait.
  clock_.Advance(10);
  EXPECT_TRUE(EndsAtOnce(done));
  EXPECT_EQ(Only(kId)->Frame, 2);
  EXPECT_EQ(Only(kId)->AnimMode, GetParam().modeAtTheEnd);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopsThatTurnToPlayOnce,
                         testing::Values(TurnCase{"onItsFirstFrame", kTurnsToPlayOnce, 104},
                                         TurnCase{"onItsLastFrame", kTurnsLater, 4}),
                         [](const testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

struct InterruptCase {
  const char* name;
  // Runs under ScreenLock while the wait is polling.
  void (*interrupt)(classGraphicLayer& target, classSprite& sprite);
};

class InterruptedLoops : public MotionWaits, public testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptedLoops, EndTheWait) {
  // Group 3 loops until its last frame, and the layers are never ticked here, so it would never
  // end on its own.
  RunScript("SpriteCreate(20, 7, 0, 0, 30, 3);");
  std::future<bool> done = StartWait();
  Poll();
  Poll();
  EXPECT_TRUE(Waiting(done));
  {
    std::lock_guard lock(ScreenLock);
    GetParam().interrupt(*target_, *Only(kId));
  }
  clock_.Advance(10);
  EXPECT_TRUE(EndsAtOnce(done));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedLoops,
    testing::Values(
        InterruptCase{"spriteDeleted", [](classGraphicLayer& target, classSprite& sprite) { target.DeleteSprite(&sprite); }},
        InterruptCase{"requestFlag", [](classGraphicLayer&, classSprite&) { theSystemData.AppClosing = 1; }}),
    [](const testing::TestParamInfo<InterruptCase>& info) { return std::string(info.param.name); });

// theFrameThread on a virtual clock presents the sprite's layer in a window of its own.
class SpriteMotionScenario : public FrameThreadFixture {
 protected:
  // Window side in pixels, 8 x 8.
  static constexpr int kSide = 8;

  SpriteMotionScenario() : FrameThreadFixture(kSide) {}
  // The fixture owns the returned list; engine_ points at it so the commands find the layers.
  std::unique_ptr<WindowLayers> MakeLayers() override {
    auto list = std::make_unique<classGraphicLayerList>();
    classGraphicLayer* target = list->CreateLayer(kTarget);
    // A black target, so any pixel the sprite does not cover reads 0.
    Paint(target->Image, kSide, kSide, std::vector<uint32_t>(kSide * kSide, 0));
    target->Visible = 1;
    PaintSheet(list->CreateLayer(kSource)->Image);
    engine_.layerList = list.get();
    return list;
  }
  void TearDown() override {
    // The frame thread is stopped before the pointer is cleared, so no tick sees a cleared list.
    FrameThreadFixture::TearDown();
    engine_.layerList = nullptr;
  }

  ScriptEngine engine_;
};

TEST_F(SpriteMotionScenario, WaitEndsOnceTheLastCellIsPresented) {
  Start();
  CommandSpriteCreate(engine_, IntegerArguments({kTarget, kId, 0, 0, kSource, kTurnsToPlayOnce}));
  std::vector<uint32_t> shownAtTheEnd;
  auto done = std::async(std::launch::async, [&] {
    CommandSpriteMotionWait(engine_, IntegerArguments({kTarget, kId}));
    std::lock_guard lock(ScreenLock);
    // The pixels are taken under ScreenLock right as the wait returns, before the frame thread can
    // present anything newer.
    shownAtTheEnd = platform::PresentedPixels(window_.hwnd);
  });
  // Advances in 1 ms steps, up to 1000, waiting each time for a sleeper on the clock.
  for (int ms = 0; ms < 1000 && done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++ms) {
    clock_.Advance(1);
    clock_.AwaitWaiters(1);
  }
  ASSERT_EQ(done.wait_for(kWaitEnds), std::future_status::ready);
  ASSERT_EQ(shownAtTheEnd.size(), static_cast<size_t>(kSide * kSide));
  // Masked to 24 bits; pixel 0 and pixel (3, 1) must show the last cell's colour, kCellColours[2].
  EXPECT_EQ(shownAtTheEnd[0] & 0xFFFFFF, kCellColours[2]);
  EXPECT_EQ(shownAtTheEnd[kSide + 3] & 0xFFFFFF, kCellColours[2]);
  // Column 4 lies outside the 4 x 4 sprite, so it keeps the black target.
  EXPECT_EQ(shownAtTheEnd[4] & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace quon_test
