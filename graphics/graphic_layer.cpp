/*
 * Implements a layer's sprite ownership, screen invalidation, picture loading, back buffer and
 * colour effects. Every change the frame thread may read takes ScreenLock, which is re-entrant, so
 * these methods can call one another while holding it. Sprites live in a fixed array of 1000
 * pointers that may hold null holes. CompactSprites squeezes the holes out before an add and after
 * a detach, and SpriteCount is clamped on every walk. Visible changes reach the owning list as
 * dirty rectangles, and picture changes bump the picture generation so that work pictures are
 * rebuilt.
 */
#include "graphics/graphic_layer.h"

#include <algorithm>
#include <utility>
#include <cstdio>

#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "platform/ui/message_box.h"

namespace {

constexpr char kSpriteLimitCaption[] = "Sprite Error";

// Clamps one 8-bit channel to 0..255 after the change and puts it back at its shift with all other
// bits cleared; e.g. channel 200 plus 100 gives 255, and channel 30 minus 50 gives 0.
uint32_t AddChannel(uint32_t pixel, int shift, uint32_t amount, bool subtract) {
  const int32_t channel = static_cast<int32_t>((pixel >> shift) & 0xFF);
  const int32_t changed = subtract ? std::max(0, channel - static_cast<int32_t>(amount))
                                   : std::min(255, channel + static_cast<int32_t>(amount));
  return static_cast<uint32_t>(changed) << shift;
}

// colour is 0x00BBGGRR; the pixel is 0x00RRGGBB and loses its fourth byte.
void ShiftColours(classSurface& picture, uint32_t color, bool subtract) {
  // Both 0 and 0xFFFFFFFF mean no colour, so they leave the picture as it is.
  if (picture.imagePixels == nullptr || color == 0 || color == 0xFFFFFFFF) return;
  const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = picture.imagePixels[i];
    // The colour's low byte goes to bits 16..23 and its third byte to bits 0..7, which swaps the
    // byte orders of colour and pixel.
    picture.imagePixels[i] = AddChannel(p, 16, color & 0xFF, subtract) |
                             AddChannel(p, 8, (color >> 8) & 0xFF, subtract) |
                             AddChannel(p, 0, (color >> 16) & 0xFF, subtract);
  }
}

}  // namespace

// Answers whether the surface holds the planes a kind draws from: the image alone for opaque and
// colour key, and image and mask for masked, additive and subtractive. Any other kind is answered
// with planeless.
bool PlanesCarryKind(const classSurface& picture, int32_t kind, bool planeless) {
  switch (kind) {
    case SurfaceOpaque:
    case SurfaceColorKey:
      return picture.imagePixels != nullptr;
    case SurfaceMasked:
    case SurfaceAdditive:
    case SurfaceSubtractive:
      return picture.imagePixels != nullptr && picture.maskPixels != nullptr;
    default:
      return planeless;
  }
}

classGraphicLayer::~classGraphicLayer() { DeleteAllSprites(); }

void classGraphicLayer::CompactSprites() {
  // std::remove keeps the order of the sprites that stay but leaves unspecified values past the
  // new end, hence the fill with null; e.g. [a, null, b] with count 3 becomes [a, b, null] with
  // count 2.
  const int32_t used = std::clamp(SpriteCount, 0, kMaxSpritesPerLayer);
  auto end = std::remove(Sprites.begin(), Sprites.begin() + used, nullptr);
  std::fill(end, Sprites.begin() + used, nullptr);
  SpriteCount = static_cast<int32_t>(end - Sprites.begin());
}

void classGraphicLayer::AddSpriteDirty(const classSprite& sprite) {
  if (Owner != nullptr) Owner->AddDirtyRect(sprite.RectAt(X, Y));
}

void classGraphicLayer::FreeSprite(classSprite* sprite) {
  if (Owner != nullptr) Owner->NotifySpriteDeleted(*sprite);
  delete sprite;
}

