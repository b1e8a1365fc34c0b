/*
 * Draws the diagonal ramps and split wipes, transition types 15 to 18 and 23 to 26. Each kernel
 * first gets its step sizes from the pacing's duration and the effect quality, then opens a
 * TransitionCanvas. For each step it calls BeginStep, draws that step's part of the new picture,
 * calls EndStep with the step's due time, and checks ShouldStop. After the last step it calls
 * PresentAll; a stop, or a canvas that is not Ready, returns early. The diagonal row walk is a
 * template over ScreenRamp, which writes pixels into currentScreen, and MaskRamp, which writes the
 * 3D layer's mask, so both paths share one walk.
 */
#include "graphics/transition_ramps.h"

#include <algorithm>

#include "graphics/transition_steps.h"
#include "graphics/window.h"

namespace {

// Width of the blended edge in levels of diagonal distance. A pixel whose level reaches 256 shows
// only the new picture, which matches BlendLevel's weight range of 0 to 256.
constexpr int64_t kEdgeLevels = 256;
// The strip width that HalveByQuality starts halving from when a split wipe is paced by frames.
constexpr int64_t kSplitStrip = 64;

// Software: the new picture, and blends of old and new, into the picture on screen.
struct ScreenRamp {
  // screen is written; fresh is read by Copy and Blend, old only by Blend.
  ScreenPlane& screen;
  const ScreenPlane& old;
  const ScreenPlane& fresh;

  void Copy(int64_t y, int64_t x0, int64_t count) const {
    // Callers pass only a count of at least 1, since they check first <= lastNew before copying.
    std::copy_n(fresh.Row(y) + x0, static_cast<size_t>(count), screen.Row(y) + x0);
  }
  // The pixels x0 <= x <= x1 with levels rising or falling by one a pixel from level0.
  void Blend(int64_t y, int64_t x0, int64_t x1, int64_t level0, int64_t step) const {
    uint32_t* target = screen.Row(y);
    const uint32_t* from = old.Row(y);
    const uint32_t* to = fresh.Row(y);
    for (int64_t x = x0; x <= x1; ++x) {
      // Example: level0 16 and step -1 over x0..x0+15 give weights 16 down to 1, so the pixel at
      // x0 is 16/256 of the way to the new picture.
      target[x] = BlendLevel(from[x], to[x], static_cast<int32_t>(level0 + step * (x - x0)));
    }
  }
};

// 3D: the transition layer's mask, clear where new and the level where blended, so that
// the live scene shows through the captured frame by the weight.
struct MaskRamp {
  ScreenPlane& mask;

