#pragma once

// Re-entrant locks and events with timed waits on the time source.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_TIMEOUT = 258;
constexpr uint32_t INFINITE = 0xFFFFFFFF;

// Waits on cv (lock held) until ready() holds or ms have passed on the time source;
// INFINITE waits for ready() alone and 0 only asks. Returns ready().
bool TimedWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
               const std::function<bool()>& ready);

class RecursiveLock {
 public:
  RecursiveLock() = default;
  RecursiveLock(const RecursiveLock&) = delete;
  RecursiveLock& operator=(const RecursiveLock&) = delete;

  void Lock();
  void Unlock();
  bool TryLock();
  bool HeldByThisThread() const;

  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

 private:
  void TakeOwnership();

  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  uint32_t depth_ = 0;
};

class Event {
 public:
  // An auto-reset event lets one waiter through per Set and is reset by it; a
  // manual-reset event lets every waiter through until Reset.
  Event(bool manualReset, bool initiallySet);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const { return set_.load(); }
  // WAIT_OBJECT_0 or WAIT_TIMEOUT. A manual-reset event that is set lets the caller
  // through without its lock, so a gate passed at every step costs one atomic load.
  uint32_t Wait(uint32_t ms) {
    if (manualReset_ && set_.load()) return WAIT_OBJECT_0;
    return WaitLocked(ms);
  }

 private:
  uint32_t WaitLocked(uint32_t ms);

  const bool manualReset_;
  // Written under mutex_, so that a waiter cannot miss a Set between its look and its
  // sleep; read without it on the open path.
  std::atomic<bool> set_;
  std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace platform
