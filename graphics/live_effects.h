#pragma once

// A scripted test run (game/test_input.h) writes what the window shows while the frame
// thread draws a transition or a shake; the graphics tell it when one begins and ends.

#include <functional>

// Set before the game thread starts; empty: nothing is told.
void SetLiveEffectSeam(std::function<void(bool running)> seam);
// Game thread: a transition or shake that the frame thread draws begins (true) or ends.
void TellLiveEffect(bool running);
