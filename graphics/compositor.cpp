// The software path of drawing a scene: layers lowest first, each picture then its
// sprites, clipped to a rectangle of a 32-bit surface.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "graphics/compositor_3d.h"
#include "graphics/frame_thread.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/pixel_blend.h"
#include "graphics/render_mode.h"
#include "graphics/saturating_math.h"
#include "graphics/stretch_blit.h"
#include "shell/system_data.h"

namespace {

// A rectangle with zero or negative width or height counts as empty, both for the clip and for a
// filter's area.
bool IsEmpty(const platform::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Only the masked, additive and subtractive kinds read a mask plane; a colour-keyed picture's
// plane is ignored, so only its image is stretched.
bool HasMaskPlane(const classSurface& picture) {
  return picture.maskPixels != nullptr &&
         (picture.kind == SurfaceMasked || picture.kind == SurfaceAdditive || picture.kind == SurfaceSubtractive);
}

// Makes the surface width x height unless it is already that size.
bool Reshape(classSurface& surface, int32_t width, int32_t height) {
  // A plane of the right size is kept without a new allocation for each build; otherwise the
  // result of Create decides success.
  if (surface.imagePixels != nullptr && surface.width == width && surface.height == height) return true;
  return surface.Create(width, height, 32);
}

void BlitPicture(classSurface& target, int32_t x, int32_t y, const classSurface& picture,
                 const platform::Rect& clip, int32_t alpha, uint32_t flags) {
  // The occlusion pass draws with the darkening blit instead of the ordinary one.
  if (flags & kComposeOcclusionMask) {
    classSurface::BlitDarkenClipped(target, x, y, picture, 0, 0, picture.width, picture.height, clip, alpha);
  } else {
    classSurface::BlitClipped(target, x, y, picture, 0, 0, picture.width, picture.height, clip, alpha);
  }
}

void ApplyFilter(classSurface& target, SurfaceKind kind, const platform::Rect& clip) {
  // The clip is first cut to the target's bounds so the filter reads no pixel outside the surface;
  // a clip of (-5, 0, 50, 40) on a 32 x 32 target becomes (0, 0, 32, 32).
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
    // Any other kind leaves the target as it is.
    default:
      break;
  }
}

// A work picture of more pixels than this many targets hold is made only where it lands
// on the target: a picture scaled up many times would otherwise take gigabytes.
constexpr int64_t kWholeWorkPictureTargets = 4;

// Clamps a 64-bit value into 0..limit, so window edges worked out from far-off positions stay
// inside the picture; Cut(-12, 100) is 0 and Cut(250, 100) is 100.
int32_t Cut(int64_t value, int32_t limit) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, limit)); }

bool MadeWhole(const classSurface& target, int32_t w, int32_t h) {
  // The product is taken in 64 bits, so a 50000 x 50000 picture does not overflow; with a 640 x
  // 480 target the limit is 1228800 pixels.
  return int64_t{w} * h <= kWholeWorkPictureTargets * target.width * target.height;
}

// The whole w x h picture when it is small enough, else the part of it on the target,
// the whole picture's top-left lying at (x, y).
WorkWindow WindowOn(const classSurface& target, int64_t x, int64_t y, int32_t w, int32_t h) {
  if (MadeWhole(target, w, h)) return {0, 0, w, h};
  // Left and top are how far the picture starts beyond the target's top-left, right and bottom
  // where the target's far edges fall in it; x = -30 on a 640-wide target with w = 2000 gives
  // columns 30 to 670.
  return {Cut(-x, w), Cut(-y, h), Cut(target.width - x, w), Cut(target.height - y, h)};
}

// The part stands for a whole colour-keyed picture: the whole one's key, its first
// stored pixel, becomes the part's mask.
void MaskTheKey(classSurface& part, uint32_t key) {
  // Without a mask plane the part is released rather than drawn with its key colour showing.
  if (!part.CreateMaskPlane()) {
    part.Release();
    return;
  }
  const size_t pixels = static_cast<size_t>(part.width) * static_cast<size_t>(part.height);
  for (size_t i = 0; i < pixels; ++i) {
    // 0xFFFFFF in the mask hides a pixel and 0 shows it, as with the corners the turned picture
    // leaves uncovered; only the low 24 bits are compared.
    part.maskPixels[i] = (part.imagePixels[i] & 0xFFFFFF) == key ? 0xFFFFFFu : 0u;
  }
  // The part is drawn through its mask rather than as colour-keyed, since its own first stored
  // pixel need not be the whole picture's key.
  part.kind = SurfaceMasked;
}

}  // namespace

