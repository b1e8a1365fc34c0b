#pragma once

// The clock of everything that moves on screen: every period it advances the layers'
// animations by the time that passed and redraws the window it drives. Its lock is
// ScreenLock, which makes each tick and draw atomic against the game thread's changes
// to the scene.

#include <atomic>
#include <cstdint>

#include "platform/core/sync.h"
#include "shell/worker_thread.h"

class classWindow;

class classFrameThread : public classThread {
 public:
  static constexpr uint32_t kPeriodMs = 16;
  // How long FrameThreadStop waits for the thread to end.
  static constexpr uint32_t kStopWaitMs = 1000;

  explicit classFrameThread(classWindow* target);
  ~classFrameThread();

  // Lets a frame pass: waits at most one period for the end of a tick, then passes
  // through ScreenLock, so no tick is in progress at the return.
  void WaitFrame();

  // Signalled at the end of every tick that ran.
  platform::Event frameDone{false, false};
  // Cuts the wait between cycles short, so that a stop never waits for a period.
  platform::Event wake{false, false};
  std::atomic<uint32_t> period{kPeriodMs};
  // The window whose layers are ticked and drawn.
  std::atomic<classWindow*> window;
};

// Re-entrant; the lock of theFrameThread. Lock order: hook dispatch, then this.
extern platform::RecursiveLock& ScreenLock;

bool FrameThreadStart();
// Asks the thread to stop and waits at most kStopWaitMs for it to end. False when it still
// runs: a cycle waits for ScreenLock, which a thread that did not end may hold, and what a
// cycle touches must then stay as it is until the process ends.
bool FrameThreadStop();
