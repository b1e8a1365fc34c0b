#pragma once

// The kernels that change the whole rectangle at once: the ordered dissolve (type 1),
// the crossfade (type 2, by steps or by time) and the two rule-picture transitions.

#include <cstdint>

#include "graphics/transition.h"

bool TransitionDither(TransitionRun& run);
// Frame based; with time-based or mixed pacing it is TransitionCrossFadeTimed.
bool TransitionCrossFade(TransitionRun& run);
bool TransitionCrossFadeTimed(TransitionRun& run);
bool RuleTransitionHard(TransitionRun& run);
bool RuleTransitionSoft(TransitionRun& run);
