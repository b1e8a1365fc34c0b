/*
 * The ordered dissolve, the crossfade and the two rule-picture transitions, each choosing at run
 * time between a software path and a 3D path. The software paths write currentScreen inside the
 * rectangle from newScreen and, where old pixels are read while writing, from a copy of the old
 * picture taken first, and present it themselves. The 3D paths load the captured frame onto a
 * TransitionLayer, with a mask for the dissolve and the rule kernels, and only step its
 * transparency while the frame thread draws. BlendPixel and RulePixel hold the per-pixel
 * arithmetic; BlendRow and RuleRow let a vector kernel do the leading pixels and finish the rest
 * of the row with them.
 */
#include "graphics/transition_dissolve.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/surface.h"
#include "graphics/transition_dissolve_lanes.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "shell/sliced_wait.h"
#include "shell/system_data.h"

// The 16 entries name each cell of a 4x4 block exactly once, so after all 16 steps every pixel of
// the rectangle is new; the first four entries are the even-even cells, so the first steps spread
// evenly over the whole area.
const DitherOffset kDitherOrder[16] = {{0, 0}, {2, 2}, {0, 2}, {2, 0}, {1, 1}, {3, 3}, {1, 3}, {3, 1},
                                       {1, 0}, {1, 2}, {3, 0}, {3, 2}, {0, 1}, {2, 3}, {2, 1}, {0, 3}};

