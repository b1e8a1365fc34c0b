#pragma once

#include "script/script_engine.h"

// Whether text output and waits are to be cut short now: never in a frame whose
// skipMode is 0; otherwise with skip on, with already-read skip on over a read
// instruction, while a decide press or a left click waits to be taken, or while the
// game window has the keyboard and a key of KeyInSkip is held.
bool IsSkipping(const ScriptEngine& engine);

// As IsSkipping, but a decide press or a left click waiting to be taken does not count.
bool IsSkippingByMode(const ScriptEngine& engine);
