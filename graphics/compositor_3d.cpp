#include "graphics/compositor_3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/direct3d.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/saturating_math.h"
#include "graphics/texture_tile.h"

namespace {

// An endless rotation grows without bound; the turn repeats every 2000.
double ReducedAngle(double angle) { return std::isfinite(angle) ? std::fmod(angle, 2000.0) : 0.0; }

int32_t FilterOf(const classGraphicLayer& layer) {
  const bool sharp = layer.Scaled == 0 && TruncToInt(ReducedAngle(layer.Angle)) % 500 == 0 && layer.ScrollMode == 0;
  return sharp ? kTileFilterPoint : kTileFilterLinear;
}

// The centres are relative to the picture, so they move with the layer: the point of
// the picture at a centre keeps its place on the screen, as in the software path,
// where the rotation centre is taken in the scaled picture.
platform::Matrix WorldOf(const classGraphicLayer& layer) {
  const float x = static_cast<float>(layer.X - layer.DrawOffsetX);
  const float y = static_cast<float>(layer.Y - layer.DrawOffsetY);
  float rotateX = x + static_cast<float>(layer.RotateCenterX);
  float rotateY = y + static_cast<float>(layer.RotateCenterY);
  platform::Matrix world = platform::Identity();
  if (layer.Scaled != 0) {
    const float cx = x + static_cast<float>(layer.ScaleCenterX);
    const float cy = y + static_cast<float>(layer.ScaleCenterY);
    const auto scaleX = static_cast<float>(layer.ScaleX);
    const auto scaleY = static_cast<float>(layer.ScaleY);
    world = platform::Multiply(world, platform::Translation(-cx, -cy, 0));
    world = platform::Multiply(world, platform::Scaling(scaleX, scaleY, 1.0f));
    world = platform::Multiply(world, platform::Translation(cx, cy, 0));
    rotateX = cx + (rotateX - cx) * scaleX;
    rotateY = cy + (rotateY - cy) * scaleY;
  }
  const double angle = ReducedAngle(layer.Angle);
  if (angle != 0) {
    world = platform::Multiply(world, platform::Translation(-rotateX, -rotateY, 0));
    world = platform::Multiply(world, platform::RotationZ(static_cast<float>(angle) / 1000.0f * 3.1415927f));
    world = platform::Multiply(world, platform::Translation(rotateX, rotateY, 0));
  }
  return world;
}

// The nearest visible filter layer from this one upward decides; a rule picture takes
// its rule shader.
platform::ShaderId ShaderFor(const classGraphicLayer& layer) {
  platform::ShaderId shader = 0;
  for (const classGraphicLayer* above = &layer; above != nullptr; above = above->Next) {
    if (!above->Visible || !above->IsFilterLayer()) continue;
    switch (above->Image.kind) {
      case SurfaceFilterSepia:
        shader = ShaderSepia;
        break;
      case SurfaceFilterMonochrome:
        shader = ShaderMonochrome;
        break;
      case SurfaceFilterNegative:
        shader = ShaderNegative;
        break;
      default:
        break;
    }
    break;
  }
  if (layer.Image.ruleMode == 1) shader = ShaderRuleThreshold;
  if (layer.Image.ruleMode == 2) shader = ShaderRuleSoft;
  return shader;
}

// theCaptureSurface at the size of the device's targets; false when it cannot be made.
bool EnsureCaptureSurface(int width, int height) {
  if (!theCaptureSurface || theCaptureSurface->width != width || theCaptureSurface->height != height ||
      theCaptureSurface->imagePixels == nullptr) {
    theCaptureSurface = std::make_unique<classSurface>();
    theCaptureSurface->Create(width, height, 32);
  }
  return theCaptureSurface->imagePixels != nullptr;
}

// Frame thread only: the capture as read back, kept from capture to capture.
std::vector<uint32_t> captureReadBack;

// The capture target's colours into theCaptureSurface; it keeps its old pixels when the
// read fails.
void ReadCaptureBack(platform::GraphicsDevice& device) {
  const int width = theCaptureSurface->width;
  const int height = theCaptureSurface->height;
  captureReadBack.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (!device.ReadPixels(platform::RenderTarget::Capture, captureReadBack.data())) return;
  for (int y = 0; y < height; ++y) {
    const uint32_t* from = &captureReadBack[static_cast<size_t>(y) * static_cast<size_t>(width)];
    std::transform(from, from + width, theCaptureSurface->imagePixels + theCaptureSurface->IndexOf(0, y),
                   [](uint32_t argb) { return argb & 0x00FFFFFF; });
  }
}

// Tiles are made once from the planes; a copy between layers or a colour effect changes
// the pixels in place afterwards, and the tiles are filled again from them. Hidden
// layers too: a sprite of another layer may show their picture.
void FollowPictureChanges(classGraphicLayer& layer) {
  const uint64_t generation = layer.PictureGeneration();
  if (layer.TiledPictureGeneration == generation) return;
  layer.TiledPictureGeneration = generation;
  layer.Image.RefreshTextureTiles({0, 0, layer.Image.width, layer.Image.height});
}

// The tiles a frame draws that changed go to the device before its first quad: an upload
// into textures that queued quads may read makes a software driver draw those quads
// first, once for every upload. The sprites of an additive layer draw from the font
// surface, which is filled while they are drawn.
void SendChangedTiles(classGraphicLayerList& list, platform::GraphicsDevice& device) {
  const auto send = [&device](classSurface& surface) {
    if (surface.EnsureTextureTiles()) surface.PrepareTextureTiles(device);
  };
  for (classGraphicLayer* layer = list.First; layer != nullptr; layer = layer->Next) {
    if (!layer->Visible) continue;
    if (!layer->IsFilterLayer()) send(layer->Image);
    if (layer->Image.kind == SurfaceAdditive) continue;
    const classSurface* sent = nullptr;
    const int32_t used = std::clamp(layer->SpriteCount, 0, kMaxSpritesPerLayer);
    for (int32_t i = 0; i < used; ++i) {
      const classSprite* sprite = layer->Sprites[i];
      if (sprite == nullptr || sprite->Source == nullptr || !sprite->Visible || sprite->Source == sent) continue;
      sent = sprite->Source;
      send(*sprite->Source);
    }
  }
}

}  // namespace

