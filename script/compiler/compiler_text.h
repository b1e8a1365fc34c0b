#pragma once

// Text helpers shared by the compiler's layers: Shift-JIS stepping over a bounded
// text and the "Quon Compiler Error" box.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/crt.h"

// 2 for a lead byte with a byte after it inside the text, else 1: a lead byte at the
// end is a character of its own, so no scan reads past the text.
inline size_t CharLength(std::string_view text, size_t at) {
  return platform::IsDBCSLeadByte(static_cast<uint8_t>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

// At most maxBytes from the start of text, ending on a character boundary.
std::string_view CutToChars(std::string_view text, size_t maxBytes);

// printf into a string; formats are the compiler's own, never a script's text.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The box with the caption "Quon Compiler Error", the stop icon and no owner; buttons
// is MB_OK or MB_RETRYCANCEL. Returns the answer.
int ShowCompilerBox(const std::string& text, uint32_t buttons);
