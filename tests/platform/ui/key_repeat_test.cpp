/*
 * Checks the repeats the window makes itself for held Ctrl and Shift, timed on a virtual clock. A
 * key pushed through SDL reaches the recording window as WM_KEYDOWN. A further down comes due only
 * once the clock has passed the delay, then each interval, and the events have been dispatched.
 * TakeKeyDowns drains what the window saw since the last check and forgets it, so each check sees
 * only its own step.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/ui/key_repeat.h"
#include "platform/ui/virtual_keys.h"
#include "ui_fixture.h"

namespace platform {
namespace {

// Shift and Ctrl come from the desktop without repeats; the window sees them repeat as
// every other held key does.
class KeyRepeat : public UiTest {
 protected:
  void PushKey(SDL_Scancode scancode, SDL_Keycode keycode, bool down, bool repeat = false) {
    PushKeyEvent(window_.handle(), scancode, keycode, down, repeat);
  }
  void PushControl(bool down) { PushKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, down); }

  // The key-downs since the last call, as {key, lParam}.
  std::vector<std::pair<WPARAM, LPARAM>> TakeKeyDowns() {
    // Dispatching first lets repeats that came due after the last clock move reach the window
    // before its record is read; Forget then starts the next check empty.
    DispatchAll();
    std::vector<std::pair<WPARAM, LPARAM>> downs;
    for (const MSG& msg : window_.Seen(WM_KEYDOWN)) downs.emplace_back(msg.wParam, msg.lParam);
    window_.Forget();
    return downs;
  }
  void AdvanceAndLook(uint64_t ms) {
    clock_.Advance(ms);
    DispatchAll();
  }

  using KeyDowns = std::vector<std::pair<WPARAM, LPARAM>>;
  // The lParam of a repeat: a count of 1 with the was-down bit, where a fresh press carries 1
  // alone.
  static constexpr LPARAM kRepeat = 1 | kKeyWasDown;

  // Starts at 1000 ms; repeats are timed on this clock, so AdvanceAndLook decides when each one
  // comes due.
  ScopedVirtualClock clock_{1000};
  RecordingWindow window_;
};

TEST_F(KeyRepeat, HeldControlRepeatsAfterTheDelayAndThenAtTheInterval) {
  PushControl(true);
  EXPECT_EQ(TakeKeyDowns(), (KeyDowns{{VK_CONTROL, 1}}));
  AdvanceAndLook(kKeyRepeatDelayMs - 1);
  EXPECT_TRUE(TakeKeyDowns().empty());
  AdvanceAndLook(1);
  EXPECT_EQ(TakeKeyDowns(), (KeyDowns{{VK_CONTROL, kRepeat}}));
  AdvanceAndLook(kKeyRepeatIntervalMs - 1);
  EXPECT_TRUE(TakeKeyDowns().empty());
  AdvanceAndLook(1);
  EXPECT_EQ(TakeKeyDowns(), (KeyDowns{{VK_CONTROL, kRepeat}}));
  // However long nothing looked, one repeat is due.
  AdvanceAndLook(10 * kKeyRepeatIntervalMs);
  EXPECT_EQ(TakeKeyDowns().size(), 1u);

  PushControl(false);
  // The release is dispatched before the clock moves, so Ctrl is no longer held when the delay
  // runs out and no repeat follows.
  DispatchAll();
  AdvanceAndLook(kKeyRepeatDelayMs);
  EXPECT_TRUE(TakeKeyDowns().empty());
}

TEST_F(KeyRepeat, OnlyTheKeyPressedLastRepeatsAndOnlyWhileTheWindowHasTheKeys) {
  struct Case {
    const char* name;
    std::function<void()> after;  // what follows the Ctrl press
    KeyDowns repeats;             // once the delay has passed
  };
  const std::vector<Case> cases = {
      {"shift repeats too",
       [&] {
         PushControl(false);
         PushKey(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, true);
       },
       {{VK_SHIFT, kRepeat}}},
      {"a later key stops the repeat", [&] { PushKey(SDL_SCANCODE_A, SDLK_a, true); }, {}},
      {"losing the focus stops it",
       [&] { PushWindowEvent(window_.handle(), SDL_WINDOWEVENT_FOCUS_LOST); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PushControl(true);
    c.after();
    // Drops the press and whatever the case itself pushed, so only what comes after the delay is
    // compared.
    TakeKeyDowns();
    AdvanceAndLook(kKeyRepeatDelayMs);
    EXPECT_EQ(TakeKeyDowns(), c.repeats);
    // Releasing every key and waiting out a further delay leaves nothing held and no repeat due
    // for the next case.
    ReleaseAllKeys();
    AdvanceAndLook(kKeyRepeatDelayMs);
    TakeKeyDowns();
  }
}

TEST_F(KeyRepeat, KeysTheDesktopRepeatsGetNoRepeatsOfOurs) {
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  // This second down carries SDL's repeat flag, so it arrives as a repeat with the was-down bit
  // and marks Return as a key the desktop already repeats.
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, true);
  EXPECT_EQ(TakeKeyDowns(), (KeyDowns{{VK_RETURN, 1}, {VK_RETURN, kRepeat}}));
  AdvanceAndLook(2 * kKeyRepeatDelayMs);
  EXPECT_TRUE(TakeKeyDowns().empty());
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
  DispatchAll();
}

}  // namespace
}  // namespace platform
