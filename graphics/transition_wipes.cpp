/*
 * Implements the strip wipes, blinds and soft-edge wipes: every public entry passes an axis and a
 * direction to one family routine, and that routine takes its 3D path when run.Direct3D() is set.
 * The 3D path loads a mask with one value per window column or row into a TransitionLayer and
 * raises the layer's transparency once a step. The software path copies strips or lines of the new
 * picture with CopyNew and presents the whole rectangle after the last step. Each loop calls
 * pacing.Start once and BeginStep each step, then ends the step with EndStep and returns as soon
 * as ShouldStop says so.
 */
#include "graphics/transition_wipes.h"

#include <algorithm>

#include "graphics/window.h"

namespace {

// The width of one blind band, and also the number of blind steps, since each step fills one
// position of every band.
constexpr int64_t kBlindPeriod = 16;
// A soft wipe's front moves 16 lines a step and copies 16 lines; kSoftSpacing is their distance
// behind the front, so the copied lines trail it by up to 15 x 17 = 255 pixels.
constexpr int64_t kSoftLines = 16;
constexpr int64_t kSoftSpacing = 17;
constexpr int64_t kSoftDepth = 256;
constexpr uint32_t kThresholdRule = 1;

// The masks cover the whole window, so they are laid out by window size while the software paths
// use the rectangle.
int64_t WindowSizeAlong(const TransitionRun& run, SweepAxis axis) {
  return axis == SweepAxis::X ? run.window.width : run.window.height;
}

// The line at p, one pixel thick, inside the rectangle.
platform::Rect LineAt(const TransitionRun& run, SweepAxis axis, int64_t p) {
  return BandOf(run.rect, axis, p, p + 1);
}

// Time-based due time of strip i: i x s x d / extent.
int64_t StripDueTime(const TransitionRun& run, int64_t i, int64_t strip, int64_t extent) {
  // Example: strip 3 of width 8 with a 500 ms duration over 640 pixels is due at 3 x 8 x 500 / 640
  // = 18 ms.
  return DivideOrZero(SaturatedProduct(SaturatedProduct(i, strip), run.pacing.Duration()), extent);
}

bool StripWipe3D(TransitionRun& run, SweepAxis axis, bool reverse, const StripWipeSteps& steps, int64_t extent) {
  TransitionLayer layer(run);
  const int64_t size = WindowSizeAlong(run, axis);
  const ScreenPlane mask = AxisMask(run.window.width, run.window.height, axis,
                                    [&](int64_t p) { return StripWipeMaskValue(p, size, reverse); });
  // A layer that fails to load ends the transition at once as finished, with no steps.
  if (!layer.Load(&mask, kThresholdRule)) return true;
  // The layer's fade counts W / s divisions while the steps are those of the strips.
  const double divisions = static_cast<double>(std::max<int64_t>(extent / steps.strip, 1));
  const int64_t count = CeilDivide(extent, steps.strip);
  run.pacing.Start();
  for (int64_t i = 0; i < count; ++i) {
    run.pacing.BeginStep();
    // When divisions and count differ the min caps the value: 100 pixels in 8-pixel strips gives
    // 12 divisions and 13 steps, and step 12 would reach 1000.
    layer.SetTransparency(std::min(1000.0, 1000.0 / divisions * static_cast<double>(i)));
    run.EndStep(steps.stepMs, StripDueTime(run, i, steps.strip, extent));
    if (run.ShouldStop(false)) return true;
  }
  return true;
}

bool StripWipe(TransitionRun& run, SweepAxis axis, bool reverse) {
  const int64_t extent = ExtentAlong(run.rect, axis);
  // The setup is computed before the path is chosen, so both paths use the same strip width and
  // step time.
  const StripWipeSteps steps = StripWipeSetup(run.pacing.Duration(), EffectQuality(), run.pacing.TimeBased());
  if (run.Direct3D()) return StripWipe3D(run, axis, reverse, steps, extent);
  // An empty rectangle only presents and finishes; this check comes after the 3D branch, so the 3D
  // path runs even then.
  if (extent <= 0) {
    run.PresentAll();
    return true;
  }
  const int64_t low = StartAlong(run.rect, axis);
  const int64_t high = low + extent;
  const int64_t count = CeilDivide(extent, steps.strip);
  run.pacing.Start();
  for (int64_t i = 0; i < count; ++i) {
    run.pacing.BeginStep();
    // Reverse strips count back from the far edge: with low 0, extent 20 and strip 8 they start at
    // 12, 4 and -4.
    const int64_t from = reverse ? high - (i + 1) * steps.strip : low + i * steps.strip;
    const platform::Rect strip = BandOf(run.rect, axis, from, from + steps.strip);
    CopyNew(run, strip);
    // The strip just copied is handed over as the area this step changed.
    run.EndStep(steps.stepMs, StripDueTime(run, i, steps.strip, extent), {strip});
    if (run.ShouldStop(true)) return true;
  }
  run.PresentAll();
  return true;
}

// Forward steps fill offsets 0, 1, ..., 15; reverse steps fill 0, 15, 14, ..., 1, so each offset
// is filled exactly once in 16 steps.
int64_t BlindOffset(int64_t step, bool reverse) { return reverse ? (kBlindPeriod - step) % kBlindPeriod : step; }

bool Blinds3D(TransitionRun& run, SweepAxis axis, bool reverse) {
  TransitionLayer layer(run);
  const ScreenPlane mask = AxisMask(run.window.width, run.window.height, axis,
                                    [&](int64_t p) { return BlindsMaskValue(p, reverse); });
  if (!layer.Load(&mask, kThresholdRule)) return true;
  run.pacing.Start();
  for (int64_t j = 0; j < kBlindPeriod; ++j) {
    run.pacing.BeginStep();
    // 62.5 is 1000 / 16, so step j shows j sixteenths of the fade.
    layer.SetTransparency(62.5 * static_cast<double>(j));
    run.EndStep(run.pacing.Duration(), run.pacing.DueTime(j, kBlindPeriod));
    if (run.ShouldStop(false)) return true;
  }
  return true;
}

// An empty rectangle still takes the 16 steps.
bool Blinds(TransitionRun& run, SweepAxis axis, bool reverse) {
  if (run.Direct3D()) return Blinds3D(run, axis, reverse);
  const int64_t low = StartAlong(run.rect, axis);
  const int64_t high = low + ExtentAlong(run.rect, axis);
  run.pacing.Start();
  for (int64_t k = 0; k < kBlindPeriod; ++k) {
    run.pacing.BeginStep();
    // Example: with low 0 and forward step 3, the lines copied are 3, 19, 35 and so on up to high.
    for (int64_t p = low + BlindOffset(k, reverse); p < high; p += kBlindPeriod) CopyNew(run, LineAt(run, axis, p));
    run.EndStep(run.pacing.Duration(), run.pacing.DueTime(k, kBlindPeriod));
    if (run.ShouldStop(true)) return true;
  }
  run.PresentAll();
  return true;
}

bool SoftWipe3D(TransitionRun& run, SweepAxis axis, bool reverse, int64_t extent) {
  TransitionLayer layer(run);
  const int64_t size = WindowSizeAlong(run, axis);
  const ScreenPlane mask = AxisMask(run.window.width, run.window.height, axis,
                                    [&](int64_t p) { return SoftWipeMaskValue(p, size, reverse); });
  if (!layer.Load(&mask, kThresholdRule)) return true;
  // The span adds the soft edge's depth so the fade lasts until the trailing lines pass the far
  // edge; a 640-pixel window gives 896 and 56 steps.
  const int64_t span = size + kSoftDepth;
  const int64_t count = CeilDivide(span, kSoftLines);
  run.pacing.Start();
  for (int64_t n = 0; n < count; ++n) {
    run.pacing.BeginStep();
    layer.SetTransparency(1000.0 * static_cast<double>(kSoftLines * n) / static_cast<double>(span));
    run.EndStep(run.pacing.Duration(), SoftWipeDueTime(n, run.pacing.Duration(), extent, reverse));
    if (run.ShouldStop(false)) return true;
  }
  return true;
}

// Each step copies the 16 lines 17 apart behind the front; as 16 and 17 are coprime,
// every line of the rectangle is copied exactly once.
bool SoftWipe(TransitionRun& run, SweepAxis axis, bool reverse) {
  const int64_t extent = ExtentAlong(run.rect, axis);
  if (run.Direct3D()) return SoftWipe3D(run, axis, reverse, extent);
  const int64_t low = StartAlong(run.rect, axis);
  const int64_t high = low + extent;
  const int64_t count = SoftWipeStepCount(extent, reverse);
  const int64_t direction = reverse ? -1 : 1;
  run.pacing.Start();
  for (int64_t n = 0; n < count; ++n) {
    run.pacing.BeginStep();
    const int64_t front = reverse ? high - 1 - kSoftLines * n : low + kSoftLines * n;
    for (int64_t k = 0; k < kSoftLines; ++k) {
      const int64_t p = front - direction * kSoftSpacing * k;
      // Lines behind the start or past the end of the rectangle are skipped, so early and late
      // fronts copy fewer than 16 lines.
      if (p >= low && p < high) CopyNew(run, LineAt(run, axis, p));
    }
    run.EndStep(run.pacing.Duration(), SoftWipeDueTime(n, run.pacing.Duration(), extent, reverse));
    if (run.ShouldStop(true)) return true;
  }
  run.PresentAll();
  return true;
}

}  // namespace

