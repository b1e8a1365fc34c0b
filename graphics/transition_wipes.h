#pragma once

// Transition types 3 to 14: the new scene sweeps in from one edge in hard strips
// (strip wipes), in 16 interleaved positions of every 16-pixel band (blinds) or behind
// a soft edge 256 pixels deep (soft-edge wipes). Each family is one routine taking the
// axis and the direction; every member has a software and a 3D path.

#include <cstdint>

#include "graphics/transition.h"
#include "graphics/transition_steps.h"

bool TransitionWipeLeftToRight(TransitionRun& run);
bool TransitionWipeRightToLeft(TransitionRun& run);
bool TransitionWipeTopToBottom(TransitionRun& run);
bool TransitionWipeBottomToTop(TransitionRun& run);
bool TransitionBlindsVertical(TransitionRun& run);
bool TransitionBlindsVerticalReverse(TransitionRun& run);
bool TransitionBlindsHorizontal(TransitionRun& run);
bool TransitionBlindsHorizontalReverse(TransitionRun& run);
bool TransitionSoftWipeLeftToRight(TransitionRun& run);
bool TransitionSoftWipeRightToLeft(TransitionRun& run);
bool TransitionSoftWipeTopToBottom(TransitionRun& run);
bool TransitionSoftWipeBottomToTop(TransitionRun& run);

// Strip width and step time of the strip wipes: 8 pixels a step, refined with
// frame-based pacing in quality priority while a step keeps at least 16 ms.
struct StripWipeSteps {
  int64_t strip;
  int64_t stepMs;
};
StripWipeSteps StripWipeSetup(int64_t duration, int32_t quality, bool timeBased);
// The number of steps of a soft-edge wipe over the extent, and its step's due time
// with time-based pacing.
int64_t SoftWipeStepCount(int64_t extent, bool reverse);
int64_t SoftWipeDueTime(int64_t step, int64_t duration, int64_t extent, bool reverse);

// The 3D masks by window column or row p of a window size long: the old picture stays
// where the mask value m <= the layer's vertex alpha.
uint8_t StripWipeMaskValue(int64_t p, int64_t size, bool reverse);
uint8_t BlindsMaskValue(int64_t p, bool reverse);
uint8_t SoftWipeMaskValue(int64_t p, int64_t size, bool reverse);
