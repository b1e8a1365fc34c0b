#pragma once

// The C run-time behaviour that scripts and stored files rely on, the same on every
// machine whatever the locale.

#include <cstdint>

namespace platform {

// The classic linear congruential generator, values 0..32767. Its state is per thread
// and starts as if srand(1) had been called, so a thread that never seeds it gets the
// same sequence every run.
int rand();
void srand(uint32_t seed);

// strtol with 32-bit results: leading white space, a sign, base 0 picks "0x" hex, "0"
// octal or decimal; out-of-range values saturate at INT32_MAX / INT32_MIN. *end (when
// given) points after the last digit used, or at text when there was none.
int32_t strtol(const char* text, char** end, int base);

// The byte with A-Z folded to a-z, as _stricmp compares it.
constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares with the ASCII letters folded, byte by byte (trail bytes fold too).
int _stricmp(const char* a, const char* b);

// The CP932 lead-byte ranges 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsDBCSLeadByte(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The start of the next character: two bytes on for a lead byte followed by a trail
// byte, one otherwise, and never past a terminating zero (a lone lead byte before the
// zero is one character).
inline const char* NextChar(const char* p) {
  if (*p == '\0') return p;
  if (IsDBCSLeadByte(static_cast<uint8_t>(*p)) && p[1] != '\0') return p + 2;
  return p + 1;
}
inline char* NextChar(char* p) { return const_cast<char*>(NextChar(static_cast<const char*>(p))); }

}  // namespace platform
