// The player's settings that a settings screen written in script offers: text speed,
// auto-mode waits, effect quality and skipping, the speed of the screen while skipping,
// and full screen.

#include "graphics/frame_thread.h"
#include "graphics/private_messages.h"
#include "graphics/window.h"
#include "platform/ui/message_queue.h"
#include "script/commands/commands.h"
#include "shell/system_data.h"

namespace {

// The value of a setter's one integer argument; nothing for any other count or kind.
std::optional<int32_t> OnlyInteger(const CommandArguments& arguments) {
  if (arguments.count != 1) return std::nullopt;
  return IntegerArgument(arguments, 0);
}

template <typename Setting>
CommandResult SetFromOnlyInteger(Setting& setting, const CommandArguments& arguments) {
  if (const std::optional<int32_t> value = OnlyInteger(arguments)) setting = *value;
  return nullptr;
}

// The script speaks one lower than the stored quality, and any value beyond the range
// takes its end: so the value set reads back for -2 to 1.
int32_t EffectQualityOf(int32_t scriptValue) {
  if (scriptValue < -1) return -1;
  if (scriptValue > 0) return 2;
  return scriptValue + 1;
}

}  // namespace

CommandResult CommandTextSpeedSet(ScriptEngine&, const CommandArguments& arguments) {
  return SetFromOnlyInteger(theSystemData.TextSpeed, arguments);
}

CommandResult CommandTextSpeedGet(ScriptEngine&, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, IntegerResult(theSystemData.TextSpeed));
}

CommandResult CommandAutoSpeedSet(ScriptEngine&, const CommandArguments& arguments) {
  return SetFromOnlyInteger(theSystemData.AutoSpeed, arguments);
}

CommandResult CommandAutoSpeedGet(ScriptEngine&, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, IntegerResult(theSystemData.AutoSpeed));
}

CommandResult CommandAutoModeCharactorWaitSet(ScriptEngine&, const CommandArguments& arguments) {
  return SetFromOnlyInteger(theSystemData.AutoModeCharactorWait, arguments);
}

CommandResult CommandAutoModeCharactorWaitGet(ScriptEngine&, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, IntegerResult(theSystemData.AutoModeCharactorWait));
}

CommandResult CommandTransitionMode(ScriptEngine&, const CommandArguments& arguments) {
  if (const std::optional<int32_t> value = OnlyInteger(arguments)) theSystemData.TransitionMode = EffectQualityOf(*value);
  theFrameThread.period = classFrameThread::kPeriodMs;
  return nullptr;
}

CommandResult CommandTransitionModeGet(ScriptEngine&, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, IntegerResult(theSystemData.TransitionMode - 1));
}

CommandResult CommandTransitionSkip(ScriptEngine&, const CommandArguments& arguments) {
  if (const std::optional<int32_t> value = OnlyInteger(arguments)) theSystemData.TransitionSkip = *value != 0 ? 1 : 0;
  return nullptr;
}

CommandResult CommandTransitionSkipGet(ScriptEngine&, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, IntegerResult(theSystemData.TransitionSkip != 0 ? 1 : 0));
}

// 0 and below leave the speed as it is.
CommandResult CommandSkipScrollSpeed(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  if (arguments.Int(0) > 0) theSystemData.SkipScrollSpeed = arguments.Int(0);
  return IntegerResult(theSystemData.SkipScrollSpeed);
}

// The game window switches before the send returns; a window in the mode asked for
// is left alone.
CommandResult CommandFullScreenMode(ScriptEngine&, const CommandArguments& arguments) {
  const std::optional<int32_t> value = IntegerArgument(arguments, 0);
  if (!value) return nullptr;
  const bool on = *value != 0;
  if (on == (theSystemData.FullScreen != 0)) return nullptr;
  platform::SendMessage(theGameWindow.hwnd, platform::WM_COMMAND, on ? kMenuFullScreenMode : kMenuWindowMode, 0);
  return nullptr;
}

CommandResult CommandFullScreenModeGet(ScriptEngine&, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, IntegerResult(theSystemData.FullScreen != 0 ? 1 : 0));
}
