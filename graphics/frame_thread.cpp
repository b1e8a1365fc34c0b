#include "graphics/frame_thread.h"

#include <utility>

#include "graphics/compositor_3d.h"
#include "graphics/direct3d.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "platform/core/clock.h"

namespace {

// The game thread waits for a requested capture to be cleared; a cycle that cannot draw
// the scene through the device still answers it (with nothing captured when the device
// cannot draw either).
void AnswerCaptureRequest(classGraphicLayerList* list) {
  if (list != nullptr && list->CaptureRequest) CaptureD3DFrame(*list);
}

// What the cycles remember between them.
struct CycleState {
  bool lastFrameIn3D = false;
  // A change seen in a cycle that could not draw it waits for the next frame drawn; so
  // does a change of what the last frame shown can tell, which asks for the whole frame.
  bool frameOwed = true;
  bool wholeFrameOwed = true;
  const classWindow* drawnWindow = nullptr;
};

// The scene, whole or where it changed since the last frame. The present also sees a
// frame that could not begin, so that a failing device is made anew. A window not made
// yet or already destroyed is not drawn; false then.
bool DrawFrame3D(classWindow& target, bool whole) {
  if (target.destroyed || !target.hwnd.load() || !target.layers) return false;
  auto* list = dynamic_cast<classGraphicLayerList*>(target.layers.get());
  if (target.transitionRunning) {
    if (list != nullptr) PrepareD3DTiles(*list);
    return false;
  }
  const platform::Rect changed = target.layers->Dirty();
  target.layers->ClearDirty();
  const platform::Rect* part = whole ? nullptr : &changed;
  const bool begun =
      list ? D3DBeginFrame(list->CameraX, list->CameraY, list->CameraZ, part) : D3DBeginFrame(0, 0, 0, part);
  if (begun) {
    target.layers->Compose(target.newScreen, kWholeScreen, kComposeDirect3D);
  } else {
    AnswerCaptureRequest(list);
  }
  D3DPresentFrame();
  return true;
}

// As in software drawing, a frame is drawn only when something changed since the last
// one: the scene (its dirty rectangle or an animation), a capture asked for, the device
// (made anew, or failed), or the window drawn to.
void DrawChangedFrame3D(classWindow& target, bool moved, CycleState& state) {
  auto* list = dynamic_cast<classGraphicLayerList*>(target.layers.get());
  const bool captureAsked = list != nullptr && list->CaptureRequest;
  // Nothing changed since the frame on screen: it is the capture, drawn already.
  const bool shownIsCurrent = !state.frameOwed && !moved && state.drawnWindow == &target && !D3DFrameNeeded();
  if (captureAsked && shownIsCurrent && D3DCaptureShownFrame()) {
    list->CaptureRequest = 0;
    return;
  }
  if (std::exchange(state.drawnWindow, &target) != &target || D3DFrameNeeded() || captureAsked) {
    state.wholeFrameOwed = true;
  }
  if (state.wholeFrameOwed || moved) state.frameOwed = true;
  if (state.frameOwed && DrawFrame3D(target, state.wholeFrameOwed)) state.frameOwed = state.wholeFrameOwed = false;
  state.lastFrameIn3D = true;
}

// The window's own planes were not drawn while the device drew, so the first frame
// without it draws the whole scene into them.
void DrawFrameGdi(classWindow& target, bool moved, CycleState& state) {
  const bool after3D = std::exchange(state.lastFrameIn3D, false);
  if (after3D && target.layers) target.layers->InvalidateAll();
  if (moved || after3D) target.UpdateScreen();
  AnswerCaptureRequest(dynamic_cast<classGraphicLayerList*>(target.layers.get()));
  // The device's first frame, whenever it comes, is drawn whole.
  state.wholeFrameOwed = true;
}

void RunCycle(classFrameThread& self, CycleState& state) {
  D3DServeDeviceRequest();
  classWindow* target = self.window;
  if (target == nullptr || target->updatesPaused) return;
  std::lock_guard lock(self.lock);
  const bool moved = self.TickWindow(*target);
  D3DApplyScreenMode();
  if (Direct3DMode() && theD3DDevice) {
    DrawChangedFrame3D(*target, moved, state);
  } else {
    DrawFrameGdi(*target, moved, state);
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
  CycleState state;
  while (!self.stop) {
    self.wake.Wait(self.period);
    if (self.stop) break;
    RunCycle(self, state);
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