// Nearest-pixel turn of a w x h picture about the middle of a side x side square;
// w / 2 and h / 2 are integer halves, rows counted as stored (bottom-up).
struct classGraphicLayer::Turn {
  // The square's edge is the diagonal plus one, so the picture fits at any angle; an angle of 1000
  // is a half turn. For w = 300, h = 400: diagonal 501, side 501, half 250.5.
  Turn(int32_t width, int32_t height, double angle)
      : w(width),
        h(height),
        diagonal(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h) + 1),
        side(TruncToInt(diagonal)),
        half(diagonal / 2),
        c(std::cos(angle / 1000 * std::numbers::pi)),
        s(std::sin(angle / 1000 * std::numbers::pi)) {}

  // Output pixel (j, i) of the square, taken relative to its exact middle half, goes through the
  // angle's rotation and is shifted to the picture's integer middle, giving the source position to
  // sample.
  double SourceX(int32_t j, int32_t i) const { return c * (j - half) - s * (i - half) + w / 2; }
  double SourceY(int32_t j, int32_t i) const { return s * (j - half) + c * (i - half) + h / 2; }

  // The part of the source that the part window of the turned picture reads, with a
  // pixel to spare for rounding.
  WorkWindow SourceWindowFor(const WorkWindow& window) const {
    // The mapping is affine, so the extremes over the window's four corner pixels bound every
    // pixel between them; stored rows of the window run from side - bottom to side - top - 1.
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const int32_t j : {window.left, window.right - 1}) {
      for (const int32_t i : {side - window.bottom, side - window.top - 1}) {
        minX = std::min(minX, SourceX(j, i));
        maxX = std::max(maxX, SourceX(j, i));
        minY = std::min(minY, SourceY(j, i));
        maxY = std::max(maxY, SourceY(j, i));
      }
    }
    // Rows are found as stored rows, then flipped to top-down as h - endRow and h - firstRow to
    // match the window's convention; -1 and +2 widen past truncation and the exclusive end.
    const int32_t firstRow = Cut(int64_t{TruncToInt(minY)} - 1, h);  // stored rows
    const int32_t endRow = Cut(int64_t{TruncToInt(maxY)} + 2, h);
    return {Cut(int64_t{TruncToInt(minX)} - 1, w), h - endRow, Cut(int64_t{TruncToInt(maxX)} + 2, w), h - firstRow};
  }

  int32_t w;
  int32_t h;
  double diagonal;
  int32_t side;
  double half;
  // The cosine and sine are worked out once per Turn, so each pixel costs only multiplies and
  // adds.
  double c;
  double s;
};