  void Copy(int64_t y, int64_t x0, int64_t count) const {
    // 0xFF clears the mask, so the live scene shows through fully there.
    std::fill_n(mask.Row(y) + x0, static_cast<size_t>(count), 0xFFu);
  }
  void Blend(int64_t y, int64_t x0, int64_t x1, int64_t level0, int64_t step) const {
    uint32_t* target = mask.Row(y);
    // The level itself becomes the mask value. Levels here stay within 1..255, because columns at
    // 256 and above go through Copy.
    for (int64_t x = x0; x <= x1; ++x) target[x] = static_cast<uint32_t>(level0 + step * (x - x0));
  }
};

// Rewrites only the band of levels 1..band + 255 of each row: level L = front - δ, with
// δ the diagonal distance from the starting corner; levels from 256 on are new.
template <typename Ramp>
void DrawDiagonalStep(const platform::Rect& r, const Ramp& ramp, TransitionCanvas& canvas, int64_t front,
                      int64_t band, bool fromRight, bool fromBottom) {
  const int64_t width = ExtentAlong(r, SweepAxis::X);
  const int64_t height = ExtentAlong(r, SweepAxis::Y);
  // Column c lies at x = left + c, or right - 1 - c from the right.
  const auto xOf = [&](int64_t column) { return fromRight ? r.right - 1 - column : r.left + column; };
  // Rows count from the starting corner's edge, so row plus column is the diagonal distance δ.
  for (int64_t row = 0; row < height; ++row) {
    const int64_t y = fromBottom ? r.bottom - 1 - row : r.top + row;
    // The first column is the one at level band + 255. The previous step, whose front was smaller
    // by band, already made every column at level band + 256 or more new.
    const int64_t first = std::max<int64_t>(0, front - band - (kEdgeLevels - 1) - row);
    // The last column is the one at level 1; columns past it have not been reached and keep the
    // old picture.
    const int64_t last = std::min<int64_t>(width - 1, front - 1 - row);
    // Example: band 8, front 16, width 100 gives first 0 and last 15 at row 0, with levels 16 down
    // to 1. At row 20, last is -5 and the row is skipped.
    if (first > last) continue;
    const int64_t left = std::min(xOf(first), xOf(last));
    // Marks the row's touched span from its leftmost to its rightmost x, whichever way the columns
    // run.
    canvas.Mark({static_cast<int32_t>(left), static_cast<int32_t>(y),
                 static_cast<int32_t>(std::max(xOf(first), xOf(last)) + 1), static_cast<int32_t>(y + 1)});
    const int64_t lastNew = std::min(last, front - row - kEdgeLevels);
    // From the right the columns run leftward, so the smaller x of the two ends starts the copy.
    if (first <= lastNew) ramp.Copy(y, std::min(xOf(first), xOf(lastNew)), lastNew - first + 1);
    const int64_t firstBlend = std::max(first, lastNew + 1);
    if (firstBlend > last) continue;
    // From the right, x rises as the column falls. The blend therefore starts at the last column,
    // whose level is front - last - row, and levels rise by one a pixel; from the left it starts
    // at firstBlend and levels fall.
    if (fromRight) {
      ramp.Blend(y, xOf(last), xOf(firstBlend), front - last - row, 1);
    } else {
      ramp.Blend(y, xOf(firstBlend), xOf(last), front - firstBlend - row, -1);
    }
  }
}

bool DiagonalRamp(TransitionRun& run, bool fromRight, bool fromBottom) {
  const DiagonalSteps steps = DiagonalSetup(run.pacing.Duration(), EffectQuality(), run.pacing.TimeBased());
  const int64_t width = ExtentAlong(run.rect, SweepAxis::X);
  const int64_t height = ExtentAlong(run.rect, SweepAxis::Y);
  // Example: 640 x 480 gives span 1375, and band 8 gives 172 steps. Both the step count and the
  // due times divide by this span.
  const int64_t span = width + height + kEdgeLevels - 1;
  const int64_t count = DiagonalStepCount(width, height, steps.band);
  // keepOld is true because the software blends read the picture as it was before the steps.
  TransitionCanvas canvas(run, true);
  if (!canvas.Ready()) return true;
  const ScreenRamp screen{run.window.currentScreen, canvas.Old(), run.window.newScreen};
  const MaskRamp mask{canvas.Target()};
  run.pacing.Start();
  for (int64_t n = 0; n < count; ++n) {
    run.pacing.BeginStep();
    // An unseen 3D rendering draws nothing but still runs EndStep, so its steps pass on time.
    if (!canvas.Direct3D()) {
      DrawDiagonalStep(run.rect, screen, canvas, n * steps.band, steps.band, fromRight, fromBottom);
    } else if (canvas.Drawing()) {
      DrawDiagonalStep(run.rect, mask, canvas, n * steps.band, steps.band, fromRight, fromBottom);
    }
    // The due time is the front's share of span, times the duration. With span 1375, the step at
    // front 688 is due at about half the duration. The product saturates instead of wrapping on a
    // long duration.
    canvas.EndStep(steps.stepMs, DivideOrZero(SaturatedProduct(n * steps.band, run.pacing.Duration()), span));
    if (canvas.ShouldStop()) return true;
  }
  run.PresentAll();
  return true;
}

// The rectangle's two halves: split across the axis the strips move along.
struct Halves {
  platform::Rect first;
  platform::Rect second;
};

Halves SplitHalves(const platform::Rect& r, SweepAxis axis) {
  if (axis == SweepAxis::X) {
    // For strips moving along x, the rectangle is cut into top and bottom halves; an odd height
    // gives the bottom half the extra row.
    const auto mid = static_cast<int32_t>(r.top + ExtentAlong(r, SweepAxis::Y) / 2);
    return {{r.left, r.top, r.right, mid}, {r.left, mid, r.right, r.bottom}};
  }
  // Along y the cut is into left and right halves, and the extra column goes to the right half.
  const auto mid = static_cast<int32_t>(r.left + ExtentAlong(r, SweepAxis::X) / 2);
  return {{r.left, r.top, mid, r.bottom}, {mid, r.top, r.right, r.bottom}};
}

// Strip i of a half, from its start or, reversed, from its end.
platform::Rect SplitStrip(const platform::Rect& half, SweepAxis axis, bool reverse, int64_t offset, int64_t strip) {
  const int64_t low = StartAlong(half, axis);
  const int64_t high = low + ExtentAlong(half, axis);
  // Example: half 0..100, strip 64, offset 64, reversed gives from -28 to 36. BandOf clamps this
  // last, partial strip to 0..36.
  const int64_t from = reverse ? high - offset - strip : low + offset;
  return BandOf(half, axis, from, from + strip);
}

bool SplitWipe(TransitionRun& run, SweepAxis axis, bool firstReversed) {
  const int64_t extent = ExtentAlong(run.rect, axis);
  const SplitSteps steps = SplitWipeSetup(run.pacing.Duration(), EffectQuality(), run.pacing.TimeBased(), extent);
  // CeilDivide yields 0 only for an empty extent here, since both strip sources give a strip of at
  // least 1.
  const int64_t count = CeilDivide(extent, steps.strip);
  if (count == 0) {
    run.PresentAll();
    return true;
  }
  const Halves halves = SplitHalves(run.rect, axis);
  // keepOld is false because split wipes only copy the new picture.
  TransitionCanvas canvas(run, false);
  if (!canvas.Ready()) return true;
  run.pacing.Start();
  for (int64_t i = 0; i < count; ++i) {
    run.pacing.BeginStep();
    // The two halves get the same offset each step but opposite directions, one reversed and the
    // other not.
    const platform::Rect first = SplitStrip(halves.first, axis, firstReversed, i * steps.strip, steps.strip);
    const platform::Rect second = SplitStrip(halves.second, axis, !firstReversed, i * steps.strip, steps.strip);
    canvas.CopyNew(first);
    canvas.CopyNew(second);
    // The two strips are passed as the step's bands; in 3D, EndStep uses what Mark gathered
    // instead.
    canvas.EndStep(steps.stepMs, run.pacing.DueTime(i, count), {first, second});
    if (canvas.ShouldStop()) return true;
  }
  run.PresentAll();
  return true;
}

}  // namespace

