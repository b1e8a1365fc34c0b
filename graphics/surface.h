#pragma once

// The engine's one picture type. Pixels are 0x00RRGGBB (the top byte is no part of the
// colour), rows bottom-up with a stride of exactly the width: the pixel at (x, y), y
// from the top, is element (height - 1 - y) * width + x. The optional mask plane has
// the same layout and holds inverted alpha (0 opaque, 0xFF clear) in each colour byte.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/cell_table.h"
#include "graphics/screen_plane.h"
#include "graphics/texture_tile.h"
#include "platform/ui/window_messages.h"

struct DecodedPicture;

// Stored as a 32-bit value; commands may set any number, and unknown ones draw nothing.
enum SurfaceKind : int32_t {
  SurfaceEmpty = 0,
  SurfaceOpaque = 1,
  SurfaceMasked = 2,
  SurfaceColorKey = 3,  // the key is the first stored pixel's colour
  SurfaceAdditive = 4,
  SurfaceSubtractive = 5,
  SurfaceFilterSepia = 10001,
  SurfaceFilterMonochrome = 10002,
  SurfaceFilterNegative = 10003,
  SurfaceFilterNone = 10004,
};

// {left, top, right, bottom}, right and bottom exclusive.
using SurfaceRect = platform::Rect;

// The sides a picture file may give; larger ones are refused as damaged.
constexpr int32_t kMaxPictureSide = 16384;

// The decode-error codes of the picture and alpha loads.
constexpr uint32_t kPictureDecodeErrorCode = 1001;
constexpr uint32_t kAlphaDecodeErrorCode = 1002;

class classSurface {
 public:
  classSurface();
  ~classSurface();
  // Listed by address in SurfaceList.
  classSurface(const classSurface&) = delete;
  classSurface& operator=(const classSurface&) = delete;

  // Planes and file names go, kind 0; size, bits per pixel, rule mode and cells stay.
  bool Release();
  // A zero-filled plane of width x height. On failure (also a size of 0 or less) the
  // size is recorded but the surface stays empty.
  bool Create(int32_t newWidth, int32_t newHeight, int32_t newBitsPerPixel);
  // The same with 7 x height pixels of slack after the last row.
  bool CreateMemory(int32_t newWidth, int32_t newHeight, int32_t newBitsPerPixel);
  // A zero-filled (opaque) mask in the image plane's mode; false without an image plane.
  bool CreateMaskPlane();
  // Kinds 2, 4 and 5 only: the whole mask becomes transparent.
  bool ClearMaskPlane();
  bool SwapPlanes();
  // Everything the two surfaces hold changes places; each keeps its address.
  void SwapContents(classSurface& other);
  // Whether the planes were made by CreateMemory.
  bool HasMemoryPlanes() const { return memoryPlanes_; }
  // colour is 0x00BBGGRR.
  bool Fill(uint32_t colorref);
  void FreeCellTable();

  // Pictures. Every decoder reads only inside [data, data + size).
  bool Decode(const uint8_t* data, size_t size);
  bool DecodeBmp(const uint8_t* data, size_t size);
  bool DecodePng(const uint8_t* data, size_t size);
  // Into the mask plane of the existing image plane; a picture of another size lands
  // top-left, clipped.
  bool DecodeBmpMask(const uint8_t* data, size_t size);
  bool DecodePngMask(const uint8_t* data, size_t size);
  bool DecodeQng(const uint8_t* data, size_t size);
  bool ParseCellTable(const uint8_t* bytes, size_t size);
  // A 24-bit bottom-up BMP of the image plane; false without one.
  bool EncodeBmp(std::vector<uint8_t>& out) const;

  // Archives first, then the disk; the error course is in graphics/image_load.h.
  bool LoadFile(const char* name);
  bool LoadAlphaFile(const char* name);
  // Always false.
  bool LoadFileWithAlpha(const char* imageName, const char* alphaName);

  // The blitters draw source onto destination by the source's kind; t is 0 (opaque) to
  // 255 and clamped to that. Source rectangle [sx1, sx2) x [sy1, sy2) lands with its
  // top-left at (dx, dy). They return false; callers do not use the result.
  static bool Blit(classSurface& destination, int32_t dx, int32_t dy, const classSurface& source, int32_t sx1,
                   int32_t sy1, int32_t sx2, int32_t sy2, int32_t t);
  static bool BlitClipped(classSurface& destination, int32_t dx, int32_t dy, const classSurface& source,
                          int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, const SurfaceRect& clip, int32_t t);
  // Draws the source's shape darkening the destination (occlusion masks).
  static bool BlitDarken(classSurface& destination, int32_t dx, int32_t dy, const classSurface& source,
                         int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t t);
  static bool BlitDarkenClipped(classSurface& destination, int32_t dx, int32_t dy, const classSurface& source,
                                int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, const SurfaceRect& clip,
                                int32_t t);
  // As Blit, each drawn pixel then weighted by the occlusion surface's pixel at the
  // destination's position (white drawn, black hidden); where the occlusion surface has
  // no pixel the result is Blit's.
  static bool BlitMasked(classSurface& destination, int32_t dx, int32_t dy, const classSurface& source,
                         int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t t,
                         const classSurface* occlusion);
  static bool BlitMaskedClipped(classSurface& destination, int32_t dx, int32_t dy, const classSurface& source,
                                int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, const SurfaceRect& clip, int32_t t,
                                const classSurface* occlusion);

