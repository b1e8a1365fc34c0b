#include "graphics/frame_thread.h"

#include <utility>

#include "graphics/compositor_3d.h"
#include "graphics/direct3d.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "platform/core/clock.h"
#include "shell/global_objects.h"

namespace {

// The game thread waits for a requested capture to be cleared; a cycle that cannot draw
// the scene through the device still answers it (with nothing captured when the device
// cannot draw either).
void AnswerCaptureRequest(classGraphicLayerList* list) {
  if (list != nullptr && list->CaptureRequest) CaptureD3DFrame(*list);
}

// Every cycle: the whole scene, whatever changed. The present also sees a frame that
// could not begin, so that a failing device is made anew. A window not made yet or
// already destroyed is not drawn.
void DrawFrame3D(classWindow& target) {
  if (target.destroyed || !target.hwnd.load() || !target.layers || target.transitionRunning) return;
  target.layers->ClearDirty();
  auto* list = dynamic_cast<classGraphicLayerList*>(target.layers.get());
  const bool begun = list ? D3DBeginFrame(list->CameraX, list->CameraY, list->CameraZ) : D3DBeginFrame(0, 0, 0);
  if (begun) {
    target.layers->Compose(target.newScreen, kWholeScreen, kComposeDirect3D);
  } else {
    AnswerCaptureRequest(list);
  }
  D3DPresentFrame();
}

// The window's own planes were not drawn while the device drew, so the first frame
// without it draws the whole scene into them.
void DrawFrameGdi(classWindow& target, bool moved, bool& lastFrameIn3D) {
  const bool after3D = std::exchange(lastFrameIn3D, false);
  if (after3D && target.layers) target.layers->InvalidateAll();
  if (moved || after3D) target.UpdateScreen();
  AnswerCaptureRequest(dynamic_cast<classGraphicLayerList*>(target.layers.get()));
}

void RunCycle(classFrameThread& self, bool& lastFrameIn3D) {
  D3DServeDeviceRequest();
  classWindow* target = self.window;
  if (target == nullptr || target->updatesPaused) return;
  std::lock_guard lock(self.lock);
  const bool moved = self.TickWindow(*target);
  D3DApplyScreenMode();
  if (Direct3DMode() && theD3DDevice) {
    DrawFrame3D(*target);
    lastFrameIn3D = true;
  } else {
    DrawFrameGdi(*target, moved, lastFrameIn3D);
  }
  self.frameDone.Set();
}

// The clock starts with the cycles and stops with them.
void SetCycling(classFrameThread& self, bool on) {
  std::lock_guard lock(self.lock);
  self.cycling = on;
  self.lastTick = platform::timeGetTime();
}

uint32_t FrameThreadProc(classThread* holder) {
  auto& self = static_cast<classFrameThread&>(*holder);
  SetCycling(self, true);
  bool lastFrameIn3D = false;
  while (!self.stop) {
    self.wake.Wait(self.period);
    if (self.stop) break;
    RunCycle(self, lastFrameIn3D);
  }
  SetCycling(self, false);
  D3DReleaseOnFrameThreadExit();
  return 0;
}

// True once the thread has ended, or when there is none.
bool StopAndWait(classFrameThread& self, uint32_t ms) {
  self.stop = 1;
  self.wake.Set();
  return !self.thread || self.thread->Join(ms);
}

}  // namespace

classFrameThread::classFrameThread(classWindow* target) : classThread(FrameThreadProc), window(target) {}

// Shutdown has stopped the thread by now, or ended the process when it could not; a
// thread let go here would go on using this object after it is gone.
classFrameThread::~classFrameThread() { StopAndWait(*this, platform::INFINITE); }

void classFrameThread::WaitFrame() {
  frameDone.Wait(period);
  std::lock_guard pass(lock);
}

// The time is read once the lock is held, so that a wait for it goes to this tick and
// not to the next, which may be the first of a motion started meanwhile.
bool classFrameThread::TickWindow(classWindow& target) {
  std::lock_guard hold(lock);
  const uint32_t now = platform::timeGetTime();
  const uint32_t elapsed = now - lastTick;
  lastTick = now;
  return target.TickLayers(elapsed);
}

// A paused window hands the whole pause to its first tick after it.
void classFrameThread::TickUpToNow(const WindowLayers& layers) {
  std::lock_guard hold(lock);
  classWindow* target = window;
  if (!cycling || target == nullptr || target->updatesPaused || target->layers.get() != &layers) return;
  TickWindow(*target);
}

bool FrameThreadStart() {
  theFrameThread.wake.Reset();
  theFrameThread.Start();
  return true;
}

bool FrameThreadStop() { return StopAndWait(theFrameThread, classFrameThread::kStopWaitMs); }
