/*
 * Implements random tiles, quadrant slides, centre-out wipes and scroll-outs, transition types 19
 * to 22 and 27 to 32. All but the scroll-out step through a TransitionCanvas as the ramps do. They
 * derive step sizes, Start the pacing, then per step call BeginStep, CopyNew or DrawOldWithin,
 * EndStep with a due time and ShouldStop, and finish with PresentAll. The scroll-out follows the
 * clock instead. In software it redraws the whole rectangle each pass and asks NextScrollOffset
 * for the next offset; in 3D it moves the whole transition layer one pixel a step. The public
 * setup functions at the end turn duration, quality and extents into strip widths, step times and
 * counts.
 */
#include "graphics/transition_tiles.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

#include "graphics/transition_steps.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "platform/core/crt.h"

namespace {

// The step in pixels each quadrant starts from, before the axis balance and the quality halving.
constexpr int64_t kSlideStart = 32;
// The strip width that HalveByQuality starts halving from for a frame-paced centre-out wipe.
constexpr int64_t kCenterStrip = 64;

bool RandomTiles(TransitionRun& run, int64_t size) {
  const int64_t columns = CeilDivide(ExtentAlong(run.rect, SweepAxis::X), size);
  // Example: 100 x 70 with size 64 gives 2 columns and 2 rows, so 4 tiles.
  const int64_t count = columns * CeilDivide(ExtentAlong(run.rect, SweepAxis::Y), size);
  std::vector<int64_t> order;
  try {
    order.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    order.clear();
  }
  if (order.empty()) {
    run.PresentAll();
    return true;
  }
  std::iota(order.begin(), order.end(), 0);
  // Swaps only exchange entries, so every tile index still appears exactly once in the order.
  for (int64_t i = 0; i < count; ++i) std::swap(order[i], order[platform::rand() % count]);
  TransitionCanvas canvas(run, false);
  if (!canvas.Ready()) return true;
  run.pacing.Start();
  for (int64_t i = 0; i < count; ++i) {
    run.pacing.BeginStep();
    // Example: with 2 columns, index 3 is column 1, row 1, at left + 64, top + 64. BandOf then
    // clamps edge tiles to the rectangle.
    const int64_t x = run.rect.left + size * (order[i] % columns);
    const int64_t y = run.rect.top + size * (order[i] / columns);
    canvas.CopyNew(BandOf(BandOf(run.rect, SweepAxis::X, x, x + size), SweepAxis::Y, y, y + size));
    canvas.EndStep(run.pacing.Duration(), run.pacing.DueTime(i, count));
    if (canvas.ShouldStop()) return true;
  }
  run.PresentAll();
  return true;
}

// A quadrant of the old picture and the way it moves: -1, 0 or 1 along each axis.
struct SlidingQuadrant {
  platform::Rect area;
  int64_t sx;
  int64_t sy;
};

// The band at the quadrant's inner edge that its old picture uncovered, reach deep.
platform::Rect UncoveredBand(const SlidingQuadrant& q, int64_t reach) {
  const platform::Rect& a = q.area;
  // Moving up, the old picture leaves the quadrant's bottom edge bare; down, right and left follow
  // the same rule.
  if (q.sy < 0) return BandOf(a, SweepAxis::Y, int64_t{a.bottom} - reach, a.bottom);
  if (q.sy > 0) return BandOf(a, SweepAxis::Y, a.top, int64_t{a.top} + reach);
  if (q.sx > 0) return BandOf(a, SweepAxis::X, a.left, int64_t{a.left} + reach);
  return BandOf(a, SweepAxis::X, int64_t{a.right} - reach, a.right);
}

// The pinwheels: A moves the top-left quadrant up, the top-right right, the bottom-left
// left and the bottom-right down; B the top-left left, the top-right up, the
// bottom-left down and the bottom-right right. A column or row left over by an odd size
// belongs to no quadrant.
std::vector<SlidingQuadrant> Quadrants(const platform::Rect& r, int32_t hw, int32_t hh, bool pinwheelB) {
  const platform::Rect topLeft{r.left, r.top, r.left + hw, r.top + hh};
  const platform::Rect topRight{r.left + hw, r.top, r.left + 2 * hw, r.top + hh};
  const platform::Rect bottomLeft{r.left, r.top + hh, r.left + hw, r.top + 2 * hh};
  const platform::Rect bottomRight{r.left + hw, r.top + hh, r.left + 2 * hw, r.top + 2 * hh};
  if (!pinwheelB) return {{topLeft, 0, -1}, {topRight, 1, 0}, {bottomLeft, -1, 0}, {bottomRight, 0, 1}};
  return {{topLeft, -1, 0}, {topRight, 0, -1}, {bottomLeft, 0, 1}, {bottomRight, 1, 0}};
}

bool QuadrantSlide(TransitionRun& run, bool pinwheelB) {
  const auto hw = static_cast<int32_t>(ExtentAlong(run.rect, SweepAxis::X) / 2);
  const auto hh = static_cast<int32_t>(ExtentAlong(run.rect, SweepAxis::Y) / 2);
  const QuadrantSlideSteps steps =
      QuadrantSlideSetup(run.pacing.Duration(), EffectQuality(), run.pacing.TimeBased(), hw, hh);
  const std::vector<SlidingQuadrant> quadrants = Quadrants(run.rect, hw, hh, pinwheelB);
  // keepOld is true because DrawOldWithin reads the old picture.
  TransitionCanvas canvas(run, true);
  if (!canvas.Ready()) return true;
  run.pacing.Start();
  for (int64_t i = 0; i < steps.count; ++i) {
    run.pacing.BeginStep();
    for (const SlidingQuadrant& q : quadrants) {
      // At step i the old picture is drawn i steps out while the new band is i + 1 steps deep, so
      // they overlap by one step. CopyNew comes second so the new band overwrites that overlap,
      // and in 3D clears the mask the move set opaque.
      const int64_t dx = q.sx * i * steps.dx;
      const int64_t dy = q.sy * i * steps.dy;
      canvas.DrawOldWithin(q.area, dx, dy);
      canvas.CopyNew(UncoveredBand(q, (i + 1) * (q.sx != 0 ? steps.dx : steps.dy)));
    }
    canvas.EndStep(steps.stepMs, run.pacing.DueTime(i, steps.count));
    if (canvas.ShouldStop()) return true;
  }
  run.PresentAll();
  return true;
}

// With an odd extent the last line is left to the redraw after the transition.
bool CenterOut(TransitionRun& run, SweepAxis axis) {
  const int64_t extent = ExtentAlong(run.rect, axis);
  const CenterOutSteps steps = CenterOutSetup(run.pacing.Duration(), EffectQuality(), run.pacing.TimeBased(), extent);
  if (steps.count < 1) {
    run.PresentAll();
    return true;
  }
  // Example: top 0, extent 100, strip 16 give centre 50 and 4 steps. Step 3 copies rows 0..2
  // (clamped from -14) and 98..100 (clamped from 114).
  const int64_t centre = StartAlong(run.rect, axis) + extent / 2;
  TransitionCanvas canvas(run, false);
  if (!canvas.Ready()) return true;
  run.pacing.Start();
  for (int64_t i = 0; i < steps.count; ++i) {
    run.pacing.BeginStep();
    const platform::Rect before = BandOf(run.rect, axis, centre - (i + 1) * steps.strip, centre - i * steps.strip);
    const platform::Rect after = BandOf(run.rect, axis, centre + i * steps.strip, centre + (i + 1) * steps.strip);
    canvas.CopyNew(before);
    canvas.CopyNew(after);
    canvas.EndStep(steps.stepMs, run.pacing.DueTime(i, steps.count), {before, after});
    if (canvas.ShouldStop()) return true;
  }
  run.PresentAll();
  return true;
}

// The whole captured frame moves, whatever the rectangle.
bool ScrollOut3D(TransitionRun& run, SweepAxis axis, int64_t sign, int64_t extent) {
  TransitionLayer layer(run);
  // A failed load ends the kernel at once.
  if (!layer.Load(nullptr, 0)) return true;
  run.pacing.Start();
  for (int64_t i = 0; i < extent; ++i) {
    // Step i puts the frame at sign x i, one pixel further each step, over extent steps.
    const auto offset = static_cast<double>(sign * i);
    layer.SetPosition(axis == SweepAxis::X ? offset : 0, axis == SweepAxis::Y ? offset : 0);
    // The player's click ends even a long step within a slice.
    run.pacing.SleepUntil(run.pacing.DueTime(i, extent), [&] { return run.ShouldStop(false); });
    if (run.ShouldStop(false)) return true;
  }
  return true;
}

// The position the elapsed time gives: e x A / d.
int64_t ScrollPosition(const TransitionRun& run, int64_t extent) {
  // Example: 500 ms into a 1000 ms duration with a 640-pixel extent gives 320.
  return DivideOrZero(SaturatedProduct(run.pacing.SinceStart(), extent), run.pacing.Duration());
}

bool ScrollOut(TransitionRun& run, SweepAxis axis, int64_t sign) {
  const int64_t extent = ExtentAlong(run.rect, axis);
  const int64_t duration = run.pacing.Duration();
  // 3D is chosen before the zero checks; with a zero extent, ScrollOut3D's loop does not run.
  if (run.Direct3D()) return ScrollOut3D(run, axis, sign, extent);
  if (duration == 0 || extent == 0) return true;
  // A copy taken before any pass, so every pass moves the original picture and not the last pass's
  // drawing.
  const ScreenPlane old = run.window.currentScreen;
  const int32_t quality = EffectQuality();
  run.pacing.Start();
  int64_t offset = 1;
  for (;;) {
    run.RecomposeForParticles();
    // Each pass paints the whole rectangle new, then draws the moved old picture over it, so new
    // shows only in the strip the old picture has left.
    CopyNew(run, run.rect);
    const int64_t moved = sign * offset;
    DrawOldWithin(run, old, run.rect, axis == SweepAxis::X ? moved : 0, axis == SweepAxis::Y ? moved : 0);
    run.PresentRect();
    int64_t position = ScrollPosition(run, extent);
    // Until the position moves on; the clock drives it, a millisecond at a time.
    while (position == offset) {
      if (run.ShouldStop(true)) return true;
      platform::Sleep(1);
      position = ScrollPosition(run, extent);
    }
    offset = NextScrollOffset(offset, position, extent, duration, quality);
    if (run.ShouldStop(true)) return true;
    // Ends once the offset passes the extent, when the old picture has moved fully out.
    if (offset > extent) break;
  }
  run.PresentAll();
  return true;
}

}  // namespace

