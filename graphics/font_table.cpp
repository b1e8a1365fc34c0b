#include "graphics/font_table.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/core/crt.h"

namespace {

void StoreI32(int32_t value, uint8_t* out) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t LoadI32(const uint8_t* in) {
  return static_cast<int32_t>(in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24);
}

constexpr size_t kBytesOffset = 20;
constexpr size_t kFaceOffset = 28;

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

void SetLogFontFace(LOGFONTA& font, const char* face) {
  size_t kept = 0;
  while (face[kept] != '\0') {
    const bool pair = platform::IsDBCSLeadByte(static_cast<uint8_t>(face[kept])) && face[kept + 1] != '\0';
    const size_t length = pair ? 2 : 1;
    if (kept + length > LF_FACESIZE - 1) break;
    kept += length;
  }
  std::memset(font.lfFaceName, 0, LF_FACESIZE);
  std::memcpy(font.lfFaceName, face, kept);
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

void StoreLogFont(const LOGFONTA& font, uint8_t* out) {
  const int32_t numbers[] = {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight};
  for (size_t i = 0; i < 5; ++i) StoreI32(numbers[i], out + 4 * i);
  const uint8_t bytes[] = {font.lfItalic,       font.lfUnderline,     font.lfStrikeOut, font.lfCharSet,
                           font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
  std::memcpy(out + kBytesOffset, bytes, sizeof bytes);
  std::memcpy(out + kFaceOffset, font.lfFaceName, LF_FACESIZE);
}

LOGFONTA LoadLogFont(const uint8_t* in) {
  LOGFONTA font{};
  font.lfHeight = LoadI32(in);
  font.lfWidth = LoadI32(in + 4);
  font.lfEscapement = LoadI32(in + 8);
  font.lfOrientation = LoadI32(in + 12);
  font.lfWeight = LoadI32(in + 16);
  const uint8_t* bytes = in + kBytesOffset;
  font.lfItalic = bytes[0];
  font.lfUnderline = bytes[1];
  font.lfStrikeOut = bytes[2];
  font.lfCharSet = bytes[3];
  font.lfOutPrecision = bytes[4];
  font.lfClipPrecision = bytes[5];
  font.lfQuality = bytes[6];
  font.lfPitchAndFamily = bytes[7];
  std::memcpy(font.lfFaceName, in + kFaceOffset, LF_FACESIZE - 1);
  return font;
}
