#include "script/skipping.h"

#include <gtest/gtest.h>

#include "platform/ui/held_keys.h"
#include "script_run_support.h"
#include "shell/global_objects.h"

namespace quon_test {
namespace {

struct SkipCase {
  uint32_t skipMode;
  uint8_t skip, alreadySkip, readMark;
  bool decide, left, held, focus;
  bool expected;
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
        SkipCase{0, 1, 1, 1, true, true, true, true, false}, SkipCase{1, 0, 0, 0, false, false, false, true, false},
        SkipCase{1, 1, 0, 0, false, false, false, false, true}, SkipCase{2, 1, 0, 0, false, false, false, false, true},
        SkipCase{2, 0, 1, 1, false, false, false, false, true}, SkipCase{1, 0, 1, 0, false, false, false, false, false},
        SkipCase{1, 0, 0, 1, false, false, false, false, false}, SkipCase{1, 0, 0, 0, true, false, false, false, true},
        SkipCase{1, 0, 0, 0, false, true, false, false, true}, SkipCase{2, 0, 0, 0, false, false, true, true, true},
        // The held key counts only while the game window has the keyboard.
        SkipCase{1, 0, 0, 0, false, false, true, false, false}));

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
