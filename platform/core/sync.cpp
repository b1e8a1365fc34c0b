/*
 * Builds bounded waits, a re-entrant lock and events on a standard mutex and condition variable.
 * TimedWait turns a millisecond bound into a deadline on the time source, and Event's locked wait
 * goes through it. RecursiveLock keeps an owner id and a nesting depth beside its mutex, so that a
 * thread can ask whether it holds the lock.
 */
#include "platform/core/sync.h"

#include "platform/core/clock.h"

namespace platform {

bool TimedWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
               const std::function<bool()>& ready) {
  if (ms == INFINITE) {
    cv.wait(lock, ready);
    return true;
  }
  if (ms == 0) return ready();
  TimeSource& source = CurrentTimeSource();
  // The deadline is counted on the same source that WaitUntil reads, so both agree on when ms have
  // passed.
  return source.WaitUntil(lock, cv, source.NowMs() + ms, ready);
}

void RecursiveLock::Lock() {
  mutex_.lock();
  TakeOwnership();
}

bool RecursiveLock::TryLock() {
  if (!mutex_.try_lock()) return false;
  TakeOwnership();
  return true;
}

void RecursiveLock::TakeOwnership() {
  owner_.store(std::this_thread::get_id());
  ++depth_;
}

void RecursiveLock::Unlock() {
  // depth_ is only touched while the mutex is held. The owner is cleared only when the outermost
  // hold ends: after two Locks, the first Unlock leaves it set.
  if (--depth_ == 0) owner_.store(std::thread::id());
  mutex_.unlock();
}

bool RecursiveLock::HeldByThisThread() const { return owner_.load() == std::this_thread::get_id(); }

Event::Event(bool manualReset, bool initiallySet) : manualReset_(manualReset), set_(initiallySet) {}

void Event::Set() {
  // Notified under the lock: a waiter let through may destroy the event at once.
  std::lock_guard guard(mutex_);
  set_ = true;
  // Every waiter looks; with auto-reset the first one through resets the event.
  cv_.notify_all();
}

void Event::Reset() {
  std::lock_guard guard(mutex_);
  set_ = false;
}

uint32_t Event::WaitLocked(uint32_t ms) {
  std::unique_lock lock(mutex_);
  // Consuming an auto-reset event happens under the same lock as the look, so two waiters cannot
  // both take one Set.
  if (!TimedWait(lock, cv_, ms, [this] { return set_.load(); })) return WAIT_TIMEOUT;
  if (!manualReset_) set_ = false;
  return WAIT_OBJECT_0;
}

}  // namespace platform
