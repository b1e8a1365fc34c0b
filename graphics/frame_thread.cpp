#include "graphics/frame_thread.h"

#include "graphics/render_mode.h"
#include "platform/core/clock.h"
#include "shell/global_objects.h"

namespace {

void RunCycle(classFrameThread& self, uint32_t now, uint32_t& last) {
  classWindow* target = self.window;
  if (target == nullptr || target->updatesPaused) return;
  std::lock_guard lock(self.lock);
  const uint32_t elapsed = now - last;
  last = now;
  if (Direct3DMode()) {
    target->TickLayers(elapsed);
    target->UpdateScreen();
  } else if (target->TickLayers(elapsed)) {
    target->UpdateScreen();
  }
  self.frameDone.Set();
}

uint32_t FrameThreadProc(classThread* holder) {
  auto& self = static_cast<classFrameThread&>(*holder);
  uint32_t last = platform::timeGetTime();
  while (!self.stop) {
    const uint32_t now = platform::timeGetTime();
    self.wake.Wait(self.period);
    if (self.stop) break;
    RunCycle(self, now, last);
  }
  return 0;
}

void StopAndJoin(classFrameThread& self) {
  self.stop = 1;
  self.wake.Set();
  if (self.thread) self.thread->Join(platform::INFINITE);
}

}  // namespace

classFrameThread::classFrameThread(classWindow* target) : classThread(FrameThreadProc), window(target) {}

classFrameThread::~classFrameThread() { StopAndJoin(*this); }

void classFrameThread::WaitFrame() {
  frameDone.Wait(period);
  std::lock_guard pass(lock);
}

bool FrameThreadStart() {
  theFrameThread.wake.Reset();
  theFrameThread.Start();
  return true;
}

bool FrameThreadStop() {
  StopAndJoin(theFrameThread);
  return true;
}
