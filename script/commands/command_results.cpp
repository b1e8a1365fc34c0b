#include <utility>

#include "script/commands/commands.h"

CommandResult IntegerResult(int32_t value) {
  ScriptValue record;
  record.kind = ScriptValueKind::Integer;
  record.intValue = value;
  return CommandResult(std::move(record));
}

CommandResult TextResult(const char* text) {
  ScriptValue record;
  record.kind = ScriptValueKind::Text;
  record.text.Set(text);
  return CommandResult(std::move(record));
}

CommandResult EmptyResult() { return CommandResult(ScriptValue()); }

CommandResult CommandNotYetBuilt(ScriptEngine&, const CommandArguments&) { return nullptr; }

CommandResult CommandCDPlayTime(ScriptEngine&, const CommandArguments&) { return nullptr; }
