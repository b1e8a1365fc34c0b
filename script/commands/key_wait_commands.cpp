/*
 * Script commands around the key wait. The plain, voice and conditional forms run a wait. The
 * timed forms store the wait's length in milliseconds in TimedWaitCounter. TTE later reads that
 * value and either uses it up or jumps past the braced block that follows. The other commands only
 * store settings on the engine or a layer: the layer lists, the icon flag, number and position,
 * and the function mask. The last command erases the text window.
 */
#include <algorithm>

#include "graphics/graphic_layer.h"
#include "platform/core/clock.h"
#include "script/commands/commands.h"
#include "script/frame_access.h"
#include "script/key_waits.h"
#include "script/text_window.h"

namespace {

// The milliseconds the key wait took.
uint32_t TimedKeyWait(ScriptEngine& engine) {
  // Unsigned subtraction keeps the result right if the clock wraps between the reads: a start of
  // 4294967290 and an end of 10 give 16.
  const uint32_t start = platform::timeGetTime();
  KeyWaitRun(engine);
  return platform::timeGetTime() - start;
}

// The first 16 arguments; none empties the list.
void SetLayerList(int32_t* list, int32_t& count, const CommandArguments& arguments) {
  // The count is capped at kKeyWaitLayerListSize, so extra arguments are dropped. Entries past the
  // new count keep their old values, but the count marks them unused.
  count = static_cast<int32_t>(std::min<uint32_t>(arguments.count, kKeyWaitLayerListSize));
  for (int32_t i = 0; i < count; ++i) list[i] = arguments.Int(static_cast<uint32_t>(i));
}

}  // namespace

CommandResult CommandKeyWait(ScriptEngine& engine, const CommandArguments&) {
  KeyWaitRun(engine);
  return nullptr;
}

CommandResult CommandKeyVoiceWait(ScriptEngine& engine, const CommandArguments&) {
  KeyVoiceWaitRun(engine);
  return nullptr;
}

CommandResult CommandKeyWaitNA(ScriptEngine& engine, const CommandArguments&) {
  // The wait runs only when readMark is 0; any other value lets the command pass at once.
  if (engine.readMark == 0) KeyWaitRun(engine);
  return nullptr;
}

CommandResult CommandKeyWaitTTE(ScriptEngine& engine, const CommandArguments&) {
  // The full length is kept, so a wait of 2500 ms leaves 2500 for a later TTE to compare.
  TimedWaitCounter = TimedKeyWait(engine);
  return nullptr;
}

CommandResult CommandKeyWaitTTELoop(ScriptEngine& engine, const CommandArguments&) {
  // The remainder keeps the value below 10000: 12345 ms stores 2345, and exactly 10000 stores 0,
  // which TTE treats as no recorded wait.
  TimedWaitCounter = TimedKeyWait(engine) % 10000;
  return nullptr;
}

// A last timed wait shorter than n is used up and execution goes on into what follows;
// otherwise the block that follows is skipped, when a well-formed one follows.
CommandResult CommandTTE(ScriptEngine& engine, const CommandArguments& arguments) {
  // Any other argument count leaves both the counter and the script position unchanged.
  if (arguments.count != 1) return nullptr;
  // A zero counter never counts as short. With counter 300 and n 500 the counter is cleared and
  // execution goes on; with counter 700, or 0, the block is skipped.
  if (TimedWaitCounter != 0 && TimedWaitCounter < static_cast<uint32_t>(arguments.Int(0))) {
    // Clearing the counter makes one recorded wait serve only one TTE.
    TimedWaitCounter = 0;
    return nullptr;
  }
  ScriptFrame* frame = engine.frameTop;
  if (frame == nullptr) return nullptr;
  // Only the word "{" whose target WordTarget resolves moves next to that end; otherwise execution
  // goes on unchanged.
  const ScriptOperand* brace = OperandAtCode(*frame, frame->next);
  int32_t end;
  if (IsWord(*frame, brace, "{") && WordTarget(*frame, *brace, &end)) frame->next = end;
  return nullptr;
}

CommandResult CommandKeyWaitGraphicShow(ScriptEngine& engine, const CommandArguments& arguments) {
  SetLayerList(engine.keyWaitShowLayers, engine.keyWaitShowCount, arguments);
  return nullptr;
}

CommandResult CommandKeyWaitGraphicHide(ScriptEngine& engine, const CommandArguments& arguments) {
  SetLayerList(engine.keyWaitHideLayers, engine.keyWaitHideCount, arguments);
  return nullptr;
}

CommandResult CommandKeyWaitIcon(ScriptEngine& engine, const CommandArguments& arguments) {
  const int32_t on = arguments.Int(0);
  // Only a single argument of 0 or 1 changes the flag; 2, or a second argument, leaves it as it
  // was.
  if (arguments.count == 1 && (on == 0 || on == 1)) engine.keyWaitIconOn = static_cast<uint8_t>(on);
  return nullptr;
}

CommandResult CommandKeyWaitIconPositionSet(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 4) return nullptr;
  classGraphicLayer* layer = EngineLayer(engine, arguments.Int(0));
  if (layer == nullptr) return nullptr;
  // The arguments are stored in a different order: 5, 7, 100, 200 gives layer 5 the position array
  // {100, 200, 7}.
  layer->KeyWaitIconPos[0] = arguments.Int(2);
  layer->KeyWaitIconPos[1] = arguments.Int(3);
  layer->KeyWaitIconPos[2] = arguments.Int(1);
  return nullptr;
}

CommandResult CommandKeyWaitIconNumber(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count == 1) engine.keyWaitIconNumber = arguments.Int(0);
  return nullptr;
}

CommandResult CommandKeyWaitFunctionSet(ScriptEngine& engine, const CommandArguments& arguments) {
  // Only the first argument is used; with none, the mask is kept.
  if (arguments.count >= 1) engine.keyWaitFunctionMask = static_cast<WaitFunctionMask>(arguments.Int(0));
  return nullptr;
}

CommandResult CommandKeyWaitFunctionGet(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetAndGetMask(engine.keyWaitFunctionMask, arguments);
}

CommandResult CommandTextWindowInvisible(ScriptEngine& engine, const CommandArguments&) {
  TextWindowErase(engine);
  return nullptr;
}
