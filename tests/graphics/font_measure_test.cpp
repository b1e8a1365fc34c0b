#include <gtest/gtest.h>

#include <string>

#include "font_fake_rasteriser.h"

namespace {

using FontMeasure = quon_test::FontSlotTest;

TEST_F(FontMeasure, FixedAdvances) {
  FontTable[0].LineHeight = 20;
  const struct {
    std::string text;
    int32_t width;
  } cases[] = {
      {"\x82\xa0\x82\xa0" "a", 60},  // two double-byte characters and one single-byte
      {"@m(12)", 0},
      {"a@r(\x82\xa0)b", 24},
      {"@mab", 24},                 // without "(" only the two bytes go
      {"@xy", 36},
      {"\x81\x40m(1)", 72},         // 0x40 is the trail byte here, not a code
      {"ab@m(12", 24},              // an unclosed code ends the text
      {"@m(\x82", 0},               // a lead byte before the end is one byte
      {"a\x82", 24},
      {std::string(1100, 'a'), 1023 * 12},
  };
  for (const auto& c : cases) {
    platform::TextExtent size{-1, -1};
    EXPECT_TRUE(FontTable[0].MeasureText(c.text.c_str(), size)) << c.text;
    EXPECT_EQ(size.cx, c.width) << c.text;
    EXPECT_EQ(size.cy, 20) << c.text;
  }
}

TEST_F(FontMeasure, EmptyTextIsFalse) {
  platform::TextExtent size{7, 7};
  EXPECT_FALSE(FontTable[0].MeasureText("", size));
  EXPECT_EQ(size.cx, 7);
  EXPECT_NE(FontTable[0].Canvas, nullptr);
}

TEST_F(FontMeasure, CharWidthBelowOneMeasuresAtScaleOne) {
  FontTable[0].CharWidth = 0;
  FontTable[0].Scale = 4;
  platform::TextExtent size;
  ASSERT_TRUE(FontTable[0].MeasureText("ab@r(xyz)", size));
  EXPECT_EQ(size.cx, 24);
  EXPECT_EQ(size.cy, 24);
  EXPECT_EQ(fake.requests.back().height, 24);
}

TEST_F(FontMeasure, HugeAdvanceSaturates) {
  FontTable[0].CharWidth = INT32_MAX;
  platform::TextExtent size;
  ASSERT_TRUE(FontTable[0].MeasureText(std::string(1023, 'a').c_str(), size));
  EXPECT_EQ(size.cx, INT32_MAX);
}

}  // namespace
