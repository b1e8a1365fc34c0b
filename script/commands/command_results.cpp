/*
 * Builds the shared text and empty result records and holds the small argument and mask helpers
 * that many handlers use.
 */
#include <utility>

#include "script/commands/commands.h"

CommandResult TextResult(const char* text) {
  ScriptValue record;
  record.kind = ScriptValueKind::Text;
  record.text.Set(text);
  return CommandResult(std::move(record));
}

// A present record holding a default value, which callers see as a result, unlike nullptr.
CommandResult EmptyResult() { return CommandResult(ScriptValue()); }

std::optional<int32_t> IntegerArgument(const CommandArguments& arguments, uint32_t i) {
  // Int alone reads 0 both for a missing or text argument and for a real 0; checking the value
  // kind first tells them apart.
  if (arguments.At(i).value != ArgumentValue::Integer) return std::nullopt;
  return arguments.Int(i);
}

CommandResult SetAndGetMask(WaitFunctionMask& mask, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  // The integer is cast straight to the mask type, every bit kept.
  if (arguments.count == 1) mask = static_cast<WaitFunctionMask>(arguments.Int(0));
  return IntegerResult(static_cast<int32_t>(mask));
}

CommandResult CommandCDPlayTime(ScriptEngine&, const CommandArguments&) { return nullptr; }
