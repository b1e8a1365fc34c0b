#pragma once

// What System.dat keeps of each of the 16 font slots, and the stored form of a LOGFONT,
// which the saves use too. The slots themselves, which draw with these settings, are the
// font table's (graphics/font_table.h).

#include <cstddef>
#include <cstdint>

constexpr uint8_t SHIFTJIS_CHARSET = 128;
constexpr size_t LF_FACESIZE = 32;

// Laid out as stored: five i32, eight u8, the face name.
struct LOGFONTA {
  int32_t lfHeight;
  int32_t lfWidth;
  int32_t lfEscapement;
  int32_t lfOrientation;
  int32_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

constexpr size_t kLogFontBytes = 60;
static_assert(sizeof(LOGFONTA) == kLogFontBytes);

// The stored form: the fields in order, integers little-endian.
void StoreLogFont(const LOGFONTA& font, uint8_t* out);
// Reads kLogFontBytes bytes. The face name always ends in a zero within its 32 bytes,
// so a stored name without one loses its last byte.
LOGFONTA LoadLogFont(const uint8_t* in);

// Copies a Shift-JIS face name into the LOGFONT, cut on a character boundary so that
// it fits its 31 bytes and terminator.
void SetLogFontFace(LOGFONTA& font, const char* face);

constexpr size_t kFontSlotCount = 16;

struct FontSetting {
  LOGFONTA LogFont{24, 0, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, {}};
  // Fixed advance of a double-byte character; below 1 the text is measured.
  int32_t CharWidth = 24;
  int32_t LineHeight = 24;
};
