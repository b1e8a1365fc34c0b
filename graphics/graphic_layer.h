#pragma once

// One numbered layer of a scene: a picture, its position and transparency, up to 1000
// sprites drawn above it, the text settings used when characters are put on it, the
// parameters of its animations and its colour effects.

#include <array>
#include <cstdint>
#include <memory>

#include "graphics/layer_save.h"
#include "graphics/sprite.h"
#include "graphics/surface.h"

class classGraphicLayerList;

constexpr int32_t kMaxSpritesPerLayer = 1000;

// A part of a layer's whole scaled or rotated picture, in that picture's coordinates
// (top row 0), right and bottom exclusive.
struct WorkWindow {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool operator==(const WorkWindow&) const = default;
};

class classGraphicLayer {
 public:
  classGraphicLayer() = default;
  // Deletes all sprites; the surfaces go with the layer.
  ~classGraphicLayer();
  classGraphicLayer(const classGraphicLayer&) = delete;
  classGraphicLayer& operator=(const classGraphicLayer&) = delete;

  // Takes the sprite and returns it once it is on the layer. The 1001st sprite is
  // refused with a box and freed; then the result is null.
  classSprite* AddSprite(std::unique_ptr<classSprite> sprite);
  bool HasSprite(const classSprite* sprite);
  bool IsSpriteListFull() const { return SpriteCount < 0 || SpriteCount >= kMaxSpritesPerLayer; }
  // A sprite that is not on the layer is left alone.
  bool DeleteSprite(classSprite* sprite);
  // Takes the sprite off the layer and hands it back; null when it was not on it.
  std::unique_ptr<classSprite> DetachSprite(classSprite* sprite);
  bool DeleteAllSprites();
  bool Invalidate();
  uint8_t SetVisible(uint8_t flag);
  bool SetPosition(int32_t x, int32_t y);
  bool LoadGraphic(const char* name);
  bool LoadGraphicWithAlpha(const char* name, const char* alphaName);
  bool EnsureBackBuffer(int32_t width, int32_t height);
  bool FreeBackBuffer();
  bool ResetTextCursor();

  // Text on the layer.
  // Each puts at the text cursor, advances it and wraps it inside TextRect (never when
  // TextRect is all zero), setting PageFull when the next line would reach its bottom.
  // A character or glyph that a full layer refuses is freed and the cursor stays. True.
  bool PutCharacter(const char* text, int32_t fontSlot, uint32_t color, int32_t effect, uint32_t shadowColor,
                    uint32_t borderColor);
  bool PutCharacterCurrentFont(const char* text);
  bool PutCharacterWithFont(const char* text, int32_t fontSlot);
  bool PutGraphicFontChar(int32_t glyph);
  bool PutOriginalFontChar(int32_t glyph, uint32_t color, int32_t effect, uint32_t shadowColor,
                           uint32_t borderColor);
  bool PutOriginalFontCharCurrentFont(int32_t glyph);
  // An invisible 0 x 0 sprite that the backlog reads as a line end.
  bool PutLineBreakMarker();
  // Moves down a line unless the last character wrapped the line by itself.
  bool NewLine();
  // A whole text as one invisible sprite; an effect below 0 and colours 0xFFFFFFFF take
  // the layer's. Null when the layer refuses it.
  classSprite* AddTextSprite(const char* text, int32_t fontSlot, uint32_t color, int32_t x, int32_t y,
                             int32_t effect, uint32_t shadowColor, uint32_t borderColor);
  // Frees the text, glyph and marker sprites, leaving holes; other sprites stay.
  bool ClearText();
  struct FontMetrics {
    int32_t charWidth;
    int32_t lineHeight;
  };
  // CharWidth and LineHeight of a font slot, read under the FontTable lock.
  static FontMetrics MetricsOf(int32_t fontSlot);

  // Animation steps of the tick.

