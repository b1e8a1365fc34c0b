#pragma once

// QUONGAME_TEST_FROZEN_FRAMES names a folder where, while the game window's drawing is
// frozen for a scene change (from a DrawStop to the end of the transition after it),
// the picture the window shows is written every 40 ms of real time, numbered as
// TestFrames numbers its frames: what a player sees during the transition itself,
// which the frames written at the waits never show. In 3D a transition lifts the freeze
// once its layer shows the old picture, and a shake never sets it: the frame thread draws
// them, and they are written while they run as well.

class classWindow;

// From StartTestRun: reads the variable. False, with the reason on standard error, when
// the folder cannot be used.
bool StartFrozenFrames();
// Game thread, at each wait of the run: the first starts the writer on the window.
void FrozenFramesWindowKnown(classWindow& window);
// Game thread: a transition or shake that the frame thread draws begins or ends.
void FrozenFramesLiveEffect(bool running);
// From EndTestRun: the writer stops.
void EndFrozenFrames();
