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
// could not begin, so that a failing device is made anew.
void DrawFrame3D(classWindow& target) {
  if (!target.layers || target.transitionRunning) return;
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

// What one cycle leaves the next.
struct CycleState {
  uint32_t last;
  bool lastFrameIn3D;
};

// The window's own planes were not drawn while the device drew, so the first frame
// without it draws the whole scene into them.
void DrawFrameGdi(classWindow& target, bool moved, CycleState& state) {
  const bool after3D = std::exchange(state.lastFrameIn3D, false);
  if (after3D && target.layers) target.layers->InvalidateAll();
  if (moved || after3D) target.UpdateScreen();
  AnswerCaptureRequest(dynamic_cast<classGraphicLayerList*>(target.layers.get()));
}

void RunCycle(classFrameThread& self, uint32_t now, CycleState& state) {
  D3DServeDeviceRequest();
  classWindow* target = self.window;
  if (target == nullptr || target->updatesPaused) return;
  std::lock_guard lock(self.lock);
  const uint32_t elapsed = now - state.last;
  state.last = now;
  const bool moved = target->TickLayers(elapsed);
  D3DApplyScreenMode();
  if (Direct3DMode() && theD3DDevice) {
    DrawFrame3D(*target);
    state.lastFrameIn3D = true;
  } else {
    DrawFrameGdi(*target, moved, state);
  }
  self.frameDone.Set();
}

uint32_t FrameThreadProc(classThread* holder) {
  auto& self = static_cast<classFrameThread&>(*holder);
  CycleState state{platform::timeGetTime(), false};
  while (!self.stop) {
    const uint32_t now = platform::timeGetTime();
    self.wake.Wait(self.period);
    if (self.stop) break;
    RunCycle(self, now, state);
  }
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

bool FrameThreadStart() {
  theFrameThread.wake.Reset();
  theFrameThread.Start();
  return true;
}

bool FrameThreadStop() { return StopAndWait(theFrameThread, classFrameThread::kStopWaitMs); }
