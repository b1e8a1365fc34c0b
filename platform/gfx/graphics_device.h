#pragma once

// What the engine's 3D mode asks of a device: 32x32 textures, textured quads with a
// colour per vertex, transforms, blend states, filters, pixel shaders, a frame target
// and a capture target of the game size, and read-back. A device is used on one thread
// only, the one its context is current on.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/matrices.h"

namespace platform {

constexpr int kTextureSize = 32;

// 0 is no texture, no shader.
using TextureId = uint32_t;
using ShaderId = uint32_t;

// Position in world units, colour as 0xAARRGGBB, texture coordinates 0..1 from the
// top-left texel.
struct TileVertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(TileVertex) == 24);

enum class BlendMode {
  None,
  // source x source alpha + target x (1 - source alpha)
  Alpha,
  // target + source x source alpha
  Add,
  // target - source x source alpha
  ReverseSubtract,
};

enum class TextureFilter { Point, Linear, Anisotropic };

enum class TransformKind { World, View, Projection };

enum class RenderTarget { Frame, Capture };

// Pixels x..x + width - 1 and y..y + height - 1 of a target, from its top-left.
struct TargetRect {
  int x, y, width, height;
};

inline bool FitsInTarget(const TargetRect& rect, int width, int height) {
  return rect.x >= 0 && rect.y >= 0 && rect.width >= 0 && rect.height >= 0 && rect.width <= width - rect.x &&
         rect.height <= height - rect.y;
}

class GraphicsDevice {
 public:
  virtual ~GraphicsDevice() = default;

  // The size of both targets.
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // A 32x32 texture, transparent black, clamped at its edges. 0 when it cannot be made.
  virtual TextureId CreateTexture() = 0;
  // Writes w x h texels at (x, y) of the texture from rows of 0xAARRGGBB, top row
  // first, stride in texels. False for a rectangle outside the texture.
  virtual bool UploadTexture(TextureId texture, int x, int y, int w, int h, const uint32_t* texels, int stride) = 0;
  virtual void DeleteTexture(TextureId texture) = 0;

  // 0 when the text does not assemble (see shader_translator.h).
  virtual ShaderId CreatePixelShader(std::string_view source) = 0;
  virtual void DeletePixelShader(ShaderId shader) = 0;
  // 0: texture colour, texture alpha times vertex alpha.
  virtual void SetPixelShader(ShaderId shader) = 0;

  // Every transform starts as the identity.
  virtual void SetTransform(TransformKind kind, const Matrix& matrix) = 0;
  virtual void SetBlend(BlendMode mode) = 0;
  // Anisotropic filtering is linear where the driver has no anisotropy.
  virtual void SetFilter(TextureFilter filter) = 0;
  virtual void SetTexture(TextureId texture) = 0;

  // Frame at first. False when the target cannot be drawn to. A target set is drawn whole.
  virtual bool SetRenderTarget(RenderTarget target) = 0;
  // Clears and draws touch only the rectangle of the current target until the next clip
  // or target; null: the whole target again.
  virtual void SetClip(const TargetRect* rect) = 0;
  // The current target within its clip.
  virtual void Clear(uint32_t argb) = 0;
  // Top-left, top-right, bottom-left, bottom-right, drawn as two triangles.
  virtual void DrawQuad(const TileVertex (&quad)[4]) = 0;
  // True when such a quad, drawn now, certainly gives no pixel: it lies wholly outside
  // the clip. DrawQuad leaves those out; a caller may skip whatever it would do for them.
  // A device that cannot tell says false.
  virtual bool MissesClip(const TileVertex (&)[4]) { return false; }

  // The rectangle's pixels of the target, top row first, each 0xAARRGGBB (in memory
  // B, G, R, A); the colour is what was drawn, alpha whatever blending left there. False
  // for a rectangle outside the target.
  virtual bool ReadPixels(RenderTarget target, const TargetRect& rect, uint32_t* pixels) = 0;
  // width x height pixels: the whole target.
  bool ReadPixels(RenderTarget target, uint32_t* pixels) {
    return ReadPixels(target, {0, 0, Width(), Height()}, pixels);
  }

  // True once the device has failed (a driver error or a call from the wrong thread)
  // since the last call; a failed device should be made anew.
  virtual bool TakeFailure() = 0;
};

// The driver connection that devices are made on. Made on the UI thread; any one
// thread at a time makes it current and then creates and uses devices there.
class GraphicsContext {
 public:
  virtual ~GraphicsContext() = default;

  virtual bool MakeCurrent() = 0;
  // Before the thread that made it current ends.
  virtual void ReleaseCurrent() = 0;
  // On the thread the context is current on; null when that fails.
  virtual std::unique_ptr<GraphicsDevice> CreateDevice(int width, int height) = 0;
  virtual std::string Renderer() const = 0;
};

}  // namespace platform