namespace {

constexpr int32_t kDitherSteps = 16;
// Entry k's mask cells get 15 k, so the 16 entries span 0..225.
constexpr int32_t kDitherMaskStep = 15;
// 16 x 62.5 = 1000, the top of SetTransparency's range; with j from 0 to 15 the last value set is
// 937.5.
constexpr double kDitherTransparencyStep = 62.5;
// 256 steps with weight j >> 8: step 256 gives w = 2^8, the new picture whole.
constexpr int32_t kTimedSteps = 256;
constexpr uint32_t kTimedShift = 8;
constexpr uint32_t kTimedFrameMs = 16;
constexpr int32_t kRuleLevels = 255;
constexpr uint32_t kRuleThreshold = 1;
constexpr uint32_t kRuleSoft = 2;

// The rows of the rectangle as they lie in a bottom-up plane of the window's size.
template <typename Row>
void ForEachRectRow(const TransitionRun& run, Row row) {
  for (int32_t y = run.rect.top; y < run.rect.bottom; ++y) {
    row(y, BottomUpIndex(run.rect.left, y, run.window.width, run.window.height));
  }
}

// The picture on screen before the kernel writes it; null when it cannot be had (a
// window without its planes): the kernel then ends at once.
std::unique_ptr<classSurface> CopyOfOldPicture(const classWindow& window) {
  const ScreenPlane& screen = window.currentScreen;
  // Both planes must match the window size, because the rows are indexed over the window's width
  // and height in all three pictures.
  if (screen.Empty() || screen.width != window.width || screen.height != window.height) return nullptr;
  if (window.newScreen.width != screen.width || window.newScreen.height != screen.height) return nullptr;
  auto old = std::make_unique<classSurface>();
  old->Create(screen.width, screen.height, 32);
  // Create leaves imagePixels null when it fails.
  if (old->imagePixels == nullptr) return nullptr;
  old->kind = SurfaceOpaque;
  std::memcpy(old->imagePixels, screen.pixels.data(), screen.pixels.size() * sizeof(uint32_t));
  return old;
}

// The particles go on moving in both pictures of the crossfade: in the old one they are
// drawn onto the scene without them that the freeze left in workScreen.
void RedrawOldParticles(TransitionRun& run, classSurface& old) {
  if (!run.layers.ParticleEffectOn()) return;
  // One hold of the lock for both pictures: a tick between them would show every flake
  // twice, where the new picture has it and where the old one does.
  std::lock_guard lock(ScreenLock);
  // With particles on, the new picture is recomposed even when the old one is not redrawn below.
  run.RecomposeForParticles();
  const int32_t quality = theSystemData.TransitionMode;
  const ScreenPlane& work = run.window.workScreen;
  // Only effect quality 1 or 2 redraws the old picture; otherwise the old picture keeps the
  // particles frozen where the freeze left them.
  if (quality != 1 && quality != 2) return;
  if (work.Empty() || work.width != old.width || work.height != old.height) return;
  if (!run.layers.AnyBackBuffer()) return;
  // The particle-free scene first, then the effect layers over it, so the particles do not pile up
  // on the previous step's ones.
  std::memcpy(old.imagePixels, work.pixels.data(), work.pixels.size() * sizeof(uint32_t));
  run.layers.RenderEffectLayers(old, kWholeScreen);
}

// Blends from the copy of the old picture and not from currentScreen, which already holds the
// previous step's blend; blending from that would compound the weights.
void BlendRect(TransitionRun& run, const classSurface& old, uint32_t w, uint32_t n) {
  uint32_t* screen = run.window.currentScreen.pixels.data();
  const uint32_t* fresh = run.window.newScreen.pixels.data();
  ForEachRectRow(run, [&](int32_t, size_t at) {
    BlendRow(screen + at, old.imagePixels + at, fresh + at, run.Width(), w, n);
  });
}

void DitherStep(TransitionRun& run, int32_t k) {
  ScreenPlane& screen = run.window.currentScreen;
  const ScreenPlane& fresh = run.window.newScreen;
  // A copied pixel is never written again, so each step only adds its cell of every 4x4 block to
  // what earlier steps copied.
  for (int32_t y = run.rect.top + kDitherOrder[k].dy; y < run.rect.bottom; y += 4) {
    for (int32_t x = run.rect.left + kDitherOrder[k].dx; x < run.rect.right; x += 4) screen.At(x, y) = fresh.At(x, y);
  }
}

bool DitherSoftware(TransitionRun& run) {
  if (run.window.currentScreen.Empty() || run.window.newScreen.Empty()) return true;
  run.pacing.Start();
  for (int32_t k = 0; k < kDitherSteps; ++k) {
    run.pacing.BeginStep();
    DitherStep(run, k);
    // Duration serves as the step time when frame based; DueTime(k, 16) is the due time when time
    // based.
    run.EndStep(run.pacing.Duration(), run.pacing.DueTime(k, kDitherSteps));
    if (run.ShouldStop(true)) return true;
  }
  // The steps present only the rectangle; this last present shows the whole window.
  run.PresentAll();
  return true;
}

// Entry k's cells carry 15 k; the threshold shows the old picture while the layer's
// alpha reaches them, so the cells change in the reverse order of the software path.
ScreenPlane DitherMask(int32_t width, int32_t height) {
  ScreenPlane mask;
  mask.Create(width, height);
  for (int32_t k = 0; k < kDitherSteps; ++k) {
    for (int32_t y = kDitherOrder[k].dy; y < height; y += 4) {
      for (int32_t x = kDitherOrder[k].dx; x < width; x += 4) mask.At(x, y) = static_cast<uint32_t>(kDitherMaskStep * k);
    }
  }
  return mask;
}

bool DitherDirect3D(TransitionRun& run) {
  TransitionLayer layer(run);
  const ScreenPlane mask = DitherMask(run.window.width, run.window.height);
  // Threshold mode 1; a failed load ends the kernel, and the layer's destructor still runs on that
  // return.
  if (!layer.Load(&mask, kRuleThreshold)) return true;
  run.pacing.Start();
  for (int32_t j = 0; j < kDitherSteps; ++j) {
    run.pacing.BeginStep();
    layer.SetTransparency(kDitherTransparencyStep * j);
    run.EndStep(run.pacing.Duration(), run.pacing.DueTime(j, kDitherSteps));
    if (run.ShouldStop(false)) return true;
  }
  return true;
}

// After a step that took longer than its time: normal quality drops one step; speed
// priority drops as many as the overrun lasted step times. The last step drawn is
// always the last one, with the new picture whole.
uint32_t NextCrossFadeStep(uint32_t i, uint32_t steps, uint32_t stepMs, uint32_t elapsed) {
  uint32_t skipped = 0;
  if (elapsed >= stepMs) {
    const int32_t quality = theSystemData.TransitionMode;
    if (quality == 1) skipped = 1;
    // A step time of 0 would divide by zero; any overrun then skips one step.
    if (quality == 0) skipped = stepMs > 0 ? elapsed / stepMs : 1;
  }
  return i < steps ? std::min(i + 1 + skipped, steps) : steps + 1;
}

// Sleeps the rest of the step; an overrun gives the other threads a turn instead.
void EndCrossFadeStep(const TransitionRun& run, uint32_t stepMs, uint32_t elapsed) {
  if (elapsed < stepMs) {
    run.pacing.SleepRestOfStep(stepMs);
  } else {
    // A zero-length sleep only yields, so an overrun does not lengthen the transition further.
    platform::Sleep(0);
  }
}

bool CrossFadeSoftware(TransitionRun& run, const CrossFadeSteps& steps) {
  std::unique_ptr<classSurface> old = CopyOfOldPicture(run.window);
  if (old == nullptr) return true;
  const uint32_t count = 1u << steps.exponent;
  for (uint32_t i = 1; i <= count;) {
    run.pacing.BeginStep();
    RedrawOldParticles(run, *old);
    // Weight i of 2^exponent; i = count gives the new picture exactly, because BlendPixel then
    // adds the whole difference.
    BlendRect(run, *old, i, steps.exponent);
    run.PresentRect();
    const uint32_t elapsed = run.pacing.SinceStep();
    EndCrossFadeStep(run, steps.stepMs, elapsed);
    if (run.ShouldStop(true)) return true;
    i = NextCrossFadeStep(i, count, steps.stepMs, elapsed);
  }
  run.PresentAll();
  return true;
}

bool CrossFadeDirect3D(TransitionRun& run, const CrossFadeSteps& steps) {
  TransitionLayer layer(run);
  if (!layer.Load(nullptr, 0)) return true;
  const uint32_t count = 1u << steps.exponent;
  for (uint32_t i = 1; i <= count;) {
    run.pacing.BeginStep();
    // Divided by count + 1, so with 8 steps the last value is 8000 / 9, about 889; the layer
    // leaves the screen only when the kernel returns.
    layer.SetTransparency(i * 1000.0 / (count + 1));
    const uint32_t elapsed = run.pacing.SinceStep();
    EndCrossFadeStep(run, steps.stepMs, elapsed);
    if (run.ShouldStop(false)) return true;
    i = NextCrossFadeStep(i, count, steps.stepMs, elapsed);
  }
  return true;
}

bool CrossFadeTimedSoftware(TransitionRun& run) {
  std::unique_ptr<classSurface> old = CopyOfOldPicture(run.window);
  if (old == nullptr) return true;
  // Shows the unchanged screen once before the clock starts.
  run.PresentRect();
  run.pacing.Start();
  for (int32_t j = 1; j <= kTimedSteps; ++j) {
    // Steps whose due time has already passed are skipped, so with a short total the weight jumps
    // ahead instead of the fade running late.
    if (run.pacing.Ahead(run.pacing.DueTime(j, kTimedSteps))) {
      BlendRect(run, *old, static_cast<uint32_t>(j), kTimedShift);
      run.PresentRect();
      SleepUntilElapsed(platform::timeGetTime(), kTimedFrameMs, RequestFlagSet);
    }
    // break rather than return, so a stop still reaches PresentAll and shows the whole window.
    if (run.ShouldStop(true)) break;
  }
  run.PresentAll();
  return true;
}

bool CrossFadeTimedDirect3D(TransitionRun& run) {
  TransitionLayer layer(run);
  if (!layer.Load(nullptr, 0)) return true;
  run.pacing.Start();
  for (int32_t j = 1; j <= kTimedSteps; ++j) {
    const int64_t due = run.pacing.DueTime(j, kTimedSteps);
    if (run.pacing.Ahead(due)) layer.SetTransparency(j * 1000.0 / (kTimedSteps + 1));
    // Asked again after SetTransparency: if that call used up the rest of the step, only a yield
    // follows.
    if (run.pacing.Ahead(due)) {
      run.pacing.SleepUntil(due);
    } else {
      platform::Sleep(0);
    }
    if (run.ShouldStop(false)) return true;
  }
  return true;
}

void RuleStep(TransitionRun& run, const classSurface& old, const std::vector<uint8_t>& levels, int32_t k, bool soft) {
  uint32_t* screen = run.window.currentScreen.pixels.data();
  const uint32_t* fresh = run.window.newScreen.pixels.data();
  const auto width = static_cast<size_t>(run.window.width);
  ForEachRectRow(run, [&](int32_t y, size_t at) {
    // The levels are rows from the top at window positions, while at indexes the bottom-up planes,
    // so both are addressed by the same y.
    const uint8_t* level = levels.data() + static_cast<size_t>(y) * width + static_cast<size_t>(run.rect.left);
    RuleRow(screen + at, old.imagePixels + at, fresh + at, level, run.Width(), k, soft);
  });
}

bool RuleSoftware(TransitionRun& run, bool soft) {
  std::unique_ptr<classSurface> old = CopyOfOldPicture(run.window);
  if (old == nullptr) return true;
  const std::vector<uint8_t> levels = RuleLevels(*run.rule, run.window.width, run.window.height, false);
  run.pacing.Start();
  for (int32_t j = 1; j <= kTimedSteps; ++j) {
    const int64_t due = run.pacing.DueTime(j, kTimedSteps);
    if (run.pacing.Ahead(due)) {
      run.RecomposeForParticles();
      // Soft doubles k to 2..512, so the 256-level trailing edge also passes pixels of level 0:
      // level 0 at k = 512 gives v = 257, new. Hard at k = 1 already turns pixels of level 254 and
      // 255 new.
      RuleStep(run, *old, levels, soft ? 2 * j : j, soft);
      run.PresentRect();
    }
    // Runs for skipped steps too; a due time already passed sleeps nothing.
    run.pacing.SleepUntil(due);
    if (run.ShouldStop(true)) return true;
  }
  run.PresentAll();
  return true;
}

ScreenPlane RuleMask(const classSurface& rule, int32_t width, int32_t height) {
  // The blue channel alone, unlike the software path's channel average; each level goes into the
  // mask's low byte.
  const std::vector<uint8_t> levels = RuleLevels(rule, width, height, true);
  ScreenPlane mask;
  mask.Create(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) mask.At(x, y) = levels[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
  }
  return mask;
}

bool RuleDirect3D(TransitionRun& run, bool soft) {
  TransitionLayer layer(run);
  const ScreenPlane mask = RuleMask(*run.rule, run.window.width, run.window.height);
  if (!layer.Load(&mask, soft ? kRuleSoft : kRuleThreshold)) return true;
  run.pacing.Start();
  for (int32_t k = 1; k <= kTimedSteps; ++k) {
    layer.SetTransparency(k * 1000.0 / (kTimedSteps + 1));
    run.pacing.SleepUntil(run.pacing.DueTime(k, kTimedSteps));
    if (run.ShouldStop(false)) return true;
  }
  return true;
}

bool RuleTransition(TransitionRun& run, bool soft) {
  // Without a rule picture nothing is drawn, and the scene changes only as the caller's end of the
  // transition leaves it.
  if (run.rule == nullptr) return true;
  return run.Direct3D() ? RuleDirect3D(run, soft) : RuleSoftware(run, soft);
}

}  // namespace

