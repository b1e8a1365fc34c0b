#pragma once

// The script commands: one static table, in a fixed order, that maps each name to its
// handler and says whether the command also runs inside an interrupt block of a choice.

#include <cstdint>
#include <string_view>

#include "script/command_arguments.h"

// Returns null for "no result".
using CommandHandler = CommandResult (*)(ScriptEngine& engine, const CommandArguments& arguments);

struct CommandTableRow {
  const char* name;  // as scripts write it; case matters
  CommandHandler handler;
  uint32_t allowedInInterrupt;  // 1: also runs while an interrupt block runs
};

constexpr int kCommandCount = 325;

// kCommandCount rows, then a row with the empty name and no handler.
extern const CommandTableRow CommandTable[kCommandCount + 1];

// Whether a row before the terminating one has exactly this name.
bool IsCommandName(std::string_view name);
