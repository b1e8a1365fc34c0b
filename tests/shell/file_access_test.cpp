/*
 * Tests RetryFileAccess, which calls a given function until it returns true, using a virtual clock
 * that measures its waits and a responder that answers its message boxes. In quiet mode it tries
 * once. Otherwise it tries up to ten times, waiting 100 ms between tries, and then shows a box
 * whose answer decides whether another round of ten begins.
 */
#include "shell/file_access.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/last_error.h"
#include "platform/ui/message_box.h"
#include "support/box_answers.h"

namespace {

using quon_test::Answers;

constexpr char kPath[] = "save\\Already.dat";

// Fails the first `failures` calls with the code, then succeeds.
struct Attempts {
  int failures;
  uint32_t code;
  int calls = 0;

  // The lambda captures this, so the Attempts object must outlive every call of the returned
  // function; calls counts every call, whether it failed or not.
  std::function<bool()> Function() {
    return [this] {
      if (++calls <= failures) {
        platform::SetLastError(code);
        return false;
      }
      return true;
    };
  }
};

// This is more failures than any test reaches, so the function never succeeds.
constexpr int kAlways = 1000;

TEST(FileAccess, QuietGivesUpAfterOneTryWithoutBox) {
  platform::ScopedVirtualClock clock(0, 0, true);
  platform::ScopedMessageBoxResponder responder(Answers({}));
  platform::MessageBoxRecorder recorder;
  for (const FileAccessMode mode : {FileAccessMode::Read, FileAccessMode::Write}) {
    Attempts attempts{kAlways, platform::ERROR_SHARING_VIOLATION};
    EXPECT_FALSE(RetryFileAccess(kPath, mode, true, attempts.Function()));
    EXPECT_EQ(attempts.calls, 1);
  }
  EXPECT_TRUE(recorder.Boxes().empty());
  // The clock still at 0 shows that quiet mode never waits.
  EXPECT_EQ(clock.NowMs(), 0u);
}

TEST(FileAccess, SuccessWithinTenTriesShowsNoBox) {
  platform::ScopedVirtualClock clock(0, 0, true);
  platform::MessageBoxRecorder recorder;
  Attempts attempts{9, platform::ERROR_SHARING_VIOLATION};
  EXPECT_TRUE(RetryFileAccess(kPath, FileAccessMode::Read, false, attempts.Function()));
  EXPECT_EQ(attempts.calls, 10);
  // Nine failures cost nine 100 ms waits before the tenth call succeeds, for 900 ms in all.
  EXPECT_EQ(clock.NowMs(), 900u);
  EXPECT_TRUE(recorder.Boxes().empty());
}

struct RoundCase {
  const char* label;
  FileAccessMode mode;
  int failures;
  uint32_t code;
  const char* hex;
  std::vector<int> answers;
  bool result;
  int calls;
  uint64_t elapsedMs;
};

TEST(FileAccess, TenTriesThenTheBoxDecides) {
  using platform::IDCANCEL, platform::IDIGNORE, platform::IDRETRY;
  // A box follows each ten failed calls, with no wait before the next round. So 15 failures and
  // one retry give calls 11 to 16 with five more waits: 900 + 500 = 1400 ms. With 10 failures, the
  // single retry call succeeds at 900 ms.
  const RoundCase cases[] = {
      {"read, ignore", FileAccessMode::Read, kAlways, 0x20, "20", {IDIGNORE}, false, 10, 900},
      {"read, retry, ignore", FileAccessMode::Read, kAlways, 0x20, "20", {IDRETRY, IDIGNORE}, false, 20, 1800},
      {"read, retry, success", FileAccessMode::Read, 15, 0xDF, "df", {IDRETRY}, true, 16, 1400},
      {"write, cancel", FileAccessMode::Write, kAlways, 0xDF, "df", {IDCANCEL}, false, 10, 900},
      {"write, retry, cancel", FileAccessMode::Write, kAlways, 0x20, "20", {IDRETRY, IDCANCEL}, false, 20, 1800},
      {"write, retry, success", FileAccessMode::Write, 10, 0x20, "20", {IDRETRY}, true, 11, 900},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(c.label);
    platform::ScopedVirtualClock clock(0, 0, true);
    platform::ScopedMessageBoxResponder responder(Answers(c.answers));
    platform::MessageBoxRecorder recorder;
    Attempts attempts{c.failures, c.code};
    EXPECT_EQ(RetryFileAccess(kPath, c.mode, false, attempts.Function()), c.result);
    EXPECT_EQ(attempts.calls, c.calls);
    EXPECT_EQ(clock.NowMs(), c.elapsedMs);

    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), c.answers.size());
    // The error code appears in lowercase hex without a prefix, so 0xDF becomes df.
    const std::string text = std::string("filename:save\\Already.dat\nerrorcode:") + c.hex + "\n\nerrorcomment:" +
                             platform::ErrorText(c.code) + "\n";
    for (const auto& box : boxes) {
      EXPECT_EQ(box.request.owner, nullptr);
      EXPECT_EQ(box.request.caption, "File Access Error");
      EXPECT_EQ(box.request.text, text);
      // Under the Win32 MessageBox values, 0x32 is an abort/retry/ignore box and 0x35 a
      // retry/cancel box, each with the exclamation icon; this matches the IDIGNORE answers for
      // reads and IDCANCEL for writes.
      EXPECT_EQ(box.request.flags, c.mode == FileAccessMode::Read ? 0x32u : 0x35u);
    }
  }
}

}  // namespace
