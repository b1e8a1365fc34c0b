#include "graphics/transition_dissolve.h"

bool TransitionDither(TransitionRun&) { return true; }
bool TransitionCrossFade(TransitionRun&) { return true; }
bool TransitionCrossFadeTimed(TransitionRun&) { return true; }
bool RuleTransitionHard(TransitionRun&) { return true; }
bool RuleTransitionSoft(TransitionRun&) { return true; }
