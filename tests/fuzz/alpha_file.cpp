// Loads arbitrary bytes as the separate alpha file of a small opaque picture, every box
// answered Ignore. Whatever the load leaves, each plane holds every pixel of the
// surface's size, and a mask never stands without an image.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "graphics/surface.h"
#include "platform/ui/message_box.h"
#include "support/picture_writer.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr char kPictureFile[] = "picture.bmp";
constexpr char kAlphaFile[] = "alpha.bin";
constexpr int32_t kWidth = 5;
constexpr int32_t kHeight = 3;

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "alpha file", what); }

// A kWidth x kHeight opaque picture, written once.
void WritePicture() {
  static const bool written = [] {
    const std::string bmp = quon_test::Bmp24(kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight, 0x808080));
    std::ofstream(kPictureFile, std::ios::binary).write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
    return true;
  }();
  (void)written;
}

void ReadPlanes(const classSurface& surface) {
  Check(surface.maskPixels == nullptr || surface.imagePixels != nullptr, "a mask without an image");
  if (surface.imagePixels == nullptr) return;
  Check(surface.width > 0 && surface.height > 0, "planes of no size");
  const size_t pixels = static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height);
  volatile uint32_t sum = 0;
  for (const uint32_t* plane : {surface.imagePixels, surface.maskPixels}) {
    if (plane == nullptr) continue;
    for (size_t i = 0; i < pixels; ++i) sum = sum + plane[i];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  static const platform::ScopedMessageBoxResponder ignore(
      [](const platform::MessageBoxRequest&) { return platform::IDIGNORE; });
  const quon_fuzz::InFolder in(quon_fuzz::ScratchFolder());
  WritePicture();
  std::ofstream(kAlphaFile, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  classSurface surface;
  Check(surface.LoadFile(kPictureFile), "the picture does not load");
  const bool loaded = surface.LoadAlphaFile(kAlphaFile);
  Check(!loaded || surface.alphaFileName == kAlphaFile, "a loaded alpha file not named");
  ReadPlanes(surface);
  return 0;
}
