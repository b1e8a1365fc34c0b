#pragma once

// Transition types 19 and 20 (the new scene tile by tile in a random order), 21 and 22
// (the old picture's quadrants slide apart), 27 and 28 (the new scene opens from the
// centre line) and 29 to 32 (the old picture scrolls out). Types 19 to 28 run their
// steps in 3D on the transition layer's picture, as the ramps; the scroll-outs move the
// transition layer.

#include <cstdint>

#include "graphics/transition.h"

bool TransitionRandomTiles64(TransitionRun& run);
bool TransitionRandomTiles32(TransitionRun& run);
bool TransitionQuadrantSlideA(TransitionRun& run);
bool TransitionQuadrantSlideB(TransitionRun& run);
bool TransitionCenterOutHorizontal(TransitionRun& run);
bool TransitionCenterOutVertical(TransitionRun& run);
bool TransitionScrollOutLeft(TransitionRun& run);
bool TransitionScrollOutRight(TransitionRun& run);
bool TransitionScrollOutUp(TransitionRun& run);
bool TransitionScrollOutDown(TransitionRun& run);

// Pixels a step along x and y, step time and step count of a quadrant slide whose
// quadrants are halfWidth x halfHeight.
struct QuadrantSlideSteps {
  int64_t dx;
  int64_t dy;
  int64_t stepMs;
  int64_t count;
};
QuadrantSlideSteps QuadrantSlideSetup(int64_t duration, int32_t quality, bool timeBased, int64_t halfWidth,
                                      int64_t halfHeight);

// Strip width, step time and step count of a centre-out reveal along an extent.
struct CenterOutSteps {
  int64_t strip;
  int64_t stepMs;
  int64_t count;
};
CenterOutSteps CenterOutSetup(int64_t duration, int32_t quality, bool timeBased, int64_t extent);

// The scroll-out's next offset o after a frame that found the position p (the elapsed
// share of the extent): speed priority follows p; normal and quality priority move at
// most a limited distance a frame and catch up when drawing lags. Always at least one
// pixel past the offset once p has passed it.
int64_t NextScrollOffset(int64_t offset, int64_t position, int64_t extent, int64_t duration, int32_t quality);
