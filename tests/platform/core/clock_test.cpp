/*
 * Tests the platform clock layer. ScopedVirtualClock installs a virtual time source that
 * timeGetTime, Sleep and WallTimeMs read from, and puts back the previous source when it leaves
 * scope. Time moves with Advance, and AwaitWaiters confirms that a sleeping thread is blocked
 * before the clock moves.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

TEST(ClockVirtual, TimeGetTimeFollowsTheClockAndWrapsAt32Bits) {
  // Starts two below 2^32 so that 3 ms crosses the wrap. 0xFFFFFFFE + 3 = 0x100000001, whose low
  // 32 bits are 1, and unsigned subtraction still gives 3.
  ScopedVirtualClock clock(0xFFFFFFFEull);
  const uint32_t start = timeGetTime();
  EXPECT_EQ(start, 0xFFFFFFFEu);
  clock.Advance(3);
  EXPECT_EQ(timeGetTime(), 1u);
  EXPECT_EQ(timeGetTime() - start, 3u);
  EXPECT_EQ(clock.NowMs(), 0x100000001ull);
}

TEST(ClockVirtual, SleepThatAdvancesMovesTheClockAtOnce) {
  // The third argument makes Sleep move the clock itself, so ten Sleep(100) calls take it from 500
  // to 1500 with no other thread.
  ScopedVirtualClock clock(500, 0, true);
  for (int retry = 0; retry < 10; ++retry) Sleep(100);
  EXPECT_EQ(clock.NowMs(), 1500u);
}

TEST(ClockVirtual, SleepWaitsUntilAnotherThreadPassesItsDeadline) {
  ScopedVirtualClock clock(1000);
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    Sleep(100);
    woke = true;
  });
  ASSERT_TRUE(clock.AwaitWaiters(1));
  // The sleeper's deadline is 1100, so after 99 ms it must still be waiting.
  clock.Advance(99);
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_FALSE(woke);
  clock.Advance(1);
  sleeper.join();
  EXPECT_TRUE(woke);
}

TEST(ClockVirtual, SleepAdvancesCanBeSwitched) {
  ScopedVirtualClock clock;
  clock.SetSleepAdvances(true);
  Sleep(40);
  EXPECT_EQ(clock.NowMs(), 40u);
  clock.SetSleepAdvances(false);
  std::thread sleeper([] { Sleep(10); });
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_EQ(clock.NowMs(), 40u);
  clock.Advance(10);
  sleeper.join();
}

TEST(ClockVirtual, WallTimeMovesWithTheClockAndCanBeSet) {
  constexpr int64_t kWall = 1'700'000'000'123;
  // The second argument sets wall time. NowMs keeps its own count: 77 + 250 = 327, which
  // SetWallTimeMs does not change.
  ScopedVirtualClock clock(77, kWall);
  EXPECT_EQ(WallTimeMs(), kWall);
  clock.Advance(250);
  EXPECT_EQ(WallTimeMs(), kWall + 250);
  clock.SetWallTimeMs(-5);
  EXPECT_EQ(WallTimeMs(), -5);
  EXPECT_EQ(clock.NowMs(), 327u);
}

TEST(ClockSource, ScopedClocksNestAndPutBackWhatWasThere) {
  TimeSource* real = &CurrentTimeSource();
  {
    ScopedVirtualClock outer(100);
    {
      ScopedVirtualClock inner(7);
      EXPECT_EQ(timeGetTime(), 7u);
    }
    EXPECT_EQ(timeGetTime(), 100u);
    SetTimeSource(nullptr);
    EXPECT_EQ(&CurrentTimeSource(), real);
    SetTimeSource(&outer);
  }
  EXPECT_EQ(&CurrentTimeSource(), real);
}

TEST(ClockSource, RealWallTimeIsTheSystemClock) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  // before and after bracket the call, so the wall time must fall between them.
  const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const int64_t wall = WallTimeMs();
  const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_GE(wall, before);
  EXPECT_LE(wall, after);
}

}  // namespace
}  // namespace platform
