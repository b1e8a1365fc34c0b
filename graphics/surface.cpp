/*
 * Owns a surface's image and mask planes. CreatePlane first frees the planes through Release, then
 * records the size and allocates a zero-filled plane. The mask plane is always allocated with the
 * image plane's current size and mode, so both planes share one layout. Each surface joins the
 * global surface list when it is constructed and leaves it before its planes and cell table are
 * freed. The fills convert 0x00BBGGRR colours to the planes' 0x00RRGGBB order and walk the
 * bottom-up rows one at a time, and the decoded-picture helpers copy into these planes.
 */
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "graphics/decoded_picture.h"
#include "graphics/surface_list.h"

namespace {

constexpr int32_t kMemoryPlaneSlack = 7;

uint32_t ColorrefToPixel(uint32_t colorref) {
  // Swaps the first and third bytes and drops the top byte: 0x12345678 becomes 0x00785634.
  return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

// The trailing () zero-fills the plane, and nothrow yields null instead of an exception, which
// each caller tests.
uint32_t* NewPlane(size_t pixels) { return new (std::nothrow) uint32_t[pixels](); }

}  // namespace

classSurface::classSurface() { SurfaceListAdd(this); }

classSurface::~classSurface() {
  SurfaceListRemove(this);
  Release();
  FreeCellTable();
}

size_t classSurface::PlaneAllocation() const {
  // Width 10 and height 4 give 40 pixels, or 68 for a memory plane; the casts make the product in
  // size_t rather than int32.
  return static_cast<size_t>(width + (memoryPlanes_ ? kMemoryPlaneSlack : 0)) * static_cast<size_t>(height);
}

bool classSurface::Release() {
  kind = SurfaceEmpty;
  delete[] imagePixels;
  delete[] maskPixels;
  imagePixels = nullptr;
  maskPixels = nullptr;
  imageFileName.clear();
  alphaFileName.clear();
  tiles.clear();
  return true;
}

bool classSurface::CreatePlane(int32_t newWidth, int32_t newHeight, int32_t newBitsPerPixel, bool memory) {
  Release();
  width = newWidth;
  height = newHeight;
  bitsPerPixel = newBitsPerPixel;
  memoryPlanes_ = memory;
  // The size is kept even when this returns false. The last test keeps width + kMemoryPlaneSlack
  // from overflowing int32 in PlaneAllocation.
  if (newWidth <= 0 || newHeight <= 0 || newWidth > INT32_MAX - kMemoryPlaneSlack) return false;
  imagePixels = NewPlane(PlaneAllocation());
  if (imagePixels == nullptr) return false;
  kind = SurfaceOpaque;
  return true;
}

bool classSurface::Create(int32_t newWidth, int32_t newHeight, int32_t newBitsPerPixel) {
  return CreatePlane(newWidth, newHeight, newBitsPerPixel, false);
}

bool classSurface::CreateMemory(int32_t newWidth, int32_t newHeight, int32_t newBitsPerPixel) {
  return CreatePlane(newWidth, newHeight, newBitsPerPixel, true);
}

bool classSurface::CreateMaskPlane() {
  if (imagePixels == nullptr) return false;
  // Any previous mask is replaced. On failure maskPixels is null and kind is left as it was.
  delete[] maskPixels;
  maskPixels = NewPlane(PlaneAllocation());
  return maskPixels != nullptr;
}

bool classSurface::ClearMaskPlane() {
  if (maskPixels == nullptr) return true;
  if (kind != SurfaceMasked && kind != SurfaceAdditive && kind != SurfaceSubtractive) return true;
  // A memory mask gets 0xFF in every byte, the top byte included, over the whole allocation with
  // its slack; an ordinary mask gets 0x00FFFFFF per pixel.
  if (memoryPlanes_) {
    std::memset(maskPixels, 0xFF, PlaneAllocation() * sizeof(uint32_t));
  } else {
    std::fill_n(maskPixels, PlaneAllocation(), 0x00FFFFFFu);
  }
  return true;
}

void classSurface::SwapContents(classSurface& other) {
  std::swap(kind, other.kind);
  std::swap(imagePixels, other.imagePixels);
  std::swap(maskPixels, other.maskPixels);
  std::swap(ruleMode, other.ruleMode);
  std::swap(bitsPerPixel, other.bitsPerPixel);
  std::swap(height, other.height);
  std::swap(width, other.width);
  std::swap(imageFileName, other.imageFileName);
  std::swap(alphaFileName, other.alphaFileName);
  std::swap(cellTable, other.cellTable);
  std::swap(tiles, other.tiles);
  std::swap(memoryPlanes_, other.memoryPlanes_);
}

bool classSurface::SwapPlanes() {
  // With no mask the image plane becomes null and the former image sits in maskPixels; kind is not
  // touched.
  std::swap(imagePixels, maskPixels);
  return true;
}

bool classSurface::Fill(uint32_t colorref) {
  if (imagePixels != nullptr) {
    // Covers width x height only, so a memory plane's slack keeps its contents, and it runs
    // whatever the kind.
    std::fill_n(imagePixels, static_cast<size_t>(width) * static_cast<size_t>(height), ColorrefToPixel(colorref));
  }
  return true;
}

template <typename Row>
void classSurface::ForEachFillRow(const SurfaceRect& rect, Row row) const {
  if (kind != SurfaceOpaque && kind != SurfaceMasked && kind != SurfaceAdditive && kind != SurfaceSubtractive) {
    return;
  }
  if (imagePixels == nullptr) return;
  const int32_t left = std::max(rect.left, 0);
  const int32_t top = std::max(rect.top, 0);
  const int32_t right = std::min(rect.right, width);
  const int32_t bottom = std::min(rect.bottom, height);
  if (left >= right) return;
  for (int32_t y = top; y < bottom; ++y) {
    // Rows are not contiguous in a bottom-up plane, so each row is passed as its own span; an
    // empty or inverted vertical range visits no row.
    if (!row(imagePixels + IndexOf(left, y), static_cast<size_t>(right - left))) return;
  }
}

bool classSurface::FillRect(const SurfaceRect& rect, uint32_t colorref) {
  const uint32_t pixel = ColorrefToPixel(colorref);
  ForEachFillRow(rect, [pixel](uint32_t* row, size_t length) {
    std::fill_n(row, length, pixel);
    return true;
  });
  return true;
}

bool classSurface::FillRectChanges(const SurfaceRect& rect, uint32_t colorref) const {
  const uint32_t pixel = ColorrefToPixel(colorref);
  bool changes = false;
  ForEachFillRow(rect, [pixel, &changes](const uint32_t* row, size_t length) {
    // Once a row differs, the lambda returns false, ForEachFillRow stops and changes stays true; a
    // rectangle clipped away entirely gives false.
    changes = std::any_of(row, row + length, [pixel](uint32_t at) { return at != pixel; });
    return !changes;
  });
  return changes;
}

void classSurface::FreeCellTable() { cellTable = CellTable{}; }

bool classSurface::ParseCellTable(const uint8_t* bytes, size_t size) {
  cellTable = BuildCellTable(bytes, size);
  return true;
}

bool classSurface::TakeImage(DecodedPicture& picture) {
  if (!Create(picture.width, picture.height, 32)) return false;
  // The decoded pixels are copied in as stored, so the decoder's order must already match this
  // plane's bottom-up order.
  std::copy(picture.pixels.begin(), picture.pixels.end(), imagePixels);
  if (picture.mask.empty()) return true;
  if (!CreateMaskPlane()) return false;
  std::copy(picture.mask.begin(), picture.mask.end(), maskPixels);
  // Having a mask is what makes the picture masked; without one it stays opaque, as Create left
  // it.
  kind = SurfaceMasked;
  return true;
}

bool classSurface::SetMaskFrom(const DecodedPicture& picture) {
  if (!CreateMaskPlane()) return false;
  const int32_t rows = std::min(height, picture.height);
  const int32_t columns = std::min(width, picture.width);
  for (int32_t y = 0; y < rows; ++y) {
    // Both indices name row y counted from the top. With a picture 2 high on a plane 4 high, y = 0
    // reads picture row 1 and writes plane element 3 * width. Plane rows the picture does not
    // reach stay zero, which means opaque.
    const uint32_t* from = picture.pixels.data() + static_cast<size_t>(picture.height - 1 - y) * picture.width;
    std::copy_n(from, columns, maskPixels + IndexOf(0, y));
  }
  kind = SurfaceMasked;
  return true;
}
