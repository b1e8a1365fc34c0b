#pragma once

// The game thread's body: it opens the game window, runs the scenario from "start.qns"
// again after every return to the title, and, when the scenario is over, has the
// application window end the program.

#include <cstdint>

#include "shell/worker_thread.h"

// The procedure of theGameThread: GameThreadMain, then WM_DESTROY posted to the
// application window; returns GameThreadMain's result.
uint32_t GameThreadProc(classThread* thread);

// What GameThreadMain returns when "start.qns" could not be read or compiled, so that
// there was no game to run.
constexpr uint32_t kStartScriptMissing = 1;

// Returns 0 once the scenario ended without a return to the title, or on a quit;
// kStartScriptMissing when a run found no start script.
uint32_t GameThreadMain();

// The thread that runs the scenario (GameThreadProc).
extern classThread theGameThread;
