#pragma once

// Small helpers that several subsystems share: the local date and time, the n-th
// field of a delimited text, the tokens of a command line, and a random integer in a
// range.

#include <cstddef>
#include <cstdint>

struct LocalDateTime {
  uint32_t year;         // full year, e.g. 2005
  uint32_t month;        // 1-12
  uint32_t day;          // 1-31
  uint32_t hour;         // 0-23
  uint32_t minute;
  uint32_t second;
  uint32_t millisecond;
  uint32_t weekday;      // 0 Sunday to 6 Saturday
};

// The current wall time in the local time zone; false, with out untouched, when the
// conversion fails.
bool GetLocalDateTime(LocalDateTime& out);

// The n-th (from 0) field of text separated by the single-byte delimiter; double-byte
// characters are stepped over whole, so a trail byte never splits a field. Returns 0
// for a null text or when the field would begin at the end of the text, else the
// field's length + 1. When buffer is given the field is copied with a terminating
// zero, cut on a character boundary to fit capacity.
uint32_t GetDelimitedField(const char* text, char* buffer, size_t capacity, char delimiter, uint32_t n);

// Token n (from 1) of a command line: runs split at blanks and tabs, where a double
// quote toggles a quoted run in which they do not split; the quotes are not copied and
// double-byte characters are copied whole. When buffer is given the token is copied
// with a terminating zero, cut on a character boundary to fit capacity, and the bytes
// written with the zero are returned; 0 without a buffer or without token n. The
// number of tokens goes through count when it is given. -1 for a null command line.
int32_t GetCommandLineToken(const char* commandLine, int32_t n, char* buffer, size_t capacity, int32_t* count);

// A random integer in low..high inclusive from the run-time generator; high when
// high <= low, without drawing.
int32_t RandomRange(int32_t low, int32_t high);
// The same over another generator of values 0..32767.
int32_t RandomRangeFrom(int (*draw)(), int32_t low, int32_t high);
