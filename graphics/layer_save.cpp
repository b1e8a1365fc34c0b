/*
 * Turns a layer and its sprites into a save block and back. One field table per record
 * (LayerFields, SpriteFields) gives each field's byte offset. StoreInto and From run that table
 * with FieldStore or FieldLoad, so writing and reading share one layout. SaveState writes a
 * placeholder record, then the names, sprite texts, frame records and sprite records, and finally
 * patches the record with the offsets it collected. ReadLayerSection checks a block into a
 * LayerSection before anything changes, and LoadState applies it in order: picture, fields, colour
 * effects, picture kind, then the rebuilt sprites.
 */
#include "graphics/layer_save.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "graphics/font_table.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/saturating_math.h"
#include "shell/record_fields.h"

namespace {

template <typename Record, typename Visit>
void LayerFields(Record& r, Visit visit) {
  // These are offsets inside the 304-byte record. The gaps between fields are padding, for
  // instance 140 to 143 before the double at 144 and 161 to 167 after the Scaled byte; From
  // ignores them and StoreInto leaves them as the buffer holds them. KeyWaitIconPos spans 76 to
  // 87, so its flag follows at 88, and Negative at 302 is the last field.
  visit(0, r.RecordSize);
  visit(4, r.EndOffset);
  visit(8, r.Number);
  visit(12, r.PictureKind);
  visit(16, r.ReservedRect);
  visit(32, r.X);
  visit(36, r.Y);
  visit(40, r.Visible);
  visit(44, r.FontSlot);
  visit(48, r.CharColor);
  visit(52, r.CursorX);
  visit(56, r.CursorY);
  visit(60, r.TextRect);
  visit(76, r.KeyWaitIconPos);
  visit(kKeyWaitIconFlagOffset, r.KeyWaitIconFlag);
  visit(92, r.PictureNameOffset);
  visit(96, r.PictureNameLength);
  visit(100, r.AlphaNameOffset);
  visit(104, r.AlphaNameLength);
  visit(108, r.SpriteRecordOffset);
  visit(112, r.SpriteCount);
  visit(116, r.Transparency);
  visit(120, r.HistoryRecorded);
  visit(124, r.TextEffect);
  visit(128, r.ShadowColor);
  visit(132, r.BorderColor);
  visit(136, r.ScrollMode);
  visit(144, r.ScrollSpeedX);
  visit(152, r.ScrollSpeedY);
  visit(160, r.Scaled);
  visit(168, r.ScaleX);
  visit(176, r.ScaleY);
  visit(184, r.ScaleCenterX);
  visit(188, r.ScaleCenterY);
  visit(192, r.ScaleAnimating);
  visit(200, r.ScaleSpeedX);
  visit(208, r.ScaleSpeedY);
  visit(216, r.ScaleTargetX);
  visit(224, r.ScaleTargetY);
  visit(232, r.Angle);
  visit(240, r.RotateCenterX);
  visit(244, r.RotateCenterY);
  visit(248, r.RotateMode);
  visit(256, r.RotateSpeed);
  visit(264, r.RotateTarget);
  visit(268, r.DrawOffsetX);
  visit(272, r.DrawOffsetY);
  visit(276, r.TextNoWait);
  visit(277, r.Raster);
  visit(280, r.RasterAmplitude);
  visit(284, r.RasterWaves);
  visit(288, r.RasterPeriod);
  visit(292, r.AddColor);
  visit(296, r.SubColor);
  visit(300, r.Sepia);
  visit(301, r.Monochrome);
  visit(302, r.Negative);
}

template <typename Record, typename Visit>
void SpriteFields(Record& r, Visit visit) {
  // Bytes 4 to 7 and 84 to 91 are not named, besides the padding after byte fields; DataLength at
  // 116 ends the 120-byte record.
  visit(0, r.RecordSize);
  visit(8, r.Kind);
  visit(12, r.Visible);
  visit(16, r.X);
  visit(20, r.Y);
  visit(24, r.Width);
  visit(28, r.Height);
  visit(32, r.SourceRect);
  visit(48, r.TimeLeft);
  visit(52, r.SourceLayer);
  visit(56, r.AnimMode);
  visit(60, r.Char);
  visit(64, r.FontSlot);
  visit(68, r.Color);
  visit(72, r.CellGroup);
  visit(76, r.Frame);
  visit(80, r.ChoiceLevel);
  visit(92, r.ScriptId);
  visit(96, r.IsScriptSprite);
  visit(100, r.FontEffect);
  visit(104, r.ShadowColor);
  visit(108, r.BorderColor);
  visit(112, r.DataOffset);
  visit(116, r.DataLength);
}

int32_t LastFontSlot() { return static_cast<int32_t>(kFontSlotCount) - 1; }

// Scrolled, scaled or turned pictures are drawn from work pictures that a save does not
// hold, so such a layer always loads its picture afresh.
bool Moves(int32_t scrollMode, uint8_t scaled, double angle) { return scrollMode != 0 || scaled != 0 || angle != 0; }

// Copies between a layer field and its record field, in the direction the caller
// chooses: from is the source and to the destination.
struct CopyField {
  template <typename T>
  void operator()(const T& from, T& to) const {
    to = from;
  }
  // Arrays cannot be assigned, so the rectangle and key-wait arrays are copied element by element;
  // both sides must have the same length N.
  template <typename T, size_t N>
  void operator()(const T (&from)[N], T (&to)[N]) const {
    std::copy(std::begin(from), std::end(from), to);
  }
};

// The fields a layer and its record hold alike; pair(layer field, record field).
template <typename Layer, typename Record, typename Pair>
void SameLayerFields(Layer& layer, Record& r, Pair pair) {
  // Layer and record may each be const or not, so this one list serves both saving and loading;
  // only pair decides the direction of the copy.
  pair(layer.ReservedRect, r.ReservedRect);
  pair(layer.Visible, r.Visible);
  pair(layer.CharColor, r.CharColor);
  pair(layer.CursorX, r.CursorX);
  pair(layer.CursorY, r.CursorY);
  pair(layer.KeyWaitIconPos, r.KeyWaitIconPos);
  pair(layer.HistoryRecorded, r.HistoryRecorded);
  pair(layer.TextEffect, r.TextEffect);
  pair(layer.ShadowColor, r.ShadowColor);
  pair(layer.BorderColor, r.BorderColor);
  pair(layer.ScrollMode, r.ScrollMode);
  pair(layer.ScrollSpeedX, r.ScrollSpeedX);
  pair(layer.ScrollSpeedY, r.ScrollSpeedY);
  pair(layer.Scaled, r.Scaled);
  pair(layer.ScaleX, r.ScaleX);
  pair(layer.ScaleY, r.ScaleY);
  pair(layer.ScaleCenterX, r.ScaleCenterX);
  pair(layer.ScaleCenterY, r.ScaleCenterY);
  pair(layer.ScaleAnimating, r.ScaleAnimating);
  pair(layer.ScaleSpeedX, r.ScaleSpeedX);
  pair(layer.ScaleSpeedY, r.ScaleSpeedY);
  pair(layer.ScaleTargetX, r.ScaleTargetX);
  pair(layer.ScaleTargetY, r.ScaleTargetY);
  pair(layer.Angle, r.Angle);
  pair(layer.RotateCenterX, r.RotateCenterX);
  pair(layer.RotateCenterY, r.RotateCenterY);
  pair(layer.RotateMode, r.RotateMode);
  pair(layer.RotateSpeed, r.RotateSpeed);
  pair(layer.RotateTarget, r.RotateTarget);
  pair(layer.DrawOffsetX, r.DrawOffsetX);
  pair(layer.DrawOffsetY, r.DrawOffsetY);
  pair(layer.Raster, r.Raster);
  pair(layer.RasterAmplitude, r.RasterAmplitude);
  pair(layer.RasterWaves, r.RasterWaves);
  pair(layer.RasterPeriod, r.RasterPeriod);
  pair(layer.AddColor, r.AddColor);
  pair(layer.SubColor, r.SubColor);
  pair(layer.Sepia, r.Sepia);
  pair(layer.Monochrome, r.Monochrome);
  pair(layer.Negative, r.Negative);
}

LayerSaveRecord RecordOf(const classGraphicLayer& layer) {
  LayerSaveRecord r;
  SameLayerFields(layer, r, CopyField{});
  r.Number = layer.Number;
  r.PictureKind = layer.Image.kind;
  // Positions are stored as int32 through TruncToInt, so the fraction of a scroll in progress is
  // not kept. The names, offsets, sprite fields and EndOffset stay 0 here; SaveState fills them in
  // as it writes.
  r.X = TruncToInt(layer.X);
  r.Y = TruncToInt(layer.Y);
  r.FontSlot = layer.FontSlot;
  r.TextRect[0] = layer.TextRect.left;
  r.TextRect[1] = layer.TextRect.top;
  r.TextRect[2] = layer.TextRect.right;
  r.TextRect[3] = layer.TextRect.bottom;
  r.KeyWaitIconFlag = layer.KeyWaitIconMark();
  // A fade in progress is saved as its end, so a load shows the end state at once.
  r.Transparency = TruncToInt(layer.FadeSpeed != 0 ? layer.FadeTarget : layer.Transparency);
  r.TextNoWait = layer.TextNoWait;
  return r;
}

// Everything but the picture, its kind, TextNoWait and the sprites.
void TakeFields(classGraphicLayer& layer, const LayerSaveRecord& r) {
  // SameLayerFields hands over (layer field, record field), so the lambda swaps them to copy from
  // the record into the layer.
  SameLayerFields(layer, r, [](auto& to, const auto& from) { CopyField{}(from, to); });
  layer.X = r.X;
  layer.Y = r.Y;
  // A damaged slot is pulled into range: -3 becomes 0, and any number past the font table becomes
  // the last slot.
  layer.FontSlot = std::clamp(r.FontSlot, 0, LastFontSlot());
  layer.TextRect = {r.TextRect[0], r.TextRect[1], r.TextRect[2], r.TextRect[3]};
  layer.Transparency = r.Transparency;
  // Fades and the wave's phase and ramp are not saved, so a loaded layer starts with no fade and a
  // wave at phase 0 at its stored amplitude with no ramp.
  layer.FadeSpeed = 0;
  layer.FadeTarget = 0;
  layer.RasterPhase = 0;
  layer.RasterRampLeft = 0;
  layer.RasterRampRate = 0;
}

// Both names are compared, so that a picture saved without its mask is not kept with
// the mask it has now.
void LoadSavedPicture(classGraphicLayer& layer, const LayerSection& section) {
  // An empty saved name keeps whatever picture the layer has. The reload is skipped only when both
  // file names match and neither the layer now nor the saved state is scrolled, scaled or turned.
  // This reads the layer's present motion, so it must run before TakeFields.
  if (section.pictureName.empty()) return;
  const LayerSaveRecord& r = section.record;
  const bool sameFiles =
      layer.Image.imageFileName == section.pictureName && layer.Image.alphaFileName == section.alphaName;
  if (sameFiles && !Moves(layer.ScrollMode, layer.Scaled, layer.Angle) && !Moves(r.ScrollMode, r.Scaled, r.Angle)) {
    return;
  }
  if (section.alphaName.empty()) {
    layer.LoadGraphic(section.pictureName.c_str());
  } else {
    layer.LoadGraphicWithAlpha(section.pictureName.c_str(), section.alphaName.c_str());
  }
}

int32_t SourceLayerNumber(const classGraphicLayer& layer, const classSprite& sprite) {
  if (layer.Owner == nullptr || sprite.Source == nullptr) return -1;
  // The sprite's source is found by identity among the owner's layers. A null source, a source
  // that is no layer's Image, or a layer without an owner gives -1.
  for (const classGraphicLayer* other = layer.Owner->First; other != nullptr; other = other->Next) {
    if (&other->Image == sprite.Source) return other->Number;
  }
  return -1;
}

// The fields a sprite and its record hold alike; pair(sprite field, record field).
template <typename Sprite, typename Record, typename Pair>
void SameSpriteFields(Sprite& sprite, Record& r, Pair pair) {
  pair(sprite.Kind, r.Kind);
  pair(sprite.Visible, r.Visible);
  pair(sprite.X, r.X);
  pair(sprite.Y, r.Y);
  pair(sprite.Width, r.Width);
  pair(sprite.Height, r.Height);
  pair(sprite.TimeLeft, r.TimeLeft);
  pair(sprite.AnimMode, r.AnimMode);
  pair(sprite.Char, r.Char);
  pair(sprite.Color, r.Color);
  pair(sprite.FontEffect, r.FontEffect);
  pair(sprite.ShadowColor, r.ShadowColor);
  pair(sprite.BorderColor, r.BorderColor);
  pair(sprite.CellGroup, r.CellGroup);
  pair(sprite.Frame, r.Frame);
  pair(sprite.ChoiceLevel, r.ChoiceLevel);
  pair(sprite.ScriptId, r.ScriptId);
  pair(sprite.IsScriptSprite, r.IsScriptSprite);
}

SpriteSaveRecord SpriteRecordOf(const classGraphicLayer& layer, const classSprite& sprite, const SaveDataRef& data) {
  SpriteSaveRecord r;
  SameSpriteFields(sprite, r, CopyField{});
  r.SourceRect[0] = sprite.SourceRect.left;
  r.SourceRect[1] = sprite.SourceRect.top;
  r.SourceRect[2] = sprite.SourceRect.right;
  r.SourceRect[3] = sprite.SourceRect.bottom;
  r.SourceLayer = SourceLayerNumber(layer, sprite);
  r.FontSlot = sprite.FontSlot;
  r.DataOffset = data.offset;
  r.DataLength = data.length;
  return r;
}

void TakeSpriteFields(classSprite& sprite, const SpriteSaveRecord& r) {
  SameSpriteFields(sprite, r, [](auto& to, const auto& from) { CopyField{}(from, to); });
  sprite.SourceRect = {r.SourceRect[0], r.SourceRect[1], r.SourceRect[2], r.SourceRect[3]};
  // Text sprites name a font slot; the glyph sprites a glyph number.
  sprite.FontSlot = r.Kind == SpriteText ? std::clamp(r.FontSlot, 0, LastFontSlot()) : r.FontSlot;
}

classSurface* SourceLayerPicture(classGraphicLayer& layer, int32_t number) {
  if (layer.Owner == nullptr) return nullptr;
  classGraphicLayer* source = layer.Owner->FindLayer(number);
  // A source layer that is not restored yet is created here, so a sprite can point at a layer
  // whose own block comes later. Without an owner there is no source.
  if (source == nullptr) source = layer.Owner->CreateLayer(number);
  return &source->Image;
}

// The source the sprite's kind is made with; text and glyph sprites are rendered.
void MakeSource(classGraphicLayer& layer, classSprite& sprite, const SpriteSection& saved) {
  const SpriteSaveRecord& r = saved.record;
  switch (r.Kind) {
    case SpriteLayerView:
      sprite.Source = SourceLayerPicture(layer, r.SourceLayer);
      break;
    case SpriteText: {
      const int32_t slot = std::clamp(r.FontSlot, 0, LastFontSlot());
      if (saved.text) {
        sprite.SetTextString(saved.text->c_str(), r.X, r.Y, slot, r.Color, r.FontEffect, r.ShadowColor,
                             r.BorderColor);
      } else {
        // Without a saved text, the sprite shows its two Char bytes as one NUL-terminated string.
        const char character[3] = {static_cast<char>(r.Char[0]), static_cast<char>(r.Char[1]), '\0'};
        sprite.SetTextChar(character, r.X, r.Y, slot, r.Color, r.FontEffect, r.ShadowColor, r.BorderColor);
      }
      break;
    }
    case SpriteOriginalFontGlyph:
      // Glyph kinds pass FontSlot unclamped, since it holds a glyph number. Any other kind gets no
      // source here.
      sprite.SetOriginalFontCell(r.FontSlot, r.X, r.Y, r.Color, r.FontEffect, r.ShadowColor, r.BorderColor);
      break;
    case SpriteGraphicFontGlyph:
      sprite.SetGraphicFontCell(r.FontSlot, r.X, r.Y);
      break;
    default:
      break;
  }
}

std::unique_ptr<classSprite> RestoredSprite(classGraphicLayer& layer, const SpriteSection& saved) {
  auto sprite = std::make_unique<classSprite>();
  // The source is made before the fields are taken, so wherever both set the same field, the saved
  // value is what remains.
  MakeSource(layer, *sprite, saved);
  TakeSpriteFields(*sprite, saved.record);
  // Saved frames are kept only for non-text sprites that got a source. The frame is then clamped
  // into range: frame 7 with 3 frames gives 2, and any frame with no frames gives 0.
  if (saved.record.Kind != SpriteText && saved.frames && sprite->Source != nullptr) sprite->Frames = *saved.frames;
  sprite->Frame = std::clamp(sprite->Frame, 0, std::max(sprite->FrameCount() - 1, 0));
  return sprite;
}

std::vector<uint8_t> FrameBytes(const std::vector<FrameRecord>& frames) {
  // Each FrameRecord becomes eight int32 fields at a stride of kFrameRecordBytes, in the order x,
  // y, w, h, duration, mode, reserved, kind.
  std::vector<uint8_t> bytes(frames.size() * kFrameRecordBytes);
  for (size_t i = 0; i < frames.size(); ++i) {
    const FrameRecord& f = frames[i];
    const int32_t fields[] = {f.x, f.y, f.w, f.h, f.duration, f.mode, f.reserved, f.kind};
    PutField(bytes.data() + i * kFrameRecordBytes, fields);
  }
  return bytes;
}

// A name and its length with the NUL; nothing for an empty name.
void WriteName(RecordWriter& out, const std::string& name, uint32_t& offset, uint32_t& length) {
  if (name.empty()) return;
  offset = out.Text(name);
  // The length counts the NUL, so a.png gives 6. An empty name leaves offset and length at 0.
  length = static_cast<uint32_t>(name.size() + 1);
}

// Data: offset and length both 0, or a text with its NUL inside it for kind 3, or the
// frame records for the other kinds.
bool ReadSpriteData(RecordReader& image, SpriteSection& sprite) {
  const SpriteSaveRecord& r = sprite.record;
  // A zero offset with a zero length means the sprite has no data. A text that cannot be read
  // fails the whole sprite.
  if (r.DataOffset == 0 && r.DataLength == 0) return true;
  if (r.Kind == SpriteText) {
    sprite.text = image.Text(r.DataOffset, r.DataLength);
    return sprite.text.has_value();
  }
  // A length that is not a multiple of the record size loses its remainder; with 32-byte records,
  // 70 bytes give 2 records. The product is taken in 64 bits so that a huge count cannot wrap.
  const uint32_t count = r.DataLength / kFrameRecordBytes;
  const uint8_t* frames = image.Take(r.DataOffset, uint64_t{count} * kFrameRecordBytes);
  if (frames == nullptr) return false;
  sprite.frames = BuildCellTable(frames, size_t{count} * kFrameRecordBytes).records;
  return true;
}

}  // namespace

