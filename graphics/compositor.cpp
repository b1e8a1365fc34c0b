// The software path of drawing a scene: layers lowest first, each picture then its
// sprites, clipped to a rectangle of a 32-bit surface.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "graphics/compositor_3d.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/pixel_blend.h"
#include "graphics/render_mode.h"
#include "graphics/saturating_math.h"
#include "graphics/stretch_blit.h"
#include "shell/global_objects.h"
#include "shell/system_data.h"

namespace {

bool IsEmpty(const platform::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool HasMaskPlane(const classSurface& picture) {
  return picture.maskPixels != nullptr &&
         (picture.kind == SurfaceMasked || picture.kind == SurfaceAdditive || picture.kind == SurfaceSubtractive);
}

// Makes the surface width x height unless it is already that size.
bool Reshape(classSurface& surface, int32_t width, int32_t height) {
  if (surface.imagePixels != nullptr && surface.width == width && surface.height == height) return true;
  return surface.Create(width, height, 32);
}

void BlitPicture(classSurface& target, int32_t x, int32_t y, const classSurface& picture,
                 const platform::Rect& clip, int32_t alpha, uint32_t flags) {
  if (flags & kComposeOcclusionMask) {
    classSurface::BlitDarkenClipped(target, x, y, picture, 0, 0, picture.width, picture.height, clip, alpha);
  } else {
    classSurface::BlitClipped(target, x, y, picture, 0, 0, picture.width, picture.height, clip, alpha);
  }
}

void ApplyFilter(classSurface& target, SurfaceKind kind, const platform::Rect& clip) {
  const SurfaceRect area = {std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, target.width),
                            std::min(clip.bottom, target.height)};
  if (IsEmpty(area)) return;
  switch (kind) {
    case SurfaceFilterSepia:
      classSurface::Sepia(target, area);
      break;
    case SurfaceFilterMonochrome:
      classSurface::Monochrome(target, area);
      break;
    case SurfaceFilterNegative:
      classSurface::Negative(target, area);
      break;
    default:
      break;
  }
}

}  // namespace

const classSurface* classGraphicLayer::BuildScaled() {
  const ScaleState wanted{Scaled, ScaleX, ScaleY, ScaleCenterX, ScaleCenterY, pictureGeneration_};
  if (scaleBuilt_ && wanted == builtScale_) return &ScaledImage;
  const int32_t width = TruncToInt(Image.width * ScaleX);
  const int32_t height = TruncToInt(Image.height * ScaleY);
  builtScale_ = wanted;
  scaleBuilt_ = true;
  ++workPictureBuilds_;
  scaledGeneration_ = workPictureBuilds_;
  if (Image.imagePixels == nullptr || width <= 0 || height <= 0 || width > kMaxPictureSide ||
      height > kMaxPictureSide || !Reshape(ScaledImage, width, height)) {
    ScaledImage.Release();
    return &ScaledImage;
  }
  StretchPlane({ScaledImage.imagePixels, width, height}, 0, 0, width, height,
               {Image.imagePixels, Image.width, Image.height}, 0, 0, Image.width, Image.height);
  const bool masked = HasMaskPlane(Image);
  if (masked && ScaledImage.CreateMaskPlane()) {
    StretchPlane({ScaledImage.maskPixels, width, height}, 0, 0, width, height,
                 {Image.maskPixels, Image.width, Image.height}, 0, 0, Image.width, Image.height);
  }
  ScaledImage.kind = masked && ScaledImage.maskPixels == nullptr ? SurfaceOpaque : Image.kind;
  return &ScaledImage;
}

// Nearest-pixel turn about the middle of a D x D square; w / 2 and h / 2 are integer
// halves.
const classSurface* classGraphicLayer::BuildRotated(const classSurface& source) {
  const uint64_t sourceTag = &source == &ScaledImage ? (scaledGeneration_ | (uint64_t{1} << 63)) : pictureGeneration_;
  const RotateState wanted{Angle, RotateCenterX, RotateCenterY, sourceTag};
  if (rotateBuilt_ && wanted == builtRotate_) return &RotatedImage;
  builtRotate_ = wanted;
  rotateBuilt_ = true;
  ++workPictureBuilds_;
  const int32_t w = source.width;
  const int32_t h = source.height;
  const double diagonal = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h) + 1;
  const int32_t side = TruncToInt(diagonal);
  if (source.imagePixels == nullptr || w <= 0 || h <= 0 || side > kMaxPictureSide ||
      !Reshape(RotatedImage, side, side) || !RotatedImage.CreateMaskPlane()) {
    RotatedImage.Release();
    return &RotatedImage;
  }
  const double half = diagonal / 2;
  const double turn = Angle / 1000 * std::numbers::pi;
  const double c = std::cos(turn);
  const double s = std::sin(turn);
  const bool masked = HasMaskPlane(source);
  const int32_t halfW = w / 2;
  const int32_t halfH = h / 2;
  for (int32_t i = 0; i < side; ++i) {
    for (int32_t j = 0; j < side; ++j) {
      const size_t to = static_cast<size_t>(i) * side + j;
      const int32_t sx = TruncToInt(c * (j - half) - s * (i - half) + halfW);
      const int32_t sy = TruncToInt(s * (j - half) + c * (i - half) + halfH);
      if (sx < 0 || sx >= w || sy < 0 || sy >= h) {
        RotatedImage.maskPixels[to] = 0xFFFFFF;
        continue;
      }
      const size_t from = static_cast<size_t>(sy) * w + sx;
      RotatedImage.imagePixels[to] = source.imagePixels[from];
      RotatedImage.maskPixels[to] = masked ? source.maskPixels[from] : 0;
    }
  }
  RotatedImage.kind = SurfaceMasked;
  return &RotatedImage;
}