  // In place over the rectangle clipped to the surface; nothing in Direct3DMode.
  static void Sepia(classSurface& surface, const SurfaceRect& rect);
  static void Monochrome(classSurface& surface, const SurfaceRect& rect);
  static void Negative(classSurface& surface, const SurfaceRect& rect);

  // An opaque (kind 1) source only, resampled: area average where it shrinks, bilinear
  // where it grows.
  static bool StretchBlit(classSurface& destination, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                          const classSurface& source, int32_t sx, int32_t sy, int32_t sw, int32_t sh);
  // Kinds 1, 2, 4 and 5: the rectangle, clipped, of the image plane; colour 0x00BBGGRR.
  bool FillRect(const SurfaceRect& rect, uint32_t colorref);
  // Whether FillRect with the same rectangle and colour would change a pixel.
  bool FillRectChanges(const SurfaceRect& rect, uint32_t colorref) const;

  // 3D tiles (texture_tile.cpp). Tiles are made at the first draw and kept until the
  // picture goes; operations on tiles whose count does not match the size do nothing.
  // Whether the surface has tiles now; made and filled when it had none.
  bool EnsureTextureTiles();
  // By the kind: 1 opaque, 2 masked, 3 colour key, 4 and 5 blended; others none.
  bool FillTextureTiles();
  // Again from the planes over the rectangle, after they changed in place.
  void RefreshTextureTiles(const SurfaceRect& rect);
  // The mask has the layout of a plane of the surface.
  bool SetTilesAlpha(const uint32_t* mask);
  // Frame thread: the device copies of the tiles that changed are made now.
  void PrepareTextureTiles(platform::GraphicsDevice& device);
  // t is the transparency 0..1000, clamped; filters as in texture_tile.h. Edge tiles
  // cover only the picture: the rule shaders would show their clear texels as black.
  bool DrawTiles(float x, float y, float t, int32_t filter, const platform::Matrix* world);
  bool DrawTilesClipped(float x, float y, int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom,
                        float t, const platform::Matrix* world, int32_t filter);
  // The captured frame into new tiles of the surface's size; needs theD3DDevice.
  void LoadTilesFromCapture();
  // Every tile goes; their textures are queued.
  void DropTextureTiles();
  size_t TileCount() const;

  size_t IndexOf(int32_t x, int32_t y) const { return BottomUpIndex(x, y, width, height); }

  SurfaceKind kind = SurfaceEmpty;
  uint32_t* imagePixels = nullptr;  // owned by the surface
  uint32_t* maskPixels = nullptr;   // owned by the surface; null without a mask
  uint32_t ruleMode = 0;            // 0 none, 1 threshold rule, 2 soft rule
  int32_t bitsPerPixel = 0;
  int32_t height = 0;
  int32_t width = 0;
  std::string imageFileName;  // empty: none
  std::string alphaFileName;
  CellTable cellTable;
  std::vector<TextureTile> tiles;

 private:
  // row(first pixel, length) for each row of the rectangle clipped to the picture, while
  // it returns true; nothing for kinds FillRect leaves alone.
  template <typename Row>
  void ForEachFillRow(const SurfaceRect& rect, Row row) const;
  // The pixel count of a plane's allocation: width x height, or (width + 7) x height
  // for a memory plane.
  size_t PlaneAllocation() const;
  bool CreatePlane(int32_t newWidth, int32_t newHeight, int32_t newBitsPerPixel, bool memory);
  // Fills the mask plane from a decoded picture placed top-left, clipped.
  bool SetMaskFrom(const DecodedPicture& picture);
  bool TakeImage(DecodedPicture& picture);
  // gnp: the file has "GNP" in place of "PNG" at bytes 1..3.
  bool DecodePngImage(const uint8_t* data, size_t size, bool gnp);
  bool DecodePngMaskPlane(const uint8_t* data, size_t size, bool gnp);
  // An image or alpha part of a container: BMP or PNG; another kind is skipped.
  bool DecodeQngPart(const uint8_t* part, size_t size, bool intoMask);

  bool memoryPlanes_ = false;
};

// The three channel masks and the pixels of a plane, for the layer colour effects.
struct SurfacePixels {
  explicit SurfacePixels(uint32_t* pixels) { Lock(pixels); }
  void Lock(uint32_t* newPixels) { pixels = newPixels; }

  uint32_t firstChannelMask = 0xFF;
  uint32_t secondChannelMask = 0xFF00;
  uint32_t thirdChannelMask = 0xFF0000;
  uint32_t* pixels = nullptr;
};