QuadrantSlideSteps QuadrantSlideSetup(int64_t duration, int32_t quality, bool timeBased, int64_t halfWidth,
                                      int64_t halfHeight) {
  int64_t dx = kSlideStart;
  int64_t dy = kSlideStart;
  int64_t t = duration;
  if (timeBased) {
    dx = TimedStrip(halfWidth, duration);
    dy = TimedStrip(halfHeight, duration);
  } else {
    // Example: a 100 x 400 half gives 3 columns and 12 rows, so dy doubles while 40000 / dy / 3 >=
    // 175. That takes it to 64 (208) and 128 (104), making 4 steps along each axis.
    const int64_t columns = halfWidth / kSlideStart;
    const int64_t rows = halfHeight / kSlideStart;
    // The axis with more room gets the larger step, so both end close together.
    if (columns <= rows) {
      while (columns != 0 && halfHeight * 100 / dy / columns >= 175) dy *= 2;
    } else {
      while (rows != 0 && halfWidth * 100 / dx / rows >= 175) dx *= 2;
    }
    const int64_t limit = QualityStepLimit(quality);
    // Halving stops once either step is below 2, so neither reaches 0.
    while (t > limit && dx >= 2 && dy >= 2) {
      t /= 2;
      dx /= 2;
      dy /= 2;
    }
  }
  // At least one step, even for an empty rectangle.
  const int64_t count = std::max<int64_t>({CeilDivide(halfWidth, dx), CeilDivide(halfHeight, dy), 1});
  return {dx, dy, t, count};
}

