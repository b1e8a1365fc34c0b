#pragma once

// Operands as values: what an operand yields as a command argument, and how a command's
// result is stored into an assignment target. Indices outside Flag and String
// (0..65535) and GlobalFlag and GlobalString (0..9999) show a box and are not used.

#include <cstdint>

#include "script/command_arguments.h"
#include "script/script_engine.h"

enum class OperandUse {
  // A command argument: an indexed text variable that holds no text is given an empty
  // one first, so the argument is always a text.
  Argument,
  // Another look at an operand (the choice engine's parameters): a text variable that
  // holds no text yields no value; its own box texts.
  Lookup,
};

// False when the operand cannot be read inside the frame (then the frame must end).
bool ResolveOperandAs(ScriptEngine& engine, ScriptFrame& frame, uint32_t operandIndex, OperandUse use,
                      CommandArgument* argument);

// The operands of an instruction's arguments into arguments[0..count), each as
// ResolveOperandAs with OperandUse::Argument; false at the first that cannot be read.
bool ResolveArguments(ScriptEngine& engine, ScriptFrame& frame, const uint32_t* operands, uint32_t count,
                      CommandArgument* arguments);

// The operand as the choice engine reads it; an operand that cannot be read yields no
// value.
CommandArgument ResolveOperand(ScriptEngine& engine, ScriptFrame& frame, uint32_t operandIndex);

// Stores the result into the frame's pending target by its kind. A text target keeps
// its text when the result has none. False when the target cannot be reached inside the
// frame.
bool StoreResult(ScriptEngine& engine, ScriptFrame& frame, const ScriptValue& result);