const classSurface* classGraphicLayer::TransformedPicture() {
  TransformOffsetX = 0;
  TransformOffsetY = 0;
  const classSurface* picture = &Image;
  if (Scaled == 1) {
    picture = BuildScaled();
    TransformOffsetX += ScaleCenterX * (ScaleX - 1);
    TransformOffsetY += ScaleCenterY * (ScaleY - 1);
  }
  if (Angle == 0) return picture;
  const int32_t w = picture->width;
  const int32_t h = picture->height;
  picture = BuildRotated(*picture);
  const double diagonal = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h) + 1;
  const int32_t side = TruncToInt(diagonal);
  const double half = diagonal / 2;
  const double cx = RotateCenterX * (Scaled == 1 ? ScaleX : 1.0);
  const double cy = RotateCenterY * (Scaled == 1 ? ScaleY : 1.0);
  const double qx = (side - w) / 2 + cx - half;
  const double qy = (side - h) / 2 + cy - half;
  const double turn = builtRotate_.angle / 1000 * std::numbers::pi;
  TransformOffsetX += TruncToInt(half + qx * std::cos(turn) - qy * std::sin(turn)) - cx;
  TransformOffsetY += TruncToInt(half + qx * std::sin(turn) + qy * std::cos(turn)) - cy;
  return picture;
}

void classGraphicLayer::DrawRasterRows(classSurface& target, const platform::Rect& clip) {
  const int32_t h = Image.height;
  const double amplitude =
      RasterRampLeft != 0 ? RasterAmplitude - RasterRampRate * RasterRampLeft : static_cast<double>(RasterAmplitude);
  const int32_t phase = TruncToInt(RasterPhase);
  const int32_t x = TruncToInt(X);
  const int32_t y = TruncToInt(Y);
  for (int32_t r = 0; r < h; ++r) {
    const double wave = (static_cast<double>(phase) + r) * RasterWaves / h * 3.141592;
    const int64_t rowX = int64_t{x} + TruncToInt(amplitude * std::sin(wave));
    classSurface::BlitClipped(target, SaturateToInt(rowX), SaturateToInt(int64_t{y} + r), Image, 0, r, Image.width,
                              r + 1, clip, Alpha);
  }
}

void classGraphicLayer::DrawGdi(classSurface& target, const platform::Rect& clip, uint32_t flags) {
  Alpha = AlphaOf(Transparency);
  if (Alpha == 255) return;
  const bool transformed = Angle != 0 || (Scaled == 1 && (ScaleX != 1.0 || ScaleY != 1.0));
  if (transformed) {
    const classSurface* picture = TransformedPicture();
    BlitPicture(target, TruncToInt(X - TransformOffsetX), TruncToInt(Y - TransformOffsetY), *picture, clip, Alpha,
                flags);
  } else if (!(flags & kComposeOcclusionMask) && Raster && theSystemData.TransitionMode > 0 && Image.height > 0) {
    DrawRasterRows(target, clip);
  } else {
    BlitPicture(target, TruncToInt(X), TruncToInt(Y), Image, clip, Alpha, flags);
  }
}

void classGraphicLayer::DrawSpriteGdi(const classSprite& sprite, classSurface& target, uint32_t flags) {
  const classSurface* source = sprite.Source;
  if (Image.kind == SurfaceAdditive) {
    theOriginalFontSurface.FillRect(sprite.SourceRect, sprite.Color);
    source = &theOriginalFontSurface;
  }
  if (source == nullptr) return;
  int32_t t = Transparency <= 0 ? 0 : Transparency >= 1000 ? 255 : Alpha;
  if (SpritesIgnoreTransparency == 1) t = 0;
  if (t == 255) return;
  const int32_t x = TruncToInt(static_cast<float>(X) - static_cast<float>(DrawOffsetX) + static_cast<float>(sprite.X));
  const int32_t y = TruncToInt(static_cast<float>(Y) - static_cast<float>(DrawOffsetY) + static_cast<float>(sprite.Y));
  const platform::Rect& r = sprite.SourceRect;
  if (DrawThroughBackBuffer && BackBuffer.imagePixels != nullptr) {
    classSurface::BlitMasked(target, x, y, *source, r.left, r.top, r.right, r.bottom, t, &BackBuffer);
  } else if (flags & kComposeOcclusionMask) {
    classSurface::BlitDarken(target, x, y, *source, r.left, r.top, r.right, r.bottom, t);
  } else {
    classSurface::Blit(target, x, y, *source, r.left, r.top, r.right, r.bottom, t);
  }
}

