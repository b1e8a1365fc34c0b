#pragma once

// QUONGAME_TEST_FROZEN_FRAMES names a folder where, while the game window's drawing is
// frozen for a scene change (from a DrawStop to the end of the transition after it),
// the picture the window shows is written every 40 ms of real time, numbered as
// TestFrames numbers its frames: what a player sees during the transition itself,
// which the frames written at the waits never show.

class classWindow;

// From StartTestRun: reads the variable. False, with the reason on standard error, when
// the folder cannot be used.
bool StartFrozenFrames();
// Game thread, at each wait of the run: the first starts the writer on the window.
void FrozenFramesWindowKnown(classWindow& window);
// From EndTestRun: the writer stops.
void EndFrozenFrames();
