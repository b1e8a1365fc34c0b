/*
 * Every clock call goes to one time source: the installed one, or a real clock made on first use.
 * RealTimeSource reads steady_clock and system_clock. VirtualClock keeps its own millisecond
 * counter, which only Advance, or a sleep with sleepAdvances, moves. Each timed wait registers its
 * condition variable with the clock so that Advance can wake it. Between wakes it polls every real
 * millisecond and records the time it last saw, which AwaitWaiters counts. ScopedVirtualClock
 * installs itself for its lifetime and then restores the source that was there before.
 */
#include "platform/core/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {
namespace {

using std::chrono::milliseconds;

// Null selects the real clock; the pointer is atomic so any thread may read it while a test swaps
// it.
std::atomic<TimeSource*> currentSource{nullptr};

// Never destroyed: global objects built before it first ran (worker threads among
// them) still wait on the clock in their destructors at exit.
RealTimeSource& RealSource() {
  static RealTimeSource* real = new RealTimeSource;
  return *real;
}

constexpr milliseconds kVirtualPollSlice{1};
constexpr std::chrono::seconds kAwaitWaitersLimit{10};

}  // namespace

uint64_t RealTimeSource::NowMs() {
  const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<milliseconds>(sinceStart).count());
}

void RealTimeSource::SleepMs(uint32_t ms) { std::this_thread::sleep_for(milliseconds(ms)); }

int64_t RealTimeSource::WallTimeMs() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<milliseconds>(sinceEpoch).count();
}

bool RealTimeSource::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                               uint64_t deadlineMs, const std::function<bool()>& ready) {
  // The deadline counts from steady_clock's epoch, the same origin NowMs uses, so NowMs() + 50
  // lies 50 ms ahead.
  const std::chrono::steady_clock::time_point deadline{milliseconds(deadlineMs)};
  return cv.wait_until(lock, deadline, ready);
}

// Keeps a waiter on the clock's list for the length of one wait, so that Advance can
// wake it.
class VirtualClock::Registration {
 public:
  // seenMs starts at UINT64_MAX, so a new waiter matches no clock time in AwaitWaiters until it
  // calls Seen.
  Registration(VirtualClock& clock, std::condition_variable& cv) : clock_(clock), waiter_{&cv, UINT64_MAX} {
    std::lock_guard guard(clock_.mutex_);
    clock_.waiters_.push_back(&waiter_);
  }
  ~Registration() {
    std::lock_guard guard(clock_.mutex_);
    std::erase(clock_.waiters_, &waiter_);
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  void Seen(uint64_t nowMs) {
    {
      std::lock_guard guard(clock_.mutex_);
      waiter_.seenMs = nowMs;
    }
    // Wakes AwaitWaiters so it counts the waiters again.
    clock_.waiterSeen_.notify_all();
  }

 private:
  VirtualClock& clock_;
  Waiter waiter_;
};

VirtualClock::VirtualClock(uint64_t startMs, int64_t wallTimeMs, bool sleepAdvances)
    : nowMs_(startMs), wallOffsetMs_(wallTimeMs - static_cast<int64_t>(startMs)), sleepAdvances_(sleepAdvances) {}

uint64_t VirtualClock::NowMs() { return nowMs_.load(); }

void VirtualClock::SleepMs(uint32_t ms) {
  if (sleepAdvances_.load()) {
    Advance(ms);
    return;
  }
  // The predicate never holds, so the wait ends only when another thread has advanced the clock to
  // NowMs() + ms.
  std::mutex mutex;
  std::condition_variable cv;
  std::unique_lock lock(mutex);
  WaitUntil(lock, cv, NowMs() + ms, [] { return false; });
}

int64_t VirtualClock::WallTimeMs() { return static_cast<int64_t>(nowMs_.load()) + wallOffsetMs_.load(); }

bool VirtualClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadlineMs,
                             const std::function<bool()>& ready) {
  Registration registration(*this, cv);
  for (;;) {
    if (ready()) return true;
    const uint64_t now = NowMs();
    if (now >= deadlineMs) return false;
    // Recorded before waiting, so a test can tell that this waiter saw the current time and did
    // not end at it.
    registration.Seen(now);
    // A notification from Advance can slip in before this wait starts; the short slice
    // bounds what that costs.
    cv.wait_for(lock, kVirtualPollSlice);
  }
}

void VirtualClock::Advance(uint64_t ms) {
  std::lock_guard guard(mutex_);
  nowMs_.fetch_add(ms);
  for (Waiter* waiter : waiters_) waiter->cv->notify_all();
}

void VirtualClock::SetWallTimeMs(int64_t ms) { wallOffsetMs_.store(ms - static_cast<int64_t>(nowMs_.load())); }

void VirtualClock::SetSleepAdvances(bool sleepAdvances) { sleepAdvances_.store(sleepAdvances); }

bool VirtualClock::AwaitWaiters(size_t count) {
  std::unique_lock lock(mutex_);
  // A waiter that last saw a time before the latest Advance does not count until it looks again.
  return waiterSeen_.wait_for(lock, kAwaitWaitersLimit, [&] { return WaitersAt(nowMs_.load()) >= count; });
}

size_t VirtualClock::WaitersAt(uint64_t nowMs) const {
  // Callers hold mutex_, which also guards waiters_ and each seenMs.
  return static_cast<size_t>(
      std::count_if(waiters_.begin(), waiters_.end(), [&](const Waiter* waiter) { return waiter->seenMs == nowMs; }));
}

ScopedVirtualClock::ScopedVirtualClock(uint64_t startMs, int64_t wallTimeMs, bool sleepAdvances)
    : VirtualClock(startMs, wallTimeMs, sleepAdvances), previous_(&CurrentTimeSource()) {
  SetTimeSource(this);
}

ScopedVirtualClock::~ScopedVirtualClock() { SetTimeSource(previous_); }

void SetTimeSource(TimeSource* source) { currentSource.store(source); }

TimeSource& CurrentTimeSource() {
  TimeSource* source = currentSource.load();
  return source != nullptr ? *source : RealSource();
}

uint32_t timeGetTime() { return static_cast<uint32_t>(CurrentTimeSource().NowMs()); }

void Sleep(uint32_t ms) { CurrentTimeSource().SleepMs(ms); }

int64_t WallTimeMs() { return CurrentTimeSource().WallTimeMs(); }

}  // namespace platform
