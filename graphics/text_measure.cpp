/*
 * Measures text for a font after stripping its layout codes. Double-byte characters are counted as
 * pairs, so a second byte is never mistaken for part of a code.
 */
#include <algorithm>
#include <mutex>
#include <string>

#include "graphics/font_render.h"
#include "platform/core/crt.h"

namespace {

constexpr size_t kMeasuredTextBytes = 1023;

// A lead byte just before the terminator counts as a single byte, so nothing past the string is
// read.
bool StartsPair(const char* at) { return platform::IsDBCSLeadByte(static_cast<uint8_t>(at[0])) && at[1] != '\0'; }

// The text without its @m( and @r( codes; a code that is not closed ends it.
std::string WithoutLayoutCodes(const char* text) {
  std::string kept;
  const char* at = text;
  while (*at != '\0') {
    if (at[0] == '@' && (at[1] == 'm' || at[1] == 'r')) {
      at += 2;
      if (*at != '(') continue;
      while (*at != '\0' && *at != ')') at += StartsPair(at) ? 2 : 1;
      if (*at == '\0') break;
      ++at;
      continue;
    }
    const size_t length = StartsPair(at) ? 2 : 1;
    // Stops before 1023 bytes would be passed, without splitting a pair.
    if (kept.size() + length > kMeasuredTextBytes) break;
    kept.append(at, length);
    at += length;
  }
  return kept;
}

}  // namespace

bool classFont::MeasureText(const char* text, platform::TextExtent& size) {
  std::lock_guard lock(FontTableLock);
  if (!Canvas) Recreate();
  if (text == nullptr || text[0] == '\0') return false;
  const std::string kept = WithoutLayoutCodes(text);
  if (CharWidth < 1) {
    size = CurrentFontRasteriser().Measure(RequestAt(1), kept);
    return true;
  }
  // Each kept byte counts for half of CharWidth: CharWidth 16 and 5 bytes give 40. The int64
  // product and the clamp keep long text from overflowing.
  const int64_t width = int64_t{CharWidth} * static_cast<int64_t>(kept.size()) / 2;
  size = {static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)), LineHeight};
  return true;
}