  // Colours are 0x00BBGGRR; 0 and 0xFFFFFFFF mean none.
  bool SetAddColor(uint32_t color);
  bool SetSubColor(uint32_t color);
  bool SetSepia(uint8_t flag);
  bool SetMonochrome(uint8_t flag);
  bool SetNegaposi(uint8_t flag);
  // Loads the picture again from its files, keeping its kind where the planes allow,
  // and applies the colour effects to it.
  bool ApplyColorEffects();

  // Save state (layer_save.cpp).
  // Appends the layer's block to the image; false when a write failed.
  bool SaveState(RecordWriter& out);
  // Rebuilds the layer from a checked block; the caller holds ScreenLock. A sprite's
  // source layer that is missing is created in the owner list.
  void LoadState(const LayerSection& section);
  // The key-wait icon mark of the record last restored.
  uint8_t KeyWaitIconMark() const { return SaveRecordCopy[kKeyWaitIconFlagOffset]; }
  // The record as last restored (zero for a layer never restored); a save writes the
  // layer's fields over it, so its padding and key-wait icon mark go back unchanged.
  std::array<uint8_t, kLayerSaveRecordSize> SaveRecordCopy{};

  // Raster, rotation, or scaling by a factor other than 1.
  bool IsTransformed() const;
  bool IsFilterLayer() const { return Image.kind >= SurfaceFilterSepia; }
  // Whoever changes Image's pixels in place calls it, so the work pictures are rebuilt.
  void PictureChanged() { ++pictureGeneration_; }
  uint64_t PictureGeneration() const { return pictureGeneration_; }

  // The GDI drawing of the picture and of one sprite; the list's Compose calls them.
  void DrawGdi(classSurface& target, const platform::Rect& clip, uint32_t flags);
  void DrawSpriteGdi(const classSprite& sprite, classSurface& target, const platform::Rect& clip, uint32_t flags);

  // The 3D drawing.
  // Through theD3DDevice on the frame thread (compositor_3d.cpp); nothing without a
  // device or when the picture has no textures. The transparency is clamped to 0..1000.
  // Changes to Image's pixels in place (PictureChanged) reach its tiles at the start of
  // each 3D compose, whether the layer is drawn or not.
  void DrawD3D();
  // The sprite's SourceRect of its source (on an additive layer the original-font image
  // filled with the sprite's colour), with the layer's filter and matrix.
  void DrawSpriteD3D(const classSprite& sprite);
  // The picture generation Image's tiles show; a new layer starts at its first one, so
  // that tiles filled otherwise (the transition layer's capture) are kept.
  uint64_t TiledPictureGeneration = 1;

  classSurface Image;
  classGraphicLayer* Prev = nullptr;
  classGraphicLayer* Next = nullptr;
  int32_t Number = 0;
  classSurface BackBuffer;
  uint8_t DrawThroughBackBuffer = 0;
  int32_t ReservedRect[4] = {0, 0, 0, 0};
  double X = 0;
  double Y = 0;
  int32_t DrawOffsetX = 0;
  int32_t DrawOffsetY = 0;
  uint8_t Visible = 0;
  int32_t FontSlot = 0;
  uint32_t CharColor = 0xFFFFFF;
  int32_t TextEffect = 0;
  uint32_t ShadowColor = 0xFFFFFFFF;
  uint32_t BorderColor = 0xFFFFFFFF;
  int32_t CursorX = 0;
  int32_t CursorY = 0;
  int32_t LastPutX = 0;
  int32_t LastPutY = 0;
  platform::Rect TextRect{0, 0, 0, 0};
  int32_t KeyWaitIconPos[3] = {0, 0, 0};
  std::array<classSprite*, kMaxSpritesPerLayer> Sprites{};  // owned; may hold null holes
  int32_t SpriteCount = 0;
  uint8_t PageFull = 0;
  classGraphicLayerList* Owner = nullptr;
  int32_t ScrollMode = 0;
  double ScrollSpeedX = 0;
  double ScrollSpeedY = 0;
  int32_t Alpha = 0;
  double Transparency = 0;
  double FadeSpeed = 0;
  double FadeTarget = 0;
  int32_t ScrollMinX = 0;
  int32_t ScrollMinY = 0;
  int32_t ScrollMaxX = 0;
  int32_t ScrollMaxY = 0;
  uint8_t HistoryRecorded = 0;
  uint8_t Scaled = 0;
  double ScaleX = 1.0;
  double ScaleY = 1.0;
  int32_t ScaleCenterX = 0;
  int32_t ScaleCenterY = 0;
  uint8_t ScaleAnimating = 0;
  double ScaleSpeedX = 0;
  double ScaleSpeedY = 0;
  double ScaleTargetX = 0;
  double ScaleTargetY = 0;
  classSurface ScaledImage;
  double Angle = 0;
  int32_t RotateCenterX = 0;
  int32_t RotateCenterY = 0;
  int32_t RotateMode = 0;
  double RotateSpeed = 0;
  int32_t RotateTarget = 0;
  classSurface RotatedImage;
  uint8_t Raster = 0;
  int32_t RasterAmplitude = 0;
  int32_t RasterWaves = 0;
  int32_t RasterPeriod = 0;
  double RasterPhase = 0;
  double RasterRampLeft = 0;
  double RasterRampRate = 0;
  double TransformOffsetX = 0;
  double TransformOffsetY = 0;
  uint8_t SpritesIgnoreTransparency = 0;
  uint8_t TextNoWait = 0;
  uint32_t AddColor = 0xFFFFFFFF;
  uint32_t SubColor = 0xFFFFFFFF;
  uint8_t Sepia = 0;
  uint8_t Monochrome = 0;
  uint8_t Negative = 0;

