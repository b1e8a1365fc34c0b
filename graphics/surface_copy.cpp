/*
 * Deep-copies a surface. CopySurfaceInto releases the destination, gives it fresh planes through
 * Create, and copies the image and, when present, the mask. It then copies the descriptive fields.
 * Tiles are not copied, because Release has already cleared the destination's tiles.
 */
#include "graphics/surface_copy.h"

#include <algorithm>

namespace {

void CopyPlane(const uint32_t* from, uint32_t* to, const classSurface& source) {
  if (from == nullptr || to == nullptr) return;
  // Copies width x height pixels of the source, so a memory plane's slack is not copied.
  std::copy_n(from, static_cast<size_t>(source.width) * static_cast<size_t>(source.height), to);
}

}  // namespace

void CopySurfaceInto(classSurface& destination, const classSurface& source) {
  destination.Release();
  if (source.imagePixels != nullptr) {
    destination.Create(source.width, source.height, source.bitsPerPixel);
    CopyPlane(source.imagePixels, destination.imagePixels, source);
    if (source.maskPixels != nullptr && destination.CreateMaskPlane()) {
      CopyPlane(source.maskPixels, destination.maskPixels, source);
    }
  }
  destination.width = source.width;
  destination.height = source.height;
  destination.bitsPerPixel = source.bitsPerPixel;
  // If Create failed, the destination stays empty even though the source's size is copied.
  destination.kind = destination.imagePixels != nullptr ? source.kind : SurfaceEmpty;
  destination.ruleMode = source.ruleMode;
  destination.cellTable = source.cellTable;
  destination.imageFileName = source.imageFileName;
  destination.alphaFileName = source.alphaFileName;
}

std::unique_ptr<classSurface> CopySurface(const classSurface& source) {
  auto copy = std::make_unique<classSurface>();
  CopySurfaceInto(*copy, source);
  return copy;
}
