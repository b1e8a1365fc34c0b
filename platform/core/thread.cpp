/*
 * Runs one body per Start on a std::thread and lets Join wait for it with a bound. The thread's
 * wrapper sets a done flag under a mutex in a Shared block that both the thread and the Thread
 * object hold, so Join and Running can look at it without joining.
 */
#include "platform/core/thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "platform/core/sync.h"

namespace platform {

struct Thread::Shared {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

namespace {

std::atomic<uint32_t> lastThreadId{0};

}  // namespace

Thread::~Thread() {
  if (thread_.joinable()) thread_.detach();
}

bool Thread::Start(std::function<void()> body) {
  // Assigning to a std::thread that is still joinable terminates the process, so an earlier run is
  // let go first.
  if (thread_.joinable()) thread_.detach();
  auto shared = std::make_shared<Shared>();
  try {
    thread_ = std::thread([shared, body = std::move(body)] {
      body();
      std::lock_guard guard(shared->mutex);
      shared->done = true;
      shared->ended.notify_all();
    });
  } catch (const std::system_error&) {
    shared_.reset();
    return false;
  }
  shared_ = std::move(shared);
  id_ = lastThreadId.fetch_add(1) + 1;
  return true;
}

bool Thread::Join(uint32_t ms) {
  if (!shared_) return true;
  bool ended;
  {
    std::unique_lock lock(shared_->mutex);
    // Waiting on the done flag, not on join, is what gives the bound. The join below then only
    // collects a thread that has already finished its body.
    ended = TimedWait(lock, shared_->ended, ms, [this] { return shared_->done; });
  }
  if (thread_.joinable()) {
    if (ended) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
  return ended;
}

bool Thread::Running() const {
  if (!shared_) return false;
  std::lock_guard guard(shared_->mutex);
  return !shared_->done;
}

}  // namespace platform