CenterOutSteps CenterOutSetup(int64_t duration, int32_t quality, bool timeBased, int64_t extent) {
  HalvedStrip steps{duration, TimedStrip(extent, duration)};
  if (!timeBased) steps = HalveByQuality(duration, kCenterStrip, quality);
  // The count covers half the extent from the centre: extent 100 with strip 16 gives 4.
  return {steps.strip, steps.stepMs, CeilDivide(extent / 2, steps.strip)};
}

int64_t NextScrollOffset(int64_t offset, int64_t position, int64_t extent, int64_t duration, int32_t quality) {
  // Quality 0 follows the clock exactly.
  if (quality == 0) return position;
  // jump is about 33 ms of movement in pixels and lag about 16 ms, each at least 1: extent 640
  // over 1000 ms gives 21 and 10.
  const int64_t jump = std::max<int64_t>(DivideOrZero(SaturatedProduct(extent, 33), duration), 1);
  const int64_t lag = std::max<int64_t>(DivideOrZero(SaturatedProduct(extent, 16), duration), 1);
  const int64_t from = quality == 1 ? std::min(offset + jump, position) : offset;
  // Example at quality 2: offset 100 with position 115 reaches 110, so the offset moves to 121;
  // position 105 gives 105. Quality 1 first takes from as min(offset + jump, position).
  return position >= from + lag ? from + jump : position;
}

bool TransitionRandomTiles64(TransitionRun& run) { return RandomTiles(run, 64); }
bool TransitionRandomTiles32(TransitionRun& run) { return RandomTiles(run, 32); }
bool TransitionQuadrantSlideA(TransitionRun& run) { return QuadrantSlide(run, false); }
bool TransitionQuadrantSlideB(TransitionRun& run) { return QuadrantSlide(run, true); }
bool TransitionCenterOutHorizontal(TransitionRun& run) { return CenterOut(run, SweepAxis::X); }
bool TransitionCenterOutVertical(TransitionRun& run) { return CenterOut(run, SweepAxis::Y); }
// sign -1 moves the old picture toward smaller x, off to the left.
bool TransitionScrollOutLeft(TransitionRun& run) { return ScrollOut(run, SweepAxis::X, -1); }
bool TransitionScrollOutRight(TransitionRun& run) { return ScrollOut(run, SweepAxis::X, 1); }
bool TransitionScrollOutUp(TransitionRun& run) { return ScrollOut(run, SweepAxis::Y, -1); }
bool TransitionScrollOutDown(TransitionRun& run) { return ScrollOut(run, SweepAxis::Y, 1); }
