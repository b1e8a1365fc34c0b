#include "script/skipping.h"

#include <gtest/gtest.h>

#include "game/main_window.h"
#include "platform/ui/held_keys.h"
#include "script_run_support.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

struct SkipCase {
  uint32_t skipMode = 1;
  uint8_t skip = 0;
  uint8_t alreadySkip = 0;
  uint8_t readMark = 0;
  bool decide = false;
  bool left = false;
  bool held = false;
  bool focus = false;
  bool expected = false;
};

// Stands for the game window's native window; only its address is compared.
char fakeNativeWindow;

class Skipping : public testing::TestWithParam<SkipCase> {
 protected:
  Skipping() { ResetRunFlags(); }
  ~Skipping() override {
    platform::SetKeyHeld(kSkipKey, false);
    platform::FocusLost(FakeWindow());
    theMainWindow.hwnd = nullptr;
    theSystemData.KeyInSkip.SetFromValues(nullptr, 0);
    ResetRunFlags();
  }

  static platform::HWND FakeWindow() { return reinterpret_cast<platform::HWND>(&fakeNativeWindow); }

  // The right-hand Ctrl key; the list names Ctrl by its either-side code.
  static constexpr int kSkipKey = 0x11;
  static constexpr int kHeldKey = 0xA3;
  ScriptEngine engine_;
};

TEST_P(Skipping, AsksTheFrameTheModesAndTheInput) {
  const SkipCase& c = GetParam();
  ScriptFrame* frame = ScriptFramePush(engine_);
  frame->skipMode = c.skipMode;
  theSystemData.SkipMode = c.skip;
  theSystemData.AlreadySkipMode = c.alreadySkip;
  engine_.readMark = c.readMark;
  if (c.decide) ++theMainWindow.decide.presses;
  if (c.left) ++theMainWindow.leftButton.presses;
  theSystemData.KeyInSkip.SetOne(kSkipKey);
  platform::SetKeyHeld(kHeldKey, c.held);
  theMainWindow.hwnd = FakeWindow();
  if (c.focus) platform::FocusGained(FakeWindow());
  EXPECT_EQ(IsSkipping(engine_), c.expected);
  platform::SetKeyHeld(kHeldKey, false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Skipping,
    testing::Values(
        // A frame with skipMode 0 is never skipped, whatever is on.
        SkipCase{.skipMode = 0, .skip = 1, .alreadySkip = 1, .readMark = 1, .decide = true, .left = true,
                 .held = true, .focus = true},
        SkipCase{.focus = true}, SkipCase{.skip = 1, .expected = true},
        SkipCase{.skipMode = 2, .skip = 1, .expected = true},
        SkipCase{.skipMode = 2, .alreadySkip = 1, .readMark = 1, .expected = true},
        // Already-read skip needs the instruction to have been read.
        SkipCase{.alreadySkip = 1}, SkipCase{.readMark = 1}, SkipCase{.decide = true, .expected = true},
        SkipCase{.left = true, .expected = true},
        SkipCase{.skipMode = 2, .held = true, .focus = true, .expected = true},
        // The held key counts only while the game window has the keyboard.
        SkipCase{.held = true}));

// Only a decide press or a left click that waits to be taken cuts text short; the
// other buttons, and presses already taken, leave it alone.
TEST_F(Skipping, OtherPressesAndTakenOnesDoNotSkip) {
  ScriptFramePush(engine_)->skipMode = 1;
  for (PressCounter* counter :
       {&theMainWindow.windowErase, &theMainWindow.rightButton, &theMainWindow.middleButton}) {
    ++counter->presses;
    EXPECT_FALSE(IsSkipping(engine_));
    counter->Take();
  }
  for (PressCounter* counter : {&theMainWindow.decide, &theMainWindow.leftButton}) {
    ++counter->presses;
    counter->Take();
    EXPECT_FALSE(IsSkipping(engine_));
  }
}

// A held key skips only when the game window itself has the keyboard and the key is
// in KeyInSkip.
TEST_F(Skipping, TheHeldKeyCountsForTheGameWindowAndTheListedKeysOnly) {
  ScriptFramePush(engine_)->skipMode = 1;
  theSystemData.KeyInSkip.SetOne(kSkipKey);
  theMainWindow.hwnd = FakeWindow();
  char otherNativeWindow = 0;
  const auto other = reinterpret_cast<platform::HWND>(&otherNativeWindow);
  platform::FocusGained(other);
  platform::SetKeyHeld(kHeldKey, true);
  EXPECT_FALSE(IsSkipping(engine_));
  platform::FocusLost(other);
  platform::FocusGained(FakeWindow());
  EXPECT_TRUE(IsSkipping(engine_));
  platform::SetKeyHeld(kHeldKey, false);
  platform::SetKeyHeld(0x10, true);
  EXPECT_FALSE(IsSkipping(engine_));
  platform::SetKeyHeld(0x10, false);
  theMainWindow.hwnd = nullptr;
  platform::FocusLost(FakeWindow());
  platform::SetKeyHeld(kHeldKey, true);
  EXPECT_FALSE(IsSkipping(engine_)) << "no game window and no window with the keyboard";
  platform::SetKeyHeld(kHeldKey, false);
}

TEST(SkippingWithoutFrame, IsFalse) {
  ScriptEngine engine;
  EXPECT_FALSE(IsSkipping(engine));
}

TEST(KeyboardFocus, OnlyTheWindowThatHasItGivesItUp) {
  char first = 0;
  char second = 0;
  const auto a = reinterpret_cast<platform::HWND>(&first);
  const auto b = reinterpret_cast<platform::HWND>(&second);
  platform::FocusGained(a);
  platform::FocusGained(b);
  platform::FocusLost(a);
  EXPECT_EQ(platform::FocusWindow(), b);
  platform::FocusLost(b);
  EXPECT_EQ(platform::FocusWindow(), nullptr);
}

}  // namespace
}  // namespace quon_test
