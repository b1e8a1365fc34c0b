#pragma once

// The 16 font slots that text sprites and layers name by number, with the settings
// that System.dat keeps for each.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/surface.h"
#include "platform/core/sync.h"
#include "platform/gfx/font_rasteriser.h"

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

class classSprite;

// The pictures a slot has rendered, by text and look (font_render.cpp).
class TextPictureCache;
struct TextPictureCacheDeleter {
  void operator()(TextPictureCache* cache) const;
};

class classFont {
 public:
  constexpr classFont() = default;

  // Makes Canvas a 32-bit plane of that size; false when it could not be made (also a
  // size of 0 or less, or one past the canvas bound), leaving the canvas empty.
  bool CreateCanvas(int32_t width, int32_t height);
  // The canvas for the font at Scale; called after the font changed.
  bool Recreate();
  // Draws the text as the sprite's new picture by the sprite's colours and effect. The
  // sprite keeps no picture when one of its size cannot be made.
  bool RenderText(classSprite& sprite, const char* text);
  bool RenderChar(classSprite& sprite);
  bool RenderString(classSprite& sprite);
  // False for an empty text.
  bool MeasureText(const char* text, platform::TextExtent& size);
  // The rasteriser's font for LogFont at a canvas factor.
  platform::FontRequest RequestAt(int32_t scale) const;

  // Null until a canvas is first needed.
  std::unique_ptr<classSurface> Canvas;
  LOGFONTA LogFont{24, 0, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, {}};
  // The canvas factor of the last rendering: 1 plain, 4 with an effect.
  int32_t Scale = 2;
  // Fixed advance of a double-byte character; below 1 the text is measured.
  int32_t CharWidth = 24;
  int32_t LineHeight = 24;
  // A character rendered again with the same font, colours and effect is copied from
  // here instead; null until the first is kept.
  std::unique_ptr<TextPictureCache, TextPictureCacheDeleter> Pictures;
};

constexpr size_t kFontSlotCount = 16;

// Constant-initialised, so that it is ready before any other global is built.
extern classFont FontTable[kFontSlotCount];

// Taken by Recreate, rendering and measuring, after ScreenLock where both are held: the
// font menu recreates slots on the UI thread while the game thread renders.
extern platform::RecursiveLock FontTableLock;

// The slot of that number; a number outside 0..15 names slot 0.
classFont& FontSlotAt(int32_t slot);

// Copies a Shift-JIS face name into the LOGFONT, cut on a character boundary so that
// it fits its 31 bytes and terminator.
void SetLogFontFace(LOGFONTA& font, const char* face);