const classSurface* classGraphicLayer::BuildScaled(int32_t width, int32_t height, const WorkWindow& window,
                                                   bool keyAsMask) {
  // Every input that changes the result is in the key, including pictureGeneration_ and the
  // window, so an unchanged request returns the last work picture without stretching again.
  const ScaleState wanted{Scaled, ScaleX, ScaleY, ScaleCenterX, ScaleCenterY, pictureGeneration_, window, keyAsMask};
  if (scaleBuilt_ && wanted == builtScale_) return &ScaledImage;
  builtScale_ = wanted;
  scaleBuilt_ = true;
  // Each build of either work picture takes a new number; BuildRotated keys on scaledGeneration_,
  // so it rebuilds after any rebuild of the scaled picture.
  ++workPictureBuilds_;
  scaledGeneration_ = workPictureBuilds_;
  // A failed or empty build releases ScaledImage yet stays recorded as built, so the same request
  // returns the released surface again without retrying.
  if (Image.imagePixels == nullptr || window.Empty() || !Reshape(ScaledImage, window.Width(), window.Height())) {
    ScaledImage.Release();
    return &ScaledImage;
  }
  auto stretch = [&](uint32_t* to, uint32_t* from) {
    // The whole picture is stretched to width x height and placed at -left, -top, so only the
    // window lands in ScaledImage; a window left of 30 puts stretched column 30 at column 0.
    StretchPlane({to, window.Width(), window.Height()}, -window.left, -window.top, width, height,
                 {from, Image.width, Image.height}, 0, 0, Image.width, Image.height);
  };
  stretch(ScaledImage.imagePixels, Image.imagePixels);
  const bool masked = HasMaskPlane(Image);
  // The mask is stretched the same way when a plane can be made; without one the picture is drawn
  // as opaque.
  if (masked && ScaledImage.CreateMaskPlane()) stretch(ScaledImage.maskPixels, Image.maskPixels);
  ScaledImage.kind = masked && ScaledImage.maskPixels == nullptr ? SurfaceOpaque : Image.kind;
  if (keyAsMask) {
    uint32_t key = 0;
    // A 1 x 1 plane offset by 1 - height receives the stretched picture's sample at column 0, row
    // height - 1, so the key is the colour the whole stretched picture holds there.
    StretchPlane({&key, 1, 1}, 0, 1 - height, width, height, {Image.imagePixels, Image.width, Image.height}, 0, 0,
                 Image.width, Image.height);
    MaskTheKey(ScaledImage, key & 0xFFFFFF);
  }
  return &ScaledImage;
}

const classSurface* classGraphicLayer::BuildRotated(const classSurface& source, const WorkWindow& sourceWindow,
                                                    uint64_t sourceTag, const Turn& turn, const WorkWindow& window) {
  // The source window is not in the key: it changes only with a new scaled source, whose rebuild
  // changes sourceTag.
  const RotateState wanted{Angle, RotateCenterX, RotateCenterY, sourceTag, window};
  if (rotateBuilt_ && wanted == builtRotate_) return &RotatedImage;
  builtRotate_ = wanted;
  rotateBuilt_ = true;
  ++workPictureBuilds_;
  const int32_t width = window.Width();
  const int32_t height = window.Height();
  // The source must be exactly the source window's size, since pixels are indexed relative to that
  // window; a mask plane is needed to hide the uncovered corners.
  if (source.imagePixels == nullptr || source.width != sourceWindow.Width() ||
      source.height != sourceWindow.Height() || window.Empty() || !Reshape(RotatedImage, width, height) ||
      !RotatedImage.CreateMaskPlane()) {
    RotatedImage.Release();
    return &RotatedImage;
  }
  const bool masked = HasMaskPlane(source);
  // Source windows count rows top-down while pixels are stored bottom-up, so the window's bottom
  // is stored row turn.h - bottom, subtracted from each sampled row.
  const int32_t firstSourceRow = turn.h - sourceWindow.bottom;  // stored rows of the whole source
  for (int32_t y = 0; y < height; ++y) {
    // Stored row y of the part becomes stored row i of the whole side x side square; with side 501
    // and a window bottom of 501, y = 0 gives i = 0.
    const int32_t i = y + turn.side - window.bottom;
    for (int32_t x = 0; x < width; ++x) {
      const size_t to = static_cast<size_t>(y) * width + x;
      const int64_t column = int64_t{TruncToInt(turn.SourceX(window.left + x, i))} - sourceWindow.left;
      const int64_t row = int64_t{TruncToInt(turn.SourceY(window.left + x, i))} - firstSourceRow;
      // A sample outside the source window is masked out and its image pixel left as it was.
      if (column < 0 || column >= source.width || row < 0 || row >= source.height) {
        RotatedImage.maskPixels[to] = 0xFFFFFF;
        continue;
      }
      const size_t from = static_cast<size_t>(row) * source.width + static_cast<size_t>(column);
      RotatedImage.imagePixels[to] = source.imagePixels[from];
      // A source without a mask shows every sampled pixel.
      RotatedImage.maskPixels[to] = masked ? source.maskPixels[from] : 0;
    }
  }
  RotatedImage.kind = SurfaceMasked;
  return &RotatedImage;
}

