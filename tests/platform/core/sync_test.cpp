/*
 * Tests a recursive lock and an event with auto or manual reset, which return Windows-style wait
 * results. The lock is checked from a second thread through helpers that either try it there or
 * ask whether that thread holds it. Event waits are timed against a virtual clock: a test calls
 * AwaitWaiters to know that the waiting threads are blocked, and only then moves time with
 * Advance.
 */
#include "platform/core/sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"

namespace platform {
namespace {

bool TryLockElsewhere(RecursiveLock& lock) {
  bool taken = false;
  std::thread other([&] {
    // The helper unlocks at once, so it leaves the lock as it found it.
    taken = lock.TryLock();
    if (taken) lock.Unlock();
  });
  other.join();
  return taken;
}

bool HeldElsewhere(const RecursiveLock& lock) {
  // held starts as true, so a thread that never ran the check would fail the expectation.
  bool held = true;
  std::thread other([&] { held = lock.HeldByThisThread(); });
  other.join();
  return held;
}

TEST(Lock, IsHeldOnlyByItsOwnerUntilTheLastUnlock) {
  RecursiveLock lock;
  EXPECT_FALSE(lock.HeldByThisThread());
  lock.Lock();
  // The owner's TryLock succeeds and, with the two Locks, brings the count to three, so two
  // Unlocks below still leave it held.
  EXPECT_TRUE(lock.TryLock());
  lock.Lock();
  EXPECT_TRUE(lock.HeldByThisThread());
  EXPECT_FALSE(HeldElsewhere(lock));
  lock.Unlock();
  lock.Unlock();
  EXPECT_TRUE(lock.HeldByThisThread());
  EXPECT_FALSE(TryLockElsewhere(lock));
  lock.Unlock();
  EXPECT_FALSE(lock.HeldByThisThread());
  EXPECT_TRUE(TryLockElsewhere(lock));
}

TEST(Lock, WorksWithStandardGuards) {
  RecursiveLock lock;
  {
    // The standard guards call lowercase lock and unlock, and nesting the two needs the lock to be
    // recursive.
    std::lock_guard outer(lock);
    std::unique_lock inner(lock);
    EXPECT_TRUE(lock.HeldByThisThread());
  }
  EXPECT_FALSE(lock.HeldByThisThread());
}

TEST(Event, PollGivesAndConsumesAsItsKindSays) {
  struct Case {
    bool manualReset;
    bool initiallySet;
    uint32_t first;
    uint32_t second;
  };
  // A set auto-reset event gives one success and then a timeout, because the first poll consumes
  // the set; a manual one stays set for both polls.
  const Case cases[] = {
      {false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {false, true, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {true, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {true, true, WAIT_OBJECT_0, WAIT_OBJECT_0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manualReset << " set " << c.initiallySet);
    Event event(c.manualReset, c.initiallySet);
    EXPECT_EQ(event.Wait(0), c.first);
    EXPECT_EQ(event.Wait(0), c.second);
  }
}

TEST(Event, ResetClosesAManualEvent) {
  Event event(true, false);
  event.Set();
  EXPECT_TRUE(event.IsSet());
  EXPECT_EQ(event.Wait(INFINITE), WAIT_OBJECT_0);
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

// Two threads wait at most 1000 ms each on one event under a virtual clock.
class EventWaiters : public testing::Test {
 protected:
  void StartWaiters(Event& event) {
    for (size_t i = 0; i < results.size(); ++i) {
      // i is captured by value because the loop keeps changing it.
      threads[i] = std::thread([&, i] {
        results[i] = event.Wait(1000);
        ++returned;
        // notify_all wakes AwaitReturned's wait on the counter.
        returned.notify_all();
      });
    }
    // Both threads must be blocked on the clock before the test calls Set or Advance, or those
    // calls could come before a wait begins.
    ASSERT_TRUE(clock.AwaitWaiters(2));
  }
  void AwaitReturned(int count) {
    // The atomic wait blocks only while the value still equals seen, so an increment that lands
    // between load and wait is not missed.
    for (int seen; (seen = returned.load()) < count;) returned.wait(seen);
  }
  void JoinWaiters() {
    for (std::thread& thread : threads) thread.join();
  }

  ScopedVirtualClock clock;
  std::array<std::thread, 2> threads;
  std::array<uint32_t, 2> results{};
  std::atomic<int> returned{0};
};

TEST_F(EventWaiters, AutoResetLetsOneWaiterThroughPerSet) {
  Event event(false, false);
  StartWaiters(event);
  event.Set();
  AwaitReturned(1);
  // The single waiter that got through consumed the set.
  EXPECT_FALSE(event.IsSet());
  // Advancing 1000 reaches the other waiter's deadline, so it returns with a timeout.
  clock.Advance(1000);
  JoinWaiters();
  EXPECT_EQ(std::min(results[0], results[1]), WAIT_OBJECT_0);
  EXPECT_EQ(std::max(results[0], results[1]), WAIT_TIMEOUT);
}

TEST_F(EventWaiters, ManualResetLetsEveryWaiterThrough) {
  Event event(true, false);
  StartWaiters(event);
  event.Set();
  JoinWaiters();
  EXPECT_EQ(results[0], WAIT_OBJECT_0);
  EXPECT_EQ(results[1], WAIT_OBJECT_0);
  EXPECT_TRUE(event.IsSet());
}

TEST_F(EventWaiters, TimedWaitEndsOnlyWhenTheClockReachesItsDeadline) {
  // The deadline is counted from when the wait starts: starting at 5000, it falls at 6000, so the
  // 999 below reaches 5999, one short.
  clock.Advance(5000);
  Event event(false, false);
  StartWaiters(event);
  clock.Advance(999);
  // Both threads are blocked again after the advance, which proves that neither one returned at
  // 5999.
  ASSERT_TRUE(clock.AwaitWaiters(2));
  EXPECT_EQ(returned.load(), 0);
  clock.Advance(1);
  JoinWaiters();
  EXPECT_EQ(results[0], WAIT_TIMEOUT);
  EXPECT_EQ(results[1], WAIT_TIMEOUT);
}

}  // namespace
}  // namespace platform