void classGraphicLayer::DrawD3D() {
  if (theD3DDevice == nullptr) return;
  if (!Image.EnsureTextureTiles()) return;
  const platform::Matrix world = WorldOf(*this);
  Image.DrawTiles(static_cast<float>(X - DrawOffsetX), static_cast<float>(Y - DrawOffsetY),
                  ClampedTransparency(Transparency), FilterOf(*this), &world);
}

void classGraphicLayer::DrawSpriteD3D(const classSprite& sprite) {
  if (theD3DDevice == nullptr) return;
  classSurface* source = sprite.Source;
  if (Image.kind == SurfaceAdditive) {
    // The tiles are filled again only for a new colour, so that still sprites upload
    // nothing from frame to frame.
    if (theOriginalFontSurface.FillRectChanges(sprite.SourceRect, sprite.Color)) {
      theOriginalFontSurface.FillRect(sprite.SourceRect, sprite.Color);
      theOriginalFontSurface.RefreshTextureTiles(sprite.SourceRect);
    }
    source = &theOriginalFontSurface;
  }
  if (source == nullptr || !source->EnsureTextureTiles()) return;
  const float t = SpritesIgnoreTransparency == 1 ? 0.0f : ClampedTransparency(Transparency);
  const platform::Matrix world = WorldOf(*this);
  const platform::Rect& r = sprite.SourceRect;
  source->DrawTilesClipped(static_cast<float>(X - DrawOffsetX + sprite.X), static_cast<float>(Y - DrawOffsetY + sprite.Y),
                           r.left, r.top, r.right, r.bottom, t, &world, FilterOf(*this));
}

bool ComposeD3D(classGraphicLayerList& list, int32_t last, int32_t first, uint32_t flags) {
  platform::GraphicsDevice* device = theD3DDevice.get();
  if (device == nullptr) return false;
  for (classGraphicLayer* any = list.First; any != nullptr; any = any->Next) FollowPictureChanges(*any);
  SendChangedTiles(list, *device);
  platform::ShaderId current = 0;
  device->SetPixelShader(0);
  classGraphicLayer* layer = list.First;
  while (layer != nullptr && layer->Number < first) layer = layer->Next;
  for (; layer != nullptr && layer->Number <= last; layer = layer->Next) {
    if ((flags & kComposeSkipParticles) && EffectLayerTableHolds(layer->Number)) continue;
    const platform::ShaderId shader = ShaderFor(*layer);
    if (shader != current) {
      device->SetPixelShader(shader);
      current = shader;
    }
    if (!layer->Visible) continue;
    if (!layer->IsFilterLayer()) layer->DrawD3D();
    const int32_t used = std::clamp(layer->SpriteCount, 0, kMaxSpritesPerLayer);
    for (int32_t i = 0; i < used; ++i) {
      const classSprite* sprite = layer->Sprites[i];
      if (sprite != nullptr && sprite->Source != nullptr && sprite->Visible) layer->DrawSpriteD3D(*sprite);
    }
  }
  if (current != 0) device->SetPixelShader(0);
  return true;
}

bool PrepareD3DTiles(classGraphicLayerList& list) {
  platform::GraphicsDevice* device = theD3DDevice.get();
  if (device == nullptr) return false;
  DrainReleasedTextures(*device);
  for (classGraphicLayer* any = list.First; any != nullptr; any = any->Next) FollowPictureChanges(*any);
  SendChangedTiles(list, *device);
  return true;
}

bool CaptureD3DFrame(classGraphicLayerList& list) {
  platform::GraphicsDevice* device = theD3DDevice.get();
  if (device != nullptr && EnsureCaptureSurface(device->Width(), device->Height()) &&
      device->SetRenderTarget(platform::RenderTarget::Capture)) {
    if (D3DSetCamera(list.CameraX, list.CameraY, list.CameraZ)) {
      device->Clear(0xFF000000);
      ComposeD3D(list, INT32_MAX, INT32_MIN, kComposeDirect3D);
      ReadCaptureBack(*device);
    }
    device->SetRenderTarget(platform::RenderTarget::Frame);
  }
  list.CaptureRequest = 0;
  return true;
}

bool ComposeD3DFrame(classGraphicLayerList& list) {
  platform::GraphicsDevice* device = theD3DDevice.get();
  if (device == nullptr) return false;
  DrainReleasedTextures(*device);
  ComposeD3D(list, INT32_MAX, INT32_MIN, kComposeDirect3D);
  if (list.CaptureRequest) CaptureD3DFrame(list);
  return true;
}
