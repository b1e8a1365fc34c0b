/*
 * Tests a thread wrapper that runs a body once per Start, joins with a timeout in milliseconds,
 * and reports whether its thread runs and its id, which is 0 before any start. The timed join is
 * measured on a virtual clock. Events act as gates that hold a body until the test releases it.
 */
#include "platform/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/sync.h"

namespace platform {
namespace {

TEST(Thread, RunsItsBodyAndJoins) {
  Thread first;
  Thread second;
  std::atomic<int> runs{0};
  ASSERT_TRUE(first.Start([&] { ++runs; }));
  ASSERT_TRUE(second.Start([&] { ++runs; }));
  EXPECT_TRUE(first.Join(INFINITE));
  EXPECT_TRUE(second.Join(INFINITE));
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(first.Running());
  EXPECT_NE(first.Id(), 0u);
  EXPECT_NE(first.Id(), second.Id());
}

TEST(Thread, WithoutAStartIsNotRunningAndJoinsAtOnce) {
  Thread thread;
  EXPECT_FALSE(thread.Running());
  EXPECT_TRUE(thread.Join(1000));
  EXPECT_EQ(thread.Id(), 0u);
}

TEST(Thread, TimedJoinGivesUpAtTheDeadlineAndTheThreadOutlivesItsObject) {
  ScopedVirtualClock clock;
  // The body keeps its own copy of gate, so the event outlives the Thread object that is destroyed
  // below.
  auto gate = std::make_shared<Event>(true, false);
  auto thread = std::make_unique<Thread>();
  ASSERT_TRUE(thread->Start([gate] { gate->Wait(INFINITE); }));
  std::atomic<bool> returned{false};
  bool joined = true;
  std::thread joiner([&] {
    joined = thread->Join(500);
    returned = true;
  });
  // The join must be blocked on the clock before time moves, or the advance could come before the
  // join begins.
  ASSERT_TRUE(clock.AwaitWaiters(1));
  clock.Advance(499);
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_FALSE(returned);
  clock.Advance(1);
  joiner.join();
  EXPECT_FALSE(joined);
  EXPECT_TRUE(thread->Running());
  // Destroying the object while its body still runs neither ends the body nor waits for it, since
  // the body is only released by the Set after this line.
  thread.reset();
  gate->Set();
}

TEST(Thread, StartWhileAttachedLetsTheOldThreadGo) {
  auto gate = std::make_shared<Event>(true, false);
  auto firstEnded = std::make_shared<Event>(true, false);
  Thread thread;
  ASSERT_TRUE(thread.Start([gate, firstEnded] {
    gate->Wait(INFINITE);
    firstEnded->Set();
  }));
  std::atomic<bool> secondRan{false};
  // Starting again while the first body is blocked detaches it; Join then waits for the second
  // body only, and the first is still blocked afterwards.
  ASSERT_TRUE(thread.Start([&] { secondRan = true; }));
  EXPECT_TRUE(thread.Join(INFINITE));
  EXPECT_TRUE(secondRan);
  EXPECT_FALSE(firstEnded->IsSet());
  gate->Set();
  EXPECT_EQ(firstEnded->Wait(INFINITE), WAIT_OBJECT_0);
}

}  // namespace
}  // namespace platform
