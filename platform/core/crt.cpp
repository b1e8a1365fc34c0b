/*
 * Locale-independent C run-time helpers. rand is a per-thread linear congruential generator.
 * strtol parses white space, a sign, a base prefix and digits into 32 bits and saturates on
 * overflow. _stricmp compares two strings with ASCII letters folded by FoldAscii.
 */
#include "platform/core/crt.h"

#include <cctype>
#include <climits>

namespace platform {
namespace {

thread_local uint32_t randState = 1;

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 is above every base up to 36, so the digit loop stops at any byte that is not a letter or
  // digit, including the terminating zero.
  return 99;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int rand() {
  randState = randState * 214013u + 2531011u;
  // Bits 16 to 30 of the state give 0..32767. From state 1 the next state is 1*214013+2531011 =
  // 2745024, and 2745024 >> 16 = 41.
  return static_cast<int>((randState >> 16) & 0x7FFF);
}

void srand(uint32_t seed) { randState = seed; }

int32_t strtol(const char* text, char** end, int base) {
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  // The prefix is skipped only when a hex digit follows it, so with base 0 "0xg" falls to the
  // octal case and parses just its "0".
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    base = 16;
    p += 2;
  } else if (base == 0) {
    base = (p[0] == '0') ? 8 : 10;
  }
  const char* digitsStart = p;
  // A negative number may reach 2147483648, one more than INT32_MAX, so "-2147483648" parses
  // exactly; 64 bits hold that magnitude.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t value = 0;
  bool overflow = false;
  if (base >= 2 && base <= 36) {
    // Digits after an overflow are still consumed so that *end lands after the whole run of
    // digits.
    for (int digit; (digit = DigitValue(*p)) < base; ++p) {
      if (!overflow) {
        value = value * base + digit;
        if (value > limit) overflow = true;
      }
    }
  }
  if (p == digitsStart) {
    // "0x" with no hex digit still reads its "0"; anything else has no number at all.
    if (end != nullptr) *end = const_cast<char*>(text);
    return 0;
  }
  if (end != nullptr) *end = const_cast<char*>(p);
  if (overflow) return negative ? INT32_MIN : INT32_MAX;
  return static_cast<int32_t>(negative ? -value : value);
}

int _stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int ca = static_cast<unsigned char>(FoldAscii(*a));
    const int cb = static_cast<unsigned char>(FoldAscii(*b));
    // ca equal to cb and zero means both strings ended together, so this one test covers both
    // ends.
    if (ca != cb || ca == 0) return ca - cb;
  }
}

}  // namespace platform
