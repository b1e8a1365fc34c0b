/*
 * Runs the screen shakes: ShakeFrames gives a type's offsets and ShakeFrameTime their duration.
 * Each kernel either redraws a saved picture shifted over black or, in 3D mode, moves the layer
 * list's camera while the frame thread draws. RunEffect brackets a kernel in software mode by
 * composing the scene, setting transitionRunning under ScreenLock, and afterwards clearing it and
 * composing again. Waits are sliced, so a quit or a closing application ends a shake early, and
 * every path puts the picture back at rest.
 */
#include "graphics/screen_shake.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "graphics/displaced_copy.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/live_effects.h"
#include "graphics/render_mode.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "shell/sliced_wait.h"
#include "shell/system_data.h"

namespace {

// Both waits count from the frame's start t0, so a camera frame lasts at least this long even when
// its frame time is shorter.
constexpr uint32_t kCameraFrameMs = 15;

bool QuitOrClosing() { return theSystemData.QuitRequested == 1 || theSystemData.AppClosing == 1; }

// Types 1 to 4 have four frames and the patterns twelve; ShakeFrameTime divides a whole-shake
// length by this.
size_t FrameCount(int32_t type) { return type <= 4 ? 4 : 12; }

// The twelve pattern offsets at amplitudes f and g; type 5 passes half the amplitudes of type 6.
std::vector<ShakeOffset> PatternFrames(int64_t f, int64_t g) {
  return {{-f, -f}, {f, -f}, {-f, f}, {f, f}, {-g, -g}, {f, f},
          {f, -f},  {-f, -f}, {-f, g}, {0, -f}, {-g, f}, {f, -f}};
}

// Without layers the scene is the opaque black the compositor draws on.
void ComposeScene(classWindow& window) {
  std::lock_guard lock(ScreenLock);
  if (window.layers) {
    window.layers->Compose(window.newScreen, kWholeScreen, 0);
  } else {
    window.newScreen.Fill(0x000000);
  }
}

void ShowShifted(classWindow& window, const ScreenPlane& old, ShakeOffset offset) {
  // Black first, so the strip that the shift uncovers shows black and not the previous frame.
  window.currentScreen.Fill(0x000000);
  DrawDisplaced(window.currentScreen, old, kWholeScreen, offset.x, offset.y);
  window.PresentRect(nullptr);
}

// The frame thread draws only what changed, and a still scene under a moved camera has
// changed everywhere.
void SetCamera(classGraphicLayerList* list, ShakeOffset offset) {
  if (list == nullptr) return;
  std::lock_guard lock(ScreenLock);
  list->CameraX = static_cast<float>(offset.x);
  list->CameraY = static_cast<float>(offset.y);
  list->CameraZ = 0;
  list->InvalidateAll();
}

void RunSoftwareShake(classWindow& window, const std::vector<ShakeOffset>& frames, uint32_t frameMs) {
  // A copy of the picture at rest: every frame is drawn from it, and it is put back and shown
  // after the loop, also when a quit cut the loop short.
  const ScreenPlane old = window.currentScreen;
  for (const ShakeOffset& offset : frames) {
    const uint32_t t0 = platform::timeGetTime();
    ShowShifted(window, old, offset);
    if (!SleepUntilElapsed(t0, frameMs, QuitOrClosing)) break;
  }
  window.currentScreen = old;
  window.PresentRect(nullptr);
}

// A positive camera y moves the picture up, so the vertical offsets are mirrored against
// the software shake's.
void RunCameraShake(classWindow& window, const std::vector<ShakeOffset>& frames, uint32_t frameMs) {
  // Null when the layers are not a layer list; SetCamera then does nothing and the frames only
  // wait.
  auto* list = dynamic_cast<classGraphicLayerList*>(window.layers.get());
  TellLiveEffect(true);
  for (const ShakeOffset& offset : frames) {
    const uint32_t t0 = platform::timeGetTime();
    SetCamera(list, offset);
    // The frame thread draws during the first 15 ms; then the rest of the frame time.
    if (!SleepUntilElapsed(t0, kCameraFrameMs, QuitOrClosing) || !SleepUntilElapsed(t0, frameMs, QuitOrClosing)) {
      break;
    }
  }
  SetCamera(list, {0, 0});
  TellLiveEffect(false);
}

}  // namespace

