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

#include <cstdint>
#include <memory>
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

// The pacing sleeps never longer than this at a time, so that a request ends a
// transition within it.
constexpr uint32_t kTransitionSleepSliceMs = 100;

enum class TransitionPacingKind : uint8_t {
  // The duration is the time of one step.
  FrameBased,
  // The duration is the total; late steps are dropped instead of slowing down.
  TimeBased,
};

// The clock of one transition: its start T, the start t0 of the step being drawn, and
// the sleeps. Clock differences are unsigned 32-bit, so the wrap of timeGetTime is
// harmless; due times and rests are 64-bit and signed.
class TransitionPacing {
 public:
  TransitionPacing(TransitionPacingKind kind, int64_t duration);

  TransitionPacingKind Kind() const { return kind_; }
  bool TimeBased() const { return kind_ == TransitionPacingKind::TimeBased; }
  // The step time (frame based) or the total (time based), never below 0.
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

  // The common end of step k of n (from 0), once it is drawn. Frame based: present, then
  // sleep the rest of the step time. Time based: when its due time lies ahead, present
  // and sleep until then; otherwise present nothing (the next present shows its pixels).
  // Returns whether present was called.
  template <typename Present>
  bool EndStep(int64_t k, int64_t n, Present&& present) const {
    if (!TimeBased()) {
      present();
      SleepRestOfStep(duration_);
      return true;
    }
    const int64_t due = DueTime(k, n);
    if (!Ahead(due)) return false;
    present();
    SleepUntil(due);
    return true;
  }

 private:
  TransitionPacingKind kind_;
  int64_t duration_;
  uint32_t start_ = 0;
  uint32_t stepStart_ = 0;
};

// Sleeps ms (nothing for 0 or less) in slices of at most kTransitionSleepSliceMs, ending
// early once a request flag (quit, load, title, closing) is set.
void TransitionSleep(int64_t ms);

// What a kernel gets: the window with its screens and layers, the rectangle, the
// duration and its pacing, the rule picture of the rule kernels.
struct TransitionRun {
  classWindow& window;
  classGraphicLayerList& layers;
  // Clamped to the window; empty (right <= left or bottom <= top) draws nothing in
  // software but still paces. The 3D paths cover the whole screen whatever it is.
  platform::Rect rect;
  // After the type's default and the effect-quality scaling; never below 0.
  int32_t duration;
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
  // layer's planes and its tiles over them, and marked for the next frame.
  void Update(const ScreenPlane& picture, const ScreenPlane& mask, std::span<const platform::Rect> rects);
  // Transparency 0 (old picture opaque) to 1000 (gone); position in window pixels. The
  // layer covers the screen, so the next frame draws it whole.
  void SetTransparency(double t);
  void SetPosition(double x, double y);

 private:
  // Opaque at (0, 0), visible, and the freeze lifted; under ScreenLock.
  void Show();

  TransitionRun& run_;
  classGraphicLayer* layer_ = nullptr;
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