  // How many times the work pictures were built; for the tests and the benchmark.
  uint64_t WorkPictureBuilds() const { return workPictureBuilds_; }

 private:
  // Stores one colour effect and applies them all, under ScreenLock.
  template <typename T>
  bool SetColorEffect(T& effect, T value);

  // What a work picture was built from; a change of any part rebuilds it.
  struct ScaleState {
    uint8_t scaled = 0;
    double scaleX = 0, scaleY = 0;
    int32_t centerX = 0, centerY = 0;
    uint64_t picture = 0;
    WorkWindow window;
    bool keyAsMask = false;
    bool operator==(const ScaleState&) const = default;
  };
  struct RotateState {
    double angle = 0;
    int32_t centerX = 0, centerY = 0;
    uint64_t picture = 0;
    WorkWindow window;
    bool operator==(const RotateState&) const = default;
  };
  // The work picture to draw: the part window of the whole transformed picture, whose
  // top-left lands at (x, y) on the target.
  struct WorkPart {
    const classSurface* picture = nullptr;  // null: nothing to draw
    int32_t x = 0;
    int32_t y = 0;
    // A colour-keyed part whose key, the whole picture's, became its mask: drawn
    // without the layer's transparency, as a colour key is.
    bool keyAsMask = false;
  };
  struct Turn;

  void CompactSprites();
  // Frees the sprite after telling the list's watchers.
  void FreeSprite(classSprite* sprite);
  void AddSpriteDirty(const classSprite& sprite);
  bool LoadPicture(const char* name, const char* alphaName);
  // The part window of the picture scaled to width x height.
  const classSurface* BuildScaled(int32_t width, int32_t height, const WorkWindow& window, bool keyAsMask);
  // The part window of source turned; source holds the part sourceWindow of the
  // picture the turn is of.
  const classSurface* BuildRotated(const classSurface& source, const WorkWindow& sourceWindow, uint64_t sourceTag,
                                   const Turn& turn, const WorkWindow& window);
  void DrawRasterRows(classSurface& target, const platform::Rect& clip);
  // The last work picture, with TransformOffsetX and TransformOffsetY set for it. A
  // work picture of more than a few targets' worth of pixels is made only where it
  // lands on the target.
  WorkPart TransformedPicture(const classSurface& target);

  uint64_t pictureGeneration_ = 1;
  uint64_t workPictureBuilds_ = 0;
  bool scaleBuilt_ = false;
  ScaleState builtScale_;
  bool rotateBuilt_ = false;
  RotateState builtRotate_;
  uint64_t scaledGeneration_ = 0;
};
