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
class WindowLayers;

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

  // Under ScreenLock: ticks the window's layers by the time since their last tick.
  // Every tick is given the time from the tick before it.
  bool TickWindow(classWindow& target);
  // Any thread, before an animation of these layers starts or changes its speed: when
  // they are the window's and the cycles run, they are ticked up to now, so that the
  // change counts only from now on.
  void TickUpToNow(const WindowLayers& layers);

  // Signalled at the end of every tick that ran.
  platform::Event frameDone{false, false};
  // Cuts the wait between cycles short, so that a stop never waits for a period.
  platform::Event wake{false, false};
  std::atomic<uint32_t> period{kPeriodMs};
  // The window whose layers are ticked and drawn.
  std::atomic<classWindow*> window;
  // Written under ScreenLock: whether the thread's cycles run, and when the layers
  // were last ticked.
  std::atomic<bool> cycling{false};
  uint32_t lastTick = 0;
};

// Ticks and draws the scene every 16 ms.
extern classFrameThread theFrameThread;

// Re-entrant; the lock of theFrameThread. Lock order: hook dispatch, then this.
extern platform::RecursiveLock& ScreenLock;

bool FrameThreadStart();
// Asks the thread to stop and waits at most kStopWaitMs for it to end. False when it still
// runs: a cycle waits for ScreenLock, which a thread that did not end may hold, and what a
// cycle touches must then stay as it is until the process ends.
bool FrameThreadStop();
