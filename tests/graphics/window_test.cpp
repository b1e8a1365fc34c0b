/*
 * Drives classWindow through the fixture: input cases push SDL events or post messages and run
 * DispatchAll so they pass through the real loop into the window's press counters, wheel count and
 * skip mode. Creation cases cover refused sizes, screen contents and position, making a window
 * again, visibility, and creation from another thread through the application window. Hook cases
 * cover the sixteen slots, the numbered removal notice and the order of destruction. Update cases
 * drive UpdateScreen with FakeLayers dirty rectangles, freeze flags, nested calls, particle flags,
 * menu loops and full-screen switches, and message cases cover question boxes, the save dialog,
 * cursor hiding and moves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "graphics/private_messages.h"
#include "platform/ui/display.h"
#include "platform/ui/held_keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using platform::DispatchAll;

// Input arrives as SDL events and goes through the real loop.
class WindowInput : public WindowTest {};

// Repeats carry the repeat flag and are expected neither to add presses nor to raise down above 1;
// after the release, Space counts as a second press, so the counter is shared by both decide keys.
TEST_F(WindowInput, HeldDecideKeyCountsOnceAndEveryNewPressCounts) {
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, true);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, true);
  DispatchAll();
  EXPECT_EQ(window_->decide.presses, 1u);
  EXPECT_EQ(window_->decide.down, 1);

  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
  DispatchAll();
  EXPECT_EQ(window_->decide.down, 0);
  PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, true);
  DispatchAll();
  EXPECT_EQ(window_->decide.presses, 2u);
  EXPECT_EQ(window_->windowErase.presses, 0u);
}

// Each case runs press, release, press on one counter, so down must follow the current state while
// presses counts both downs; the last check shows none of these inputs was taken as a decide
// press.
TEST_F(WindowInput, EraseKeysAndButtonsCountDownUpDownAsTwo) {
  struct Case {
    const char* name;
    std::function<void(bool down)> push;
    PressCounter classWindow::*counter;
  };
  const std::vector<Case> cases = {
      {"erase key", [&](bool down) { PushKey(SDL_SCANCODE_DELETE, SDLK_DELETE, down); },
       &classWindow::windowErase},
      {"left", [&](bool down) { PushButton(SDL_BUTTON_LEFT, down); }, &classWindow::leftButton},
      {"right", [&](bool down) { PushButton(SDL_BUTTON_RIGHT, down); }, &classWindow::rightButton},
      {"middle", [&](bool down) { PushButton(SDL_BUTTON_MIDDLE, down); },
       &classWindow::middleButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer to member picks a different counter per case with one loop body.
    PressCounter& counter = (*window_).*c.counter;
    c.push(true);
    DispatchAll();
    EXPECT_EQ(counter.down, 1);
    c.push(false);
    DispatchAll();
    EXPECT_EQ(counter.down, 0);
    c.push(true);
    DispatchAll();
    EXPECT_EQ(counter.presses, 2u);
  }
  EXPECT_EQ(window_->decide.presses, 0u);
}

// A notch is 120; the expected values truncate toward zero, e.g. -359 / 120 gives -2 and 60 gives
// 0.
TEST_F(WindowInput, WheelDeltasAddWholeNotchesOnly) {
  const struct {
    int delta;
    int notches;
  } cases[] = {{240, 2}, {-120, -1}, {60, 0}, {-60, 0}, {-359, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delta);
    window_->wheelNotches = 0;
    // The delta travels as a signed 16-bit value in the high half of wParam; the uint16_t cast
    // keeps a negative delta's two's-complement bits before the shift.
    const auto wParam = static_cast<WPARAM>(static_cast<uint16_t>(c.delta)) << 16;
    platform::PostMessage(hwnd(), platform::WM_MOUSEWHEEL, wParam, 0);
    DispatchAll();
    EXPECT_EQ(window_->wheelNotches, c.notches);
  }
}

// Only the first Tab press toggles SkipMode; the repeat still reaches the hooks. Each toggle is
// preceded by a WM_DESTROY to every hook, which the first hook's reaction uses to record SkipMode
// at that moment.
TEST_F(WindowInput, SkipKeyTogglesSkipModeAndEndsEveryWait) {
  RecordingHook first;
  RecordingHook second;
  ASSERT_TRUE(window_->AddMessageHook(&first));
  ASSERT_TRUE(window_->AddMessageHook(&second));
  std::vector<uint8_t> modeSeenByWaits;
  first.react = [&](UINT message) {
    if (message == platform::WM_DESTROY) modeSeenByWaits.push_back(theSystemData.SkipMode);
  };

  PushKey(SDL_SCANCODE_TAB, SDLK_TAB, true);
  PushKey(SDL_SCANCODE_TAB, SDLK_TAB, true, true);
  DispatchAll();
  EXPECT_EQ(theSystemData.SkipMode, 1);
  // Both hooks see the same three messages in order: the notice, then the press and its repeat.
  for (RecordingHook* hook : {&first, &second}) {
    ASSERT_EQ(hook->seen.size(), 3u);
    EXPECT_EQ(hook->seen[0].message, platform::WM_DESTROY);
    EXPECT_EQ(hook->seen[1].message, platform::WM_KEYDOWN);
    EXPECT_EQ(hook->seen[2].message, platform::WM_KEYDOWN);
  }

  PushKey(SDL_SCANCODE_TAB, SDLK_TAB, false);
  PushKey(SDL_SCANCODE_TAB, SDLK_TAB, true);
  DispatchAll();
  EXPECT_EQ(theSystemData.SkipMode, 0);
  // The recorded values are the new modes, so SkipMode is already switched when the hooks are
  // told.
  EXPECT_EQ(modeSeenByWaits, (std::vector<uint8_t>{1, 0}));
  // The WM_DESTROY went to the hooks only; the window itself stays alive.
  EXPECT_FALSE(window_->destroyed);
  // The hooks live on the stack, so they leave their slots before the test returns.
  window_->RemoveMessageHook(&first);
  window_->RemoveMessageHook(&second);
}

// The kKeyWasDown bit is clear on the first press and set on each repeat; hooks get all four
// key-downs while the decide counter counts one.
TEST_F(WindowInput, RepeatsReachHooksUncounted) {
  RecordingHook hook;
  ASSERT_TRUE(window_->AddMessageHook(&hook));
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  for (int i = 0; i < 3; ++i) PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, true);
  DispatchAll();
  std::vector<LPARAM> repeatBits;
  for (const platform::MSG& msg : hook.seen) {
    if (msg.message == platform::WM_KEYDOWN) repeatBits.push_back(msg.lParam & platform::kKeyWasDown);
  }
  EXPECT_EQ(repeatBits, (std::vector<LPARAM>{0, platform::kKeyWasDown, platform::kKeyWasDown,
                                             platform::kKeyWasDown}));
  EXPECT_EQ(window_->decide.presses, 1u);
  window_->RemoveMessageHook(&hook);
}

// The releases never come while another window has the keyboard.
TEST_F(WindowInput, FocusLossReleasesEveryHeldPress) {
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  PushKey(SDL_SCANCODE_DELETE, SDLK_DELETE, true);
  PushButton(SDL_BUTTON_LEFT, true);
  PushButton(SDL_BUTTON_RIGHT, true);
  DispatchAll();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  DispatchAll();
  for (PressCounter* counter : {&window_->decide, &window_->windowErase, &window_->leftButton,
                                &window_->rightButton}) {
    EXPECT_EQ(counter->down, 0);
  }

  // After focus returns, Return pressed again counts as a new press even though no release came
  // for the first one.
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  DispatchAll();
  EXPECT_EQ(window_->decide.presses, 2u);
}

class WindowCreate : public WindowTest {};

// Zero, negative, over kMaxWindowSide and INT32_MAX sides all fail with no handle and no screens,
// and UpdateScreen on such a window returns false.
TEST_F(WindowCreate, SizesThatMakeNoWindowFailCleanly) {
  const struct {
    int width;
    int height;
  } cases[] = {{0, 480},    {640, 0},   {-1, 480}, {640, -480}, {platform::kMaxWindowSide + 1, 480},
               {640, 100000}, {INT32_MAX, INT32_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // A local window without the fixture's FakeLayers, one per case.
    classWindow window;
    window.width = c.width;
    window.height = c.height;
    EXPECT_FALSE(window.Create());
    EXPECT_EQ(window.hwnd, nullptr);
    EXPECT_TRUE(window.currentScreen.Empty());
    EXPECT_FALSE(window.UpdateScreen());
  }
}

// Both screens start white at opposite corners, and the window is centred by integer halving of
// the leftover desktop, e.g. a 1920-wide desktop gives x = (1920 - 64) / 2 = 928.
TEST_F(WindowCreate, MakesWhiteScreensOfItsSizeInTheMiddleOfTheDesktop) {
  for (const ScreenPlane* screen : {&window_->currentScreen, &window_->newScreen}) {
    ASSERT_EQ(screen->width, kWidth);
    ASSERT_EQ(screen->height, kHeight);
    EXPECT_EQ(screen->At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(screen->At(kWidth - 1, kHeight - 1), 0xFFFFFFu);
  }
  EXPECT_EQ(window_->workScreen.width, kWidth);
  const platform::DisplayMode desktop = platform::GetDesktopMode();
  EXPECT_EQ(window_->x, (desktop.width - kWidth) / 2);
  EXPECT_EQ(window_->y, (desktop.height - kHeight) / 2);
  // The handle's user data points back at the classWindow object.
  EXPECT_EQ(platform::GetWindowUserData(hwnd()), window_.get());
}

// Destruction is only marked once its messages are dispatched; after that, Create and a full
// invalidation are expected to draw again.
TEST_F(WindowCreate, AWindowMadeAgainAfterItsDestructionDraws) {
  ASSERT_TRUE(window_->Destroy());
  DispatchAll();
  ASSERT_EQ(window_->destroyed, 1);
  ASSERT_TRUE(window_->Create());
  layers_->InvalidateAll();
  EXPECT_TRUE(window_->UpdateScreen());
}

// A window never created has no handle, so SetVisible reports failure.
TEST_F(WindowCreate, ShowsAndHides) {
  EXPECT_FALSE(platform::IsWindowVisible(hwnd()));
  EXPECT_TRUE(window_->SetVisible(true));
  EXPECT_TRUE(platform::IsWindowVisible(hwnd()));
  EXPECT_TRUE(window_->SetVisible(false));
  EXPECT_FALSE(platform::IsWindowVisible(hwnd()));
  classWindow uncreated;
  EXPECT_FALSE(uncreated.SetVisible(true));
}

// The game thread has the application window create and destroy its windows.
TEST_F(WindowCreate, GameThreadCreatesAndDestroysThroughTheApplicationWindow) {
  // The message-only application window runs Create or Destroy on the classWindow carried in
  // lParam, inside its procedure.
  platform::WindowSpec spec;
  spec.messageOnly = true;
  spec.procedure = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> platform::LRESULT {
    auto* target = reinterpret_cast<classWindow*>(lParam);
    if (message == MsgWindowCreate) target->Create();
    if (message == MsgWindowDestroy) target->Destroy();
    return platform::DefWindowProc(window, message, wParam, lParam);
  };
  const HWND application = platform::CreateWindow(spec);
  ASSERT_NE(application, nullptr);
  theSystemData.ApplicationWindow = application;

  classWindow window;
  window.width = kWidth;
  window.height = kHeight;
  // Handshake: 1 once creation returned on the game thread, 2 once the main thread has checked the
  // handle, 3 after destruction. RunUntil keeps dispatching meanwhile, since the application
  // window's procedure runs through this thread's loop.
  std::atomic<int> step{0};
  std::thread game([&] {
    window.CreateOnUiThread();
    step = 1;
    while (step != 2) std::this_thread::yield();
    window.DestroyOnUiThread();
    step = 3;
  });
  platform::RunUntil([&] { return step == 1; });
  EXPECT_TRUE(platform::IsWindow(window.hwnd));
  // Kept because destruction clears window.hwnd, and the old handle is needed to see that the
  // platform window is gone.
  const HWND created = window.hwnd;
  step = 2;
  platform::RunUntil([&] { return step == 3; });
  game.join();
  EXPECT_EQ(window.hwnd, nullptr);
  EXPECT_FALSE(platform::IsWindow(created));
  platform::DestroyWindow(application);
}

class WindowHooks : public WindowTest {};

// A seventeenth hook is refused and hookCount stays 16. After slot 3 is freed, a hook still
// present is refused as a duplicate and the new hook fills slot 3 in place.
TEST_F(WindowHooks, SeventeenthAndDuplicateAreRefused) {
  std::vector<RecordingHook> hooks(17);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(window_->AddMessageHook(&hooks[i]));
  EXPECT_FALSE(window_->AddMessageHook(&hooks[16]));
  EXPECT_EQ(window_->hookCount, 16);

  window_->RemoveMessageHook(&hooks[3]);
  EXPECT_FALSE(window_->AddMessageHook(&hooks[5]));
  EXPECT_TRUE(window_->AddMessageHook(&hooks[16]));
  EXPECT_EQ(window_->hooks[3], &hooks[16]);
  // Removing a hook that holds no slot is allowed, so all seventeen can be removed.
  for (RecordingHook& hook : hooks) window_->RemoveMessageHook(&hook);
}

// An effective removal raises HookRemovalSerial and posts MsgHookRemoved with the new serial in
// wParam to the hooks left; a second removal of the same hook finds no slot and posts nothing, and
// the removed hook gets no notice.
TEST_F(WindowHooks, RemovalPostsANumberedNotice) {
  RecordingHook leaving;
  RecordingHook watching;
  ASSERT_TRUE(window_->AddMessageHook(&leaving));
  ASSERT_TRUE(window_->AddMessageHook(&watching));
  EXPECT_EQ(window_->HookRemovalSerial(), 0u);

  window_->RemoveMessageHook(&leaving);
  window_->RemoveMessageHook(&leaving);  // not in a slot any more: no notice
  DispatchAll();
  ASSERT_EQ(watching.seen.size(), 1u);
  EXPECT_EQ(watching.seen[0].message, MsgHookRemoved);
  EXPECT_EQ(watching.seen[0].wParam, 1u);
  EXPECT_EQ(window_->HookRemovalSerial(), 1u);
  EXPECT_TRUE(leaving.seen.empty());
  EXPECT_EQ(window_->hookCount, 2);  // not lowered by a removal

  // A hook added after that removal keeps its serial and tells later notices apart.
  RecordingHook late;
  // The serial taken at add time lets a hook pick out notices after it joined, since each one
  // carries a larger wParam.
  const uint32_t hookedAt = window_->HookRemovalSerial();
  ASSERT_TRUE(window_->AddMessageHook(&late));
  window_->RemoveMessageHook(&watching);
  DispatchAll();
  ASSERT_EQ(late.seen.size(), 1u);
  EXPECT_GT(late.seen[0].wParam, hookedAt);
  window_->RemoveMessageHook(&late);
}

// Destroy sends WM_DESTROY to each hook while it is still in its slot and before destroyed is set,
// then empties every slot; afterwards updates, ticks and presenting do nothing even with a dirty
// rectangle and moving layers.
TEST_F(WindowHooks, DestroyReachesEveryHookBeforeItsRemovalThenTheWindowIsInert) {
  std::vector<RecordingHook> hooks(3);
  for (RecordingHook& hook : hooks) {
    ASSERT_TRUE(window_->AddMessageHook(&hook));
    // The index equals the slot number because the slots start empty and fill in order.
    hook.react = [this, self = &hook, slot = &hook - hooks.data()](UINT message) {
      if (message != platform::WM_DESTROY) return;
      EXPECT_EQ(window_->hooks[slot], self);
      EXPECT_FALSE(window_->destroyed);
    };
  }
  ASSERT_TRUE(window_->Destroy());
  for (RecordingHook& hook : hooks) EXPECT_EQ(hook.Seen(platform::WM_DESTROY).size(), 1u);
  for (const auto& slot : window_->hooks) EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(window_->destroyed);

  layers_->dirty = {0, 0, 10, 10};
  layers_->tickMoves = true;
  EXPECT_FALSE(window_->UpdateScreen());
  EXPECT_FALSE(window_->TickLayers(16));
  window_->PresentRect(nullptr);
  EXPECT_TRUE(layers_->composed.empty());
  EXPECT_TRUE(layers_->ticks.empty());
}

// The frame thread ticks and updates the game window before the game thread has made it.
TEST_F(WindowHooks, TicksAndUpdatesBeforeTheWindowExistAreNoOps) {
  classWindow window;
  auto layers = std::make_unique<FakeLayers>();
  FakeLayers& fake = *layers;
  window.layers = std::move(layers);
  fake.dirty = {0, 0, 9999, 9999};
  fake.tickMoves = true;
  EXPECT_FALSE(window.TickLayers(16));
  EXPECT_FALSE(window.UpdateScreen());
  // The locked entry point is checked as well, with no window made.
  EXPECT_FALSE(window.UpdateScreenLocked());
  window.PresentRect(nullptr);
  EXPECT_TRUE(fake.ticks.empty());
  EXPECT_TRUE(fake.composed.empty());
}

// Tick always runs and the result is true when the layers moved or the dirty rectangle is not
// empty, e.g. rows 1 to 3 give false, true, true.
TEST_F(WindowHooks, TickReportsAMoveOrADirtyRectangle) {
  const struct {
    bool moves;
    Rect dirty;
    bool changed;
  } cases[] = {{false, {0, 0, 0, 0}, false}, {true, {0, 0, 0, 0}, true}, {false, {1, 1, 2, 2}, true}};
  for (const auto& c : cases) {
    layers_->tickMoves = c.moves;
    layers_->dirty = c.dirty;
    EXPECT_EQ(window_->TickLayers(16), c.changed);
  }
  EXPECT_EQ(layers_->ticks, (std::vector<uint32_t>{16, 16, 16}));
}

// Transitions ask it to cut themselves short.
class WindowSkip : public WindowTest {};

// With skippable 0 or 2 nothing requests a skip, even with every input pending. With skippable 1,
// a held control key, SkipMode, a pending decide press or a pending left click each request one,
// but AutoMode cancels the two pending presses while a held key or SkipMode still counts.
TEST_F(WindowSkip, IsSkipRequestedTruthTable) {
  const struct {
    uint8_t skippable;
    bool keyHeld;
    uint8_t skipMode;
    uint8_t autoMode;
    bool decidePending;
    bool leftPending;
    bool requested;
  } cases[] = {
      {0, true, 1, 0, true, true, false},  {2, false, 1, 0, false, false, false},
      {1, false, 0, 0, false, false, false}, {1, true, 0, 0, false, false, true},
      {1, false, 1, 0, false, false, true},  {1, false, 0, 0, true, false, true},
      {1, false, 0, 0, false, true, true},   {1, false, 0, 1, true, true, false},
      {1, false, 1, 1, false, false, true},  {1, true, 0, 1, false, false, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    window_->skippable = c.skippable;
    // KeyInSkip was set to VK_CONTROL, yet holding the left control key is expected to count.
    platform::SetKeyHeld(platform::VK_LCONTROL, c.keyHeld);
    theSystemData.SkipMode = c.skipMode;
    theSystemData.AutoMode = c.autoMode;
    // A press is pending when presses is ahead of acknowledged: 5 against 4 pending, 5 against 5
    // not.
    window_->decide.presses = 5;
    window_->decide.acknowledged = c.decidePending ? 4 : 5;
    window_->leftButton.presses = 7;
    window_->leftButton.acknowledged = c.leftPending ? 6 : 7;
    EXPECT_EQ(window_->IsSkipRequested(), c.requested);
  }
}

class WindowUpdate : public WindowTest {};

// With dirty {8, 4, 24, 20}, pixels (8, 4) to (23, 19) are composed and column 24 stays white. The
// presented image is row-major, index y * kWidth + x, so (23, 19) is 19 * 64 + 23 = 1239.
TEST_F(WindowUpdate, TakesComposesCopiesAndPresentsTheDirtyRectangle) {
  layers_->dirty = {8, 4, 24, 20};
  EXPECT_TRUE(window_->UpdateScreen());

  ASSERT_EQ(layers_->composed.size(), 1u);
  EXPECT_EQ(layers_->composed[0].clip.left, 8);
  EXPECT_EQ(layers_->composed[0].clip.bottom, 20);
  EXPECT_EQ(layers_->composed[0].flags, 0u);
  EXPECT_TRUE(IsRectEmpty(layers_->dirty));
  EXPECT_EQ(window_->currentScreen.At(8, 4), kComposed);
  EXPECT_EQ(window_->currentScreen.At(23, 19), kComposed);
  EXPECT_EQ(window_->currentScreen.At(24, 19), 0xFFFFFFu);

  const std::vector<uint32_t> shown = platform::PresentedPixels(hwnd());
  ASSERT_EQ(shown.size(), static_cast<size_t>(kWidth * kHeight));
  EXPECT_EQ(shown[4 * kWidth + 8], kComposed);
  EXPECT_EQ(shown[19 * kWidth + 23], kComposed);
  EXPECT_NE(shown[19 * kWidth + 24], kComposed);
  EXPECT_NE(shown[3 * kWidth + 8], kComposed);
}

// The clip is the intersection with the screen; an inverted rectangle or one starting at kWidth
// leaves nothing, so Compose is not called, yet UpdateScreen still returns true and clears the
// rectangle.
TEST_F(WindowUpdate, DirtyRectanglesAreClippedToTheScreen) {
  const struct {
    Rect dirty;
    bool composed;
    Rect clip;
  } cases[] = {
      {{0, 0, 9999, 9999}, true, {0, 0, kWidth, kHeight}},
      {{-5, -3, 10, 12}, true, {0, 0, 10, 12}},
      {{30, 30, 10, 10}, false, {}},
      {{kWidth, 0, kWidth + 10, 10}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dirty.left << "," << c.dirty.top << "," << c.dirty.right
                                    << "," << c.dirty.bottom);
    layers_->composed.clear();
    layers_->dirty = c.dirty;
    EXPECT_TRUE(window_->UpdateScreen());
    EXPECT_TRUE(IsRectEmpty(layers_->dirty));
    ASSERT_EQ(layers_->composed.size(), c.composed ? 1u : 0u);
    if (!c.composed) continue;
    const Rect& clip = layers_->composed[0].clip;
    EXPECT_EQ(clip.left, c.clip.left);
    EXPECT_EQ(clip.top, c.clip.top);
    EXPECT_EQ(clip.right, c.clip.right);
    EXPECT_EQ(clip.bottom, c.clip.bottom);
  }
}

// Either flag makes UpdateScreen return false without composing or clearing, so the rectangle
// stays pending.
TEST_F(WindowUpdate, FrozenWindowGivesFalseAndKeepsTheRectangle) {
  for (std::atomic<uint8_t>* freeze : {&window_->transitionRunning, &window_->updatesPaused}) {
    *freeze = 1;
    layers_->dirty = {1, 2, 3, 4};
    EXPECT_FALSE(window_->UpdateScreen());
    EXPECT_EQ(layers_->dirty.right, 3);
    EXPECT_TRUE(layers_->composed.empty());
    *freeze = 0;
  }
}

// The outer call clears the rectangle before composing, so the {0, 0, 4, 4} dirtied during its
// compose survives; the nested call returns true at once without composing, and the next update
// draws it.
TEST_F(WindowUpdate, NestedUpdateReturnsAtOnceAndLeavesItsRectangle) {
  bool nested = false;
  layers_->duringCompose = [&] {
    layers_->dirty = {0, 0, 4, 4};
    nested = window_->UpdateScreen();
  };
  layers_->dirty = {10, 10, 20, 20};
  EXPECT_TRUE(window_->UpdateScreen());
  EXPECT_TRUE(nested);
  EXPECT_EQ(layers_->composed.size(), 1u);
  EXPECT_EQ(layers_->dirty.right, 4);

  layers_->duringCompose = nullptr;
  EXPECT_TRUE(window_->UpdateScreen());
  EXPECT_EQ(layers_->composed.size(), 2u);
}

// Particles are left out only when TransitionMode is -1 and the layers report a particle effect;
// every other row passes flags 0.
TEST_F(WindowUpdate, ParticleLayersLeftOutWithoutTransitions) {
  const struct {
    int32_t transitionMode;
    bool particles;
    uint32_t flags;
  } cases[] = {{-1, true, kComposeSkipParticles}, {-1, false, 0}, {0, true, 0}, {2, true, 0}};
  for (const auto& c : cases) {
    theSystemData.TransitionMode = c.transitionMode;
    layers_->particles = c.particles;
    layers_->composed.clear();
    layers_->InvalidateAll();
    ASSERT_TRUE(window_->UpdateScreen());
    ASSERT_EQ(layers_->composed.size(), 1u);
    EXPECT_EQ(layers_->composed[0].flags, c.flags);
  }
}

// The menu's closing click must not reach the game; the whole screen is redrawn.
TEST_F(WindowUpdate, ClosingAMenuDropsOneClickAndRedrawsEverything) {
  platform::SendMessage(hwnd(), platform::WM_ENTERMENULOOP, 1, 0);
  EXPECT_EQ(window_->popupMenuOpen, 1);
  // The click is posted and the exit sent, so the click is handled after the menu loop has ended,
  // and it is still not counted.
  platform::PostMessage(hwnd(), platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, 0);
  platform::SendMessage(hwnd(), platform::WM_EXITMENULOOP, 1, 0);
  DispatchAll();
  EXPECT_EQ(window_->leftButton.presses, 0u);
  EXPECT_EQ(window_->popupMenuOpen, 0);
  ASSERT_EQ(layers_->composed.size(), 1u);
  EXPECT_EQ(layers_->composed[0].clip.right, kWidth);
  EXPECT_EQ(layers_->composed[0].clip.bottom, kHeight);
}

// Each switch stores the state in FullScreen and invalidates all the layers, seen as right 9999.
TEST_F(WindowUpdate, FullScreenAndBackMarksEverythingDirty) {
  ASSERT_TRUE(window_->SetFullScreen(true));
  EXPECT_EQ(theSystemData.FullScreen, 1);
  EXPECT_TRUE(platform::IsWindowFullScreen(hwnd()));
  EXPECT_EQ(layers_->dirty.right, 9999);
  layers_->ClearDirty();

  ASSERT_TRUE(window_->SetFullScreen(false));
  EXPECT_EQ(theSystemData.FullScreen, 0);
  EXPECT_FALSE(platform::IsWindowFullScreen(hwnd()));
  EXPECT_EQ(layers_->dirty.right, 9999);
}

class WindowMessages : public WindowTest {};

// Caption and text pointers travel in wParam and lParam; the answer is 1 for OK or Yes and 0
// otherwise, and the box is owned by the window with an exclamation icon and the topmost flag
// added to the buttons.
TEST_F(WindowMessages, QuestionsAreOwnedTopmostBoxes) {
  const struct {
    UINT message;
    int answer;
    uint32_t buttons;
    platform::LRESULT result;
  } cases[] = {
      {MsgAskOkCancel, platform::IDOK, platform::MB_OKCANCEL, 1},
      {MsgAskOkCancel, platform::IDCANCEL, platform::MB_OKCANCEL, 0},
      {MsgAskYesNo, platform::IDYES, platform::MB_YESNO, 1},
      {MsgAskYesNo, platform::IDNO, platform::MB_YESNO, 0},
      {MsgNotice, platform::IDOK, platform::MB_OK, 1},
  };
  const char caption[] = "\x8a\x6d\x94\x46";  // 確認
  const char text[] = "text";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.answer);
    std::vector<platform::MessageBoxRequest> asked;
    // Answers in place of a real dialog for this case's scope only.
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& request) {
      asked.push_back(request);
      return c.answer;
    });
    EXPECT_EQ(platform::SendMessage(hwnd(), c.message, reinterpret_cast<WPARAM>(caption),
                                    reinterpret_cast<LPARAM>(text)),
              c.result);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].owner, hwnd());
    EXPECT_EQ(asked[0].caption, caption);
    EXPECT_EQ(asked[0].text, text);
    EXPECT_EQ(asked[0].flags,
              c.buttons | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
  }
}

// With nothing chosen the answer is 0.
TEST_F(WindowMessages, SaveFileDialogAnswersNothingChosen) {
  EXPECT_EQ(platform::SendMessage(hwnd(), MsgSaveFileDialog, 0, 0), 0);
}

// ShowCursor changes the count it reports, so a look at it is undone at once.
int CursorCount() {
  // ShowCursor(true) reports the count after raising it, so subtracting 1 gives the count as it
  // stood.
  const int count = platform::ShowCursor(true) - 1;
  platform::ShowCursor(false);
  return count;
}

// The window keeps one hidden flag, so two hides lower the display count once, to -1, and three
// shows bring it back only to 0; the numbers need the count to start at 0.
TEST_F(WindowMessages, CursorHideAndShowDoNotPileUp) {
  const int before = CursorCount();
  ASSERT_EQ(before, 0);
  platform::SendMessage(hwnd(), MsgCursorHide, 0, 0);
  platform::SendMessage(hwnd(), MsgCursorHide, 0, 0);
  EXPECT_EQ(window_->cursorHidden, 1);
  EXPECT_EQ(CursorCount(), -1);
  for (int i = 0; i < 3; ++i) platform::SendMessage(hwnd(), MsgCursorShow, 0, 0);
  EXPECT_EQ(window_->cursorHidden, 0);
  EXPECT_EQ(CursorCount(), 0);
  platform::SendMessage(hwnd(), MsgCursorHide, 0, 0);
  EXPECT_EQ(CursorCount(), -1);
  platform::SendMessage(hwnd(), MsgCursorShow, 0, 0);
  EXPECT_EQ(CursorCount(), 0);
}

// Coordinates are signed, so a window left of the desktop keeps x = -20.
TEST_F(WindowMessages, MoveKeepsTheNewPosition) {
  platform::SendMessage(hwnd(), platform::WM_MOVE, 0, platform::PointToLParam(-20, 300));
  EXPECT_EQ(window_->x, -20);
  EXPECT_EQ(window_->y, 300);
}

}  // namespace
}  // namespace window_test
