#pragma once

// What the sweeping transition kernels share: 64-bit saturated arithmetic for their step
// sizes and due times, the bands they copy along either axis, the step-time limits of
// the effect quality, and the canvas their steps draw on in both modes.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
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

// Where the steps of the kernels that copy, blend and move parts of the pictures land,
// one kernel code for both paths. Software: the picture on screen, currentScreen, from
// newScreen. 3D: the transition layer's picture, the frame captured at the freeze, with
// a mask (0 opaque .. 0xFF clear) over the live scene the frame thread draws beneath:
// copying new clears the mask there, a blend of weight L sets it to L, and the old
// picture drawn displaced moves picture and mask.
//
// In 3D the steps keep their time whatever the device costs: EndStep hands the changes
// gathered since the last hand-over to the layer's tiles only once the frame thread has
// presented that one, so a step whose changes find it still drawing is merged into the
// next; the frame-based steps end on the schedule of their summed times; and a
// rendering that falls more than kUnseenAfterLateMs behind stops drawing, its remaining
// steps passing unseen on time before the cut to the new scene (the default of the
// types without a 3D drawing). The final picture is the new scene, which the layer's
// removal uncovers.
class TransitionCanvas {
 public:
  static constexpr int64_t kUnseenAfterLateMs = 250;

  // keepOld: the kernel reads the old picture while it draws (Old()).
  TransitionCanvas(TransitionRun& run, bool keepOld);
  TransitionCanvas(const TransitionCanvas&) = delete;
  TransitionCanvas& operator=(const TransitionCanvas&) = delete;

  // False when the 3D layer could not be made: the kernel then ends as if stopped.
  bool Ready() const { return ready_; }
  bool Direct3D() const { return layer_.has_value(); }
  // False once a 3D rendering runs unseen: its steps then draw nothing.
  bool Drawing() const { return !unseen_; }
  // The picture as the transition began: a copy of currentScreen, or the captured frame.
  const ScreenPlane& Old() const { return old_; }
  // The plane a step writes: currentScreen, or in 3D the layer's mask.
  ScreenPlane& Target();

  void CopyNew(const platform::Rect& band);
  // The area's own old pixels moved by dx, dy and clipped to it, as DrawOldWithin.
  void DrawOldWithin(const platform::Rect& area, int64_t dx, int64_t dy);
  // A rectangle the step wrote through Target().
  void Mark(const platform::Rect& rect);
  // The end of a drawn step through the pacing, as TransitionRun::EndStep. In 3D its
  // pacing is merged and what was marked goes into the layer where software presents.
  void EndStep(int64_t stepMs, int64_t dueMs, std::initializer_list<platform::Rect> bands = {});
  // After each step, as TransitionRun::ShouldStop of the path that runs.
  bool ShouldStop() const;

 private:
  // The marked spans into the layer's tiles, kept for a later step when the frame
  // thread has not presented the last hand-over yet.
  void HandOver();

  TransitionRun& run_;
  std::optional<TransitionLayer> layer_;
  bool ready_ = true;
  bool unseen_ = false;
  ScreenPlane old_;
  ScreenPlane picture_;
  ScreenPlane mask_;
  // The marked spans of each band of 32 rows (the tiles' rows), so that a diagonal step
  // refreshes the tiles along it and not those of its bounding box.
  std::vector<std::vector<platform::Rect>> changed_;
};

// The effect quality the kernels read: TransitionMode 0, 1 or 2, any other value as 2.
int32_t EffectQuality();

// The longest step the effect quality lets the sweeps keep before they halve it with
// their strip: 66, 33 or 16 ms.
int64_t QualityStepLimit(int32_t quality);

// Halving of step time and strip width while the step time exceeds the quality's limit
// and the strip is at least 2 wide.
struct HalvedStrip {
  int64_t stepMs;
  int64_t strip;
};
HalvedStrip HalveByQuality(int64_t stepMs, int64_t strip, int32_t quality);
// With time-based pacing a strip is extent x 10 / (d + 1) + 1 wide.
int64_t TimedStrip(int64_t extent, int64_t duration);

// A window-size mask whose value depends only on the column (axis X) or the row: the
// values of one line, repeated.
template <typename ValueAt>
ScreenPlane AxisMask(int width, int height, SweepAxis axis, ValueAt&& valueAt) {
  ScreenPlane mask;
  if (!mask.Create(width, height)) return mask;
  if (axis == SweepAxis::X) {
    uint32_t* first = mask.Row(0);
    for (int x = 0; x < width; ++x) first[x] = valueAt(x);
    for (int y = 1; y < height; ++y) std::copy_n(first, width, mask.Row(y));
  } else {
    for (int y = 0; y < height; ++y) std::fill_n(mask.Row(y), width, static_cast<uint32_t>(valueAt(y)));
  }
  return mask;
}
