#pragma once

// Transitions from the frozen picture to the newly composed scene. They run on the game
// thread and block it until they end.
//
// Software: the old picture is the window's currentScreen as the freeze left it, the new
// one its newScreen, composed before the kernel starts. A kernel writes currentScreen
// (from a copy of the old picture when it reads old pixels while writing) and presents
// it itself; transitionRunning keeps the frame thread's screen updates idle meanwhile.
// 3D: the frame thread keeps drawing the live scene every period, and a kernel shows the
// frame captured at the freeze on the transition layer above it and animates that layer.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>

#include "graphics/screen_plane.h"
#include "platform/ui/window_messages.h"

class classWindow;
class classGraphicLayer;
class classGraphicLayerList;
class classSurface;

// Transition types 1..32 and rule types 1..2.
constexpr int32_t kTransitionTypeCount = 32;
constexpr int32_t kRuleTransitionHard = 1;
constexpr int32_t kRuleTransitionSoft = 2;

enum class TransitionPacingKind : uint8_t {
  // The duration is the time of one step.
  FrameBased,
  // The duration is the total; late steps are dropped instead of slowing down.
  TimeBased,
};

// The clock of one transition and its one duration: its start T, the start t0 of the
// step being drawn, and the sleeps, which end early once a request flag is set. Clock
// differences are unsigned 32-bit, so the wrap of timeGetTime is harmless; due times
// and rests are 64-bit and signed.
class TransitionPacing {
 public:
  TransitionPacing(TransitionPacingKind kind, int64_t duration);

  TransitionPacingKind Kind() const { return kind_; }
  bool TimeBased() const { return kind_ == TransitionPacingKind::TimeBased; }
  // The step time (frame based) or the total (time based), after the type's default
  // and the effect-quality scaling; never below 0.
  int64_t Duration() const { return duration_; }

  // T, once before the first step.
  void Start();
  // t0, at the beginning of each step.
  void BeginStep();
  uint32_t SinceStart() const;
  uint32_t SinceStep() const;

  // Step k of n is due at k x duration / n after T.
  int64_t DueTime(int64_t k, int64_t n) const;
  // Whether a step due dueMs after T still lies ahead (dueMs > now - T).
  bool Ahead(int64_t dueMs) const;
  // Sleeps stepMs - (now - t0) when that is positive.
  void SleepRestOfStep(int64_t stepMs) const;
  // Sleeps dueMs - (now - T) when that is positive.
  void SleepUntil(int64_t dueMs) const;
  // The same, ending early also once stop holds (asked before each slice).
  void SleepUntil(int64_t dueMs, const std::function<bool()>& stop) const;

  // From now on frame-based steps end on a schedule that adds up their times from T,
  // and a step that ends after it presents nothing: it is merged into the next, which
  // then sleeps only what is left of both, as late time-based steps are dropped. For
  // renderings whose steps may wait for the device; the software path keeps each
  // step's time.
  void MergeLateSteps() { merging_ = true; }
  // How long after its time the last step ended: after its due time (time based) or
  // the schedule (merged); 0 when on time and for steps that each keep their time.
  int64_t LateMs() const { return lateMs_; }

  // The end of a drawn step that lasts stepMs (frame based) or is due dueMs after T
  // (time based). Frame based: present, then sleep the rest of the step (merged: the
  // rest of the schedule). Time based: when its due time lies ahead, present and sleep
  // until then. A late step presents nothing; the next present shows its pixels.
  // Returns whether present was called.
  template <typename Present>
  bool EndStep(int64_t stepMs, int64_t dueMs, Present&& present) {
    if (!TimeBased() && !merging_) {
      present();
      SleepRestOfStep(stepMs);
      return true;
    }
    if (!TimeBased()) {
      scheduledMs_ += std::max<int64_t>(stepMs, 0);
      dueMs = scheduledMs_;
    }
    lateMs_ = std::max<int64_t>(static_cast<int64_t>(SinceStart()) - dueMs, 0);
    if (!Ahead(dueMs)) return false;
    present();
    SleepUntil(dueMs);
    return true;
  }

 private:
  TransitionPacingKind kind_;
  int64_t duration_;
  bool merging_ = false;
  uint32_t start_ = 0;
  uint32_t stepStart_ = 0;
  int64_t scheduledMs_ = 0;
  int64_t lateMs_ = 0;
};

// What a kernel gets: the window with its screens and layers, the rectangle, the
// duration and its pacing, the rule picture of the rule kernels.
struct TransitionRun {
  classWindow& window;
  classGraphicLayerList& layers;
  // Clamped to the window; empty (right <= left or bottom <= top) draws nothing in
  // software but still paces. The 3D paths cover the whole screen whatever it is.
  platform::Rect rect;
  TransitionPacing& pacing;
  // The rule kernels' picture, read top-down at window positions; null for the others.
  const classSurface* rule = nullptr;

