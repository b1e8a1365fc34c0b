/*
 * Tests KeyCodeList, a short list of key codes in which zero can be stored but never matches, and
 * whose held check asks the global held-key table.
 */
#include "shell/key_code_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/held_keys.h"

namespace {

std::vector<uint32_t> Keys(const KeyCodeList& list) {
  std::vector<uint32_t> keys;
  for (uint32_t i = 0; i < list.Count(); ++i) keys.push_back(list.Key(i));
  return keys;
}

TEST(KeyCodeList, SettersReplaceTheWholeListAndKeepZeros) {
  KeyCodeList list;
  list.SetThree(37, 0, 33);
  EXPECT_EQ(Keys(list), (std::vector<uint32_t>{37, 0, 33}));
  list.SetOne(13);
  EXPECT_EQ(Keys(list), (std::vector<uint32_t>{13}));
  // Reading past the count gives 0.
  EXPECT_EQ(list.Key(1), 0u);
  list.SetTwo(0, 32);
  EXPECT_EQ(Keys(list), (std::vector<uint32_t>{0, 32}));
}

TEST(KeyCodeList, SetFromValuesKeepsTheNonZeroAmongTheFirstSixteen) {
  const int32_t values[20] = {1, 0, 2, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  KeyCodeList list;
  list.SetFromValues(values, 20);
  // Only values[0] to values[15] are read: 14 of those 16 are nonzero, and the 15 to 18 beyond
  // them are dropped.
  EXPECT_EQ(Keys(list), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  const int32_t zeros[3] = {0, 0, 0};
  list.SetFromValues(zeros, 3);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(KeyCodeList, ZeroNeverMatches) {
  KeyCodeList list;
  list.SetTwo(0, 17);
  EXPECT_FALSE(list.Contains(0));
  EXPECT_TRUE(list.Contains(17));
  EXPECT_FALSE(list.Contains(18));
}

TEST(KeyCodeList, AnyHeldAsksTheHeldKeyTable) {
  KeyCodeList list;
  list.SetTwo(0, 17);
  EXPECT_FALSE(list.AnyHeld());
  platform::SetKeyHeld(platform::VK_LCONTROL, true);
  // Holding left control satisfies code 17, the generic Win32 control code.
  EXPECT_TRUE(list.AnyHeld());
  // The held-key table is global, so it is cleared before the test ends.
  platform::ReleaseAllKeys();
  EXPECT_FALSE(list.AnyHeld());
}

TEST(KeyCodeList, CopiesAreIndependent) {
  KeyCodeList list;
  list.SetTwo(37, 33);
  KeyCodeList copy = list;
  list.SetOne(13);
  EXPECT_EQ(Keys(copy), (std::vector<uint32_t>{37, 33}));
}

}  // namespace