StripWipeSteps StripWipeSetup(int64_t duration, int32_t quality, bool timeBased) {
  // Only frame-based pacing at quality 2 is refined; it tries the narrowest strip first, and with
  // a 100 ms duration strips 1, 2 and 4 get 12, 25 and 50 ms steps, the first meeting
  // QualityStepLimit winning.
  if (!timeBased && quality == 2) {
    for (const int64_t strip : {1, 2, 4}) {
      const int64_t stepMs = duration / (8 / strip);
      if (stepMs >= QualityStepLimit(quality)) return {strip, stepMs};
    }
  }
  // Otherwise 8-pixel strips, and the whole duration is passed as the step time.
  return {8, duration};
}

// Forward fronts run from the first line while they are before the end plus the depth;
// reverse ones from the last line while they reach the start minus the depth.
int64_t SoftWipeStepCount(int64_t extent, bool reverse) {
  // Example: 100 pixels gives 23 steps both ways, ceil(356 / 16) and 355 / 16 + 1; 96 pixels gives
  // 22 both ways.
  return reverse ? (extent + kSoftDepth - 1) / kSoftLines + 1 : CeilDivide(extent + kSoftDepth, kSoftLines);
}

// The reverse members divide by one less, as their fronts start on the last line.
int64_t SoftWipeDueTime(int64_t step, int64_t duration, int64_t extent, bool reverse) {
  const int64_t span = extent + kSoftDepth - (reverse ? 1 : 0);
  // Example: forward, 640 pixels, 1000 ms, step 10 gives 160 x 1000 / 896 = 178 ms.
  return DivideOrZero(SaturatedProduct(kSoftLines * step, duration), span);
}