classGraphicLayer::WorkPart classGraphicLayer::TransformedPicture(const classSurface& target) {
  // The offsets are rebuilt on every call from the scale and the turn, and are subtracted from X,
  // Y to place the drawn picture.
  TransformOffsetX = 0;
  TransformOffsetY = 0;
  int32_t w = Image.width;
  int32_t h = Image.height;
  if (Scaled == 1) {
    w = TruncToInt(Image.width * ScaleX);
    h = TruncToInt(Image.height * ScaleY);
    // Scaling about the centre keeps that point in place: a centre of 100 and a scale of 2 move
    // the picture 100 to the left.
    TransformOffsetX += ScaleCenterX * (ScaleX - 1);
    TransformOffsetY += ScaleCenterY * (ScaleY - 1);
  }
  // The size checks come after the offsets are worked out, so the offsets are set even for a
  // picture that is not drawn.
  const bool drawable = Image.imagePixels != nullptr && w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide;
  const Turn turn(w, h, Angle);
  if (Angle != 0) {
    // The rotation centre is given in the unscaled picture, so it is scaled with the picture.
    const double cx = RotateCenterX * (Scaled == 1 ? ScaleX : 1.0);
    const double cy = RotateCenterY * (Scaled == 1 ? ScaleY : 1.0);
    // In 64 bits: a wild scale saturates w or h.
    const double qx = static_cast<double>((int64_t{turn.side} - w) / 2) + cx - turn.half;
    const double qy = static_cast<double>((int64_t{turn.side} - h) / 2) + cy - turn.half;
    // q is the centre relative to the middle of the square, once the picture is centred in it;
    // turning q and adding half gives where the centre lands, and subtracting cx keeps that point
    // in place on screen.
    TransformOffsetX += TruncToInt(turn.half + qx * turn.c - qy * turn.s) - cx;
    TransformOffsetY += TruncToInt(turn.half + qx * turn.s + qy * turn.c) - cy;
  }
  if (!drawable) return {};
  const int32_t x = TruncToInt(X - TransformOffsetX);
  const int32_t y = TruncToInt(Y - TransformOffsetY);
  const WorkWindow whole{0, 0, w, h};
  if (Angle == 0) {
    const WorkWindow window = WindowOn(target, x, y, w, h);
    if (window.Empty()) return {};
    // A part cut from a colour-keyed picture may lack the key pixel, so the key becomes a mask;
    // the whole picture keeps its colour key.
    const bool keyAsMask = Image.kind == SurfaceColorKey && !(window == whole);
    return {BuildScaled(w, h, window, keyAsMask), SaturateToInt(int64_t{x} + window.left),
            SaturateToInt(int64_t{y} + window.top), keyAsMask};
  }
  // A turned picture fills the side x side square, so the window is taken on the square.
  const WorkWindow window = WindowOn(target, x, y, turn.side, turn.side);
  if (window.Empty()) return {};
  const classSurface* source = &Image;
  WorkWindow sourceWindow = whole;
  uint64_t sourceTag = pictureGeneration_;
  if (Scaled == 1) {
    // A scaled source too big to make whole is built only over the part the window samples.
    if (!MadeWhole(target, w, h)) sourceWindow = turn.SourceWindowFor(window);
    source = BuildScaled(w, h, sourceWindow, false);
    // The top bit keeps a build number from ever matching a picture generation in the key.
    sourceTag = scaledGeneration_ | (uint64_t{1} << 63);
  }
  return {BuildRotated(*source, sourceWindow, sourceTag, turn, window), SaturateToInt(int64_t{x} + window.left),
          SaturateToInt(int64_t{y} + window.top), false};
}

