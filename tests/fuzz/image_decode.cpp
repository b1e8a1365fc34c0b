// Decodes arbitrary bytes as a picture. A decode either fails or leaves planes that
// hold every pixel of the surface's size, which is read in full.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "graphics/surface.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void ReadPlane(const uint32_t* plane, const classSurface& surface) {
  if (plane == nullptr) return;
  if (surface.width <= 0 || surface.height <= 0) std::abort();
  volatile uint32_t sum = 0;
  for (size_t i = 0; i < static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height); ++i) {
    sum = sum + plane[i];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  classSurface surface;
  if (!surface.Decode(data, size)) return 0;
  ReadPlane(surface.imagePixels, surface);
  ReadPlane(surface.maskPixels, surface);
  if (surface.maskPixels != nullptr && surface.imagePixels == nullptr) {
    std::fprintf(stderr, "image decode: a mask without an image\n");
    std::abort();
  }
  std::vector<uint8_t> bmp;
  if (surface.imagePixels != nullptr && !surface.EncodeBmp(bmp)) std::abort();
  return 0;
}