DiagonalSteps DiagonalSetup(int64_t duration, int32_t quality, bool timeBased) {
  int64_t t = duration;
  // Time-based pacing keeps band 8 with the whole duration as the step time.
  if (timeBased) return {8, t};
  if (quality == 0) {
    int64_t band = 8;
    // Example: quality 0 with duration 5 doubles t and band to 10/16, 20/32 and 40/64, giving a
    // 64-level band every 40 ms. The band never exceeds 128.
    if (t < 32) {
      t *= 2;
      band = 16;
      while (t < 32 && band < 128) {
        t *= 2;
        band *= 2;
      }
    }
    return {band, t};
  }
  if (quality == 2) {
    // Each quality-2 branch keeps the rate of 8 levels per duration: 200 gives band 1 every 25 ms.
    // Durations 16 to 32, and quality 1, fall through to {8, t}.
    if (t > 128) return {1, t / 8};
    if (t > 64) return {2, t / 4};
    if (t >= 33) return {4, t / 2};
    if (t < 16) return {16, 2 * t};
  }
  return {8, t};
}

int64_t DiagonalStepCount(int64_t width, int64_t height, int64_t band) {
  return CeilDivide(width + height + kEdgeLevels - 1, band);
}

SplitSteps SplitWipeSetup(int64_t duration, int32_t quality, bool timeBased, int64_t extent) {
  if (timeBased) return {TimedStrip(extent, duration), duration};
  // Frame-based setup starts from a 64-wide strip and the duration as step time, then halves both
  // down to the quality's limit. Example: duration 100 at quality 1 gives 16-pixel strips every 25
  // ms.
  const HalvedStrip halved = HalveByQuality(duration, kSplitStrip, quality);
  return {halved.strip, halved.stepMs};
}

// old + floor((new - old) w / 256) = floor((old (256 - w) + new w) / 256), which fits
// each channel's 16-bit lane, so red and blue go together.
uint32_t BlendLevel(uint32_t oldPixel, uint32_t newPixel, int32_t weight) {
  const auto w = static_cast<uint32_t>(weight);
  const uint32_t keep = 256 - w;
  // Red and blue share one multiply; the 0xFF00FF mask afterward keeps only the top byte of each
  // lane. Example: old 0, new 255, weight 128 give 255 x 128 >> 8 = 127.
  const uint32_t redBlue = ((oldPixel & 0xFF00FF) * keep + (newPixel & 0xFF00FF) * w) >> 8;
  // Green sits at bits 8..15, so its sum tops out at 0xFF0000 and, after the shift, lands back at
  // bits 8..15.
  const uint32_t green = ((oldPixel & 0xFF00) * keep + (newPixel & 0xFF00) * w) >> 8;
  return (redBlue & 0xFF00FF) | (green & 0xFF00);
}

// A starts at the top-left corner, B at the top-right, C at the bottom-left and D at the
// bottom-right.
bool TransitionDiagonalA(TransitionRun& run) { return DiagonalRamp(run, false, false); }
bool TransitionDiagonalB(TransitionRun& run) { return DiagonalRamp(run, true, false); }
bool TransitionDiagonalC(TransitionRun& run) { return DiagonalRamp(run, false, true); }
bool TransitionDiagonalD(TransitionRun& run) { return DiagonalRamp(run, true, true); }
bool TransitionSplitWipeHorizontal(TransitionRun& run) { return SplitWipe(run, SweepAxis::X, false); }
bool TransitionSplitWipeHorizontalReverse(TransitionRun& run) { return SplitWipe(run, SweepAxis::X, true); }
bool TransitionSplitWipeVertical(TransitionRun& run) { return SplitWipe(run, SweepAxis::Y, false); }
bool TransitionSplitWipeVerticalReverse(TransitionRun& run) { return SplitWipe(run, SweepAxis::Y, true); }
