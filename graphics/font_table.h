#pragma once

// The 16 font slots that text sprites and layers name by number, with the settings
// that System.dat keeps for each.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/surface.h"
#include "platform/core/sync.h"
#include "platform/gfx/font_rasteriser.h"
#include "shell/font_setting.h"

class classSprite;

// The pictures a slot has rendered, by text and look (font_render.cpp).
class TextPictureCache;
struct TextPictureCacheDeleter {
  void operator()(TextPictureCache* cache) const;
};

class classFont : public FontSetting {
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
  // The canvas factor of the last rendering: 1 plain, 4 with an effect.
  int32_t Scale = 2;
  // A character rendered again with the same font, colours and effect is copied from
  // here instead; null until the first is kept.
  std::unique_ptr<TextPictureCache, TextPictureCacheDeleter> Pictures;
};

// Constant-initialised, so that it is ready before any other global is built.
extern classFont FontTable[kFontSlotCount];

// Taken by Recreate, rendering and measuring, after ScreenLock where both are held: the
// font menu recreates slots on the UI thread while the game thread renders.
extern platform::RecursiveLock FontTableLock;

// The slot of that number; a number outside 0..15 names slot 0.
classFont& FontSlotAt(int32_t slot);

