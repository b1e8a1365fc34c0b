/*
 * Tests the platform's C run-time routines. rand and srand keep per-thread state; strtol detects
 * the base and clamps out-of-range values; _stricmp folds case; IsDBCSLeadByte and NextChar handle
 * double-byte text. Table tests print the failing input through the streamed message.
 */
#include "platform/core/crt.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>

namespace platform {
namespace {

TEST(RunTime, RandFollowsTheClassicSequence) {
  srand(1);
  // Seed 1 must give exactly these first five values.
  for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(rand(), expected);
}

TEST(RunTime, RandStateIsPerThreadAndStartsSeededWithOne) {
  srand(12345);
  rand();
  int first = -1;
  // A new thread starts as if seeded with 1 and gives 41, whatever this thread seeded.
  std::thread([&] { first = rand(); }).join();
  EXPECT_EQ(first, 41);
}

TEST(RunTime, RandStaysInRange) {
  srand(0xDEADBEEF);
  // 100000 draws from an arbitrary seed all stay within 0..32767.
  for (int i = 0; i < 100000; ++i) {
    const int value = rand();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 32767);
  }
}

TEST(RunTime, StrtolTable) {
  struct Case {
    const char* text;
    int32_t value;
    size_t used;
  };
  // Base 0 reads a 0x prefix as hex and a leading 0 as octal, and clamps to INT32_MAX or
  // INT32_MIN. "0x" and "09" use only the "0". With no digits, end stays at text and used is 0.
  const Case cases[] = {
      {"0x320", 800, 5},
      {"010", 8, 3},
      {"-0x10", -16, 5},
      {"0xFFFFFFFF", INT32_MAX, 10},
      {"-2147483649", INT32_MIN, 11},
      {"-2147483648", INT32_MIN, 11},
      {"2147483647", INT32_MAX, 10},
      {"2147483648", INT32_MAX, 10},
      {"0x", 0, 1},
      {"  +42z", 42, 5},
      {"09", 0, 1},
      {"", 0, 0},
      {"abc", 0, 0},
      {"-", 0, 0},
  };
  for (const Case& c : cases) {
    char* end = nullptr;
    EXPECT_EQ(strtol(c.text, &end, 0), c.value) << c.text;
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.used) << c.text;
  }
  // Base 16 takes bare digits and also an optional 0x prefix.
  EXPECT_EQ(strtol("ff", nullptr, 16), 255);
  EXPECT_EQ(strtol("0x1F", nullptr, 16), 31);
}

TEST(RunTime, StricmpFoldsAsciiLettersOnly) {
  EXPECT_EQ(_stricmp("START.QNS", "start.qns"), 0);
  EXPECT_NE(_stricmp("\x82\x60", "\x82\x81"), 0);  // full-width A and a stay apart
  EXPECT_EQ(_stricmp("\x83\x41", "\x83\x61"), 0);  // the trail bytes fold like letters
  EXPECT_LT(_stricmp("abc", "abd"), 0);
  EXPECT_GT(_stricmp("abc", "ab"), 0);
  // '[' is 0x5B and 'a' is 0x61, so the result is negative only if upper case is folded down
  // before comparing.
  EXPECT_LT(_stricmp("[", "a"), 0);  // compared after folding to lower case
}

TEST(RunTime, LeadByteEdges) {
  struct Case {
    uint8_t byte;
    bool lead;
  };
  // Checks the first and last byte of each lead-byte range and the byte just outside it.
  for (const Case& c : {Case{0x80, false}, Case{0x81, true}, Case{0x9F, true}, Case{0xA0, false},
                        Case{0xDF, false}, Case{0xE0, true}, Case{0xFC, true}, Case{0xFD, false},
                        Case{0x5C, false}, Case{0x00, false}}) {
    EXPECT_EQ(IsDBCSLeadByte(c.byte), c.lead) << int(c.byte);
  }
}

TEST(RunTime, NextCharNeverStepsOverTheEnd) {
  // The literal is split so that \x5C and b are not read as one hex escape.
  const std::string text = "a\x95\x5C" "b\x81";  // a, a double-byte character, b, a lone lead byte
  const char* p = text.c_str();
  std::string steps;
  while (*p != '\0') {
    const char* next = NextChar(p);
    steps += std::to_string(next - p);
    p = next;
  }
  // a takes 1, the double-byte character 2, b 1, and the lone lead byte 1 because a terminator
  // follows it.
  EXPECT_EQ(steps, "1211");
  EXPECT_EQ(NextChar(p), p);
}

}  // namespace
}  // namespace platform
