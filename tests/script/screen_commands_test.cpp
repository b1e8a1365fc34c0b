/*
 * Checks the script commands that freeze and reveal the screen, along with the timer and Wait
 * commands. They run against a main window that has no native window and a clock that only moves
 * when code sleeps. The fixture swaps in its own layer list and saves the system settings it
 * overwrites. The current screen starts at kOld while the layers compose kNew, so a screen showing
 * kNew means a transition copied the composed picture. A clock that moved shows that time was
 * spent. Tests call each command by name through call_. Hooks on the clock's sleeps play the part
 * of other threads acting during a wait. The destructor puts back every global it changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command_call.h"
#include "game/main_window.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "graphics/surface_helpers.h"
#include "graphics/transition_fixture.h"
#include "script/commands/screen_commands.h"
#include "script/key_waits.h"
#include "script_run_support.h"
#include "shell/system_data.h"
#include "support/picture_writer.h"

namespace quon_test {
namespace {

constexpr int kSide = 8;
constexpr uint32_t kOld = 0x102030;
// The two colours differ so that ScreenShows can tell the old screen from the composed layers.
constexpr uint32_t kNew = 0x8090A0;
// Raw start of the clock, which TimersWrapAndIgnoreBadIndices subtracts so that timeGetTime lands
// just below its 32-bit wrap.
constexpr uint64_t kStart = 100000;

// The game window without a native window: screens of 8 x 8 showing kOld, layers that
// compose kNew. Sleeps move the clock.
class ScreenCommands : public ScriptRunTest {
 protected:
  ScreenCommands() {
    // Keeps the three settings that the constructor and tests overwrite, so the destructor can
    // restore them.
    saved_ = {theSystemData.TransitionMode, theSystemData.TransitionWaitType, theSystemData.SkipDrawSmooth};
    theSystemData.TransitionMode = 2;
    theSystemData.TransitionWaitType = 0;
    theSystemData.SkipDrawSmooth = 0;
    auto list = std::make_unique<classGraphicLayerList>();
    classGraphicLayer* layer = list->CreateLayer(0);
    Paint(layer->Image, kSide, kSide, std::vector<uint32_t>(kSide * kSide, kNew));
    layer->Visible = 1;
    // Only a raw pointer stays here; ownership passes to theMainWindow.layers, and the window's
    // previous list waits in savedLayers_.
    list_ = list.get();
    savedLayers_ = std::exchange(theMainWindow.layers, std::move(list));
    engine_->layerList = list_;
    theMainWindow.width = kSide;
    theMainWindow.height = kSide;
    for (ScreenPlane* plane : {&theMainWindow.currentScreen, &theMainWindow.newScreen, &theMainWindow.workScreen}) {
      plane->Create(kSide, kSide);
    }
    // Only the current screen gets kOld, so it changes to kNew only when a transition copies the
    // composed layers onto it.
    theMainWindow.currentScreen.Fill(kOld);
    theMainWindow.transitionRunning = 0;
    // Commands need a top frame; skipMode 1 makes it a skippable frame, as
    // TransitionIsSkippableOnlyWhereTheFrameAllows relies on.
    frame_ = ScriptFramePush(*engine_);
    frame_->skipMode = 1;
    // Every timer starts unstarted at 0, which TimersWrapAndIgnoreBadIndices counts on.
    for (uint32_t& timer : theSystemData.Timers) timer = 0;
  }
  ~ScreenCommands() override {
    // Must come first, because restoring theMainWindow.layers destroys the list that list_ and the
    // engine point to.
    engine_->layerList = nullptr;
    theMainWindow.layers = std::move(savedLayers_);
    theMainWindow.transitionRunning = 0;
    theMainWindow.skippable = 0;
    for (ScreenPlane* plane : {&theMainWindow.currentScreen, &theMainWindow.newScreen, &theMainWindow.workScreen}) {
      plane->Release();
    }
    theSystemData.TransitionMode = saved_.mode;
    theSystemData.TransitionWaitType = saved_.waitType;
    theSystemData.SkipDrawSmooth = saved_.skipDrawSmooth;
    // Drops a frame a test offered but no command took, so it cannot carry into the next test.
    theFrameThread.frameDone.Reset();
    SetDirect3DModeForTest(false);
  }

  // Compares only the low 24 bits of each pixel, ignoring the top byte; an empty plane counts as
  // showing any colour.
  bool ScreenShows(uint32_t colour) const {
    for (const uint32_t pixel : theMainWindow.currentScreen.pixels) {
      if ((pixel & 0xFFFFFF) != colour) return false;
    }
    return true;
  }
  // A frame stands ready; whether the command waited for one shows in it being taken.
  static void OfferFrame() { theFrameThread.frameDone.Set(); }
  // Meaningful only after OfferFrame: a command that waited for a frame consumed the event and
  // left it clear.
  static bool FrameTaken() { return !theFrameThread.frameDone.IsSet(); }

  // Starts at kStart; sleeps advance it, and onSleep runs on each sleep with its length in ms.
  SteppingClock clock_{kStart};
  CommandCaller call_{*engine_};
  classGraphicLayerList* list_ = nullptr;
  ScriptFrame* frame_ = nullptr;

 private:
  struct Saved {
    int32_t mode;
    int32_t waitType;
    uint8_t skipDrawSmooth;
  };
  Saved saved_{};
  std::unique_ptr<WindowLayers> savedLayers_;
};

// Which forms run a transition, which lift the freeze without one, and which leave the
// screen frozen.
TEST_F(ScreenCommands, TransitionFormsAndSkipping) {
  // Transition means time passed and the screen became kNew; Unfrozen means the freeze lifted with
  // no time spent and kOld still shown; Frozen means transitionRunning stays 1.
  enum class After { Transition, Unfrozen, Frozen };
  struct Case {
    const char* what;
    std::string command;
    std::vector<Argument> arguments;
    bool skipping;
    uint8_t skipDrawSmooth;
    After after;
    bool waitsForFrame;
  };
  // For example, Transition with three arguments leaves the screen frozen while two or six
  // arguments run it; while skipping, SkipDrawSmooth 1 lifts the freeze without waiting for a
  // frame.
  const std::vector<Case> cases = {
      {"type", "Transition", {1}, false, 0, After::Transition, false},
      {"type, ms", "Transition", {2, 10}, false, 0, After::Transition, false},
      {"rectangle", "Transition", {1, 10, 0, 0, 4, 4}, false, 0, After::Transition, false},
      {"three arguments", "Transition", {1, 10, 0}, false, 0, After::Frozen, false},
      {"no arguments", "Transition", {}, false, 0, After::Frozen, false},
      {"skipping", "Transition", {1}, true, 0, After::Unfrozen, true},
      {"skipping, smooth", "Transition", {1}, true, 1, After::Unfrozen, false},
      {"DrawStart", "DrawStart", {}, false, 0, After::Unfrozen, true},
      {"rule, six arguments", "UserTransition", {1, std::string("rule.bmp"), 10, 0, 0, 4}, false, 0, After::Frozen,
       false},
      {"rule", "UserTransition", {1, std::string("rule.bmp")}, false, 0, After::Transition, false},
      {"rule, skipping", "UserTransition", {1, std::string("rule.bmp")}, true, 0, After::Unfrozen, true},
      {"rule missing", "UserTransition", {1, std::string("none.bmp"), 10}, false, 0, After::Unfrozen, false},
  };
  // Writes only rule.bmp, so that none.bmp is missing for the last case.
  folder_.Write("rule.bmp", Bmp24(kSide, kSide, std::vector<uint32_t>(kSide * kSide, 0x808080)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    theMainWindow.currentScreen.Fill(kOld);
    theSystemData.SkipMode = c.skipping ? 1 : 0;
    theSystemData.SkipDrawSmooth = c.skipDrawSmooth;
    // Each case starts from a fresh freeze, which the assertion confirms.
    call_("DrawStop");
    ASSERT_EQ(theMainWindow.transitionRunning, 1);
    // A frame is offered before the command so that FrameTaken afterwards shows whether the
    // command waited for one.
    OfferFrame();
    const uint64_t before = clock_.Raw();
    call_(c.command, c.arguments);
    EXPECT_EQ(theMainWindow.transitionRunning, c.after == After::Frozen ? 1 : 0);
    EXPECT_EQ(clock_.Raw() > before, c.after == After::Transition);
    EXPECT_EQ(ScreenShows(kOld), c.after != After::Transition);
    EXPECT_EQ(FrameTaken(), c.waitsForFrame);
    theFrameThread.frameDone.Reset();
    // Clears the freeze by hand for cases that leave it in force.
    theMainWindow.transitionRunning = 0;
  }
}

// After loading a save made during a freeze, the next DrawStart or Transition plays
// type 1 with its default, whatever the transition's arguments, once.
TEST_F(ScreenCommands, PendingLoadTransitionIsPlayedOnce) {
  const std::pair<std::string, std::vector<Argument>> calls[] = {{"DrawStart", {}}, {"Transition", {1, 10, 0}}};
  for (const auto& [command, arguments] : calls) {
    SCOPED_TRACE(command);
    theMainWindow.transitionRunning = 1;
    // Restoring a save made during a freeze arms a pending transition on the engine.
    RestoreLoadTransition(*engine_, DrawingFrozenForSave());
    EXPECT_EQ(engine_->loadTransitionPending, 1);
    const uint64_t before = clock_.Raw();
    call_(command, arguments);
    // Transition {1, 10} takes 16 * 10 in ChoiceAppearsByItsTransition; here both calls take 16 *
    // 50, even with {1, 10, 0}, which otherwise leaves the screen frozen.
    EXPECT_EQ(clock_.Raw() - before, 16u * 50u);
    EXPECT_EQ(engine_->loadTransitionPending, 0);
    EXPECT_EQ(theMainWindow.transitionRunning, 0);
  }
  // transitionRunning is back at 0 by now, and this restore leaves nothing pending.
  RestoreLoadTransition(*engine_, DrawingFrozenForSave());
  EXPECT_EQ(engine_->loadTransitionPending, 0);
}

// The skippable flag follows the frame at every transition: a click cuts a skippable
// scene's transition short and never an unskippable one's.
TEST_F(ScreenCommands, TransitionIsSkippableOnlyWhereTheFrameAllows) {
  for (const uint32_t skipMode : {1u, 0u}) {
    SCOPED_TRACE(skipMode);
    frame_->skipMode = skipMode;
    // Set to 1 in both passes, so an unskippable result must come from the frame's skipMode and
    // not from a leftover flag.
    theMainWindow.skippable = 1;
    int sleeps = 0;
    clock_.onSleep = [&](uint32_t) {
      // The click arrives during the second sleep, partway through a transition meant to take 16 *
      // 100.
      if (++sleeps == 2) ++theMainWindow.leftButton.presses;
    };
    call_("DrawStop");
    const uint64_t before = clock_.Raw();
    call_("Transition", {1, 100});
    clock_.onSleep = nullptr;
    EXPECT_EQ(clock_.Raw() - before < 16u * 100u, skipMode != 0);
    // Consumes the click so that the next pass starts without one.
    theMainWindow.leftButton.Take();
  }
}

// A choice that appears from a freeze shows itself by the transition asked for, which no
// click cuts short outside a skippable frame.
TEST_F(ScreenCommands, ChoiceAppearsByItsTransition) {
  KeyWaitHost host;
  theMainWindow.transitionRunning = 1;
  theMainWindow.skippable = 1;
  // A click is already pending and skippable is set, yet the full 16 * 10 is still expected.
  ++theMainWindow.leftButton.presses;
  const uint64_t before = clock_.Raw();
  host.ChoiceAppearanceTransition(1, 10);
  EXPECT_EQ(clock_.Raw() - before, 16u * 10u);
  EXPECT_EQ(theMainWindow.transitionRunning, 0);
  EXPECT_TRUE(ScreenShows(kNew));
  theMainWindow.leftButton.Take();
}

// In 3D the freeze hands the capture to the frame thread and waits for it to be cleared;
// a freeze already in force, a quit and a frame thread that never answers end the wait.
TEST_F(ScreenCommands, DrawStopCaptureHandshake) {
  struct Case {
    const char* what;
    bool frozen;
    // Milliseconds after the start at which the frame thread is made to clear CaptureRequest.
    uint64_t answerAt;  // 0: never
    uint64_t quitAt;    // 0: never
    uint64_t elapsed;
  };
  const Case cases[] = {
      {"answered at 30 ms", false, 30, 0, 30},
      {"already frozen", true, 30, 0, 0},
      {"never answered", false, 0, 0, 160},
      {"quit meanwhile", false, 0, 50, 50},
  };
  SetDirect3DModeForTest(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    theMainWindow.transitionRunning = c.frozen ? 1 : 0;
    const uint64_t start = clock_.Raw();
    bool asked = false;
    // What the other threads do during a sleep is seen when it ends.
    clock_.onSleep = [&](uint32_t ms) {
      // Records whether DrawStop raised the capture request at any point in the wait.
      asked = asked || list_->CaptureRequest == 1;
      const uint64_t now = clock_.Raw() - start;
      // Acts in the sleep whose span covers answerAt, so the wait ends when that sleep ends.
      if (c.answerAt != 0 && now < c.answerAt && c.answerAt <= now + ms) list_->CaptureRequest = 0;
      if (c.quitAt != 0 && now < c.quitAt && c.quitAt <= now + ms) theSystemData.QuitRequested = 1;
    };
    call_("DrawStop");
    clock_.onSleep = nullptr;
    EXPECT_EQ(clock_.Raw() - start, c.elapsed);
    EXPECT_EQ(asked, !c.frozen);
    // Zero even in the unanswered and quit cases, so DrawStop clears the request itself when it
    // stops waiting.
    EXPECT_EQ(list_->CaptureRequest, 0);
    EXPECT_EQ(theMainWindow.transitionRunning, 1);
    // Clears the quit so that later cases and tests wait normally.
    theSystemData.QuitRequested = 0;
  }
}

TEST_F(ScreenCommands, TimersWrapAndIgnoreBadIndices) {
  theSystemData.Timers[3] = 0;
  EXPECT_EQ(call_("TimerGet", {3}), 0) << "never started";
  clock_.Advance((uint64_t{1} << 32) - kStart - 0x100);  // timeGetTime reads 0xFFFFFF00
  call_("TimerStart", {3});
  EXPECT_EQ(theSystemData.Timers[3], 0xFFFFFF00u);
  clock_.Advance(0x200);
  // Unsigned 32-bit subtraction gives 0x100 - 0xFFFFFF00 = 0x200 across the wrap.
  EXPECT_EQ(call_("TimerGet", {3}), 0x200);
  for (const std::vector<Argument>& bad :
       std::vector<std::vector<Argument>>{{16}, {-1}, {3, 1}, {}}) {
    EXPECT_EQ(call_("TimerGet", bad), 0);
    call_("TimerStart", bad);
  }
  EXPECT_EQ(theSystemData.Timers[3], 0xFFFFFF00u);
  // Every timer except timer 3 is still 0.
  EXPECT_EQ(std::count(std::begin(theSystemData.Timers), std::end(theSystemData.Timers), 0u), 15);
  // A start at the clock's 0 is still a start.
  clock_.Advance((uint64_t{1} << 32) - (clock_.Raw() & 0xFFFFFFFF));
  ASSERT_EQ(platform::timeGetTime(), 0u);
  call_("TimerStart", {4});
  // 0 marks an unstarted timer, so a start taken at clock 0 must be stored as something else.
  EXPECT_NE(theSystemData.Timers[4], 0u);
}

TEST_F(ScreenCommands, TimerWaitEndsAtItsTime) {
  call_("TimerStart", {2});
  clock_.Advance(400);
  uint64_t before = clock_.Raw();
  // 400 of the 1000 ms have gone, so the wait takes the remaining 600.
  call_("TimerWait", {2, 1000});
  EXPECT_EQ(clock_.Raw() - before, 600u);
  before = clock_.Raw();
  call_("TimerWait", {5, 1000});
  call_("TimerWait", {2, -1});
  call_("TimerWait", {16, 1000});
  EXPECT_EQ(clock_.Raw() - before, 0u) << "unstarted, negative and bad timers pass at once";
}

// Saved relative to the time of saving and restored relative to the time of loading: a
// timer with 3000 ms left keeps them after an hour between.
TEST_F(ScreenCommands, TimersCarryTheirRemainderAcrossASave) {
  call_("TimerStart", {7});
  clock_.Advance(2000);
  const std::array<uint32_t, kScriptTimerCount> stored = TimersForSave(platform::timeGetTime());
  // An unstarted timer is stored as 0 and restores as 0.
  EXPECT_EQ(stored[0], 0u);
  clock_.Advance(3600 * 1000);
  for (uint32_t& timer : theSystemData.Timers) timer = 0;
  RestoreTimers(stored, platform::timeGetTime());
  EXPECT_EQ(theSystemData.Timers[0], 0u);
  const uint64_t before = clock_.Raw();
  call_("TimerWait", {7, 5000});
  // 2000 ms had passed at the save, so 5000 - 2000 = 3000 remain after the load, with the hour in
  // between not counted.
  EXPECT_EQ(clock_.Raw() - before, 3000u);
  // A restored start that would read 0 is 1.
  std::array<uint32_t, kScriptTimerCount> wraps{};
  // This stored value makes the start come out at 0 when loaded at time 5.
  wraps[1] = 0u - 5u;
  RestoreTimers(wraps, 5);
  EXPECT_EQ(theSystemData.Timers[1], 1u);
}

TEST_F(ScreenCommands, WaitMarksPressesUnlessSkipModeTwo) {
  struct Case {
    const char* what;
    int32_t ms;
    uint32_t skipMode;
    bool skipping;
    // Milliseconds after the start at which a load request is raised.
    uint64_t requestAt;  // 0: none
    uint64_t elapsed;
    bool marks;
  };
  const Case cases[] = {
      {"0", 0, 1, false, 0, 0, false},
      {"300", 300, 1, false, 0, 300, true},
      {"300, skip mode 2", 300, 2, false, 0, 300, false},
      {"skipping", 500, 1, true, 0, 0, true},
      {"request at 150", 500, 1, false, 150, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame_->skipMode = c.skipMode;
    theSystemData.SkipMode = c.skipping ? 1 : 0;
    // A right-button press is queued before each Wait; marks means the Wait left it no longer
    // pending.
    ++theMainWindow.rightButton.presses;
    const uint64_t start = clock_.Raw();
    clock_.onSleep = [&](uint32_t ms) {
      const uint64_t now = clock_.Raw() - start;
      if (c.requestAt != 0 && now < c.requestAt && c.requestAt <= now + ms) theSystemData.LoadRequested = 1;
    };
    call_("Wait", {c.ms});
    clock_.onSleep = nullptr;
    EXPECT_EQ(clock_.Raw() - start, c.elapsed);
    EXPECT_EQ(!theMainWindow.rightButton.Pending(), c.marks);
    theMainWindow.rightButton.Take();
    theSystemData.LoadRequested = 0;
    theSystemData.SkipMode = 0;
  }
}

}  // namespace
}  // namespace quon_test