void classGraphicLayer::DrawRasterRows(classSurface& target, const platform::Rect& clip) {
  const int32_t h = Image.height;
  // While RasterRampLeft counts down, the amplitude is reduced by the rate for each step left; an
  // amplitude of 20, a rate of 2 and 3 steps left give 14.
  const double amplitude =
      RasterRampLeft != 0 ? RasterAmplitude - RasterRampRate * RasterRampLeft : static_cast<double>(RasterAmplitude);
  const int32_t phase = TruncToInt(RasterPhase);
  const int32_t x = TruncToInt(X);
  const int32_t y = TruncToInt(Y);
  for (int32_t r = 0; r < h; ++r) {
    // The argument spans RasterWaves times pi over the picture's height; with 2 waves, h = 100 and
    // phase 0, row 50 gives sin(pi) = 0, no shift.
    const double wave = (static_cast<double>(phase) + r) * RasterWaves / h * 3.141592;
    const int64_t rowX = int64_t{x} + TruncToInt(amplitude * std::sin(wave));
    // Each stored row is drawn alone, one pixel high, at its shifted x.
    classSurface::BlitClipped(target, SaturateToInt(rowX), SaturateToInt(int64_t{y} + r), Image, 0, r, Image.width,
                              r + 1, clip, Alpha);
  }
}

void classGraphicLayer::DrawGdi(classSurface& target, const platform::Rect& clip, uint32_t flags) {
  // Alpha is refreshed from Transparency on each draw; 255 draws nothing, so the layer is skipped.
  Alpha = AlphaOf(Transparency);
  if (Alpha == 255) return;
  // A scale of exactly 1 on both axes draws unscaled, with no work picture.
  const bool transformed = Angle != 0 || (Scaled == 1 && (ScaleX != 1.0 || ScaleY != 1.0));
  if (transformed) {
    const WorkPart part = TransformedPicture(target);
    if (part.picture != nullptr) {
      BlitPicture(target, part.x, part.y, *part.picture, clip, part.keyAsMask ? 0 : Alpha, flags);
    }
  } else if (!(flags & kComposeOcclusionMask) && Raster && theSystemData.TransitionMode > 0 && Image.height > 0) {
    DrawRasterRows(target, clip);
  } else {
    BlitPicture(target, TruncToInt(X), TruncToInt(Y), Image, clip, Alpha, flags);
  }
}

void classGraphicLayer::DrawSpriteGdi(const classSprite& sprite, classSurface& target, const platform::Rect& clip,
                                      uint32_t flags) {
  const classSurface* source = sprite.Source;
  // Sprites of an additive layer draw from the font surface, its source rectangle first filled
  // with the sprite's colour.
  if (Image.kind == SurfaceAdditive) {
    theOriginalFontSurface.FillRect(sprite.SourceRect, sprite.Color);
    source = &theOriginalFontSurface;
  }
  if (source == nullptr) return;
  // Transparency at or below 0 draws opaque and at or above 1000 draws nothing; between, the
  // layer's Alpha as DrawGdi last set it is used.
  int32_t t = Transparency <= 0 ? 0 : Transparency >= 1000 ? 255 : Alpha;
  if (SpritesIgnoreTransparency == 1) t = 0;
  if (t == 255) return;
  const int32_t x = TruncToInt(static_cast<float>(X) - static_cast<float>(DrawOffsetX) + static_cast<float>(sprite.X));
  const int32_t y = TruncToInt(static_cast<float>(Y) - static_cast<float>(DrawOffsetY) + static_cast<float>(sprite.Y));
  const platform::Rect& r = sprite.SourceRect;
  // The back buffer is drawn through only while RenderEffectLayers sets DrawThroughBackBuffer.
  if (DrawThroughBackBuffer && BackBuffer.imagePixels != nullptr) {
    classSurface::BlitMaskedClipped(target, x, y, *source, r.left, r.top, r.right, r.bottom, clip, t, &BackBuffer);
  } else if (flags & kComposeOcclusionMask) {
    classSurface::BlitDarkenClipped(target, x, y, *source, r.left, r.top, r.right, r.bottom, clip, t);
  } else {
    classSurface::BlitClipped(target, x, y, *source, r.left, r.top, r.right, r.bottom, clip, t);
  }
}

