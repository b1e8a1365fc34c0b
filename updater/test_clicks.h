#pragma once

// Scripted runs of the updater, off unless QUONGAME_TEST_CLICKS is set: a comma list of
// control ids of the dialog, each clicked in turn at its middle through the same event
// path as the player's mouse, each once the input before it was taken. An id the
// dialog does not show ends the list, named on standard error.

#include "platform/ui/window_handle.h"

namespace updater {

// UI thread, once the dialog over the owner is initialised: starts the clicks.
void StartTestClicks(platform::HWND owner, platform::HWND dialog);
// UI thread, after the dialog has ended: waits for the clicks to stop.
void EndTestClicks();

}  // namespace updater
