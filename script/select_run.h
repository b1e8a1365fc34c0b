#pragma once

// The choice engine of Select and MouseSelect: the block after the command is scanned
// once, its items become the input areas of a selecter, and the frame goes on in the
// body of the item the player decides. Game thread only.

#include <cstdint>

#include "script/command_arguments.h"
#include "script/script_engine.h"

// 1 while a timed form of Select or MouseSelect runs; TimedSelectStart is the clock
// value at which its wait began.
extern uint8_t TimedSelectRunning;
extern uint32_t TimedSelectStart;

// The choice of Select (selectState 1) or MouseSelect (selectState 2). An integer of the
// decided item's id + 1, 0 when none was decided; no value when a load or a return to
// the title was pending at entry.
CommandResult SelectRun(ScriptEngine& engine, const CommandArguments& arguments);
