/*
 * Script commands that run the player's choices and set how choices look and behave. Every choice
 * goes through RunChoice, which sets engine.selectState to 1 for a plain choice or 2 for a mouse
 * choice while SelectRun runs. It resets the state to 0 afterwards. A mouse choice first writes a
 * select-point save and a snapshot when saving is allowed. The timed variants wrap either runner,
 * keeping the start in TimedSelectStart and the time taken in TimedWaitCounter. The remaining
 * commands store choice settings in the engine, the top script frame or theSystemData.
 */
#include <mutex>

#include "graphics/font_table.h"
#include "graphics/graphic_layer.h"
#include "platform/core/clock.h"
#include "script/commands/commands.h"
#include "script/key_waits.h"
#include "script/select_run.h"
#include "script/text_window.h"
#include "shell/system_data.h"

namespace {

CommandResult RunChoice(ScriptEngine& engine, const CommandArguments& arguments, int32_t state) {
  // The state holds only while SelectRun runs and is 0 again before the result is returned.
  engine.selectState = state;
  CommandResult result = SelectRun(engine, arguments);
  engine.selectState = 0;
  return result;
}

CommandResult RunMouseChoice(ScriptEngine& engine, const CommandArguments& arguments) {
  const SystemData& data = theSystemData;
  // A pending load or return to the title makes the choice do nothing: nothing is saved.
  if (data.LoadRequested == 1 || data.TitleRequested == 1) return nullptr;
  const ScriptFrame* frame = engine.frameTop;
  // A save point needs a script frame that is not a system script, and SaveEnable set to 1. The
  // select-point save is written before the snapshot, and both before the choice runs.
  if (frame != nullptr && frame->systemScript != 1 && data.SaveEnable == 1) {
    KeyWaitHost& host = CurrentKeyWaitHost();
    host.WriteSelectPointSave(engine);
    host.WriteSnapshot(engine);
  }
  return RunChoice(engine, arguments, 2);
}

using ChoiceRunner = CommandResult (*)(ScriptEngine&, const CommandArguments&);

CommandResult RunSelect(ScriptEngine& engine, const CommandArguments& arguments) {
  return RunChoice(engine, arguments, 1);
}

// The milliseconds the choice took go to TimedWaitCounter; inLoop keeps them below
// 10000 and never 0.
CommandResult RunTimedChoice(ScriptEngine& engine, const CommandArguments& arguments, ChoiceRunner run,
                             bool inLoop) {
  // The start time and the running flag are set before the choice runs and stay set until it
  // returns.
  TimedSelectStart = platform::timeGetTime();
  TimedSelectRunning = 1;
  CommandResult result = run(engine, arguments);
  TimedSelectRunning = 0;
  const uint32_t took = platform::timeGetTime() - TimedSelectStart;
  // In a loop, 23456 ms becomes 3456, and 20000 ms, whose remainder is 0, becomes 1.
  TimedWaitCounter = inLoop ? (took % 10000 != 0 ? took % 10000 : 1) : took;
  return result;
}

// Gives otherwise when argument i was not passed.
int32_t ArgumentOr(const CommandArguments& arguments, uint32_t i, int32_t otherwise) {
  return arguments.count > i ? arguments.Int(i) : otherwise;
}

}  // namespace

CommandResult CommandSelect(ScriptEngine& engine, const CommandArguments& arguments) {
  return RunSelect(engine, arguments);
}

CommandResult CommandMouseSelect(ScriptEngine& engine, const CommandArguments& arguments) {
  return RunMouseChoice(engine, arguments);
}

CommandResult CommandSelectTTE(ScriptEngine& engine, const CommandArguments& arguments) {
  // The TTE commands run the same choices as Select and MouseSelect, also timing them; Loop keeps
  // the time in the 1 to 9999 range.
  return RunTimedChoice(engine, arguments, RunSelect, false);
}

CommandResult CommandSelectTTELoop(ScriptEngine& engine, const CommandArguments& arguments) {
  return RunTimedChoice(engine, arguments, RunSelect, true);
}