void LayerSaveRecord::StoreInto(uint8_t* bytes) const { LayerFields(*this, FieldStore{bytes}); }

LayerSaveRecord LayerSaveRecord::From(const uint8_t* bytes) {
  LayerSaveRecord r;
  LayerFields(r, FieldLoad{bytes});
  return r;
}

void SpriteSaveRecord::StoreInto(uint8_t* bytes) const { SpriteFields(*this, FieldStore{bytes}); }

SpriteSaveRecord SpriteSaveRecord::From(const uint8_t* bytes) {
  SpriteSaveRecord r;
  SpriteFields(r, FieldLoad{bytes});
  return r;
}

std::optional<LayerSection> ReadLayerSection(RecordReader& image, uint32_t offset) {
  LayerSection section;
  uint8_t copy[kLayerSaveRecordSize];
  // The stored bytes, padding included, are kept as recordCopy, so the layer can write that
  // padding back unchanged on its next save.
  if (!image.Record(offset, copy)) return std::nullopt;
  std::memcpy(section.recordCopy.data(), copy, sizeof copy);
  section.record = LayerSaveRecord::From(copy);
  const LayerSaveRecord& r = section.record;
  // EndOffset must lie strictly after this record's start and inside the image, so a caller
  // walking from block to block always moves forward.
  if (r.EndOffset <= offset || r.EndOffset > image.Size()) return std::nullopt;
  section.endOffset = r.EndOffset;
  std::optional<std::string> picture = image.Text(r.PictureNameOffset, r.PictureNameLength);
  std::optional<std::string> alpha = image.Text(r.AlphaNameOffset, r.AlphaNameLength);
  if (!picture || !alpha) return std::nullopt;
  section.pictureName = std::move(*picture);
  section.alphaName = std::move(*alpha);

  // A negative count reads no sprites, and a count above kMaxSavedSprites reads only that many.
  // Each record advances by its own RecordSize, so a longer record is stepped over whole.
  const int32_t count = std::clamp(r.SpriteCount, 0, kMaxSavedSprites);
  uint64_t at = r.SpriteRecordOffset;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t bytes[kSpriteSaveRecordSize];
    if (!image.Record(at, bytes)) return std::nullopt;
    SpriteSection sprite{SpriteSaveRecord::From(bytes), std::nullopt, std::nullopt};
    at += sprite.record.RecordSize;
    // Null slots and plain cell sprites are not restored.
    if (sprite.record.Kind == SpriteCell) continue;
    // One sprite with unreadable data rejects the whole block.
    if (!ReadSpriteData(image, sprite)) return std::nullopt;
    section.sprites.push_back(std::move(sprite));
  }
  return section;
}