uint32_t BlendPixel(uint32_t oldPixel, uint32_t newPixel, uint32_t w, uint32_t n) {
  uint32_t out = 0;
  for (uint32_t shift = 0; shift < 24; shift += 8) {
    const int32_t o = static_cast<int32_t>((oldPixel >> shift) & 0xFF);
    const int32_t v = static_cast<int32_t>((newPixel >> shift) & 0xFF);
    // An arithmetic shift: the difference rounds towards minus infinity.
    const int32_t c = o + ((v - o) * static_cast<int32_t>(w) >> n);
    // c stays within 0..255 while w <= 2^n, so it cannot spill into the next channel; the top byte
    // stays 0.
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}

void BlendRow(uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, int32_t count, uint32_t w,
              uint32_t n) {
  // The vector kernel returns how many leading pixels it did; the loop starts there, so a kernel
  // that does not run leaves the whole row to BlendPixel.
  for (int32_t i = BlendSteps(ChosenVectorKernel(), out, oldRow, newRow, count, w, n); i < count; ++i) {
    out[i] = BlendPixel(oldRow[i], newRow[i], w, n);
  }
}

// Hard: new where L + k reaches 255. Soft: v = L + k - 255 weights the blend, so the
// front trails an edge 256 levels wide.
uint32_t RulePixel(uint32_t oldPixel, uint32_t newPixel, uint8_t level, int32_t k, bool soft) {
  // Example: level 100, k 300: v = 145; hard gives the new pixel, soft blends 145/256 of the way
  // to it.
  const int32_t v = level + k - kRuleLevels;
  if (!soft) return v < 0 ? oldPixel : newPixel;
  if (v < 1) return oldPixel;
  if (v >= kTimedSteps) return newPixel;
  return BlendPixel(oldPixel, newPixel, static_cast<uint32_t>(v), kTimedShift);
}

void RuleRow(uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, const uint8_t* levels, int32_t count,
             int32_t k, bool soft) {
  for (int32_t i = RuleSteps(ChosenVectorKernel(), out, oldRow, newRow, levels, count, k, soft); i < count; ++i) {
    out[i] = RulePixel(oldRow[i], newRow[i], levels[i], k, soft);
  }
}

int32_t BlendSteps(VectorKernel kernel, uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, int32_t count,
                   uint32_t w, uint32_t n) {
  if (!VectorKernelRuns(kernel)) return 0;
  // Any running kernel other than AVX2 takes the SSE2 lanes.
  if (kernel == VectorKernel::Avx2) return BlendStepsAvx2(out, oldRow, newRow, count, w, n);
  return BlendLanes<Sse2Lanes>(out, oldRow, newRow, count, w, n);
}

int32_t RuleSteps(VectorKernel kernel, uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow,
                  const uint8_t* levels, int32_t count, int32_t k, bool soft) {
  if (!VectorKernelRuns(kernel)) return 0;
  if (kernel == VectorKernel::Avx2) return RuleStepsAvx2(out, oldRow, newRow, levels, count, k, soft);
  return RuleLanes<Sse2Lanes>(out, oldRow, newRow, levels, count, k, soft);
}

CrossFadeSteps CrossFadeStepsFor(int32_t transitionMode, uint32_t s) {
  // Thresholds of the rows 256, 128, 64, 32 and 16 steps, then of 2 and 4 steps.
  struct Thresholds {
    uint32_t longer[5];
    uint32_t shorter[2];
  };
  static constexpr Thresholds kByMode[3] = {
      {{4224, 2112, 1056, 528, 264}, {33, 66}},
      {{2048, 1024, 512, 256, 128}, {16, 32}},
      {{512, 256, 128, 64, 32}, {0, 0}},
  };
  // A quality outside 0..2 keeps 8 steps of s.
  if (transitionMode < 0 || transitionMode > 2) return {s, 3};
  const Thresholds& row = kByMode[transitionMode];
  for (uint32_t r = 0; r < 5; ++r) {
    // The first row threshold that s exceeds picks 2^(8 - r) steps of s / (32 >> r), rounded down.
    // Example: quality 1, s 600: above 512 (r = 2), so 64 steps of 75 ms, 4800 ms, as 8 x 600.
    if (s > row.longer[r]) return {s / (32u >> r), 8 - r};
  }
  // Short steps give fewer, longer steps: quality 0, s 40 gives 4 steps of 80 ms. Quality 2's zero
  // thresholds never match, so it always keeps at least 8 steps.
  if (s < row.shorter[0]) return {4 * s, 1};
  if (s < row.shorter[1]) return {2 * s, 2};
  return {s, 3};
}

std::vector<uint8_t> RuleLevels(const classSurface& rule, int32_t width, int32_t height, bool blueOnly) {
  // Zero-filled first, so rows and columns the picture does not reach, and a picture without
  // pixels, keep level 0; a negative size gives an empty vector.
  std::vector<uint8_t> levels(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0);
  if (rule.imagePixels == nullptr) return levels;
  const int32_t rows = std::min(height, rule.height);
  const int32_t columns = std::min(width, rule.width);
  for (int32_t y = 0; y < rows; ++y) {
    const uint32_t* from = rule.imagePixels + rule.IndexOf(0, y);
    uint8_t* to = levels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < columns; ++x) {
      const uint32_t p = from[x];
      to[x] = blueOnly ? static_cast<uint8_t>(p & 0xFF)
                       : static_cast<uint8_t>(((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3);
    }
  }
  return levels;
}

bool TransitionDither(TransitionRun& run) { return run.Direct3D() ? DitherDirect3D(run) : DitherSoftware(run); }

bool TransitionCrossFade(TransitionRun& run) {
  // The timed crossfade paces by its total, not by a step time.
  if (run.pacing.TimeBased()) return TransitionCrossFadeTimed(run);
  // The duration came as an i32.
  const CrossFadeSteps steps = CrossFadeStepsFor(theSystemData.TransitionMode, static_cast<uint32_t>(run.pacing.Duration()));
  return run.Direct3D() ? CrossFadeDirect3D(run, steps) : CrossFadeSoftware(run, steps);
}

bool TransitionCrossFadeTimed(TransitionRun& run) {
  return run.Direct3D() ? CrossFadeTimedDirect3D(run) : CrossFadeTimedSoftware(run);
}

bool RuleTransitionHard(TransitionRun& run) { return RuleTransition(run, false); }
bool RuleTransitionSoft(TransitionRun& run) { return RuleTransition(run, true); }
