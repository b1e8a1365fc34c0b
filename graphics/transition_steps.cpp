/*
 * Implements the helpers the sweep kernels share, and TransitionCanvas. The arithmetic helpers
 * saturate or return 0 where a product would overflow or a divisor is not positive. The rectangle
 * helpers clamp bands and shifts to the rectangle and to the int32 range. With no 3D layer,
 * TransitionCanvas forwards each call to the software helpers. In 3D it writes the captured
 * picture and its mask, and records each changed rectangle per 32-row band through Mark. EndStep
 * then lets the pacing call HandOver, which passes the gathered rectangles to the layer and clears
 * them only when Update succeeds.
 */
#include "graphics/transition_steps.h"

#include <algorithm>
#include <limits>

#include "graphics/displaced_copy.h"
#include "graphics/window.h"
#include "shell/system_data.h"

int64_t SaturatedProduct(int64_t a, int64_t b) {
  int64_t product = 0;
  // __builtin_mul_overflow is a GCC/Clang builtin that reports a wrap. On overflow, the result
  // takes the sign the true product would have.
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// Negative quotients truncate toward zero, as built-in division does.
int64_t DivideOrZero(int64_t a, int64_t b) { return b > 0 ? a / b : 0; }

// Example: a 10 and b 4 give 9 / 4 + 1 = 3.
int64_t CeilDivide(int64_t a, int64_t b) { return a > 0 && b > 0 ? (a - 1) / b + 1 : 0; }

int64_t ExtentAlong(const platform::Rect& rect, SweepAxis axis) {
  // Subtracting in 64 bits keeps rectangles with int32 extremes from overflowing.
  const int64_t extent = axis == SweepAxis::X ? int64_t{rect.right} - rect.left : int64_t{rect.bottom} - rect.top;
  return std::max<int64_t>(extent, 0);
}

int64_t StartAlong(const platform::Rect& rect, SweepAxis axis) { return axis == SweepAxis::X ? rect.left : rect.top; }

platform::Rect BandOf(const platform::Rect& rect, SweepAxis axis, int64_t from, int64_t to) {
  const auto clamp = [](int64_t v, int32_t lo, int32_t hi) {
    // std::max(lo, hi) keeps std::clamp's bounds in order for an inverted rectangle. A from beyond
    // to gives an inverted, empty band.
    return static_cast<int32_t>(std::clamp<int64_t>(v, lo, std::max(lo, hi)));
  };
  platform::Rect band = rect;
  if (axis == SweepAxis::X) {
    band.left = clamp(from, rect.left, rect.right);
    band.right = clamp(to, rect.left, rect.right);
  } else {
    band.top = clamp(from, rect.top, rect.bottom);
    band.bottom = clamp(to, rect.top, rect.bottom);
  }
  return band;
}

platform::Rect Intersection(const platform::Rect& a, const platform::Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

platform::Rect Shifted(const platform::Rect& rect, int64_t dx, int64_t dy) {
  const auto move = [](int32_t v, int64_t by) {
    return static_cast<int32_t>(std::clamp<int64_t>(v + by, INT32_MIN, INT32_MAX));
  };
  return {move(rect.left, dx), move(rect.top, dy), move(rect.right, dx), move(rect.bottom, dy)};
}

void DrawOldWithin(TransitionRun& run, const ScreenPlane& old, const platform::Rect& area, int64_t dx, int64_t dy) {
  // Example: area x 0..100 with dx 30 gives 30..100, the part of the area where the moved pixels
  // still land.
  DrawDisplaced(run.window.currentScreen, old, Intersection(area, Shifted(area, dx, dy)), dx, dy);
}

void CopyNew(TransitionRun& run, const platform::Rect& band) {
  CopyRect(run.window.currentScreen, run.window.newScreen, band);
}

namespace {

constexpr int32_t kTileRows = 32;
constexpr uint32_t kMaskOpaque = 0;
constexpr uint32_t kMaskClear = 0xFF;

void FillPlane(ScreenPlane& plane, const platform::Rect& rect, uint32_t value) {
  // Clipping first means a band outside the plane writes nothing.
  const platform::Rect r = ClipRect(rect, plane.width, plane.height);
  if (IsRectEmpty(r)) return;
  for (int y = r.top; y < r.bottom; ++y) std::fill_n(&plane.At(r.left, y), r.right - r.left, value);
}

}  // namespace

TransitionCanvas::TransitionCanvas(TransitionRun& run, bool keepOld) : run_(run) {
  if (!run.Direct3D()) {
    // Software keeps a copy only when asked; ready_ stays true.
    if (keepOld) old_ = run.window.currentScreen;
    return;
  }
  layer_.emplace(run);
  // A failed load or mask leaves layer_ set, so Direct3D() stays true while Ready() is false.
  ready_ = layer_->LoadPicture(picture_) && mask_.Create(picture_.width, picture_.height);
  if (!ready_) return;
  run.pacing.MergeLateSteps();
  // An all-opaque mask shows only the captured frame until steps clear it.
  mask_.Fill(kMaskOpaque);
  if (keepOld) old_ = picture_;
  // One span list per 32 rows, rounded up: a height of 100 gives 4.
  changed_.resize(static_cast<size_t>((picture_.height + kTileRows - 1) / kTileRows));
}

ScreenPlane& TransitionCanvas::Target() { return Direct3D() ? mask_ : run_.window.currentScreen; }

void TransitionCanvas::CopyNew(const platform::Rect& band) {
  if (!Direct3D()) {
    ::CopyNew(run_, band);
    return;
  }
  // Once unseen, 3D steps draw and mark nothing.
  if (unseen_) return;
  FillPlane(mask_, band, kMaskClear);
  Mark(band);
}

void TransitionCanvas::DrawOldWithin(const platform::Rect& area, int64_t dx, int64_t dy) {
  if (!Direct3D()) {
    ::DrawOldWithin(run_, old_, area, dx, dy);
    return;
  }
  if (unseen_) return;
  // The old picture's mask is opaque all over, so what moves in is opaque.
  const platform::Rect moved = Intersection(area, Shifted(area, dx, dy));
  DrawDisplaced(picture_, old_, moved, dx, dy);
  FillPlane(mask_, moved, kMaskOpaque);
  Mark(moved);
}

void TransitionCanvas::Mark(const platform::Rect& rect) {
  if (!Direct3D() || unseen_) return;
  const platform::Rect r = ClipRect(rect, mask_.width, mask_.height);
  if (IsRectEmpty(r)) return;
  // Example: rows 40 to 70 fall in bands 1 and 2, recorded as rows 40..64 and 64..70.
  for (int32_t band = r.top / kTileRows; band <= (r.bottom - 1) / kTileRows; ++band) {
    const int32_t top = band * kTileRows;
    const platform::Rect rows{r.left, std::max(r.top, top), r.right, std::min(r.bottom, top + kTileRows)};
    std::vector<platform::Rect>& spans = changed_[static_cast<size_t>(band)];
    // A span that meets or touches it grows; one apart (the other half of a split wipe)
    // stays apart, so that the tiles between are not sent again.
    const auto meets = [&](const platform::Rect& span) { return span.left <= rows.right && rows.left <= span.right; };
    // Only the first span that meets is grown; other spans the grown one now reaches are not
    // joined to it.
    const auto found = std::find_if(spans.begin(), spans.end(), meets);
    if (found == spans.end()) {
      spans.push_back(rows);
      continue;
    }
    *found = {std::min(found->left, rows.left), std::min(found->top, rows.top), std::max(found->right, rows.right),
              std::max(found->bottom, rows.bottom)};
  }
}

void TransitionCanvas::EndStep(int64_t stepMs, int64_t dueMs, std::initializer_list<platform::Rect> bands) {
  if (!Direct3D()) {
    run_.EndStep(stepMs, dueMs, bands);
    return;
  }
  // The pacing decides whether HandOver runs for this step.
  run_.pacing.EndStep(stepMs, dueMs, [this] { HandOver(); });
  // The switch to unseen is one way: nothing clears unseen_.
  if (run_.pacing.LateMs() > kUnseenAfterLateMs) unseen_ = true;
}

void TransitionCanvas::HandOver() {
  if (unseen_) return;
  std::vector<platform::Rect> rects;
  for (const std::vector<platform::Rect>& spans : changed_) rects.insert(rects.end(), spans.begin(), spans.end());
  // A failed Update leaves the spans in place, so the next hand-over sends them along with the new
  // ones.
  if (rects.empty() || !layer_->Update(picture_, mask_, rects)) return;
  for (std::vector<platform::Rect>& spans : changed_) spans.clear();
}

// The argument is true only on the software path.
bool TransitionCanvas::ShouldStop() const { return run_.ShouldStop(!Direct3D()); }

int32_t EffectQuality() {
  const int32_t mode = theSystemData.TransitionMode;
  // Example: TransitionMode 5 reads as quality 2.
  return mode == 0 || mode == 1 ? mode : 2;
}

int64_t QualityStepLimit(int32_t quality) {
  if (quality == 0) return 66;
  return quality == 1 ? 33 : 16;
}

HalvedStrip HalveByQuality(int64_t stepMs, int64_t strip, int32_t quality) {
  const int64_t limit = QualityStepLimit(quality);
  // Example: 100 ms and strip 64 at quality 2 (limit 16) give 50/32, 25/16, then 12/8, and stop.
  while (stepMs > limit && strip >= 2) {
    stepMs /= 2;
    strip /= 2;
  }
  return {stepMs, strip};
}

int64_t TimedStrip(int64_t extent, int64_t duration) {
  // Example: extent 640 and duration 999 give 6400 / 1000 + 1 = 7. The final + 1 keeps the strip
  // at least 1 wide, and duration + 1 lets a duration of 0 still divide.
  return DivideOrZero(SaturatedProduct(extent, 10), duration + 1) + 1;
}