  int32_t Width() const { return rect.right - rect.left; }
  int32_t Height() const { return rect.bottom - rect.top; }
  bool Empty() const { return Width() <= 0 || Height() <= 0; }
  // Whether the 3D path runs: 3D mode with a device. Kernels whose steps copy and blend
  // the pictures then draw them on the transition layer's picture (TransitionCanvas).
  bool Direct3D() const;
  // After each step: a request flag, the player's skip request, and on the software path
  // also transitionRunning cleared by someone else.
  bool ShouldStop(bool softwarePath) const;
  // Software: shows the rectangle, or the whole window.
  void PresentRect() const;
  void PresentAll() const;
  // With a particle effect on, newScreen composed again over the whole window, so that
  // the particles go on moving in the new picture.
  void RecomposeForParticles();
  // Software: shows one band of the rectangle.
  void PresentBand(const platform::Rect& band) const;
  // The end of a drawn step through the pacing (TransitionPacing::EndStep): what is
  // shown is the rectangle, or with frame-based pacing the bands when given.
  void EndStep(int64_t stepMs, int64_t dueMs, std::initializer_list<platform::Rect> bands = {});
};

// A kernel runs one transition to its end or until ShouldStop; always true.
using TransitionKernel = bool (*)(TransitionRun& run);

// The kernel of a transition type 1..32; null for any other type and for a type whose
// kernel is not there (the screen then cuts to the new scene).
TransitionKernel TransitionKernelFor(int32_t type);

// The transition layer of a 3D path. Found or made when constructed, deleted under
// ScreenLock when it goes, on every return of the kernel.
class TransitionLayer {
 public:
  explicit TransitionLayer(TransitionRun& run);
  ~TransitionLayer();
  TransitionLayer(const TransitionLayer&) = delete;
  TransitionLayer& operator=(const TransitionLayer&) = delete;

  // The captured frame into the layer's tiles; a mask of the window's size (low byte of
  // each pixel) into their alpha with rule mode 1 (threshold) or 2 (soft), or without a
  // mask rule mode 0 and opaque alpha; then the layer shown opaque at (0, 0) and the
  // freeze lifted so that the frame thread draws the new scene beneath it. False when
  // the layer or its picture could not be made: the kernel then ends as if stopped.
  bool Load(const ScreenPlane* mask, uint32_t ruleMode);
  // For kernels that draw their steps on the layer's picture: the captured frame into
  // picture (window size, black where the capture does not reach) and into the layer as
  // a masked picture whose mask is opaque, rule mode 0; then shown and the freeze lifted
  // as by Load. False as for Load.
  bool LoadPicture(ScreenPlane& picture);
  // The rectangles of picture and mask (low byte: 0 opaque .. 0xFF clear) into the
  // layer's planes and its tiles over them, and marked for the next frame. After the
  // first, only once the frame thread has presented a frame since the last (or while
  // its cycles do not run): false, with nothing done, before that.
  bool Update(const ScreenPlane& picture, const ScreenPlane& mask, std::span<const platform::Rect> rects);
  // Transparency 0 (old picture opaque) to 1000 (gone); position in window pixels. The
  // layer covers the screen, so the next frame draws it whole.
  void SetTransparency(double t);
  void SetPosition(double x, double y);

 private:
  // Opaque at (0, 0), visible, and the freeze lifted; under ScreenLock.
  void Show();
  // The first change of the layer wakes the frame thread, so that the transition's
  // first step reaches the screen now rather than at the thread's next period.
  void WakeForFirstChange();

  TransitionRun& run_;
  classGraphicLayer* layer_ = nullptr;
  // D3DFramesPresented at the last Update; none before the first.
  std::optional<uint64_t> framesAtUpdate_;
  bool changed_ = false;
};

// The type's default step time or duration (frame-based table); 1000 outside 1..32.
int32_t TransitionDefaultDuration(int32_t type);

// The game window's entry points. RunTransition runs type 1..32 (duration < 0: the
// type's default; rect null: the whole window) and RunUserTransition rule type 1 or 2
// with the caller's rule picture over a total duration (negative counts as 0). Both
// lift the freeze and leave the whole screen invalid; RunUserTransition also updates it
// at once. They return the kernel's result, false when none ran.
bool RunTransition(classWindow& window, int32_t type, int32_t duration, const platform::Rect* rect);
bool RunUserTransition(classWindow& window, int32_t type, const classSurface* rule, int32_t duration,
                       const platform::Rect* rect);