classSprite* classGraphicLayer::AddSprite(std::unique_ptr<classSprite> sprite) {
  if (!sprite) return nullptr;
  // Compacting before the limit check lets holes left by ClearText or DeleteSpritesFrom be reused.
  std::lock_guard lock(ScreenLock);
  CompactSprites();
  // When the layer is full the sprite is still held by the unique_ptr, which frees it on return.
  if (SpriteCount >= kMaxSpritesPerLayer) {
    char text[64];
    std::snprintf(text, sizeof text, "Sprite Out of Limit\n\nGraphicLayerNumber[%d]", Number);
    platform::MessageBox(nullptr, text, kSpriteLimitCaption, platform::MB_OK | platform::MB_ICONHAND);
    return nullptr;
  }
  // From here the array owns the sprite, and it is freed only through FreeSprite.
  classSprite* added = sprite.release();
  Sprites[SpriteCount++] = added;
  added->Owner = this;
  // Only a sprite whose Visible is exactly 1 marks its area dirty.
  if (added->Visible == 1) AddSpriteDirty(*added);
  return added;
}

bool classGraphicLayer::HasSprite(const classSprite* sprite) {
  std::lock_guard lock(ScreenLock);
  if (sprite == nullptr) return false;
  const int32_t used = std::clamp(SpriteCount, 0, kMaxSpritesPerLayer);
  return std::find(Sprites.begin(), Sprites.begin() + used, sprite) != Sprites.begin() + used;
}

std::unique_ptr<classSprite> classGraphicLayer::DetachSprite(classSprite* sprite) {
  std::lock_guard lock(ScreenLock);
  if (sprite == nullptr) return nullptr;
  const int32_t used = std::clamp(SpriteCount, 0, kMaxSpritesPerLayer);
  auto found = std::find(Sprites.begin(), Sprites.begin() + used, sprite);
  if (found == Sprites.begin() + used) return nullptr;
  *found = nullptr;
  AddSpriteDirty(*sprite);
  CompactSprites();
  sprite->Owner = nullptr;
  return std::unique_ptr<classSprite>(sprite);
}

bool classGraphicLayer::DeleteSprite(classSprite* sprite) {
  std::lock_guard lock(ScreenLock);
  // DetachSprite takes the re-entrant lock again; a sprite not on the layer comes back null, so
  // nothing is freed.
  std::unique_ptr<classSprite> detached = DetachSprite(sprite);
  if (detached) FreeSprite(detached.release());
  return true;
}

bool classGraphicLayer::DeleteAllSprites() {
  std::lock_guard lock(ScreenLock);
  const int32_t used = std::clamp(SpriteCount, 0, kMaxSpritesPerLayer);
  for (int32_t i = 0; i < used; ++i) {
    // Each slot is emptied before its sprite is freed, so a watcher told of the deletion never
    // finds it still in the array.
    classSprite* sprite = std::exchange(Sprites[i], nullptr);
    if (sprite == nullptr) continue;
    AddSpriteDirty(*sprite);
    FreeSprite(sprite);
  }
  SpriteCount = 0;
  return true;
}

bool classGraphicLayer::IsTransformed() const {
  return Raster == 1 || Angle != 0 || (Scaled == 1 && (ScaleX != 1.0 || ScaleY != 1.0));
}

// Scaled and rotated layers can reach beyond any square round their position, so
// every layer redraws the whole screen.
bool classGraphicLayer::Invalidate() {
  std::lock_guard lock(ScreenLock);
  if (Owner != nullptr) Owner->InvalidateAll();
  return true;
}

uint8_t classGraphicLayer::SetVisible(uint8_t flag) {
  std::lock_guard lock(ScreenLock);
  Visible = flag;
  // The flag is stored first, so the redraw sees the new value.
  Invalidate();
  return flag;
}

bool classGraphicLayer::SetPosition(int32_t x, int32_t y) {
  std::lock_guard lock(ScreenLock);
  // Marked both before and after the move, so the area left and the area reached are both redrawn.
  Invalidate();
  X = x;
  Y = y;
  Invalidate();
  return true;
}