bool classGraphicLayerList::Compose(classSurface& target, const platform::Rect& clip, int32_t last, int32_t first,
                                    uint32_t flags) {
  // In Direct3D mode a software compose happens only when asked for with kComposeSoftware;
  // otherwise the result is false.
  if (flags & kComposeDirect3D) return ComposeD3D(*this, last, first, flags);
  if (Direct3DMode() && !(flags & kComposeSoftware)) return false;
  if (IsEmpty(clip)) return false;
  classGraphicLayer* layer = First;
  while (layer != nullptr && layer->Number < first) layer = layer->Next;
  // BuildCache drew every layer up to CachedUpTo, so when first lies at or below it one copy
  // replaces drawing them; the occlusion pass draws each layer itself.
  if (Cache && first <= CachedUpTo && !(flags & kComposeOcclusionMask)) {
    classSurface::BlitClipped(target, 0, 0, *Cache, 0, 0, Cache->width, Cache->height, clip, 0);
    while (layer != nullptr && layer->Number <= CachedUpTo) layer = layer->Next;
  }
  for (; layer != nullptr && layer->Number <= last; layer = layer->Next) {
    if ((flags & kComposeSkipParticles) && EffectLayerTableHolds(layer->Number)) continue;
    if (!layer->Visible) continue;
    if (layer->IsFilterLayer()) {
      // A filter layer recolours what lies under it within the clip; its sprites still draw on
      // top.
      ApplyFilter(target, layer->Image.kind, clip);
    } else {
      layer->DrawGdi(target, clip, flags);
    }
    // SpriteCount is clamped to 0..kMaxSpritesPerLayer, so a negative count draws no sprite.
    const int32_t used = std::clamp(layer->SpriteCount, 0, kMaxSpritesPerLayer);
    for (int32_t i = 0; i < used; ++i) {
      const classSprite* sprite = layer->Sprites[i];
      if (sprite != nullptr && sprite->Source != nullptr && sprite->Visible) {
        layer->DrawSpriteGdi(*sprite, target, clip, flags);
      }
    }
  }
  return true;
}

bool classGraphicLayerList::ComposeAll(classSurface& target, const platform::Rect& clip) {
  // INT32_MAX and INT32_MIN cover every layer number, and flags 0 is the ordinary software draw.
  return Compose(target, clip, INT32_MAX, INT32_MIN, 0);
}

bool classGraphicLayerList::ComposeAllLocked(classSurface& target, const platform::Rect& clip) {
  std::lock_guard lock(ScreenLock);
  return ComposeAll(target, clip);
}

void classGraphicLayerList::RenderEffectLayers(classSurface& target, const platform::Rect& clip) {
  for (classGraphicLayer* layer = Last; layer != nullptr; layer = layer->Prev) {
    if (!layer->Visible || !IsEffectLayerNumber(layer->Number)) continue;
    // Each visible effect layer, top first, is composed alone with the flag set so its sprites
    // blend through its back buffer; clearing it afterwards lets other composes draw normally.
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
  // The old cache is dropped before composing, so the new one is drawn from the layers and not
  // copied from itself.
  Cache.reset();
  auto cache = std::make_unique<classSurface>();
  cache->Create(width, height, 32);
  Compose(*cache, kUnboundedClip, upTo, INT32_MIN, 0);
  Cache = std::move(cache);
  CachedUpTo = upTo;
  return true;
}

// The clip is drawn on the work surface and copied out once; what lies outside it stays
// as it was shown.
// In 3D the device's frame is drawn instead, and a requested capture taken after it.
bool classGraphicLayerList::Compose(ScreenPlane& target, const platform::Rect& clip, uint32_t flags) {
  if (flags & kComposeDirect3D) return ComposeD3DFrame(*this);
  const platform::Rect area = ClipRect(clip, target.width, target.height);
  if (IsEmpty(area)) return false;
  if (!Reshape(screenSurface_, target.width, target.height)) return false;
  // Only the area is cleared to black, so the layers draw over black there.
  screenSurface_.FillRect(area, 0);
  const size_t rowBytes = static_cast<size_t>(area.right - area.left) * sizeof(uint32_t);
  const bool composed = Compose(screenSurface_, area, INT32_MAX, INT32_MIN, flags);
  // The area is copied row by row, each row found through IndexOf of the work surface, even when
  // Compose returned false.
  for (int32_t y = area.top; y < area.bottom; ++y) {
    std::memcpy(&target.At(area.left, y), &screenSurface_.imagePixels[screenSurface_.IndexOf(area.left, y)], rowBytes);
  }
  return composed;
}
