/*
 * Lays text out on a graphic layer as sprites placed at the layer's text cursor. Each put makes a
 * sprite at CursorX/CursorY, adds it to the layer and moves the cursor on through AdvanceCursor.
 * The cursor wraps inside TextRect, and PageFull is set when the line after the new one would not
 * fit. LastPutX/LastPutY record where the last put left the cursor, and NewLine compares against
 * them to tell whether a wrap has already started a fresh line. AddTextSprite places a whole
 * string at a given point without using the cursor. ClearText removes only the text-kind sprites
 * and resets the cursor and page state.
 */
#include <algorithm>
#include <mutex>
#include <utility>

#include "graphics/font_table.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer.h"
#include "graphics/saturating_math.h"
#include "platform/core/crt.h"

namespace {

// True when platform::NextChar steps two bytes past text, that is, when the character there takes
// two bytes.
bool IsDoubleByte(const char* text) { return platform::NextChar(text) == text + 2; }

bool IsAllZero(const platform::Rect& rect) {
  return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

// LastPutX and LastPutY take the cursor before the wrap, so that a line break right
// after it sees the wrap.
void AdvanceCursor(classGraphicLayer& layer, int32_t advance, int32_t wrapWidth, int32_t lineAdvance) {
  // Saturating, so a huge advance clamps at the int32 limit instead of wrapping negative.
  layer.CursorX = SaturateToInt(int64_t{layer.CursorX} + advance);
  layer.LastPutX = layer.CursorX;
  layer.LastPutY = layer.CursorY;
  const platform::Rect& rect = layer.TextRect;
  // Wraps when another character of wrapWidth would reach the right edge: with right 640 and width
  // 24, x 600 stays (624 < 640) and x 624 wraps (648 >= 640).
  if (IsAllZero(rect) || int64_t{layer.CursorX} + wrapWidth < rect.right) return;
  layer.CursorX = rect.left;
  layer.CursorY = SaturateToInt(int64_t{layer.CursorY} + lineAdvance);
  // The page counts as full once the next line would reach the bottom, not when this one does.
  if (int64_t{layer.CursorY} + lineAdvance >= rect.bottom) layer.PageFull = 1;
}

// The cell setters place the sprite only when the glyph exists; a missing one still
// takes its place at the cursor.
bool PutGlyph(classGraphicLayer& layer, std::unique_ptr<classSprite> glyph) {
  glyph->X = layer.CursorX;
  glyph->Y = layer.CursorY;
  glyph->Visible = 1;
  const classGraphicLayer::FontMetrics metrics = classGraphicLayer::MetricsOf(layer.FontSlot);
  // Whichever is wider, the cell or the font's character width, so a cell never overlaps the next
  // one.
  const int32_t advance = std::max(glyph->Width, metrics.charWidth);
  const int32_t lineAdvance = std::max(glyph->Height, metrics.lineHeight);
  // When AddSprite gives null the cursor stays where it is, yet the put still reports true.
  if (layer.AddSprite(std::move(glyph)) == nullptr) return true;
  AdvanceCursor(layer, advance, advance, lineAdvance);
  return true;
}

}  // namespace

// The font menu may recreate a slot on the UI thread meanwhile.
classGraphicLayer::FontMetrics classGraphicLayer::MetricsOf(int32_t fontSlot) {
  std::lock_guard lock(FontTableLock);
  const classFont& font = FontSlotAt(fontSlot);
  // Both values are copied out before the lock drops, so callers never hold the slot itself.
  return {font.CharWidth, font.LineHeight};
}

bool classGraphicLayer::PutCharacter(const char* text, int32_t fontSlot, uint32_t color, int32_t effect,
                                     uint32_t shadowColor, uint32_t borderColor) {
  // A null text puts nothing and still reports true.
  if (text == nullptr) return true;
  auto sprite = std::make_unique<classSprite>();
  sprite->SetTextChar(text, CursorX, CursorY, fontSlot, color, effect, shadowColor, borderColor);
  sprite->Visible = 1;
  const FontMetrics metrics = MetricsOf(fontSlot);
  // With charWidth 24, a two-byte character advances 24 and a one-byte one 12. A font whose width
  // is below 1 falls back to the sprite's own width. Wrapping still tests the full charWidth.
  const int32_t advance = metrics.charWidth < 1 ? sprite->Width
                          : IsDoubleByte(text)  ? metrics.charWidth
                                                : metrics.charWidth / 2;
  if (AddSprite(std::move(sprite)) == nullptr) return true;
  AdvanceCursor(*this, advance, metrics.charWidth, metrics.lineHeight);
  return true;
}

bool classGraphicLayer::PutCharacterCurrentFont(const char* text) {
  // Uses the layer's current font slot and colours.
  return PutCharacter(text, FontSlot, CharColor, TextEffect, ShadowColor, BorderColor);
}

bool classGraphicLayer::PutCharacterWithFont(const char* text, int32_t fontSlot) {
  return PutCharacter(text, fontSlot, CharColor, TextEffect, ShadowColor, BorderColor);
}

bool classGraphicLayer::PutGraphicFontChar(int32_t glyph) {
  auto sprite = std::make_unique<classSprite>();
  sprite->SetGraphicFontCell(glyph, CursorX, CursorY);
  return PutGlyph(*this, std::move(sprite));
}

bool classGraphicLayer::PutOriginalFontChar(int32_t glyph, uint32_t color, int32_t effect, uint32_t shadowColor,
                                            uint32_t borderColor) {
  auto sprite = std::make_unique<classSprite>();
  sprite->SetOriginalFontCell(glyph, CursorX, CursorY, color, effect, shadowColor, borderColor);
  return PutGlyph(*this, std::move(sprite));
}

bool classGraphicLayer::PutOriginalFontCharCurrentFont(int32_t glyph) {
  return PutOriginalFontChar(glyph, CharColor, TextEffect, ShadowColor, BorderColor);
}

bool classGraphicLayer::PutLineBreakMarker() {
  auto marker = std::make_unique<classSprite>();
  marker->Kind = SpriteLineBreak;
  marker->X = CursorX;
  marker->Y = CursorY;
  // The result of AddSprite is not checked; a marker that cannot be added is simply lost.
  AddSprite(std::move(marker));
  return true;
}

// An all-zero TextRect never fills, as it never wraps.
bool classGraphicLayer::NewLine() {
  // Equal only when nothing moved the cursor since the last put or NewLine. A wrap leaves CursorX
  // at TextRect.left while LastPutX keeps the pre-wrap x, so a break right after a wrap adds no
  // second line. A second NewLine in a row does break again, giving a blank line.
  if (CursorX == LastPutX) {
    const int32_t lineHeight = MetricsOf(FontSlot).lineHeight;
    CursorY = SaturateToInt(int64_t{CursorY} + lineHeight);
    CursorX = TextRect.left;
    if (!IsAllZero(TextRect) && int64_t{CursorY} + lineHeight >= TextRect.bottom) PageFull = 1;
    // The marker goes at the start of the new line, after the cursor has moved.
    PutLineBreakMarker();
  }
  // Synced here so that the next NewLine, with no put in between, breaks again.
  LastPutX = CursorX;
  LastPutY = CursorY;
  return true;
}

classSprite* classGraphicLayer::AddTextSprite(const char* text, int32_t fontSlot, uint32_t color, int32_t x,
                                              int32_t y, int32_t effect, uint32_t shadowColor,
                                              uint32_t borderColor) {
  auto sprite = std::make_unique<classSprite>();
  // An effect below 0, or a colour of 0xFFFFFFFF, stands for the layer's own current value.
  sprite->SetTextString(text, x, y, fontSlot, color, effect < 0 ? TextEffect : effect,
                        shadowColor == 0xFFFFFFFF ? ShadowColor : shadowColor,
                        borderColor == 0xFFFFFFFF ? BorderColor : borderColor);
  std::lock_guard lock(ScreenLock);
  classSprite* added = AddSprite(std::move(sprite));
  if (added != nullptr) added->Invalidate();
  return added;
}

bool classGraphicLayer::ClearText() {
  ResetTextCursor();
  PageFull = 0;
  {
    std::lock_guard lock(ScreenLock);
    const int32_t used = std::clamp(SpriteCount, 0, kMaxSpritesPerLayer);
    for (int32_t i = 0; i < used; ++i) {
      classSprite* sprite = Sprites[i];
      if (sprite == nullptr) continue;
      const int32_t kind = sprite->Kind;
      // Only these four text kinds are removed; any other sprite on the layer stays.
      if (kind != SpriteText && kind != SpriteOriginalFontGlyph && kind != SpriteGraphicFontGlyph &&
          kind != SpriteLineBreak) {
        continue;
      }
      sprite->Invalidate();
      // The slot is emptied before the sprite is freed, so the list never points at freed memory.
      Sprites[i] = nullptr;
      FreeSprite(sprite);
    }
  }
  HistoryRecorded = 0;
  return true;
}