std::vector<ShakeOffset> ShakeFrames(int32_t type, int32_t b) {
  // Widened first, so that -v exists for b = INT32_MIN and the offsets keep it exactly.
  const int64_t v = b;
  switch (type) {
    case 1:
      return {{0, v}, {0, -v}, {0, v}, {0, -v}};
    case 2:
      return {{v, 0}, {-v, 0}, {v, 0}, {-v, 0}};
    case 3:
      return {{v, -v}, {-v, v}, {v, -v}, {-v, v}};
    case 4:
      return {{-v, -v}, {v, v}, {-v, -v}, {v, v}};
    case 5:
      // Integer halves: b = 7 gives f = 3 and g = 1.
      return PatternFrames(b / 2, b / 2 / 2);
    case 6:
      return PatternFrames(b, b / 2);
    default:
      return {};
  }
}

uint32_t ShakeFrameTime(int32_t type, int32_t a, int32_t transitionWaitType) {
  // Here a is the whole shake: a = 100 over the 12 frames of type 5 gives 8 ms each; a below 1
  // counts as 1, giving 0 ms frames.
  if (transitionWaitType == 1) return static_cast<uint32_t>(std::max(a, 1)) / FrameCount(type);
  if (a >= 0) return static_cast<uint32_t>(a);
  return type <= 4 ? 100 : 50;
}

namespace {

// One kernel: the frames of its type at amplitude b, each lasting the frame time of a.
bool RunShakeKernel(classWindow& window, int32_t type, int32_t a, int32_t b) {
  const std::vector<ShakeOffset> frames = ShakeFrames(type, b);
  const uint32_t frameMs = ShakeFrameTime(type, a, theSystemData.TransitionWaitType);
  if (Direct3DMode()) {
    RunCameraShake(window, frames, frameMs);
  } else {
    RunSoftwareShake(window, frames, frameMs);
  }
  return true;
}

}  // namespace

bool ShakeVertical(classWindow& window, int32_t a, int32_t b) { return RunShakeKernel(window, 1, a, b); }
bool ShakeHorizontal(classWindow& window, int32_t a, int32_t b) { return RunShakeKernel(window, 2, a, b); }
bool ShakeDiagonalA(classWindow& window, int32_t a, int32_t b) { return RunShakeKernel(window, 3, a, b); }
bool ShakeDiagonalB(classWindow& window, int32_t a, int32_t b) { return RunShakeKernel(window, 4, a, b); }
bool ShakePatternA(classWindow& window, int32_t a, int32_t b) { return RunShakeKernel(window, 5, a, b); }
bool ShakePatternB(classWindow& window, int32_t a, int32_t b) { return RunShakeKernel(window, 6, a, b); }

bool RunEffect(classWindow& window, int32_t type, int32_t a, int32_t b) {
  using ShakeKernel = bool (*)(classWindow&, int32_t, int32_t);
  constexpr ShakeKernel kKernels[] = {ShakeVertical, ShakeHorizontal, ShakeDiagonalA,
                                      ShakeDiagonalB, ShakePatternA,  ShakePatternB};
  // Read once, so the setup and the cleanup below always match, even if the mode changes during
  // the shake.
  const bool software = !Direct3DMode();
  if (software) {
    ComposeScene(window);
    // ComposeScene takes ScreenLock itself, so this lock is taken only after it has returned.
    std::lock_guard lock(ScreenLock);
    window.transitionRunning = 1;
  }
  // Only 1..6 index the table, so kKernels[type - 1] is never read out of range.
  const bool known = type >= 1 && type <= static_cast<int32_t>(std::size(kKernels));
  // The order of the tests matters: a skipped transition, a window without layers or an unknown
  // type calls no kernel and gives false.
  const bool ran = theSystemData.TransitionSkip == 0 && window.layers && known && kKernels[type - 1](window, a, b);
  if (software) {
    window.transitionRunning = 0;
    ComposeScene(window);
    // The shake drew straight into currentScreen, so every layer is marked for the frame thread to
    // draw again.
    if (window.layers) window.layers->InvalidateAll();
  }
  return ran;
}
