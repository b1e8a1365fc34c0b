#pragma once

// The command handlers that the table's rows call, by group.

#include <memory>

#include "script/command_arguments.h"
#include "script/script_engine.h"

using CommandResult = std::unique_ptr<ScriptValue>;

CommandResult IntegerResult(int32_t value);
CommandResult TextResult(const char* text);
CommandResult EmptyResult();

// Rows whose commands are not built yet: nothing, no result.
CommandResult CommandNotYetBuilt(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCDPlayTime(ScriptEngine& engine, const CommandArguments& arguments);

// Expressions and values.
CommandResult CommandEvaluate(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandRandom(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSin(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCos(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTan(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandStringLength(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandFlagReset(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandNumberToString(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandIndex(ScriptEngine& engine, const CommandArguments& arguments);

// Flow.
CommandResult CommandIf(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCase(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandScriptCall(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandScriptJump(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandReturn(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandRestart(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandScriptExit(ScriptEngine& engine, const CommandArguments& arguments);

// The data files.
CommandResult CommandSystemDataWrite(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAlreadyDataWrite(ScriptEngine& engine, const CommandArguments& arguments);

// Text windows, fonts and colours.

// Skip, auto and already-read modes.

// Text output.

// Graphic layers.

// Sprites.

// Click areas and system keys.

// Key waits.
