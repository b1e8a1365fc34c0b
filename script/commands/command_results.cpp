#include "script/commands/commands.h"

CommandResult IntegerResult(int32_t value) {
  auto result = std::make_unique<ScriptValue>();
  result->kind = ScriptValueKind::Integer;
  result->intValue = value;
  return result;
}

CommandResult TextResult(const char* text) {
  auto result = std::make_unique<ScriptValue>();
  result->kind = ScriptValueKind::Text;
  result->text.Set(text);
  return result;
}

CommandResult EmptyResult() { return std::make_unique<ScriptValue>(); }

std::optional<int32_t> IntegerArgument(const CommandArguments& arguments, uint32_t i) {
  if (arguments.At(i).value != ArgumentValue::Integer) return std::nullopt;
  return arguments.Int(i);
}

CommandResult CommandNotYetBuilt(ScriptEngine&, const CommandArguments&) { return nullptr; }

CommandResult CommandCDPlayTime(ScriptEngine&, const CommandArguments&) { return nullptr; }
