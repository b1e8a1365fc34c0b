#pragma once

// What the sweeping transition kernels share: 64-bit saturated arithmetic for their step
// sizes and due times, the bands they copy along either axis, and the strip halving by
// effect quality.

#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/transition.h"
#include "platform/ui/window_messages.h"

// A horizontal member moves along x, a vertical one along y.
enum class SweepAxis : uint8_t { X, Y };

// Products of durations, extents and step counts saturate instead of wrapping.
int64_t SaturatedProduct(int64_t a, int64_t b);
// a / b, 0 for a divisor of 0 or less.
int64_t DivideOrZero(int64_t a, int64_t b);
// ceil(a / b) for a >= 0 and b > 0; 0 otherwise.
int64_t CeilDivide(int64_t a, int64_t b);

// The rectangle's extent along the axis; 0 when it is empty or inverted.
int64_t ExtentAlong(const platform::Rect& rect, SweepAxis axis);
// The rectangle's first position along the axis.
int64_t StartAlong(const platform::Rect& rect, SweepAxis axis);
// The part of the rectangle between from and to along the axis, whole across it; empty
// when they leave nothing of it.
platform::Rect BandOf(const platform::Rect& rect, SweepAxis axis, int64_t from, int64_t to);
// Every pixel of a and b.
platform::Rect Intersection(const platform::Rect& a, const platform::Rect& b);

// The rectangle moved by dx, dy, saturated at the i32 limits.
platform::Rect Shifted(const platform::Rect& rect, int64_t dx, int64_t dy);
// Draws the area's own pixels of old into the picture on screen, moved by dx, dy and
// clipped to the area: what leaves the area is gone, nothing from outside comes in.
void DrawOldWithin(TransitionRun& run, const ScreenPlane& old, const platform::Rect& area, int64_t dx, int64_t dy);
// Copies the band of the new picture into the picture on screen.
void CopyNew(TransitionRun& run, const platform::Rect& band);
// Shows one band in software; nothing in 3D.
void PresentBand(const TransitionRun& run, const platform::Rect& band);

// Where the steps of the kernels that copy, blend and move parts of the pictures land,
// one kernel code for both paths. Software: the picture on screen, currentScreen, from
// newScreen. 3D: the transition layer's picture, the frame captured at the freeze, with
// a mask (0 opaque .. 0xFF clear) over the live scene the frame thread draws beneath:
// copying new clears the mask there, a blend of weight L sets it to L, and the old
// picture drawn displaced moves picture and mask. EndStep hands a step's changes to the
// layer's tiles.
class TransitionCanvas {
 public:
  // keepOld: the kernel reads the old picture while it draws (Old()).
  TransitionCanvas(TransitionRun& run, bool keepOld);
  TransitionCanvas(const TransitionCanvas&) = delete;
  TransitionCanvas& operator=(const TransitionCanvas&) = delete;

  // False when the 3D layer could not be made: the kernel then ends as if stopped.
  bool Ready() const { return ready_; }
  bool Direct3D() const { return layer_.has_value(); }
  // The picture as the transition began: a copy of currentScreen, or the captured frame.
  const ScreenPlane& Old() const { return old_; }
  // The plane a step writes: currentScreen, or in 3D the layer's mask.
  ScreenPlane& Target();

  void CopyNew(const platform::Rect& band);
  // The area's own old pixels moved by dx, dy and clipped to it, as DrawOldWithin.
  void DrawOldWithin(const platform::Rect& area, int64_t dx, int64_t dy);
  // A rectangle the step wrote through Target().
  void Mark(const platform::Rect& rect);
  // 3D: the rectangles marked since the last step into the layer. Software: nothing;
  // the kernel presents.
  void EndStep();
  // After each step, as TransitionRun::ShouldStop of the path that runs.
  bool ShouldStop() const;

 private:
  TransitionRun& run_;
  std::optional<TransitionLayer> layer_;
  bool ready_ = true;
  ScreenPlane old_;
  ScreenPlane picture_;
  ScreenPlane mask_;
  // The marked spans of each band of 32 rows (the tiles' rows), so that a diagonal step
  // refreshes the tiles along it and not those of its bounding box.
  std::vector<std::vector<platform::Rect>> changed_;
};

// The effect quality the kernels read: TransitionMode 0, 1 or 2, any other value as 2.
int32_t EffectQuality();

// Halving of step time and strip width while the step time exceeds the quality's limit
// (66, 33 or 16 ms) and the strip is at least 2 wide.
struct HalvedStrip {
  int64_t stepMs;
  int64_t strip;
};
HalvedStrip HalveByQuality(int64_t stepMs, int64_t strip, int32_t quality);
// With time-based pacing a strip is extent x 10 / (d + 1) + 1 wide.
int64_t TimedStrip(int64_t extent, int64_t duration);

// The end of a drawn step. Frame based: presentFrame, then the rest of stepMs. Time
// based: when dueMs lies ahead, the rectangle is shown and the kernel sleeps until then;
// a late step shows nothing.
template <typename PresentFrame>
void PaceStep(const TransitionRun& run, int64_t stepMs, int64_t dueMs, PresentFrame&& presentFrame) {
  if (!run.pacing.TimeBased()) {
    presentFrame();
    run.pacing.SleepRestOfStep(stepMs);
  } else if (run.pacing.Ahead(dueMs)) {
    run.PresentRect();
    run.pacing.SleepUntil(dueMs);
  }
}

// A window-size mask whose value depends only on the column (axis X) or the row.
template <typename ValueAt>
ScreenPlane AxisMask(int width, int height, SweepAxis axis, ValueAt&& valueAt) {
  ScreenPlane mask;
  if (!mask.Create(width, height)) return mask;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) mask.At(x, y) = valueAt(axis == SweepAxis::X ? x : y);
  }
  return mask;
}
