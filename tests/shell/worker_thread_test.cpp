/*
 * Tests the classThread holder: starting a worker proc, stopping it with a bounded wait, starting
 * it again, and destroying the holder while a worker ignores the stop flag. Each worker reads its
 * holder's Probe through a shared_ptr it copies first, so it can still report after the holder is
 * destroyed. Counters are atomics that wake waiters on each increment, so the test thread blocks
 * until a worker reaches a given step. The virtual-clock tests show that Stop and destruction wait
 * only up to their bound and never longer.
 */
#include "shell/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/core/clock.h"

namespace {

// What the workers report. Shared with them, so that a worker left running may still
// report after its holder is gone.
struct Probe {
  // Written only by PollingWorker, so a test can check that the worker got the same pointer it was
  // started from.
  std::atomic<classThread*> holder{nullptr};
  std::atomic<int> runs{0};
  std::atomic<int> exits{0};
  // StubbornWorker blocks on this event until the test sets it, which happens only after the
  // holder is gone.
  platform::Event release{true, false};
};

struct ProbedThread : classThread {
  // Each holder makes its own Probe, so counts never carry over between tests.
  std::shared_ptr<Probe> probe = std::make_shared<Probe>();
};

// Without notify_all, an AwaitCount blocked in wait would not wake to see the new value.
void Count(std::atomic<int>& counter) {
  ++counter;
  counter.notify_all();
}

void AwaitCount(std::atomic<int>& counter, int count) {
  // Reloading after each wake covers spurious wake-ups; e.g. awaiting 2 with the counter at 1
  // waits on 1, and the step to 2 ends the loop.
  for (int seen; (seen = counter.load()) < count;) counter.wait(seen);
}

uint32_t PollingWorker(classThread* self) {
  // The cast assumes the proc was started from a ProbedThread; copying the shared_ptr keeps the
  // probe alive even if the holder is destroyed.
  std::shared_ptr<Probe> probe = static_cast<ProbedThread*>(self)->probe;
  probe->holder = self;
  Count(probe->runs);
  while (self->stop == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Count(probe->exits);
  return 0;
}

// Never looks at the stop flag, and leaves the holder alone after its start.
uint32_t StubbornWorker(classThread* self) {
  std::shared_ptr<Probe> probe = static_cast<ProbedThread*>(self)->probe;
  Count(probe->runs);
  // An infinite wait, so only release.Set ends this worker.
  probe->release.Wait(platform::INFINITE);
  Count(probe->exits);
  return 0;
}

TEST(ThreadHolder, WithoutAThreadStopAndDestroyReturnAtOnce) {
  // Any wait here would hang on the clock that never moves.
  platform::ScopedVirtualClock clock;
  classThread holder;
  // With no proc given, Start fails and creates no thread.
  EXPECT_FALSE(holder.Start());
  EXPECT_EQ(holder.thread, nullptr);
  // Stop still raises the flag to 1 without any thread to wait for.
  holder.Stop(1000);
  EXPECT_EQ(holder.stop, 1);
  EXPECT_EQ(holder.thread, nullptr);
}

TEST(ThreadHolder, WorkerGetsItsHolderAndEndsAfterStop) {
  ProbedThread holder;
  ASSERT_TRUE(holder.StartProc(PollingWorker));
  EXPECT_NE(holder.threadId, 0u);
  AwaitCount(holder.probe->runs, 1);
  EXPECT_EQ(holder.probe->holder, &holder);
  // An infinite Stop returns only after the worker has returned, so exits is already 1 without any
  // AwaitCount.
  holder.Stop(platform::INFINITE);
  EXPECT_EQ(holder.probe->exits, 1);
  // The thread object outlives Stop; only its running state changes.
  ASSERT_NE(holder.thread, nullptr);
  EXPECT_FALSE(holder.thread->Running());
}

TEST(ThreadHolder, StartAfterStopRunsANewThread) {
  ProbedThread holder;
  ASSERT_TRUE(holder.StartProc(PollingWorker));
  const uint32_t firstId = holder.threadId;
  holder.Stop(platform::INFINITE);
  // Start reuses the proc from StartProc and clears the stop flag back to 0.
  ASSERT_TRUE(holder.Start());
  EXPECT_EQ(holder.stop, 0);
  EXPECT_NE(holder.threadId, firstId);
  AwaitCount(holder.probe->runs, 2);
  EXPECT_TRUE(holder.thread->Running());
  holder.Stop(platform::INFINITE);
  EXPECT_EQ(holder.probe->exits, 2);
}

TEST(ThreadHolder, StartWhileRunningLetsTheOldThreadGo) {
  ProbedThread holder;
  ASSERT_TRUE(holder.StartProc(PollingWorker));
  AwaitCount(holder.probe->runs, 1);
  ASSERT_TRUE(holder.Start());
  AwaitCount(holder.probe->runs, 2);
  holder.Stop(platform::INFINITE);
  // The first thread polls the same flag; it must be gone before its holder is.
  AwaitCount(holder.probe->exits, 2);
}

TEST(ThreadHolder, StubbornWorkerDelaysStopAndDestroyByTheirBoundOnly) {
  platform::ScopedVirtualClock clock;
  auto holder = std::make_unique<ProbedThread>();
  std::shared_ptr<Probe> probe = holder->probe;
  ASSERT_TRUE(holder->StartProc(StubbornWorker));
  AwaitCount(probe->runs, 1);

  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    holder->Stop(1000);
    stopped = true;
  });
  // Ensures the stopper is blocked on the virtual clock before time moves.
  ASSERT_TRUE(clock.AwaitWaiters(1));
  // At 999 ms the bound of 1000 is not yet reached, so Stop is still waiting.
  clock.Advance(999);
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_FALSE(stopped);
  // The last millisecond reaches the bound, and Stop returns while the worker keeps running.
  clock.Advance(1);
  stopper.join();
  EXPECT_TRUE(holder->thread->Running());

  // Destruction waits its own 1000 ms bound, so the clock ends at 999 + 1 + 1000 = 2000.
  std::thread destroyer([&] { holder.reset(); });
  ASSERT_TRUE(clock.AwaitWaiters(1));
  clock.Advance(1000);
  destroyer.join();
  EXPECT_EQ(clock.NowMs(), 2000u);

  // The probe stays alive through the test's copy and the worker's copy, so the worker can still
  // count its exit.
  probe->release.Set();
  AwaitCount(probe->exits, 1);
}

}  // namespace
