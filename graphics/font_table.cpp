#include "graphics/font_table.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// A slot's height and width count up to this many pixels, so that a script's huge
// size still gives a canvas that can be made.
constexpr int32_t kMaxFontPixels = 1024;
// 128 MiB of canvas at most.
constexpr int64_t kMaxCanvasPixels = int64_t{1} << 25;

int32_t BoundedFontSize(int32_t size) { return std::clamp(size, -kMaxFontPixels, kMaxFontPixels); }

// The slots are constant-initialised, so they would be destroyed after the surface list
// that their canvases leave; made after the first canvas, this goes before that list.
struct CanvasesAtExit {
  ~CanvasesAtExit() {
    for (classFont& font : FontTable) font.Canvas.reset();
  }
};

}  // namespace

constinit classFont FontTable[kFontSlotCount];
platform::RecursiveLock FontTableLock;

classFont& FontSlotAt(int32_t slot) {
  return FontTable[slot >= 0 && static_cast<size_t>(slot) < kFontSlotCount ? slot : 0];
}

platform::FontRequest classFont::RequestAt(int32_t scale) const {
  platform::FontRequest request;
  request.face.assign(LogFont.lfFaceName, strnlen(LogFont.lfFaceName, LF_FACESIZE));
  request.height = BoundedFontSize(LogFont.lfHeight) * scale;
  request.width = BoundedFontSize(LogFont.lfWidth) * scale / 2;
  request.weight = LogFont.lfWeight;
  request.italic = LogFont.lfItalic != 0;
  return request;
}

bool classFont::CreateCanvas(int32_t width, int32_t height) {
  std::lock_guard lock(FontTableLock);
  if (!Canvas) {
    Canvas = std::make_unique<classSurface>();
    static CanvasesAtExit releaseAtExit;
  }
  if (int64_t{width} * height > kMaxCanvasPixels || width > kMaxPictureSide * 8 || height > kMaxPictureSide) {
    Canvas->Create(0, 0, 32);
    return false;
  }
  return Canvas->Create(width, height, 32);
}

bool classFont::Recreate() {
  std::lock_guard lock(FontTableLock);
  const int32_t width = BoundedFontSize(LogFont.lfWidth) * Scale;
  return CreateCanvas(width, BoundedFontSize(LogFont.lfHeight) * Scale);
}

