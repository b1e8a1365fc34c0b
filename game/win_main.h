#pragma once

// The program's entry on the UI thread: start-up, the message loop and shutdown.

#include <functional>
#include <optional>

#include "platform/ui/display.h"
#include "shell/system_data.h"

// The exit code of a run in which the game could not run: start-up was refused, or the
// game thread could not start or found nothing to play.
inline constexpr int kGameCouldNotRun = 1;

// The command line is not used. kGameCouldNotRun when the game could not run (start-up
// was refused, or the game thread could not start or ended with a non-zero result: no
// start script), else the code of the WM_QUIT that ended the message loop.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);

// The display's modes by index, from 0 until none comes back.
using DisplayModeSource = std::function<std::optional<platform::DisplayMode>(int index)>;
// A mode at least the game's size with 16, 24 or 32 bits.
bool HasUsableDisplayMode(const Size2& gameSize, const DisplayModeSource& modes);

// For tests. The modes start-up looks at (empty: the display's).
void SetDisplayModeSourceForTest(DisplayModeSource modes);
// What ends the process when the game thread outlives shutdown (null: std::_Exit). A
// function that returns makes WinMain return the code at once.
using ProcessEnd = void (*)(int code);
void SetProcessEndForTest(ProcessEnd end);
