#pragma once

// The multimedia clock, Sleep and the wall clock, all read through one replaceable
// time source so that tests can run on a virtual clock.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Monotonic milliseconds from an arbitrary start.
  virtual uint64_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
  // Milliseconds since the Unix epoch, UTC.
  virtual int64_t WallTimeMs() = 0;
  // Waits on cv (lock held) until ready() holds or NowMs() reaches deadlineMs; returns
  // ready(). The caller's notifications of cv wake it as for any condition wait.
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         uint64_t deadlineMs, const std::function<bool()>& ready) = 0;
};

class RealTimeSource final : public TimeSource {
 public:
  uint64_t NowMs() override;
  void SleepMs(uint32_t ms) override;
  int64_t WallTimeMs() override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadlineMs,
                 const std::function<bool()>& ready) override;
};

// Time that moves only when told to. Sleepers and timed waiters wake once the clock
// reaches their deadline; while they wait they look again every real millisecond and
// whenever the clock is advanced.
class VirtualClock : public TimeSource {
 public:
  explicit VirtualClock(uint64_t startMs = 0, int64_t wallTimeMs = 0, bool sleepAdvances = false);
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  uint64_t NowMs() override;
  // With sleepAdvances the sleep moves the clock on by ms and returns at once; otherwise
  // it waits for another thread to advance the clock past its deadline.
  void SleepMs(uint32_t ms) override;
  int64_t WallTimeMs() override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadlineMs,
                 const std::function<bool()>& ready) override;

  // Moves the monotonic and the wall clock on together.
  void Advance(uint64_t ms);
  void SetWallTimeMs(int64_t ms);
  void SetSleepAdvances(bool sleepAdvances);

  // Blocks until at least count sleepers or timed waiters have seen the current time and
  // gone back to waiting, so that a test knows they did not end at it. False when that
  // does not happen within a few real seconds.
  bool AwaitWaiters(size_t count);

 private:
  struct Waiter {
    std::condition_variable* cv;
    uint64_t seenMs;
  };
  class Registration;

  size_t WaitersAt(uint64_t nowMs) const;

  std::atomic<uint64_t> nowMs_;
  std::atomic<int64_t> wallOffsetMs_;
  std::atomic<bool> sleepAdvances_;
  mutable std::mutex mutex_;
  std::condition_variable waiterSeen_;
  std::vector<Waiter*> waiters_;
};

// Installs a virtual clock as the time source for its lifetime and then puts back the
// one that was there. Every sleeper and timed waiter on it must have ended by then.
class ScopedVirtualClock : public VirtualClock {
 public:
  explicit ScopedVirtualClock(uint64_t startMs = 0, int64_t wallTimeMs = 0, bool sleepAdvances = false);
  ~ScopedVirtualClock() override;

 private:
  TimeSource* previous_;
};

// nullptr puts back the real clock.
void SetTimeSource(TimeSource* source);
TimeSource& CurrentTimeSource();

// Milliseconds, wrapping at 2^32.
uint32_t timeGetTime();
void Sleep(uint32_t ms);
int64_t WallTimeMs();

}  // namespace platform
