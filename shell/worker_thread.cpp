/*
 * Start gives every run a fresh result cell that the thread's lambda holds a share of, so a thread
 * that outlives its holder still writes to live memory. Stopping sets the flag, then joins with a
 * bound.
 */
#include "shell/worker_thread.h"

namespace {

constexpr uint32_t kDestroyWaitMs = 1000;

}  // namespace

classThread::classThread(Procedure procedure) : procedure(procedure) {}

classThread::~classThread() {
  stop = 1;
  if (thread) thread->Join(kDestroyWaitMs);
  thread.reset();
}

bool classThread::Start() {
  stop = 0;
  // Replaced before the procedure check, so Result reads 0 after any start, failed ones too.
  result_ = std::make_shared<std::atomic<uint32_t>>(0);
  if (procedure == nullptr) return false;
  if (!thread) thread = std::make_unique<platform::Thread>();
  if (!thread->Start([run = procedure, self = this, result = result_] { *result = run(self); })) {
    thread.reset();
    return false;
  }
  threadId = thread->Id();
  return true;
}

bool classThread::StartProc(Procedure newProcedure) {
  procedure = newProcedure;
  return Start();
}

void classThread::Stop(uint32_t timeoutMs) {
  stop = 1;
  if (thread) thread->Join(timeoutMs);
}
