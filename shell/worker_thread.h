#pragma once

// The holder every worker thread is built on: the thread, a stop flag the thread
// procedure polls, and a lock for the owning class. Stopping asks and waits with a
// bound; a thread that does not end in time is left running.
//
// Classes built on it derive from it or hold it as their first member, and their
// procedure casts the holder it receives back to them. The platform thread shares
// nothing with the holder, but the procedure gets the holder's address: an owner whose
// thread may outlive a timed-out wait must outlive that thread or end the process.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/core/sync.h"
#include "platform/core/thread.h"

class classThread {
 public:
  using Procedure = uint32_t (*)(classThread*);

  explicit classThread(Procedure procedure = nullptr);
  // Asks the thread to stop and waits at most 1000 ms, then lets it go.
  ~classThread();
  classThread(const classThread&) = delete;
  classThread& operator=(const classThread&) = delete;

  // Clears the stop flag and runs the procedure on a new thread. A thread that still
  // runs is let go first. False when no procedure is set or no thread could be created.
  bool Start();
  bool StartProc(Procedure newProcedure);
  // Sets the stop flag and waits at most timeoutMs for the thread; the thread stays
  // held either way.
  void Stop(uint32_t timeoutMs);

  // Null before the first start and after the destructor let it go.
  std::unique_ptr<platform::Thread> thread;
  // Never taken by the holder itself.
  platform::RecursiveLock lock;
  std::atomic<uint8_t> stop{0};
  Procedure procedure;
  uint32_t threadId = 0;

  // What the procedure of the last start returned, once its thread has ended; 0 before.
  uint32_t Result() const { return *result_; }

 private:
  // Shared with the thread, which may outlive its holder.
  std::shared_ptr<std::atomic<uint32_t>> result_ = std::make_shared<std::atomic<uint32_t>>(0);
};
