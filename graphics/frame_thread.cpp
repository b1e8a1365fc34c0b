#include "graphics/frame_thread.h"

#include "graphics/direct3d.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "platform/core/clock.h"
#include "shell/global_objects.h"

namespace {

// Every cycle: the whole scene, whatever changed. The present also sees a frame that
// could not begin, so that a failing device is made anew.
void DrawFrame3D(classWindow& target) {
  if (!target.layers || target.transitionRunning) return;
  target.layers->ClearDirty();
  const auto* list = dynamic_cast<const classGraphicLayerList*>(target.layers.get());
  const bool begun = list ? D3DBeginFrame(list->CameraX, list->CameraY, list->CameraZ) : D3DBeginFrame(0, 0, 0);
  if (begun) target.layers->Compose(target.newScreen, kWholeScreen, kComposeDirect3D);
  D3DPresentFrame();
}

void RunCycle(classFrameThread& self, uint32_t now, uint32_t& last) {
  D3DServeDeviceRequest();
  classWindow* target = self.window;
  if (target == nullptr || target->updatesPaused) return;
  std::lock_guard lock(self.lock);
  const uint32_t elapsed = now - last;
  last = now;
  const bool moved = target->TickLayers(elapsed);
  D3DApplyScreenMode();
  if (Direct3DMode() && theD3DDevice) {
    DrawFrame3D(*target);
  } else if (moved || Direct3DMode() || theDirect3D) {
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
  D3DReleaseOnFrameThreadExit();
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
