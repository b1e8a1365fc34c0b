/*
 * Checks the shared helpers against tables of inputs: picking the nth delimited field, and picking
 * the nth command-line token with quotes, where both step over the second byte of a double-byte
 * character. It also checks drawing a number in a range from the platform's seeded rand sequence,
 * and turning the pinned virtual wall clock into a local date and time under a chosen TZ zone. The
 * text helpers write into a 64-byte buffer preset to a marker, so an untouched marker shows that
 * nothing was written.
 */
#include "shell/shared_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <time.h>

#include "platform/core/clock.h"
#include "platform/core/crt.h"

namespace {

struct Field {
  uint32_t result;
  std::string text;
};

// The capacity is passed apart from the real 64-byte buffer to stand for smaller buffers. A result
// of 0 means there is no field, and the marker text is reported then whatever the buffer holds.
Field FieldOf(const char* text, char delimiter, uint32_t n, size_t capacity = 64) {
  char buffer[64] = "untouched";
  const uint32_t result = GetDelimitedField(text, buffer, capacity, delimiter, n);
  return {result, result == 0 ? std::string("untouched") : std::string(buffer)};
}

TEST(DelimitedField, Table) {
  struct Case {
    const char* text;
    char delimiter;
    uint32_t n;
    uint32_t result;
    const char* field;
  };
  // Fields count from 0, and the result is the field's length plus its NUL, 2 for "a". An empty
  // middle field gives 1, but a trailing delimiter adds no empty last field. A lead byte such as
  // 0x95 or 0x81 takes the next byte with it, so a trail byte equal to the delimiter never splits
  // the field.
  const Case cases[] = {
      {"a\tb", '\t', 0, 2, "a"},
      {"a\tb", '\t', 1, 2, "b"},
      {"a\tb", '\t', 2, 0, "untouched"},
      {"a\tb", '\t', 3, 0, "untouched"},
      {"a\t\tc", '\t', 0, 2, "a"},
      {"a\t\tc", '\t', 1, 1, ""},
      {"a\t\tc", '\t', 2, 2, "c"},
      {"a\t\tc", '\t', 3, 0, "untouched"},
      {"", '\t', 0, 0, "untouched"},
      {"a\t", '\t', 1, 0, "untouched"},
      {"\x95\x5C\\x", '\\', 0, 3, "\x95\x5C"},  // the trail byte 0x5C is no delimiter
      {"\x81\x40@y", '@', 1, 2, "y"},
      {"\x81\x40@y", '@', 0, 3, "\x81\x40"},
      {"ab\x81", '\t', 0, 4, "ab\x81"},         // a lone lead byte at the end
      {"x\t\x81", '\t', 1, 2, "\x81"},
  };
  for (const Case& c : cases) {
    const Field field = FieldOf(c.text, c.delimiter, c.n);
    EXPECT_EQ(field.result, c.result) << c.text << " n=" << c.n;
    EXPECT_EQ(field.text, c.field) << c.text << " n=" << c.n;
  }
}

TEST(DelimitedField, NullTextAndNoBuffer) {
  char buffer[8] = "same";
  EXPECT_EQ(GetDelimitedField(nullptr, buffer, sizeof buffer, '\t', 0), 0u);
  EXPECT_STREQ(buffer, "same");
  // With no buffer the length is still measured: "de" plus its NUL is 3.
  EXPECT_EQ(GetDelimitedField("abc\tde", nullptr, 0, '\t', 1), 3u);
}

TEST(DelimitedField, SmallBufferCutsOnACharacterBoundaryButReportsTheWholeLength) {
  // A capacity of 4 holds "abc" and its NUL, while the result still counts all of "abcdef" plus
  // the NUL, which is 7.
  EXPECT_EQ(FieldOf("abcdef\tg", '\t', 0, 4).text, "abc");
  EXPECT_EQ(FieldOf("abcdef\tg", '\t', 0, 4).result, 7u);
  // "a" then a double-byte character that does not fit whole into the three bytes.
  EXPECT_EQ(FieldOf("a\x88\x9F" "b", '\t', 0, 3).text, "a");
  // Capacity 1 leaves room only for the NUL.
  EXPECT_EQ(FieldOf("abc", '\t', 0, 1).text, "");
}

struct Token {
  int32_t result;
  int32_t count;
  std::string text;
};

// count starts at -7 so the test can see that it was written, and the buffer is returned as text
// even when untouched.
Token TokenOf(const char* commandLine, int32_t n, size_t capacity = 64) {
  char buffer[64] = "untouched";
  int32_t count = -7;
  const int32_t result = GetCommandLineToken(commandLine, n, buffer, capacity, &count);
  return {result, count, buffer};
}

TEST(CommandLineToken, Table) {
  struct Case {
    const char* commandLine;
    int32_t n;
    int32_t result;
    int32_t count;
    const char* text;
  };
  // Tokens count from 1, and n = 0 or n past the last token gives 0 while count still holds the
  // number of tokens. The result is the token's length plus its NUL, 15 for "prefix midpost".
  // Quotes join words, are dropped from the text and may sit inside a token, and an unclosed quote
  // runs to the line's end. The trail byte 0x5C of each double-byte character stays in the token.
  const Case cases[] = {
      {"", 1, 0, 0, "untouched"},
      {"   \t ", 1, 0, 0, "untouched"},
      {"  one two", 1, 4, 2, "one"},
      {"  one two", 2, 4, 2, "two"},
      {"  one two", 3, 0, 2, "untouched"},
      {"one two", 0, 0, 2, "untouched"},
      {"a\t\tb  ", 2, 2, 2, "b"},
      {"\"two words\" x", 1, 10, 2, "two words"},
      {"pre\"fix mid\"post tail", 1, 15, 2, "prefix midpost"},
      {"\"\"", 1, 1, 1, ""},
      {"\"open to the end", 1, 16, 1, "open to the end"},
      {"\x83\x5C\x83\x5C x", 1, 5, 2, "\x83\x5C\x83\x5C"},
  };
  for (const Case& c : cases) {
    const Token token = TokenOf(c.commandLine, c.n);
    EXPECT_EQ(token.result, c.result) << c.commandLine << " n=" << c.n;
    EXPECT_EQ(token.count, c.count) << c.commandLine << " n=" << c.n;
    EXPECT_EQ(token.text, c.text) << c.commandLine << " n=" << c.n;
  }
}

TEST(CommandLineToken, NullLineNoBufferAndSmallBuffer) {
  int32_t count = -7;
  // A null line gives -1. A missing buffer gives 0 but still fills count, here 3, and a null count
  // pointer is accepted.
  EXPECT_EQ(GetCommandLineToken(nullptr, 1, nullptr, 0, &count), -1);
  EXPECT_EQ(GetCommandLineToken("a bb ccc", 2, nullptr, 0, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(GetCommandLineToken("a bb", 1, nullptr, 0, nullptr), 0);
  // A double-byte character that does not fit whole is left out with all after it.
  EXPECT_EQ(TokenOf("a\x88\x9F" "b", 1, 3).text, "a");
  // Unlike the delimited field, the result counts only what was written: "a" and its NUL, 2.
  EXPECT_EQ(TokenOf("a\x88\x9F" "b", 1, 3).result, 2);
  EXPECT_EQ(TokenOf("abcdef", 1, 4).text, "abc");
}

TEST(RandomRange, FollowsTheRunTimeSequence) {
  // RandomRange draws from platform::rand, so reseeding fixes its result; with seed 1 a range of
  // 1..6 gives 2.
  platform::srand(1);
  EXPECT_EQ(RandomRange(1, 6), 2);
}

// Ranges above 2^30 whose two-draw loop still ends keep its sequence, also where it
// passes over many draws first.
TEST(RandomRange, WideRangesKeepTheTwoDrawSequenceWhereItEnds) {
  struct Case {
    uint32_t seed;
    int32_t low;
    int32_t high;
    int32_t expected;
  };
  const Case cases[] = {
      {1, 0, 1 << 30, 2705443},
      {4, -5, 1 << 30, 3360276},
      {678, -1000000000, 1000000000, -870344536},  // the 15th pair passes
      {68, 0, 0x7EFF7FFE, 4526961},                 // the 180th pair passes
  };
  for (const Case& c : cases) {
    // Each case reseeds so that its draws start at the same point of the sequence.
    platform::srand(c.seed);
    EXPECT_EQ(RandomRange(c.low, c.high), c.expected) << c.low << ".." << c.high;
  }
}

TEST(RandomRange, EmptyRangesReturnHighWithoutDrawing) {
  platform::srand(1);
  EXPECT_EQ(RandomRange(5, 5), 5);
  // When low is not below high, high is returned, 3 for 7..3.
  EXPECT_EQ(RandomRange(7, 3), 3);
  // Per the test, 41 is the value rand gives right after srand(1), so neither call above drew.
  EXPECT_EQ(platform::rand(), 41);  // the sequence was not touched
}

TEST(RandomRange, StaysInsideWideRanges) {
  // The full int32 range is drawn only for its effect on the sequence, since every result lies
  // inside it; for the range ending at INT_MAX the upper bound needs no check.
  platform::srand(7);
  for (int i = 0; i < 1000; ++i) {
    const int32_t full = RandomRange(INT_MIN, INT_MAX);
    (void)full;
    // The first range in which no pair of draws passes.
    const int32_t first = RandomRange(0, 0x7FFF7FFE);
    ASSERT_GE(first, 0);
    ASSERT_LE(first, 0x7FFF7FFE);
    const int32_t wide = RandomRange(-1, 1 << 30);
    ASSERT_GE(wide, -1);
    ASSERT_LE(wide, 1 << 30);
    const int32_t top = RandomRange(INT_MAX - 2, INT_MAX);
    ASSERT_GE(top, INT_MAX - 2);
    const int32_t small = RandomRange(-3, 3);
    ASSERT_GE(small, -3);
    ASSERT_LE(small, 3);
  }
}

// TZ is saved when the fixture is made and restored after each test, or unset if it was unset, and
// tzset makes the C library take up the changed variable.
class LocalDateTimeTest : public ::testing::Test {
 protected:
  void SetZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  void TearDown() override {
    if (savedZone_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", savedZone_.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string savedZone_ = getenv("TZ") != nullptr ? getenv("TZ") : "";
};

TEST_F(LocalDateTimeTest, ConvertsThePinnedWallTimeInTheLocalZone) {
  // 2005-12-31 20:06:07.089 UTC, a Saturday; in Tokyo already Sunday, 1 January 2006.
  platform::ScopedVirtualClock clock(0, 1136059567089);
  struct Case {
    const char* zone;
    LocalDateTime expected;
  };
  // Weekday counts from Sunday as 0, so Saturday is 6. Tokyo is nine hours ahead, which turns
  // 20:06 into 05:06 of the next day.
  for (const Case& c : {Case{"UTC", {2005, 12, 31, 20, 6, 7, 89, 6}},
                        Case{"Asia/Tokyo", {2006, 1, 1, 5, 6, 7, 89, 0}}}) {
    SetZone(c.zone);
    LocalDateTime now{};
    ASSERT_TRUE(GetLocalDateTime(now)) << c.zone;
    const LocalDateTime& e = c.expected;
    EXPECT_EQ(now.year, e.year) << c.zone;
    EXPECT_EQ(now.month, e.month) << c.zone;
    EXPECT_EQ(now.day, e.day) << c.zone;
    EXPECT_EQ(now.hour, e.hour) << c.zone;
    EXPECT_EQ(now.minute, e.minute) << c.zone;
    EXPECT_EQ(now.second, e.second) << c.zone;
    EXPECT_EQ(now.millisecond, e.millisecond) << c.zone;
    EXPECT_EQ(now.weekday, e.weekday) << c.zone;
  }
}

TEST_F(LocalDateTimeTest, MillisecondsBeforeTheEpochRoundDown) {
  // Rounding down one millisecond before the epoch gives second 59 and millisecond 999 of 1969,
  // not a time in 1970.
  platform::ScopedVirtualClock clock(0, -1);
  SetZone("UTC");
  LocalDateTime now{};
  ASSERT_TRUE(GetLocalDateTime(now));
  EXPECT_EQ(now.year, 1969u);
  EXPECT_EQ(now.second, 59u);
  EXPECT_EQ(now.millisecond, 999u);
}

}  // namespace
