/*
 * Checks how a slot's LOGFONTA is stored and loaded as a fixed byte record, how face names are
 * cut, the slot defaults, and how requests and canvases are sized from the font.
 */
#include "graphics/font_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

TEST(FontTable, LogFontLayout) {
  // Field offsets in the stored record, which StoreLogFont and LoadLogFont must match.
  EXPECT_EQ(offsetof(LOGFONTA, lfWeight), 16u);
  EXPECT_EQ(offsetof(LOGFONTA, lfItalic), 20u);
  EXPECT_EQ(offsetof(LOGFONTA, lfCharSet), 23u);
  EXPECT_EQ(offsetof(LOGFONTA, lfPitchAndFamily), 27u);
  EXPECT_EQ(offsetof(LOGFONTA, lfFaceName), 28u);

  const LOGFONTA font{-24, 12, 900, 450, 700, 1, 2, 3, SHIFTJIS_CHARSET, 5, 6, 7, 8, "IPAGothic"};
  uint8_t stored[kLogFontBytes];
  StoreLogFont(font, stored);
  // The expected record is given byte for byte: 37 bytes through the face name, then zero padded
  // to kLogFontBytes. The length is passed because the bytes contain zeros.
  std::string expected(
      "\xE8\xFF\xFF\xFF\x0C\0\0\0\x84\x03\0\0\xC2\x01\0\0\xBC\x02\0\0\x01\x02\x03\x80\x05\x06\x07\x08"
      "IPAGothic",
      37);
  expected.resize(kLogFontBytes, '\0');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored), sizeof stored), expected);

  // Loading and storing again must give the same bytes.
  const LOGFONTA back = LoadLogFont(stored);
  uint8_t again[kLogFontBytes];
  StoreLogFont(back, again);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again), sizeof again), expected);
}

TEST(FontTable, StoredFaceNameAlwaysEnds) {
  uint8_t stored[kLogFontBytes] = {};
  // The face bytes run to the end of the record with no terminator, yet the loaded name ends after
  // 31 bytes.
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

namespace {

// Names are cut at 31 bytes without splitting a double-byte pair. 30 F plus a pair would need 32,
// so the pair goes; with 29 F the pair fits and the G goes. Everything after the name is zeroed
// despite the x fill.
TEST(FontTable, FaceNamesAreCutOnACharacterBoundary) {
  const std::string pair = "\x82\xa0";
  const struct {
    std::string face;
    std::string kept;
  } cases[] = {
      {std::string(31, 'F'), std::string(31, 'F')},
      {std::string(40, 'F'), std::string(31, 'F')},
      {std::string(30, 'F') + pair, std::string(30, 'F')},
      {std::string(29, 'F') + pair + "G", std::string(29, 'F') + pair},
      {"IPAGothic", "IPAGothic"},
  };
  for (const auto& c : cases) {
    LOGFONTA font{};
    std::memset(font.lfFaceName, 'x', LF_FACESIZE);
    SetLogFontFace(font, c.face.c_str());
    EXPECT_EQ(std::string(font.lfFaceName), c.kept) << c.face;
    for (size_t i = c.kept.size(); i < LF_FACESIZE; ++i) EXPECT_EQ(font.lfFaceName[i], '\0');
  }
}

TEST(FontTable, RequestScalesHeightAndHalfTheWidth) {
  classFont font;
  font.LogFont.lfHeight = -20;
  font.LogFont.lfWidth = 9;
  font.LogFont.lfWeight = 700;
  font.LogFont.lfItalic = 1;
  SetLogFontFace(font.LogFont, "MS Gothic");
  const platform::FontRequest request = font.RequestAt(4);
  // Height scales fully: -20 * 4 = -80. Width scales by half: 9 * 4 / 2 = 18, and at scale 1 it is
  // 9 / 2 truncated to 4.
  EXPECT_EQ(request.height, -80);
  EXPECT_EQ(request.width, 18);
  EXPECT_EQ(request.weight, 700);
  EXPECT_TRUE(request.italic);
  EXPECT_EQ(request.face, "MS Gothic");
  EXPECT_EQ(font.RequestAt(1).width, 4);
}

TEST(FontTable, CanvasFollowsTheFont) {
  classFont font;
  font.LogFont.lfWidth = 10;
  EXPECT_TRUE(font.Recreate());
  // With a width of 10 and the default height of 24, the canvas is 20 x 48.
  EXPECT_EQ(font.Canvas->width, 20);
  EXPECT_EQ(font.Canvas->height, 48);
  EXPECT_EQ(font.Canvas->bitsPerPixel, 32);
  EXPECT_TRUE(font.CreateCanvas(7, 5));
  EXPECT_EQ(font.Canvas->width, 7);
  // An oversized canvas fails and leaves no pixel buffer.
  EXPECT_FALSE(font.CreateCanvas(1 << 20, 1 << 20));
  EXPECT_EQ(font.Canvas->imagePixels, nullptr);
}

}  // namespace