bool classGraphicLayer::SaveState(RecordWriter& out) {
  std::lock_guard lock(ScreenLock);
  // The record goes first as a placeholder taken from SaveRecordCopy, because its offsets are
  // known only once everything after it is written; Patch overwrites it at start at the end.
  const uint32_t start = out.Position();
  PutField(SaveRecordCopy.data(), kLayerSaveRecordSize);
  out.Bytes(SaveRecordCopy.data(), SaveRecordCopy.size());

  LayerSaveRecord record = RecordOf(*this);
  WriteName(out, Image.imageFileName, record.PictureNameOffset, record.PictureNameLength);
  WriteName(out, Image.alphaFileName, record.AlphaNameOffset, record.AlphaNameLength);

  // A negative SpriteCount writes no sprite records; a count above kMaxSpritesPerLayer writes only
  // that many.
  const int32_t used = std::clamp(SpriteCount, 0, kMaxSpritesPerLayer);
  std::vector<SaveDataRef> data(used);
  for (int32_t i = 0; i < used; ++i) {
    const classSprite* sprite = Sprites[i];
    if (sprite == nullptr || !sprite->Text) continue;
    const std::string text = sprite->Text.get();
    data[i] = {1, out.Text(text), static_cast<uint32_t>(text.size() + 1)};
  }
  // Frames take the data offset over a text.
  for (int32_t i = 0; i < used; ++i) {
    const classSprite* sprite = Sprites[i];
    if (sprite == nullptr || sprite->FrameCount() == 0) continue;
    const std::vector<uint8_t> frames = FrameBytes(sprite->Frames);
    data[i] = {1, out.Bytes(frames.data(), frames.size()), static_cast<uint32_t>(frames.size())};
  }

  record.SpriteRecordOffset = out.Position();
  record.SpriteCount = used;
  for (int32_t i = 0; i < used; ++i) {
    uint8_t bytes[kSpriteSaveRecordSize] = {};
    // A null slot is written as a default record, Kind 0 with RecordSize 120, so slot order and
    // the reader's stepping stay intact.
    const SpriteSaveRecord sprite = Sprites[i] != nullptr ? SpriteRecordOf(*this, *Sprites[i], data[i]) : SpriteSaveRecord{};
    sprite.StoreInto(bytes);
    out.Bytes(bytes, sizeof bytes);
  }

  record.EndOffset = out.Position();
  // The finished record is stored into SaveRecordCopy over the padding it already holds, and that
  // copy is what gets patched in. The result reports whether any write failed.
  record.StoreInto(SaveRecordCopy.data());
  out.Patch(start, SaveRecordCopy.data(), SaveRecordCopy.size());
  return !out.Failed();
}

void classGraphicLayer::LoadState(const LayerSection& section) {
  std::lock_guard lock(ScreenLock);
  SaveRecordCopy = section.recordCopy;
  const LayerSaveRecord& r = section.record;
  LoadSavedPicture(*this, section);
  TakeFields(*this, r);
  ApplyColorEffects();
  // After the effects, which load the picture again with the kind its file gives.
  if (PlanesCarryKind(Image, r.PictureKind, true)) Image.kind = static_cast<SurfaceKind>(r.PictureKind);

  // Sprites are rebuilt after the layer's own fields. Restoring a layer-view sprite may add its
  // source layer to the owner's list.
  DeleteAllSprites();
  for (const SpriteSection& saved : section.sprites) AddSprite(RestoredSprite(*this, saved));
  Invalidate();
}
