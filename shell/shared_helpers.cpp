/*
 * Provides small helpers for local time, delimited text, command lines and random numbers. The
 * local calendar time is split out of the platform's wall clock. A delimited field or a
 * command-line token is found by walking the text one whole character at a time through
 * platform::NextChar, so a multi-byte character is never cut. A uniform integer in a range comes
 * from a 15-bit generator, either by drawing again on high draws or, for the widest ranges, by
 * joining three draws.
 */
#include "shell/shared_helpers.h"

#include <time.h>

#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/crt.h"

bool GetLocalDateTime(LocalDateTime& out) {
  const int64_t wallMs = platform::WallTimeMs();
  // Division truncates toward zero, so a time before the epoch is floored by hand: -1500 ms gives
  // seconds -1 and remainder -500, which become second -2 and millisecond 500.
  int64_t seconds = wallMs / 1000;
  int64_t millisecond = wallMs % 1000;
  if (millisecond < 0) {
    millisecond += 1000;
    --seconds;
  }
  const time_t time = static_cast<time_t>(seconds);
  struct tm local;
  // localtime_r fills local, so out is written only once the conversion has succeeded.
  if (localtime_r(&time, &local) == nullptr) return false;
  out.year = static_cast<uint32_t>(local.tm_year + 1900);
  out.month = static_cast<uint32_t>(local.tm_mon + 1);
  out.day = static_cast<uint32_t>(local.tm_mday);
  out.hour = static_cast<uint32_t>(local.tm_hour);
  out.minute = static_cast<uint32_t>(local.tm_min);
  out.second = static_cast<uint32_t>(local.tm_sec);
  out.millisecond = static_cast<uint32_t>(millisecond);
  out.weekday = static_cast<uint32_t>(local.tm_wday);
  return true;
}

namespace {

const char* SkipToDelimiter(const char* p, char delimiter) {
  while (*p != '\0' && *p != delimiter) p = platform::NextChar(p);
  return p;
}

void CopyField(const char* field, const char* end, char* buffer, size_t capacity) {
  if (buffer == nullptr || capacity == 0) return;
  const char* cut = field;
  while (cut != end) {
    const char* next = platform::NextChar(cut);
    // Stops before any character whose last byte would take the terminator's place: with capacity
    // 4 and the field "abcdef", three bytes are copied.
    if (static_cast<size_t>(next - field) > capacity - 1) break;
    cut = next;
  }
  std::memcpy(buffer, field, static_cast<size_t>(cut - field));
  buffer[cut - field] = '\0';
}

// The largest (rand() << 16) + rand().
constexpr int64_t kLargestDraw = 0x7FFF7FFF;

int64_t DrawFullRange(int (*draw)(), int64_t n) {
  // Three draws give 45 bits; taken modulo n (at most 2^32) the bias stays below 2^-13.
  const int64_t r = (static_cast<int64_t>(draw()) << 30) | (static_cast<int64_t>(draw()) << 15) | draw();
  return r % n;
}

}  // namespace

uint32_t GetDelimitedField(const char* text, char* buffer, size_t capacity, char delimiter, uint32_t n) {
  if (text == nullptr) return 0;
  const char* field = text;
  // Each pass steps over one field and its delimiter. For "a,b,,c" and n 2 the field starts at the
  // second comma, so an empty field is copied and 1 is returned.
  for (uint32_t skipped = 0; skipped < n && *field != '\0'; ++skipped) {
    field = SkipToDelimiter(field, delimiter);
    if (*field != '\0') ++field;
  }
  if (*field == '\0') return 0;
  const char* end = SkipToDelimiter(field, delimiter);
  CopyField(field, end, buffer, capacity);
  // The length returned is the whole field's, even when the copy was cut shorter.
  return static_cast<uint32_t>(end - field) + 1;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Steps over one token from its first byte and copies it when buffer is given; the
// length copied goes through copied.
const char* TakeToken(const char* p, char* buffer, size_t capacity, size_t* copied) {
  bool quoted = false;
  bool full = buffer == nullptr || capacity == 0;
  size_t length = 0;
  while (*p != '\0' && (quoted || !IsBlank(*p))) {
    if (*p == '"') {
      quoted = !quoted;
      ++p;
      continue;
    }
    const char* next = platform::NextChar(p);
    const size_t bytes = static_cast<size_t>(next - p);
    // Once one character does not fit, full stays set, so no later, shorter character is copied
    // after the gap.
    if (!full && length + bytes <= capacity - 1) {
      std::memcpy(buffer + length, p, bytes);
      length += bytes;
    } else {
      full = true;
    }
    p = next;
  }
  *copied = length;
  return p;
}

}  // namespace

int32_t GetCommandLineToken(const char* commandLine, int32_t n, char* buffer, size_t capacity, int32_t* count) {
  if (commandLine == nullptr) return -1;
  int32_t tokens = 0;
  int32_t written = 0;
  const char* p = commandLine;
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') break;
    ++tokens;
    // An n of 0 or less never matches, and the walk goes on past token n so that every token is
    // counted.
    const bool wanted = tokens == n && buffer != nullptr && capacity > 0;
    size_t copied = 0;
    p = TakeToken(p, wanted ? buffer : nullptr, capacity, &copied);
    if (wanted) {
      // TakeToken copies at most capacity - 1 bytes, so the terminator always fits.
      buffer[copied] = '\0';
      written = static_cast<int32_t>(copied) + 1;
    }
  }
  if (count != nullptr) *count = tokens;
  return written;
}

int32_t RandomRange(int32_t low, int32_t high) { return RandomRangeFrom(platform::rand, low, high); }

int32_t RandomRangeFrom(int (*draw)(), int32_t low, int32_t high) {
  if (high <= low) return high;
  // Computed in 64 bits, because low INT32_MIN and high INT32_MAX give an n of 2^32, which int32_t
  // cannot hold.
  const int64_t n = static_cast<int64_t>(high) - low + 1;
  // From this n on no draw passes the limit below, so the loop would never end; every
  // smaller range keeps its draws, however many they take.
  if (n >= kLargestDraw) return static_cast<int32_t>(int64_t{low} + DrawFullRange(draw, n));
  int32_t r;
  do {
    r = (draw() << 16) + draw();
  } while (r >= kLargestDraw - n);
  return static_cast<int32_t>(low + r % n);
}
