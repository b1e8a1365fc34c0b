/*
 * Converts a LOGFONTA to and from its 60-byte stored form. Five 32-bit little-endian numbers fill
 * bytes 0 to 19, the eight single-byte fields fill bytes 20 to 27, and the 32-byte face name
 * starts at 28. Every field is written and read byte by byte, so the stored form does not depend
 * on host byte order or struct padding.
 */
#include "shell/font_setting.h"

#include <cstring>

#include "platform/core/crt.h"

namespace {

void StoreI32(int32_t value, uint8_t* out) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t LoadI32(const uint8_t* in) {
  // in[3] is widened to uint32_t before the 24-bit shift, so a top byte above 0x7F never shifts
  // into the sign bit of int.
  return static_cast<int32_t>(in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24);
}

constexpr size_t kBytesOffset = 20;
constexpr size_t kFaceOffset = 28;

}  // namespace

void SetLogFontFace(LOGFONTA& font, const char* face) {
  size_t kept = 0;
  while (face[kept] != '\0') {
    // A lead byte followed by the terminator counts as a single byte.
    const bool pair = platform::IsDBCSLeadByte(static_cast<uint8_t>(face[kept])) && face[kept + 1] != '\0';
    const size_t length = pair ? 2 : 1;
    // With 30 single-byte characters and then a pair, 30 + 2 > 31, so the name stops at 30 bytes
    // rather than splitting the pair.
    if (kept + length > LF_FACESIZE - 1) break;
    kept += length;
  }
  // Clearing all 32 bytes leaves the terminator and a zero tail, so the stored name bytes depend
  // only on the name.
  std::memset(font.lfFaceName, 0, LF_FACESIZE);
  std::memcpy(font.lfFaceName, face, kept);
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
  // Only 31 bytes are copied; the 32nd stays zero from the value-initialised font.
  std::memcpy(font.lfFaceName, in + kFaceOffset, LF_FACESIZE - 1);
  return font;
}
