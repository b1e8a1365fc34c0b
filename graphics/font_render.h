#pragma once

// Text pictures of the font slots: the shape drawn black on white on the slot's canvas,
// at four times the size and box-filtered for the smooth effects, becomes the mask of
// a picture filled with the text colour.

#include <cstdint>

#include "graphics/font_table.h"
#include "platform/gfx/font_rasteriser.h"

class classSprite;

// The shadow offset and the border width count from 0 up to this many pixels.
constexpr int32_t kMaxTextEffectSize = 64;

// What text is drawn with; null puts the system's rasteriser back.
void SetFontRasteriser(platform::FontRasteriser* rasteriser);
platform::FontRasteriser& CurrentFontRasteriser();

// Each of the four bytes of a destination pixel is the truncated mean of that byte over
// its 4 x 4 block of canvas pixels, rows as stored; into the image plane.
void ShrinkQuarter(classSurface& destination, const classSurface& canvas);

// Through FontSlotAt(slot). True.
bool RenderCharWithFont(int32_t slot, classSprite& sprite);
bool RenderStringWithFont(int32_t slot, classSprite& sprite);
