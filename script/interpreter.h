#pragma once

// The interpreter and the run loop of the game thread. Only the game thread runs them.

#include "script/command_table.h"
#include "script/script_engine.h"

// Runs the top frame one instruction at a time. True when that frame ended or pushed a
// frame, false when QuitRequested, LoadRequested, TitleRequested or AppClosing stopped
// it.
bool ScriptRun(ScriptEngine& engine);

// Performs requested loads, runs the top frame and pops the frames that ended. True when
// no frame is left, false when QuitRequested ended it.
bool ScriptThreadRun(ScriptEngine& engine);

// The row of the table that the instruction's command names (kCommandCount for none);
// the row is kept in the command operand for the next time.
int FindCommandRow(ScriptFrame& frame, ScriptOperand& command);

// For tests: a handler that runs in place of the row's own (null gives the row's own
// back). Returns the one it replaces.
CommandHandler SetCommandHandlerForTest(int row, CommandHandler handler);
