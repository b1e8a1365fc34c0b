#pragma once

// One item drawn on a layer above its picture: a cell of a picture, maybe animated
// through frame records, a rendered text, a font glyph, a picture of its own, or a
// line-break marker. Changed by the game thread under ScreenLock while it is on a
// layer; ticked and drawn by the frame thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/cell_table.h"
#include "graphics/surface.h"

class classGraphicLayer;

enum SpriteKind : int32_t {
  SpriteCell = 0,
  SpriteLayerView = 1,  // Source is another layer's picture
  SpriteText = 3,       // owns Source
  SpriteOriginalFontGlyph = 4,
  SpriteGraphicFontGlyph = 5,
  SpriteOwnPicture = 6,  // owns Source
  SpriteLineBreak = 7,
};

// TimeLeft of a sprite that shows its frame for ever.
constexpr int32_t kSpriteStays = 0x7FFFFFFF;

class classSprite {
 public:
  classSprite() = default;
  ~classSprite() { FreeResources(); }
  classSprite(const classSprite&) = delete;
  classSprite& operator=(const classSprite&) = delete;

  // False, changing nothing, for a null source or a group outside its cell table.
  bool SetCell(classSurface* source, int32_t group, int32_t x, int32_t y, int32_t mode, uint8_t visible);
  // A null source keeps no frames.
  bool SetFrames(classSurface* source, int32_t x, int32_t y, int32_t mode, uint8_t visible,
                 const FrameRecord* records, int32_t count);
  bool Restart();
  bool StepFrame();
  bool ApplyFrame();
  // After the layer tick took the elapsed time off TimeLeft.
  bool Tick();
  // The layer tick's part: TimeLeft loses elapsedMs (a sprite that stays keeps it);
  // true when the frame is due, that is TimeLeft was not above elapsedMs.
  bool Elapse(uint32_t elapsedMs);
  // Every field; what the sprite owns (frames, text, a kind 3 or 6 picture) is copied.
  void CopyFrom(const classSprite& other);

  // Text sprites render through the font slots. SetTextChar is false for a null text.
  bool SetTextChar(const char* text, int32_t x, int32_t y, int32_t fontSlot, uint32_t color, int32_t effect,
                   uint32_t shadowColor, uint32_t borderColor);
  bool SetTextString(const char* text, int32_t x, int32_t y, int32_t fontSlot, uint32_t color, int32_t effect,
                     uint32_t shadowColor, uint32_t borderColor);
  void RenderText();
  bool SetGraphicFontCell(int32_t glyph, int32_t x, int32_t y);
  bool SetOriginalFontCell(int32_t glyph, int32_t x, int32_t y, uint32_t color, int32_t effect, uint32_t shadowColor,
                           uint32_t borderColor);

  // Adds RectAt the owner's position to the owner's list's dirty rectangle.
  void Invalidate();
  // The sprite's rectangle with the layer's picture at (layerX, layerY), truncated.
  platform::Rect RectAt(double layerX, double layerY) const;
  void FreeResources();
  // Frees the picture that the sprite owns, if any, and then shows none; a text picture
  // goes back to the font slots for the next text of its size.
  void FreeOwnedSource();
  int32_t FrameCount() const { return static_cast<int32_t>(Frames.size()); }
  // Kinds 3 and 6 own their Source.
  bool OwnsSource() const { return Kind == SpriteText || Kind == SpriteOwnPicture; }

  uint8_t Visible = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  platform::Rect SourceRect{0, 0, 0, 0};
  int32_t TimeLeft = 0;
  classSurface* Source = nullptr;
  int32_t AnimMode = 0;
  int32_t Kind = SpriteCell;
  classGraphicLayer* Owner = nullptr;
  int32_t ScriptId = 0;
  uint8_t IsScriptSprite = 0;
  int32_t ChoiceLevel = 0;
  uint8_t AnimationHold = 0;
  uint8_t Char[2] = {0, 0};
  std::unique_ptr<char[]> Text;  // null for one character
  int32_t FontSlot = 0;
  uint32_t Color = 0;
  int32_t FontEffect = 0;
  uint32_t ShadowColor = 0;
  uint32_t BorderColor = 0;
  double VelocityX = 0;
  double VelocityY = 0;
  double PosX = 0;
  double PosY = 0;
  int32_t CellGroup = 0;
  int32_t Frame = 0;
  std::vector<FrameRecord> Frames;

 private:
  bool CopyGroup(int32_t group);
  // Steps and applies frames until one is due later or a step is refused, however long
  // the gap: whole cycles of frames are skipped in one go. Frames that never gain time
  // leave the frame due at the next tick.
  void CatchUp();
  void SetText(const char* text, int32_t x, int32_t y, int32_t fontSlot, uint32_t color, int32_t effect,
               uint32_t shadowColor, uint32_t borderColor);
};