bool classGraphicLayerList::Compose(classSurface& target, const platform::Rect& clip, int32_t last, int32_t first,
                                    uint32_t flags) {
  if (flags & kComposeDirect3D) return ComposeD3D(*this, last, first, flags);
  if (Direct3DMode() && !(flags & kComposeSoftware)) return false;
  if (IsEmpty(clip)) return false;
  classGraphicLayer* layer = First;
  while (layer != nullptr && layer->Number < first) layer = layer->Next;
  if (Cache && first <= CachedUpTo && !(flags & kComposeOcclusionMask)) {
    classSurface::BlitClipped(target, 0, 0, *Cache, 0, 0, Cache->width, Cache->height, clip, 0);
    while (layer != nullptr && layer->Number <= CachedUpTo) layer = layer->Next;
  }
  for (; layer != nullptr && layer->Number <= last; layer = layer->Next) {
    if ((flags & kComposeSkipParticles) && EffectLayerTableHolds(layer->Number)) continue;
    if (!layer->Visible) continue;
    if (layer->IsFilterLayer()) {
      ApplyFilter(target, layer->Image.kind, clip);
    } else {
      layer->DrawGdi(target, clip, flags);
    }
    const int32_t used = std::clamp(layer->SpriteCount, 0, kMaxSpritesPerLayer);
    for (int32_t i = 0; i < used; ++i) {
      const classSprite* sprite = layer->Sprites[i];
      if (sprite != nullptr && sprite->Source != nullptr && sprite->Visible) layer->DrawSpriteGdi(*sprite, target, flags);
    }
  }
  return true;
}

bool classGraphicLayerList::ComposeAll(classSurface& target, const platform::Rect& clip) {
  return Compose(target, clip, INT32_MAX, INT32_MIN, 0);
}

bool classGraphicLayerList::ComposeAllLocked(classSurface& target, const platform::Rect& clip) {
  std::lock_guard lock(ScreenLock);
  return ComposeAll(target, clip);
}

void classGraphicLayerList::RenderEffectLayers(classSurface& target, const platform::Rect& clip) {
  for (classGraphicLayer* layer = Last; layer != nullptr; layer = layer->Prev) {
    if (!layer->Visible || !IsEffectLayerNumber(layer->Number)) continue;
    layer->DrawThroughBackBuffer = 1;
    Compose(target, clip, layer->Number, layer->Number, 0);
    layer->DrawThroughBackBuffer = 0;
  }
}

bool classGraphicLayerList::FreeBackBuffers() {
  std::lock_guard lock(ScreenLock);
  for (classGraphicLayer* layer = First; layer != nullptr; layer = layer->Next) layer->FreeBackBuffer();
  return true;
}

bool classGraphicLayerList::BuildCache(int32_t upTo, int32_t width, int32_t height) {
  if (Direct3DMode()) return false;
  std::lock_guard lock(ScreenLock);
  Cache.reset();
  auto cache = std::make_unique<classSurface>();
  cache->Create(width, height, 32);
  Compose(*cache, kUnboundedClip, upTo, INT32_MIN, 0);
  Cache = std::move(cache);
  CachedUpTo = upTo;
  return true;
}

// The screen keeps its pixels between updates; only the clip is carried through the
// work surface, so what lies outside it stays as it was shown.
// In 3D the device's frame is drawn instead, and a requested capture taken after it.
bool classGraphicLayerList::Compose(ScreenPlane& target, const platform::Rect& clip, uint32_t flags) {
  if (flags & kComposeDirect3D) return ComposeD3DFrame(*this);
  const platform::Rect area = ClipRect(clip, target.width, target.height);
  if (IsEmpty(area)) return false;
  if (!Reshape(screenSurface_, target.width, target.height)) return false;
  const size_t rowBytes = static_cast<size_t>(area.right - area.left) * sizeof(uint32_t);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    std::memcpy(&screenSurface_.imagePixels[screenSurface_.IndexOf(area.left, y)], &target.At(area.left, y), rowBytes);
  }
  const bool composed = Compose(screenSurface_, area, INT32_MAX, INT32_MIN, flags);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    std::memcpy(&target.At(area.left, y), &screenSurface_.imagePixels[screenSurface_.IndexOf(area.left, y)], rowBytes);
  }
  return composed;
}
