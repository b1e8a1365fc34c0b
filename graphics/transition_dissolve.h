#pragma once

// The kernels that change the whole rectangle at once: the ordered dissolve (type 1),
// the crossfade (type 2, by steps or by time) and the two rule-picture transitions.

#include <cstdint>
#include <vector>

#include "graphics/transition.h"
#include "graphics/vector_kernel.h"

bool TransitionDither(TransitionRun& run);
// Frame based; with time-based or mixed pacing it is TransitionCrossFadeTimed.
bool TransitionCrossFade(TransitionRun& run);
bool TransitionCrossFadeTimed(TransitionRun& run);
bool RuleTransitionHard(TransitionRun& run);
bool RuleTransitionSoft(TransitionRun& run);

// The dissolve's order: entry k selects the pixels at (dx, dy) modulo 4 from the
// rectangle's top-left corner.
struct DitherOffset {
  int32_t dx;
  int32_t dy;
};
extern const DitherOffset kDitherOrder[16];

// The frame-based crossfade's step time and 2^exponent steps for a step time s, by
// effect quality; their product stays that of 8 steps of s.
struct CrossFadeSteps {
  uint32_t stepMs;
  uint32_t exponent;
};
CrossFadeSteps CrossFadeStepsFor(int32_t transitionMode, uint32_t s);

// Each channel old + ((new - old) x w) >> n, w 0..2^n, n 1..8; the top byte 0.
uint32_t BlendPixel(uint32_t oldPixel, uint32_t newPixel, uint32_t w, uint32_t n);
// BlendPixel over a run, several pixels a step; out may be old or new.
void BlendRow(uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, int32_t count, uint32_t w,
              uint32_t n);

// One pixel of a rule step k: hard, new where level + k reaches 255; soft, blended by
// level + k - 255 (scale 256) where that lies in 1..255.
uint32_t RulePixel(uint32_t oldPixel, uint32_t newPixel, uint8_t level, int32_t k, bool soft);
// RulePixel over a run, several pixels a step; out may be old or new.
void RuleRow(uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, const uint8_t* levels, int32_t count,
             int32_t k, bool soft);

// The wide kernels of BlendRow and RuleRow: the leading pixels that whole steps of the
// kernel cover, and how many that was; the rest of the run is the caller's. A kernel
// that does not run here does none.
int32_t BlendSteps(VectorKernel kernel, uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, int32_t count,
                   uint32_t w, uint32_t n);
int32_t RuleSteps(VectorKernel kernel, uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow,
                  const uint8_t* levels, int32_t count, int32_t k, bool soft);

// The rule picture's level at each pixel of a width x height window, rows from the top:
// (B + G + R) / 3, or the blue channel alone for the 3D mask. Where the picture does not
// reach, the level is 0 (the pixel changes last).
std::vector<uint8_t> RuleLevels(const classSurface& rule, int32_t width, int32_t height, bool blueOnly);