bool classGraphicLayer::LoadPicture(const char* name, const char* alphaName) {
  std::lock_guard lock(ScreenLock);
  const bool loaded = alphaName != nullptr ? Image.LoadFileWithAlpha(name, alphaName) : Image.LoadFile(name);
  // Bumped even when the load fails, so work pictures built from the old pixels are dropped.
  PictureChanged();
  return loaded;
}

bool classGraphicLayer::LoadGraphic(const char* name) { return LoadPicture(name, nullptr); }

bool classGraphicLayer::LoadGraphicWithAlpha(const char* name, const char* alphaName) {
  return LoadPicture(name, alphaName);
}

bool classGraphicLayer::EnsureBackBuffer(int32_t width, int32_t height) {
  std::lock_guard lock(ScreenLock);
  // Drawing through the back buffer is switched off whether the buffer is made or kept; a buffer
  // of the same size keeps its pixels.
  DrawThroughBackBuffer = 0;
  if (BackBuffer.imagePixels != nullptr && (BackBuffer.width != width || BackBuffer.height != height)) {
    BackBuffer.Release();
  }
  if (BackBuffer.imagePixels == nullptr) BackBuffer.Create(width, height, 32);
  return true;
}

bool classGraphicLayer::FreeBackBuffer() {
  std::lock_guard lock(ScreenLock);
  DrawThroughBackBuffer = 0;
  BackBuffer.Release();
  return true;
}

bool classGraphicLayer::ResetTextCursor() {
  CursorX = TextRect.left;
  LastPutX = TextRect.left;
  CursorY = TextRect.top;
  LastPutY = TextRect.top;
  return true;
}

template <typename T>
bool classGraphicLayer::SetColorEffect(T& effect, T value) {
  std::lock_guard lock(ScreenLock);
  // Each setter reapplies every effect, because they are rebuilt from the files rather than
  // stacked on the current pixels.
  effect = value;
  return ApplyColorEffects();
}

bool classGraphicLayer::SetAddColor(uint32_t color) { return SetColorEffect(AddColor, color); }
bool classGraphicLayer::SetSubColor(uint32_t color) { return SetColorEffect(SubColor, color); }
bool classGraphicLayer::SetSepia(uint8_t flag) { return SetColorEffect(Sepia, flag); }
bool classGraphicLayer::SetMonochrome(uint8_t flag) { return SetColorEffect(Monochrome, flag); }
bool classGraphicLayer::SetNegaposi(uint8_t flag) { return SetColorEffect(Negative, flag); }

bool classGraphicLayer::ApplyColorEffects() {
  std::lock_guard lock(ScreenLock);
  // Reloading from the files makes the effects start from the loaded pixels; without a file name
  // they act on the pixels as they are.
  if (!Image.imageFileName.empty()) {
    // The load may reset the kind, and it is put back only when the reloaded planes can carry it.
    const SurfaceKind kept = Image.kind;
    const std::string name = Image.imageFileName;
    const std::string alphaName = Image.alphaFileName;
    if (alphaName.empty()) {
      LoadGraphic(name.c_str());
    } else {
      LoadGraphicWithAlpha(name.c_str(), alphaName.c_str());
    }
    if (PlanesCarryKind(Image, kept, false)) Image.kind = kept;
  }
  // Order: add, then subtract, then sepia, monochrome and negative over the whole picture.
  ShiftColours(Image, AddColor, false);
  ShiftColours(Image, SubColor, true);
  const SurfaceRect whole = {0, 0, Image.width, Image.height};
  if (Sepia) classSurface::Sepia(Image, whole);
  if (Monochrome) classSurface::Monochrome(Image, whole);
  if (Negative) classSurface::Negative(Image, whole);
  // Marks the picture changed after the in-place edits, then redraws the whole screen.
  PictureChanged();
  Invalidate();
  return true;
}
