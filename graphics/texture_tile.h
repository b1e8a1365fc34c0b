#pragma once

// One 32x32 block of a surface as a texture of the 3D device. A tile keeps its texels
// in memory (0xAARRGGBB, top row first) and any thread under ScreenLock may change
// them; the device copy is made on the frame thread when the tile is drawn. A tile
// that goes away while it holds a texture queues the texture, and the frame thread
// deletes the queued ones before it draws (DrainReleasedTextures).

#include <cstdint>
#include <vector>

#include "platform/gfx/graphics_device.h"
#include "platform/gfx/matrices.h"

class classSurface;

// Filters a draw asks for; another value keeps the device's filter. 0 and 1 sample
// linearly only in full screen with the resolution kept (the screen is scaled), else
// by point.
constexpr int32_t kTileFilterDefault = 0;
constexpr int32_t kTileFilterPoint = 1;
constexpr int32_t kTileFilterLinear = 2;
constexpr int32_t kTileFilterAnisotropic = 3;

// A transparency taken as 0 (opaque) to 1000 (clear); one that is not a number is 0.
float ClampedTransparency(double t);

// Four vertices in screen pixels of the 2D camera: top-left, top-right, bottom-left,
// bottom-right.
struct TileQuad {
  void SetPosition(float x, float y, float w, float h, uint32_t diffuse);
  void SetUV(float leftU, float topV, float rightU, float bottomV);

  platform::TileVertex vertices[4] = {};
};

class TextureTile {
 public:
  TextureTile() = default;
  ~TextureTile();
  TextureTile(TextureTile&& other) noexcept;
  TextureTile& operator=(TextureTile&& other) noexcept;
  TextureTile(const TextureTile&) = delete;
  TextureTile& operator=(const TextureTile&) = delete;

  // The block at (x, y) of a width x height picture whose planes are bottom-up with a
  // stride of width; texels outside the picture are transparent black.
  bool UploadOpaque(int32_t blockX, int32_t blockY, const uint32_t* image, int32_t width, int32_t height);
  bool UploadMasked(int32_t blockX, int32_t blockY, const uint32_t* image, const uint32_t* mask, int32_t width,
                    int32_t height);
  bool UploadColorKey(int32_t blockX, int32_t blockY, const uint32_t* image, uint32_t key, int32_t width,
                      int32_t height);
  // Additive and subtractive pictures: opaque where the mask is not fully clear (all of
  // it without a mask), the colour as it is (added) or as 255 minus it (subtracted from
  // what lies beneath).
  bool UploadBlended(int32_t blockX, int32_t blockY, const uint32_t* image, const uint32_t* mask, int32_t width,
                     int32_t height, bool subtract);
  // From the captured frame, opaque; false only without a capture. Texels outside the
  // capture are transparent black.
  bool UploadFromCapture(int32_t blockX, int32_t blockY, const classSurface* capture, int32_t width,
                         int32_t height);
  // A tile with content keeps its colours and takes the low byte of each mask pixel
  // inside the picture as alpha (not inverted).
  bool SetAlpha(int32_t blockX, int32_t blockY, const uint32_t* mask, int32_t width, int32_t height);
  // Drops the content; the texture is queued.
  void Clear();

  // Through theD3DDevice; nothing without a device or content. A world matrix of null
  // keeps the device's world transform.
  bool Draw(float drawX, float drawY, uint32_t diffuse, int32_t filter, const platform::Matrix* world);
  // The same: the caller's pixel shader stays in force in both.
  bool DrawKeepStages(float drawX, float drawY, uint32_t diffuse, int32_t filter, const platform::Matrix* world);
  // The part of the tile inside the clip rectangle (picture coordinates), with the
  // clip's top-left corner at (drawX, drawY).
  bool DrawClipped(float drawX, float drawY, int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom,
                   uint32_t diffuse, const platform::Matrix* world, int32_t filter);

  // Frame thread: the device copy made or refreshed. False without content or when no
  // texture can be made; such a tile is not drawn.
  bool Prepare(platform::GraphicsDevice& device);
  platform::TextureId Texture() const { return texture_; }
  bool HasContent() const { return !texels.empty(); }

  int32_t x = 0;  // left and top of the block in the picture, multiples of 32
  int32_t y = 0;
  // 32 x 32 or empty (no content).
  std::vector<uint32_t> texels;

 private:
  // Starts new content: all texels transparent black, the block recorded.
  uint32_t* BeginContent(int32_t blockX, int32_t blockY);
  void ReleaseTexture();

  platform::TextureId texture_ = 0;
  // The device generation the texture belongs to.
  uint64_t generation_ = 0;
  // The texels changed since they were copied to the device.
  bool stale_ = true;
};

// Releases the textures of [first, last) and drops their content.
void TextureTileRangeRelease(TextureTile* first, TextureTile* last);

// Frame thread, before drawing: deletes the textures queued by tiles that went away.
void DrainReleasedTextures(platform::GraphicsDevice& device);

// Frame thread, before the device is released: every live surface drops its tiles,
// their textures are deleted, and textures queued later for this device are ignored.
void ReleaseSurfaceTextures(platform::GraphicsDevice& device);

// Textures waiting in the queue for the current device.
size_t PendingReleasedTextures();