CommandResult CommandMouseSelectTTE(ScriptEngine& engine, const CommandArguments& arguments) {
  return RunTimedChoice(engine, arguments, RunMouseChoice, false);
}

CommandResult CommandMouseSelectTTELoop(ScriptEngine& engine, const CommandArguments& arguments) {
  return RunTimedChoice(engine, arguments, RunMouseChoice, true);
}

CommandResult CommandSelectTransitionSet(ScriptEngine& engine, const CommandArguments& arguments) {
  // Three or more arguments change nothing. Missing arguments give type 0 and steps -1.
  if (arguments.count >= 3) return nullptr;
  engine.selectTransitionType = ArgumentOr(arguments, 0, 0);
  engine.selectTransitionSteps = ArgumentOr(arguments, 1, -1);
  return nullptr;
}

CommandResult CommandSelectFunctionSet(ScriptEngine& engine, const CommandArguments& arguments) {
  // With no arguments the mask is left unchanged.
  if (arguments.count >= 1) engine.selectFunctionMask = static_cast<WaitFunctionMask>(arguments.Int(0));
  return nullptr;
}

CommandResult CommandSelectFunctionGet(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetAndGetMask(engine.selectFunctionMask, arguments);
}

CommandResult CommandMouseSelectFunctionSet(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count >= 1) engine.mouseSelectFunctionMask = static_cast<WaitFunctionMask>(arguments.Int(0));
  return nullptr;
}

CommandResult CommandMouseSelectFunctionGet(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetAndGetMask(engine.mouseSelectFunctionMask, arguments);
}

// More than one argument changes nothing. With no frame the result is -1. One argument stores the
// id and marks it set. The result is the stored id, or -1 if none was ever set.
CommandResult CommandSelectID(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  ScriptFrame* frame = engine.frameTop;
  if (frame == nullptr) return IntegerResult(-1);
  if (arguments.count == 1) {
    frame->selectId = arguments.Int(0);
    frame->selectIdFlag = 1;
  }
  return IntegerResult(frame->selectIdFlag != 0 ? frame->selectId : -1);
}

// Arguments after the mode: selected, normal, taken selected, taken normal.
CommandResult CommandSelectMode(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count == 0) return nullptr;
  int32_t* values = theSystemData.SelectModeValues;
  // values[4] holds the mode. Mode 0 maps arguments 1 to 4 to values[1], [0], [3] and [2]: a
  // missing normal colour takes 0xF2D51F and the others -1. An unknown mode changes nothing.
  switch (arguments.Int(0)) {
    case 0:
      values[4] = 0;
      values[1] = ArgumentOr(arguments, 1, 0xF2D51F);
      values[0] = ArgumentOr(arguments, 2, -1);
      values[3] = ArgumentOr(arguments, 3, -1);
      values[2] = ArgumentOr(arguments, 4, -1);
      break;
    case 1:
      values[4] = 1;
      break;
    case 2:
      values[4] = 2;
      // Mode 2 stores its two extra values only when both are given; otherwise the old ones stay.
      if (arguments.count >= 3) {
        values[5] = arguments.Int(1);
        values[6] = arguments.Int(2);
      }
      break;
    default:
      break;
  }
  return nullptr;
}

CommandResult CommandSelectPosition(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count == 0) return nullptr;
  int32_t* values = theSystemData.SelectPositionValues;
  values[0] = arguments.Int(0);
  // Two arguments store only the first; the second is dropped and values[1] and [2] become 0.
  values[1] = arguments.count >= 3 ? arguments.Int(1) : 0;
  values[2] = arguments.count >= 3 ? arguments.Int(2) : 0;
  if (arguments.count >= 5) {
    values[3] = arguments.Int(3);
    values[4] = arguments.Int(4);
    return nullptr;
  }
  // Without explicit values, values[3] is 0 and values[4] is the lfHeight of the text window
  // layer's font slot, or of slot 0 without a text window. It is read under FontTableLock.
  const classGraphicLayer* text = TextWindowLayer(engine);
  std::lock_guard lock(FontTableLock);
  values[3] = 0;
  values[4] = FontSlotAt(text != nullptr ? text->FontSlot : 0).LogFont.lfHeight;
  return nullptr;
}
