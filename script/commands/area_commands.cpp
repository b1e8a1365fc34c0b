/*
 * Implements the script commands that fill the click-area records in the engine's ClickAreas and
 * the key lists in the global system data. The system-area setters pass every argument integer to
 * AreaParamSet for one fixed record. The script-area setters find or append a numbered record,
 * disable it, and refill its script and area only when at least five area values came; the
 * indication forms first reshape their argument list into a supported count. The sub-menu script
 * command takes the game window's pop-up menu away and puts it back, keeping the first menu it saw
 * in ClickAreas. Every handler returns no record except the two enabled checks and the history
 * page size, which return an integer when given a count they accept.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "graphics/window.h"
#include "script/click_areas.h"
#include "script/commands/commands.h"
#include "script/frame_access.h"
#include "shell/system_data.h"

namespace {

// The name of the instruction being executed, which is the row that runs: handlers
// that share code name the command the script wrote.
const char* RunningCommandName(const ScriptEngine& engine) {
  // The operand at the top frame's instruction pointer is the command being run; with no frame, or
  // no operand there, the name is empty and the AreaParamSet box names no command.
  const ScriptFrame* frame = engine.frameTop;
  if (frame == nullptr) return "";
  const ScriptOperand* command = OperandAtCode(*frame, frame->ip);
  return command != nullptr ? OperandName(*frame, *command) : "";
}

CommandResult SetSystemArea(ScriptEngine& engine, const CommandArguments& arguments, SystemArea which) {
  // Every argument from the first becomes an integer, texts reading as 0, so the number of values
  // always equals the argument count: 5 arguments fill the rectangle, none only disables.
  AreaParamSet(engine.areas.System(which), IntegersFrom(arguments, 0), RunningCommandName(engine));
  return nullptr;
}

int32_t SaturatedSum(int32_t a, int64_t b) {
  // Adds in 64 bits and clamps to the i32 range, so moving an edge never wraps: a = 2147483640
  // with b = 100 gives 2147483647 rather than a negative value.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A negative sprite y shortens the bar's track by that much at each end. Only a call
// that filled the record moves it, so that disabling keeps the old values.
CommandResult SetScrollBar(ScriptEngine& engine, const CommandArguments& arguments, SystemArea which) {
  // The fill runs first, so the adjustment below uses the record's sprite y as it stands after
  // this call's values.
  SetSystemArea(engine, arguments, which);
  // With no arguments AreaParamSet only disabled the record; returning here leaves top and bottom
  // as they were.
  if (arguments.count == 0) return nullptr;
  AreaRecord& record = engine.areas.System(which);
  // Negating in 64 bits keeps a sprite y of INT32_MIN from overflowing. Example: top 100, bottom
  // 300, sprite y -10 give top 110 and bottom 290, a track 20 shorter.
  record.top = SaturatedSum(record.top, -int64_t{record.spriteY});
  record.bottom = SaturatedSum(record.bottom, record.spriteY);
  return nullptr;
}

CommandResult EnabledOf(const ScriptEngine& engine, const CommandArguments& arguments, SystemArea which) {
  // A getter only: any argument gives no record and changes nothing. Any nonzero enabled value
  // reads as 1.
  if (arguments.count != 0) return nullptr;
  return IntegerResult(engine.areas.System(which).enabled != 0 ? 1 : 0);
}

using AreaFiller = void (*)(AreaRecord&, std::span<const int32_t>, const char*);

// The record of this id, found or appended and disabled; with a whole rectangle among
// the values it gets the script and its area.
AreaScriptRecord& SetScriptArea(ScriptEngine& engine, int32_t id, const char* script,
                                std::span<const int32_t> values, AreaFiller fill) {
  AreaScriptRecord& record = engine.areas.scripts.FindOrAppend(id);
  // Disabled before anything else, so a call with fewer than five area values leaves the record
  // present but disabled, with its script and other area fields unchanged.
  record.area.enabled = 0;
  if (values.size() < 5) return record;
  // A null script leaves the record with none; the record holds its own copy, so the argument's
  // text need not outlive the call.
  record.SetScript(script);
  // fill is AreaParamSet or, for indication forms that are refused whatever their count,
  // AreaParamRefuse.
  fill(record.area, values, RunningCommandName(engine));
  return record;
}

// Null without arguments.
AreaScriptRecord* SetMouseScriptArea(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count == 0) return nullptr;
  // Argument 0 is the id, 1 the script and 2 on the area values, so seven arguments give the five
  // rectangle values. TextOrNull makes an integer in the script slot mean no script, which differs
  // from an empty text that highlights without deciding.
  return &SetScriptArea(engine, arguments.Int(0), arguments.TextOrNull(1), IntegersFrom(arguments, 2),
                        AreaParamSet);
}

// The indication forms build an area argument list of a supported count: 6 arguments
// the rectangle, 11 the sprites without a disabled group, 12 also the first sound.
// 13 and more are refused like 7 to 10, rather than passed on as some other form.
AreaScriptRecord* SetIndicateArea(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count == 0) return nullptr;
  // Argument 0 is the id, so values holds count - 1 integers: 6 arguments give the 5 rectangle
  // values, while 2 to 5 give fewer than five and SetScriptArea only disables.
  std::vector<int32_t> values = IntegersFrom(arguments, 1);
  AreaFiller fill = AreaParamSet;
  if (arguments.count == 11) {
    // 10 values become 11, a supported count, with -1 as the last value.
    values.push_back(-1);
  } else if (arguments.count == 12) {
    // 11 values become 14, a supported count: the last value, a sound, is replaced by -1 and then
    // followed by itself and two more -1, so [.., 7] turns into [.., -1, 7, -1, -1]. With 12
    // arguments values always has 11 entries, so back() is valid.
    const int32_t sound = values.back();
    values.back() = -1;
    values.insert(values.end(), {sound, -1, -1});
  } else if (arguments.count >= 13) {
    // From 13 arguments on there are at least 12 values, which AreaParamSet would accept as a
    // form; AreaParamRefuse shows the box instead. Counts 7 to 10 reach AreaParamSet with 6 to 9
    // values and are refused there.
    fill = AreaParamRefuse;
  }
  // Indication areas always get the empty script, so they highlight but never decide.
  return &SetScriptArea(engine, arguments.Int(0), "", values, fill);
}

void SetKeys(KeyCodeList& keys, const CommandArguments& arguments) {
  // Key codes are the argument integers reinterpreted as unsigned; a text or missing argument
  // gives key 0.
  const auto key = [&arguments](uint32_t i) { return static_cast<uint32_t>(arguments.Int(i)); };
  // Only counts 5, 6 and 7 set keys, taken from argument 4 on; any other count leaves the list as
  // it was.
  switch (arguments.count) {
    case 5:
      keys.SetOne(key(4));
      break;
    case 6:
      keys.SetTwo(key(4), key(5));
      break;
    case 7:
      keys.SetThree(key(4), key(5), key(6));
      break;
    default:
      break;
  }
}

CommandResult SetSystemKeys(KeyCodeList& keys, const CommandArguments& arguments) {
  // No arguments leave the list unchanged; otherwise every argument becomes a value, texts as 0,
  // and SetFromValues rebuilds the list from all of them.
  if (arguments.count == 0) return nullptr;
  const std::vector<int32_t> values = IntegersFrom(arguments, 0);
  keys.SetFromValues(values.data(), static_cast<uint32_t>(values.size()));
  return nullptr;
}

}  // namespace

// These fourteen handlers differ only in the system area they fill; the shared code names the
// written command in any box.
CommandResult CommandAreaSetHistoryMode(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::HistoryMode);
}

CommandResult CommandAreaSetSkip(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::Skip);
}

CommandResult CommandAreaSetAlreadySkip(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::AlreadySkip);
}

CommandResult CommandAreaSetAutoMode(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::AutoMode);
}

CommandResult CommandAreaSetAutoModeExecute(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::AutoModeExecute);
}

CommandResult CommandAreaSetWindowErase(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::WindowErase);
}

CommandResult CommandAreaSetHistoryNext(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::HistoryNext);
}

CommandResult CommandAreaSetHistoryPrev(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::HistoryPrev);
}

CommandResult CommandAreaSetHistoryPageNext(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::HistoryPageNext);
}

CommandResult CommandAreaSetHistoryPagePrev(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::HistoryPagePrev);
}

CommandResult CommandAreaSetHistoryLast(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::HistoryLast);
}

CommandResult CommandAreaSetHistoryHead(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::HistoryHead);
}

CommandResult CommandAreaSetHistoryExit(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::HistoryExit);
}

CommandResult CommandAreaSetHistoryMouseR(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetSystemArea(engine, arguments, SystemArea::HistoryMouseR);
}

CommandResult CommandAreaSetHistoryScrollBarH(ScriptEngine& engine, const CommandArguments& arguments) {
  // Both scroll bars also move their top and bottom by the sprite y after the fill.
  return SetScrollBar(engine, arguments, SystemArea::HistoryScrollBarH);
}

CommandResult CommandAreaSetHistoryScrollBarV(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetScrollBar(engine, arguments, SystemArea::HistoryScrollBarV);
}

CommandResult CommandAreaSetSkipCheck(ScriptEngine& engine, const CommandArguments& arguments) {
  // Reads only: this and the already-skip check report the area's enabled state as 1 or 0 and
  // never change it.
  return EnabledOf(engine, arguments, SystemArea::Skip);
}

CommandResult CommandAreaSetAlreadySkipCheck(ScriptEngine& engine, const CommandArguments& arguments) {
  return EnabledOf(engine, arguments, SystemArea::AlreadySkip);
}

CommandResult CommandAreaSetMouseLeftScript(ScriptEngine& engine, const CommandArguments& arguments) {
  // The record, if any, is discarded; the command gives no record either way.
  SetMouseScriptArea(engine, arguments);
  return nullptr;
}

CommandResult CommandAreaSetMouseAreaScript(ScriptEngine& engine, const CommandArguments& arguments) {
  // The flag and hover setting are added even when fewer than five area values left the record
  // disabled. The flag is ORed in after the fill, so any other bits the area values set stay.
  if (AreaScriptRecord* record = SetMouseScriptArea(engine, arguments); record != nullptr) {
    SetAreaFlag(record->area, kAreaKeepsVoices);
    // With 1 the area decides as soon as the pointer is over it, without a click.
    record->hoverDecides = 1;
  }
  return nullptr;
}

CommandResult CommandAreaSetIndicate(ScriptEngine& engine, const CommandArguments& arguments) {
  // Same as the mouse-left form but with the empty script and the reshaped indication argument
  // counts.
  SetIndicateArea(engine, arguments);
  return nullptr;
}

CommandResult CommandAreaSetHistoryIndicate(ScriptEngine& engine, const CommandArguments& arguments) {
  if (AreaScriptRecord* record = SetIndicateArea(engine, arguments); record != nullptr) {
    // The bit is set on every record returned, disabled ones included, so only the backlog viewer
    // offers it.
    SetAreaFlag(record->area, kAreaHistoryIndicate);
  }
  return nullptr;
}

// A key binding: the area part stays disabled, the record acts only through its keys.
// With more than seven arguments the keys stay as they were.
CommandResult CommandAreaSetKeyInScript(ScriptEngine& engine, const CommandArguments& arguments) {
  // Without arguments nothing happens, not even a record appended.
  if (arguments.count == 0) return nullptr;
  AreaScriptRecord& record = engine.areas.scripts.FindOrAppend(arguments.Int(0));
  // Unlike the area setters this resets every area field to the disabled defaults, so an area that
  // another command gave this id is lost here.
  ResetAreaRecord(record.area);
  // One to four arguments leave the record reset, with its old script and keys.
  if (arguments.count < 5) return nullptr;
  record.SetScript(arguments.TextOrNull(1));
  // Only the decide and refused sounds are taken; the select sound stays -1 from the reset.
  record.area.decideSound = arguments.Int(2);
  record.area.refusedSound = arguments.Int(3);
  // Five to seven arguments give one to three keys; eight or more leave the keys as they were.
  SetKeys(record.keys, arguments);
  return nullptr;
}

// While a sub-menu script is set the game window has no pop-up menu, so that a right
// click in a key wait runs the script instead.
CommandResult CommandSubMenuScript(ScriptEngine& engine, const CommandArguments& arguments) {
  // More than two arguments change nothing, not even the kept menu.
  if (arguments.count > 2) return nullptr;
  ClickAreas& areas = engine.areas;
  // Captured only on the first call that gets here, so every later clear puts back that same menu.
  if (!areas.popupMenuKept) {
    areas.keptPopupMenu = theGameWindow.popupMenu;
    areas.popupMenuKept = true;
  }
  // The previous script is dropped on every accepted call, clears included.
  engine.subMenuScript.Reset();
  if (arguments.count == 0) {
    // No arguments clear the script and hand the kept menu back to the window.
    theGameWindow.popupMenu = areas.keptPopupMenu;
    return nullptr;
  }
  // Reset so that a one-argument call does not keep the flags of an earlier call.
  engine.subMenuScriptFlags = 0;
  // Text gives "" for a non-text argument, so an integer or an empty text sets no script, yet the
  // pop-up menu is still removed below.
  if (const char* script = arguments.Text(0); script[0] != '\0') engine.subMenuScript.Set(script);
  // Only the low byte is kept: 0x1FF gives 0xFF, and -1 gives 0xFF too.
  if (arguments.count == 2) engine.subMenuScriptFlags = arguments.Int(1) & 0xFF;
  theGameWindow.popupMenu = nullptr;
  return nullptr;
}

CommandResult CommandAreaSetHistoryPageSize(ScriptEngine& engine, const CommandArguments& arguments) {
  // Two or more arguments give no record; zero or one give the page size after any change.
  if (arguments.count > 1) return nullptr;
  if (arguments.count == 1) engine.historyPageSize = arguments.Int(0);
  return IntegerResult(engine.historyPageSize);
}

CommandResult CommandSystemKeySetDecide(ScriptEngine&, const CommandArguments& arguments) {
  // The engine is unused: these seven handlers write the key lists in the global system data.
  return SetSystemKeys(theSystemData.DecideKeys, arguments);
}

CommandResult CommandSystemKeySetSelectPrev(ScriptEngine&, const CommandArguments& arguments) {
  return SetSystemKeys(theSystemData.SelectPrevKeys, arguments);
}

CommandResult CommandSystemKeySetSelectNext(ScriptEngine&, const CommandArguments& arguments) {
  return SetSystemKeys(theSystemData.SelectNextKeys, arguments);
}

CommandResult CommandSystemKeySetWindowErase(ScriptEngine&, const CommandArguments& arguments) {
  return SetSystemKeys(theSystemData.WindowEraseKeys, arguments);
}

CommandResult CommandSystemKeySetHistoryMode(ScriptEngine&, const CommandArguments& arguments) {
  return SetSystemKeys(theSystemData.HistoryModeKeys, arguments);
}

CommandResult CommandSystemKeySetKeyInSkip(ScriptEngine&, const CommandArguments& arguments) {
  return SetSystemKeys(theSystemData.KeyInSkip, arguments);
}

CommandResult CommandSystemKeySetSkip(ScriptEngine&, const CommandArguments& arguments) {
  return SetSystemKeys(theSystemData.SkipKeys, arguments);
}
