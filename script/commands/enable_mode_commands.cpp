// The switches that allow saving, loading and the sub-menu script.

#include "script/commands/commands.h"
#include "shell/system_data.h"

namespace {

// Exactly one argument, 0 or 1; anything else leaves the switch as it is.
template <typename Switch>
void SetSwitchFrom(const CommandArguments& arguments, Switch& target) {
  if (arguments.count != 1) return;
  const int32_t value = arguments.Int(0);
  if (value == 0 || value == 1) target = static_cast<uint8_t>(value);
}

}  // namespace

CommandResult CommandSaveEnableMode(ScriptEngine&, const CommandArguments& arguments) {
  SetSwitchFrom(arguments, theSystemData.SaveEnable);
  return nullptr;
}

CommandResult CommandLoadEnableMode(ScriptEngine&, const CommandArguments& arguments) {
  SetSwitchFrom(arguments, theSystemData.LoadEnable);
  return nullptr;
}

// Frames pushed later inherit the running frame's switch.
CommandResult CommandSubMenuEnableMode(ScriptEngine& engine, const CommandArguments& arguments) {
  if (engine.frameTop != nullptr) SetSwitchFrom(arguments, engine.frameTop->subMenuEnabled);
  return nullptr;
}
