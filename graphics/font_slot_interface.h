#pragma once

// How text sprites get their pictures: the font slots render a sprite's character or
// string into a picture that the sprite owns. Game thread only.

#include <memory>

class classSprite;
class classSurface;

class FontSlotRenderer {
 public:
  virtual ~FontSlotRenderer() = default;
  // Each sets the sprite's Source (a new picture the sprite owns), Width, Height and
  // SourceRect from its Char or Text, FontSlot, Color, FontEffect, ShadowColor and
  // BorderColor. A sprite whose text cannot be rendered keeps no picture.
  virtual void RenderCharWithFont(classSprite& sprite) = 0;
  virtual void RenderStringWithFont(classSprite& sprite) = 0;
};

// Tests put another renderer in; null puts back the font table's.
void SetFontSlotRenderer(FontSlotRenderer* renderer);
FontSlotRenderer* CurrentFontSlotRenderer();

// Renders through the sprite's font slot (FontTable).
FontSlotRenderer& FontTableSlotRenderer();

// Takes a text picture that no sprite shows any more: it is kept for a later text of its
// size or freed. Any thread.
void ReleaseTextPicture(std::unique_ptr<classSurface> picture);
