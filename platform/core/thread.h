#pragma once

// A thread that is waited for with a bound and left running, never killed, when it
// does not end in time.

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

class Thread {
 public:
  Thread() = default;
  // Detaches a thread that is still attached; the owner decides how long to wait.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs body on a new thread, detaching the one started before if it is still
  // attached. False when no thread could be created.
  bool Start(std::function<void()> body);
  // Waits at most ms on the time source (INFINITE: for ever) for the thread to end.
  // True when it has ended (it is then joined); on time-out it is detached and left
  // to run. True as well when no thread was started.
  bool Join(uint32_t ms);
  bool Running() const;
  // Unique within the process; 0 before the first start.
  uint32_t Id() const { return id_; }

 private:
  struct Shared;

  // What the running thread touches; the thread keeps its own reference, so the
  // Thread object may go while it still runs.
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  uint32_t id_ = 0;
};

}  // namespace platform