uint8_t StripWipeMaskValue(int64_t p, int64_t size, bool reverse) {
  if (size <= 0) return 0;
  // Forward columns near p = 0 get values near 255 and those at the far end near 0; reverse runs
  // the other way.
  return static_cast<uint8_t>((reverse ? p : size - p) * 255 / size);
}

uint8_t BlindsMaskValue(int64_t p, bool reverse) {
  const int64_t offset = p % kBlindPeriod;
  // 159375 / 10000 is 255 / 16: forward offset 0 gets 255 and offset 15 gets 14, reverse offset 0
  // gets 0.
  return static_cast<uint8_t>(reverse ? offset * 159375 / 10000 : (kBlindPeriod - offset) * 159375 / 10000);
}

// The front at which the software path copies the line, scaled over the span.
uint8_t SoftWipeMaskValue(int64_t p, int64_t size, bool reverse) {
  const int64_t span = size + kSoftDepth;
  // Example: p = 5 gives 5 + 17 x 11 = 192, the first front 16 x n from which 17 x k back lands on
  // 5 (k = 11).
  const int64_t front = p + kSoftSpacing * ((kBlindPeriod - p % kBlindPeriod) % kBlindPeriod);
  const int64_t scaled = front * 255 / span;
  return static_cast<uint8_t>(reverse ? scaled : 255 - scaled);
}

// The X axis moves along columns, so the vertical blinds and the left and right wipes use X, and
// the others use Y.
bool TransitionWipeLeftToRight(TransitionRun& run) { return StripWipe(run, SweepAxis::X, false); }
bool TransitionWipeRightToLeft(TransitionRun& run) { return StripWipe(run, SweepAxis::X, true); }
bool TransitionWipeTopToBottom(TransitionRun& run) { return StripWipe(run, SweepAxis::Y, false); }
bool TransitionWipeBottomToTop(TransitionRun& run) { return StripWipe(run, SweepAxis::Y, true); }
bool TransitionBlindsVertical(TransitionRun& run) { return Blinds(run, SweepAxis::X, false); }
bool TransitionBlindsVerticalReverse(TransitionRun& run) { return Blinds(run, SweepAxis::X, true); }
bool TransitionBlindsHorizontal(TransitionRun& run) { return Blinds(run, SweepAxis::Y, false); }
bool TransitionBlindsHorizontalReverse(TransitionRun& run) { return Blinds(run, SweepAxis::Y, true); }
bool TransitionSoftWipeLeftToRight(TransitionRun& run) { return SoftWipe(run, SweepAxis::X, false); }
bool TransitionSoftWipeRightToLeft(TransitionRun& run) { return SoftWipe(run, SweepAxis::X, true); }
bool TransitionSoftWipeTopToBottom(TransitionRun& run) { return SoftWipe(run, SweepAxis::Y, false); }
bool TransitionSoftWipeBottomToTop(TransitionRun& run) { return SoftWipe(run, SweepAxis::Y, true); }
