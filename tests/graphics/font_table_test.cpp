#include "graphics/font_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

TEST(FontTable, LogFontLayout) {
  EXPECT_EQ(offsetof(LOGFONTA, lfWeight), 16u);
  EXPECT_EQ(offsetof(LOGFONTA, lfItalic), 20u);
  EXPECT_EQ(offsetof(LOGFONTA, lfCharSet), 23u);
  EXPECT_EQ(offsetof(LOGFONTA, lfPitchAndFamily), 27u);
  EXPECT_EQ(offsetof(LOGFONTA, lfFaceName), 28u);

  const LOGFONTA font{-24, 12, 900, 450, 700, 1, 2, 3, SHIFTJIS_CHARSET, 5, 6, 7, 8, "IPAGothic"};
  uint8_t stored[kLogFontBytes];
  StoreLogFont(font, stored);
  std::string expected(
      "\xE8\xFF\xFF\xFF\x0C\0\0\0\x84\x03\0\0\xC2\x01\0\0\xBC\x02\0\0\x01\x02\x03\x80\x05\x06\x07\x08"
      "IPAGothic",
      37);
  expected.resize(kLogFontBytes, '\0');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored), sizeof stored), expected);

  const LOGFONTA back = LoadLogFont(stored);
  uint8_t again[kLogFontBytes];
  StoreLogFont(back, again);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again), sizeof again), expected);
}

TEST(FontTable, StoredFaceNameAlwaysEnds) {
  uint8_t stored[kLogFontBytes] = {};
  for (size_t i = 28; i < kLogFontBytes; ++i) stored[i] = 'F';
  EXPECT_EQ(std::string(LoadLogFont(stored).lfFaceName), std::string(31, 'F'));
}

TEST(FontTable, SlotDefaults) {
  const classFont font;
  EXPECT_EQ(font.LogFont.lfHeight, 24);
  EXPECT_EQ(font.LogFont.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_STREQ(font.LogFont.lfFaceName, "");
  EXPECT_EQ(font.CharWidth, 24);
  EXPECT_EQ(font.LineHeight, 24);
  EXPECT_EQ(FontTable[15].LogFont.lfHeight, 24);
}

}  // namespace
