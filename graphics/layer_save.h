#pragma once

// The block a layer keeps in a save's state block, in this order: its LayerSaveRecord,
// the picture and alpha file names, the texts of its sprites, their frame records, and
// one SpriteSaveRecord per sprite slot. Offsets are positions in the whole file image.
// classGraphicLayer::SaveState writes a block; ReadLayerSection checks one before
// anything changes, and classGraphicLayer::LoadState rebuilds the layer from it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/cell_table.h"
#include "shell/record_image.h"

constexpr uint32_t kLayerSaveRecordSize = 304;
constexpr uint32_t kSpriteSaveRecordSize = 120;
// Of the key-wait icon mark in the layer's record copy.
constexpr uint32_t kKeyWaitIconFlagOffset = 88;
// The sprite slots a block may restore; records beyond them are not read.
constexpr int32_t kMaxSavedSprites = 1000;

// The fields of the 304-byte record, named after the layer's; the padding is not here
// (the layer's record copy keeps it).
struct LayerSaveRecord {
  uint32_t RecordSize = kLayerSaveRecordSize;
  uint32_t EndOffset = 0;
  int32_t Number = 0;
  int32_t PictureKind = 0;
  int32_t ReservedRect[4] = {0, 0, 0, 0};
  int32_t X = 0;
  int32_t Y = 0;
  uint8_t Visible = 0;
  int32_t FontSlot = 0;
  uint32_t CharColor = 0;
  int32_t CursorX = 0;
  int32_t CursorY = 0;
  int32_t TextRect[4] = {0, 0, 0, 0};
  int32_t KeyWaitIconPos[3] = {0, 0, 0};
  uint8_t KeyWaitIconFlag = 0;
  uint32_t PictureNameOffset = 0;
  uint32_t PictureNameLength = 0;
  uint32_t AlphaNameOffset = 0;
  uint32_t AlphaNameLength = 0;
  uint32_t SpriteRecordOffset = 0;
  int32_t SpriteCount = 0;
  int32_t Transparency = 0;
  uint8_t HistoryRecorded = 0;
  int32_t TextEffect = 0;
  uint32_t ShadowColor = 0;
  uint32_t BorderColor = 0;
  int32_t ScrollMode = 0;
  double ScrollSpeedX = 0;
  double ScrollSpeedY = 0;
  uint8_t Scaled = 0;
  double ScaleX = 0;
  double ScaleY = 0;
  int32_t ScaleCenterX = 0;
  int32_t ScaleCenterY = 0;
  uint8_t ScaleAnimating = 0;
  double ScaleSpeedX = 0;
  double ScaleSpeedY = 0;
  double ScaleTargetX = 0;
  double ScaleTargetY = 0;
  double Angle = 0;
  int32_t RotateCenterX = 0;
  int32_t RotateCenterY = 0;
  int32_t RotateMode = 0;
  double RotateSpeed = 0;
  int32_t RotateTarget = 0;
  int32_t DrawOffsetX = 0;
  int32_t DrawOffsetY = 0;
  uint8_t TextNoWait = 0;
  uint8_t Raster = 0;
  int32_t RasterAmplitude = 0;
  int32_t RasterWaves = 0;
  int32_t RasterPeriod = 0;
  uint32_t AddColor = 0;
  uint32_t SubColor = 0;
  uint8_t Sepia = 0;
  uint8_t Monochrome = 0;
  uint8_t Negative = 0;

  // Writes the fields over bytes (kLayerSaveRecordSize of them), leaving the padding.
  void StoreInto(uint8_t* bytes) const;
  static LayerSaveRecord From(const uint8_t* bytes);
};

// The 120-byte record of one sprite slot; the bytes not named here are 0.
struct SpriteSaveRecord {
  uint32_t RecordSize = kSpriteSaveRecordSize;
  int32_t Kind = 0;
  uint8_t Visible = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t SourceRect[4] = {0, 0, 0, 0};
  int32_t TimeLeft = 0;
  int32_t SourceLayer = 0;  // -1 when the source is no layer's picture
  int32_t AnimMode = 0;
  uint8_t Char[2] = {0, 0};
  int32_t FontSlot = 0;  // the glyph number for kinds 4 and 5
  uint32_t Color = 0;
  int32_t CellGroup = 0;
  int32_t Frame = 0;
  int32_t ChoiceLevel = 0;
  int32_t ScriptId = 0;
  uint8_t IsScriptSprite = 0;
  int32_t FontEffect = 0;
  uint32_t ShadowColor = 0;
  uint32_t BorderColor = 0;
  uint32_t DataOffset = 0;
  uint32_t DataLength = 0;

  // Writes the record over bytes (kSpriteSaveRecordSize of them, zero beforehand).
  void StoreInto(uint8_t* bytes) const;
  static SpriteSaveRecord From(const uint8_t* bytes);
};

// The writer's note of where one sprite's text or frames went.
struct SaveDataRef {
  uint8_t written = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};

// One sprite record as read, with what its data offset names.
struct SpriteSection {
  SpriteSaveRecord record;
  // Kind 3 with data: its text; it then has no frames.
  std::optional<std::string> text;
  // Other kinds with data: data length / 32 frame records.
  std::optional<std::vector<FrameRecord>> frames;
};

// A layer block that has passed every check: offsets, lengths and counts inside the
// image, each name's NUL inside its length, what it copies out (the record, names,
// sprite records, texts and frames) within the reader's budget, the next block strictly
// after this one.
struct LayerSection {
  // The record as stored; a shorter one is filled up with zeros.
  std::array<uint8_t, kLayerSaveRecordSize> recordCopy{};
  LayerSaveRecord record;
  // Empty: none.
  std::string pictureName;
  std::string alphaName;
  // The records that LoadState restores (kind 0 is skipped), in slot order; at most
  // kMaxSavedSprites records are read.
  std::vector<SpriteSection> sprites;
  // Where the next layer block starts.
  uint32_t endOffset = 0;
};

// The block whose record starts at offset; nothing when any part of it is damaged.
std::optional<LayerSection> ReadLayerSection(RecordReader& image, uint32_t offset);
