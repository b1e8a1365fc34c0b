/*
 * Tests the process-wide held-key table: SetKeyHeld marks a virtual key, GetAsyncKeyState reports
 * it in the sign bit, generic Control reflects either side, and ReleaseAllKeys clears all keys,
 * which TearDown calls so no key stays held into the next test.
 */
#include "platform/ui/held_keys.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class HeldKeys : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseAllKeys(); }
};

TEST_F(HeldKeys, ReportsTheSignBitWhileHeld) {
  EXPECT_EQ(GetAsyncKeyState(0x0D), 0);
  SetKeyHeld(0x0D, true);
  EXPECT_LT(GetAsyncKeyState(0x0D), 0);
  // Only the sign bit, 0x8000 of the 16-bit value, is set.
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(0x0D)), 0x8000);
  SetKeyHeld(0x0D, false);
  EXPECT_EQ(GetAsyncKeyState(0x0D), 0);
}

TEST_F(HeldKeys, ModifiersCountEitherSide) {
  SetKeyHeld(VK_RCONTROL, true);
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  SetKeyHeld(VK_LCONTROL, true);
  SetKeyHeld(VK_RCONTROL, false);
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  SetKeyHeld(VK_LCONTROL, false);
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
}

TEST_F(HeldKeys, FocusLossReleasesEverythingAndOutOfRangeCodesAreNeverHeld) {
  SetKeyHeld(0x20, true);
  SetKeyHeld(VK_LMENU, true);
  SetKeyHeld(-1, true);
  // -1 and 300 lie outside the table, and each reads 0.
  SetKeyHeld(300, true);
  ReleaseAllKeys();
  EXPECT_EQ(GetAsyncKeyState(0x20), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0);
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(300), 0);
}

}  // namespace
}  // namespace platform
