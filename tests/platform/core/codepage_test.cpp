#include "platform/core/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct Conversion {
  std::string sjis;
  std::string utf8;
  bool roundTrips;
};

TEST(Codepage, ShiftJisToUtf8) {
  const Conversion cases[] = {
      {"\x95\x5C", "表", true},                   // 0x5C as a trail byte
      {"a\\b", "a\\b", true},                     // 0x5C alone is the backslash, not the yen sign
      {"~", "~", true},
      {"\x81\x60", "～", true},                   // FULLWIDTH TILDE, as Windows maps it
      {"\x87\x40", "①", true},                    // NEC special character
      {"\xB1", "ｱ", true},                        // half-width katakana
      {"\x82\xA0\x82\xA2", "あい", true},
      {"\x80", "\uFFFD", false},
      {"\xA0\xFD\xFF", "\uFFFD\uFFFD\uFFFD", false},
      {"\x81\x20x", "\uFFFD x", false},           // a bad pair costs only its lead byte
      {"\x85\x40", "\uFFFD@", false},             // lead byte of an unassigned row
      {"ab\x81", "ab\uFFFD", false},              // lone lead byte at the end
      {"", "", true},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(ShiftJisToUtf8(c.sjis), c.utf8);
    if (c.roundTrips) {
      EXPECT_EQ(Utf8ToShiftJis(c.utf8), c.sjis);
    }
  }
}

TEST(Codepage, Utf8WithoutShiftJisFormIsRefused) {
  for (const std::string utf8 : {"é", "a😀", "\xFF", "\xE8\xA1"}) {
    SCOPED_TRACE(utf8);
    EXPECT_EQ(Utf8ToShiftJis(utf8), std::nullopt);
  }
}

}  // namespace
}  // namespace platform
