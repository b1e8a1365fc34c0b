#include "shell/sliced_wait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/clock.h"
#include "shell/system_data.h"

namespace {

// Sleeps move the clock on at once and are recorded, with what the stop rule was asked
// before each.
class RecordingClock : public platform::VirtualClock {
 public:
  explicit RecordingClock(uint64_t startMs) : VirtualClock(startMs, 0, true), previous_(&platform::CurrentTimeSource()) {
    platform::SetTimeSource(this);
  }
  ~RecordingClock() override { platform::SetTimeSource(previous_); }
  void SleepMs(uint32_t ms) override {
    sleeps.push_back(ms);
    VirtualClock::SleepMs(ms);
  }
  std::vector<uint32_t> sleeps;

 private:
  platform::TimeSource* previous_;
};

// The slices end where the time does, counted from the start given, across the wrap of
// the 32-bit clock; the stop rule is asked before each slice and ends the wait there.
TEST(SleepUntilElapsed, SleepsInSlicesUntilItsTimeOrItsStop) {
  struct Case {
    const char* what;
    uint64_t clockAt;
    uint32_t startBefore;  // the start lies this long before now
    uint32_t ms;
    int stopAtAsk;  // the ask (from 1) that says stop; 0 never
    bool result;
    std::vector<uint32_t> sleeps;
    int asks;
  };
  const Case cases[] = {
      {"350 ms in four slices", 1000, 0, 350, 0, true, {100, 100, 100, 50}, 4},
      {"the start lay 120 ms back", 1000, 120, 350, 0, true, {100, 100, 30}, 3},
      {"its time passed already", 1000, 500, 350, 0, true, {}, 0},
      {"stop before the first slice", 1000, 0, 350, 1, false, {}, 1},
      {"stop after two slices", 1000, 0, 5000, 3, false, {100, 100}, 3},
      {"across the wrap", 0xFFFFFFC0ull, 0, 200, 0, true, {100, 100}, 2},
      {"nothing to wait", 1000, 0, 0, 1, true, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingClock clock(c.clockAt);
    int asks = 0;
    const uint32_t start = platform::timeGetTime() - c.startBefore;
    EXPECT_EQ(SleepUntilElapsed(start, c.ms, [&] { return ++asks == c.stopAtAsk; }), c.result);
    EXPECT_EQ(clock.sleeps, c.sleeps);
    EXPECT_EQ(asks, c.asks);
  }
}

TEST(SleepUntilElapsed, TheCommonRuleIsARequestFlag) {
  for (std::atomic<uint8_t>* flag : {&theSystemData.QuitRequested, &theSystemData.LoadRequested,
                                     &theSystemData.TitleRequested, &theSystemData.AppClosing}) {
    EXPECT_FALSE(RequestFlagSet());
    *flag = 1;
    EXPECT_TRUE(RequestFlagSet());
    RecordingClock clock(1000);
    EXPECT_FALSE(SleepUntilElapsed(platform::timeGetTime(), 1000, RequestFlagSet));
    EXPECT_TRUE(clock.sleeps.empty());
    *flag = 0;
  }
}

}  // namespace
