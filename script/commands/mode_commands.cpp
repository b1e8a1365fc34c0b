/*
 * Script commands that set, clear and report the skip, auto and already-skip modes in the system
 * data, set their cancel-key options and define the mode icons. Changing a mode keeps its icon in
 * step through ShowModeIcon, HideModeIcon or SyncModeIcons. Clearing skip modes and setting skip
 * mode also mark the pending decide, window-erase, left and right presses as seen. ScriptSkipMode
 * changes the skip mode of the top frame and then publishes that frame.
 */
#include "script/commands/commands.h"
#include "graphics/window.h"
#include "script/modes.h"
#include "shell/system_data.h"

namespace {

// The decide, window-erase, left and right presses that came so far count as seen.
void TakeFourPresses() {
  for (PressCounter* counter :
       {&theGameWindow.decide, &theGameWindow.windowErase, &theGameWindow.leftButton, &theGameWindow.rightButton}) {
    counter->Take();
  }
}

// Any stored value other than 1 reads as 0.
CommandResult FlagResult(const std::atomic<uint8_t>& flag) { return IntegerResult(flag == 1 ? 1 : 0); }

// No argument reads the setting, one sets it; more do nothing.
CommandResult CancelSetting(std::atomic<uint8_t>& setting, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  // Any nonzero argument is stored as 1. The returned value is the setting after the change, so
  // one call both sets and reports it.
  if (arguments.count == 1) setting = arguments.Int(0) != 0 ? 1 : 0;
  return IntegerResult(setting != 0 ? 1 : 0);
}

// The icon goes only when this command finds the mode on; one shown while the mode was
// off stays until the next sync.
void ResetHidingIcon(ScriptEngine& engine, std::atomic<uint8_t>& mode, int slot) {
  // exchange clears the mode and returns its prior value in one step, so a second reset in a row
  // does not hide the icon again.
  if (mode.exchange(0) != 0) HideModeIcon(engine, slot);
}

// Extra arguments are ignored, fewer than five define nothing.
CommandResult DefineIcon(int slot, const CommandArguments& arguments) {
  if (arguments.count < 5) return nullptr;
  DefineModeIcon(slot, arguments.Int(0), arguments.Int(1), arguments.Int(2), arguments.Int(3), arguments.Int(4));
  return nullptr;
}

}  // namespace

CommandResult CommandScriptSkipMode(ScriptEngine& engine, const CommandArguments& arguments) {
  // Without a frame there is nowhere to store the mode, and nothing is published.
  if (arguments.count != 1 || engine.frameTop == nullptr) return nullptr;
  const int32_t mode = arguments.Int(0);
  // Modes 1 and 2 change only the frame; 0 also clears the global skip and already-skip modes.
  // Other values change nothing but still publish the frame top.
  if (mode == 1 || mode == 2) {
    engine.frameTop->skipMode = static_cast<uint32_t>(mode);
  } else if (mode == 0) {
    engine.frameTop->skipMode = 0;
    theSystemData.SkipMode = 0;
    theSystemData.AlreadySkipMode = 0;
    TakeFourPresses();
  }
  PublishFrameTop(engine);
  return nullptr;
}

CommandResult CommandSkipModeSet(ScriptEngine& engine, const CommandArguments&) {
  ShowModeIcon(engine, kSkipIcon);
  TakeFourPresses();
  theSystemData.SkipMode = 1;
  return nullptr;
}

CommandResult CommandSkipModeReset(ScriptEngine& engine, const CommandArguments&) {
  theSystemData.SkipMode = 0;
  TakeFourPresses();
  HideModeIcon(engine, kSkipIcon);
  return nullptr;
}

CommandResult CommandSkipModeCheck(ScriptEngine&, const CommandArguments&) {
  return FlagResult(theSystemData.SkipMode);
}

CommandResult CommandAutoModeSet(ScriptEngine& engine, const CommandArguments&) {
  // The icon is shown only when auto mode was off, so repeated sets show it once.
  if (theSystemData.AutoMode.exchange(1) == 0) ShowModeIcon(engine, kAutoModeIcon);
  return nullptr;
}

CommandResult CommandAutoModeReset(ScriptEngine& engine, const CommandArguments&) {
  ResetHidingIcon(engine, theSystemData.AutoMode, kAutoModeIcon);
  return nullptr;
}

CommandResult CommandAutoModeCheck(ScriptEngine&, const CommandArguments&) {
  return FlagResult(theSystemData.AutoMode);
}

CommandResult CommandAlreadySkipModeSet(ScriptEngine& engine, const CommandArguments&) {
  // Unlike the other sets, this one refreshes every icon with a sync rather than showing one icon
  // directly.
  theSystemData.AlreadySkipMode = 1;
  SyncModeIcons(engine);
  return nullptr;
}

CommandResult CommandAlreadySkipModeReset(ScriptEngine& engine, const CommandArguments&) {
  ResetHidingIcon(engine, theSystemData.AlreadySkipMode, kAlreadySkipIcon);
  return nullptr;
}

CommandResult CommandAlreadySkipModeCheck(ScriptEngine&, const CommandArguments&) {
  return FlagResult(theSystemData.AlreadySkipMode);
}

CommandResult CommandAllSkipModeReset(ScriptEngine& engine, const CommandArguments&) {
  theSystemData.SkipMode = 0;
  theSystemData.AlreadySkipMode = 0;
  theSystemData.AutoMode = 0;
  TakeFourPresses();
  SyncModeIcons(engine, 0, 0, 0);
  return nullptr;
}

CommandResult CommandModeExclusive(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count == 1) theSystemData.ModeExclusive = arguments.Int(0) != 0 ? 1 : 0;
  // Always returns 0, whatever was set; only a single argument changes the setting, stored as 0 or
  // 1.
  return IntegerResult(0);
}

CommandResult CommandSkipModeCancelLKey(ScriptEngine&, const CommandArguments& arguments) {
  return CancelSetting(theSystemData.SkipModeCancelLKey, arguments);
}

CommandResult CommandAutoModeCancelLKey(ScriptEngine&, const CommandArguments& arguments) {
  return CancelSetting(theSystemData.AutoModeCancelLKey, arguments);
}

CommandResult CommandAlreadySkipModeCancelLKey(ScriptEngine&, const CommandArguments& arguments) {
  return CancelSetting(theSystemData.AlreadySkipModeCancelLKey, arguments);
}

// The four icon commands differ only in the slot they pass to DefineIcon.
CommandResult CommandIconSetAutoMode(ScriptEngine&, const CommandArguments& arguments) {
  return DefineIcon(kAutoModeIcon, arguments);
}

CommandResult CommandIconSetAlreadySkip(ScriptEngine&, const CommandArguments& arguments) {
  return DefineIcon(kAlreadySkipIcon, arguments);
}

CommandResult CommandIconSetSkip(ScriptEngine&, const CommandArguments& arguments) {
  return DefineIcon(kSkipIcon, arguments);
}

CommandResult CommandIconSetAlready(ScriptEngine&, const CommandArguments& arguments) {
  return DefineIcon(kAlreadyReadIcon, arguments);
}
