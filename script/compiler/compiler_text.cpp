/*
 * Cuts text at a Shift-JIS character boundary, formats printf-style into a std::string, and shows
 * the compiler's error box.
 */
#include "script/compiler/compiler_text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/ui/message_box.h"

std::string_view CutToChars(std::string_view text, size_t maxBytes) {
  size_t end = 0;
  while (end < text.size()) {
    // A two-byte character that would cross maxBytes is dropped whole. With maxBytes 3 and three
    // two-byte characters, the cut is 2 bytes.
    const size_t next = end + CharLength(text, end);
    if (next > maxBytes) break;
    end = next;
  }
  return text.substr(0, end);
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // A first pass with a null buffer measures the length, on a copy of the list because vsnprintf
  // consumes it. A length of zero or less gives an empty string.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(args);
  return text;
}

int ShowCompilerBox(const std::string& text, uint32_t buttons) {
  return platform::MessageBox(nullptr, text.c_str(), "Quon Compiler Error",
                              buttons | platform::MB_ICONHAND);
}
