#pragma once

// Conversion between the engine's Shift-JIS texts (code page 932, with 0x5C as the
// backslash) and the UTF-8 of the platform.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Every byte that does not start a valid character, and a lead byte at the end, becomes
// U+FFFD; a bad pair costs only its lead byte, so a following ASCII byte survives.
std::string ShiftJisToUtf8(std::string_view sjis);

// Empty when the text is not valid UTF-8 or holds a character without a CP932 form.
std::optional<std::string> Utf8ToShiftJis(std::string_view utf8);

}  // namespace platform
