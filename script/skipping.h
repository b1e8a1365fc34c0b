#pragma once

#include "script/script_engine.h"

// Whether text output and waits are to be cut short now: never in a frame whose
// skipMode is 0; otherwise with skip on, with already-read skip on over a read
// instruction, while a decide press or a left click waits to be taken, or while a key of
// KeyInSkip is held. Held keys are only known while the game has the keyboard (the held
// table is emptied when its window loses the focus), which stands for "the game window
// is in front".
bool IsSkipping(const ScriptEngine& engine);
