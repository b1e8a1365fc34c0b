#pragma once

// Transition types 15 to 18, a diagonal sweep from one corner of the rectangle whose
// edge blends over 256 levels of diagonal distance, and 23 to 26, the two halves of the
// rectangle wiped in opposite directions at once. The same steps run in 3D on the
// transition layer's picture (TransitionCanvas).

#include <cstdint>

#include "graphics/transition.h"

bool TransitionDiagonalA(TransitionRun& run);
bool TransitionDiagonalB(TransitionRun& run);
bool TransitionDiagonalC(TransitionRun& run);
bool TransitionDiagonalD(TransitionRun& run);
bool TransitionSplitWipeHorizontal(TransitionRun& run);
bool TransitionSplitWipeHorizontalReverse(TransitionRun& run);
bool TransitionSplitWipeVertical(TransitionRun& run);
bool TransitionSplitWipeVerticalReverse(TransitionRun& run);

// Band step (levels of diagonal distance a step) and step time of a diagonal ramp.
struct DiagonalSteps {
  int64_t band;
  int64_t stepMs;
};
DiagonalSteps DiagonalSetup(int64_t duration, int32_t quality, bool timeBased);
// The number of steps over a rectangle of width x height: while n x band < W + H + 255.
int64_t DiagonalStepCount(int64_t width, int64_t height, int64_t band);

// Strip width and step time of a split wipe along an extent of A pixels.
struct SplitSteps {
  int64_t strip;
  int64_t stepMs;
};
SplitSteps SplitWipeSetup(int64_t duration, int32_t quality, bool timeBased, int64_t extent);

// old + ((new - old) x weight) >> 8 in each 8-bit channel, weight 0..256, the top byte 0.
uint32_t BlendLevel(uint32_t oldPixel, uint32_t newPixel, int32_t weight);
