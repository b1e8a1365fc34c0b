#include "script/interpreter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <string>

#include "graphics/graphic_layer_list.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "platform/ui/message_box.h"
#include "script/command_arguments.h"
#include "script/commands/screen_commands.h"
#include "script/frame_access.h"
#include "script/game_thread_parking.h"
#include "script/modes.h"
#include "script/operand_values.h"
#include "script/save_data.h"
#include "script/skipping.h"
#include "shell/system_data.h"
#include "sound/cd_player.h"

namespace {

// "=" without arguments is the placeholder of an assigned call and is never run.
constexpr int kEvaluateRow = 4;
// StrOut, StrOutNW, StrOutNWC and NameOut print one step per run of the instruction.
constexpr int kLastTextOutputRow = 3;
constexpr uint32_t kRestartPauseMs = 700;
constexpr int32_t kTitleFadeMs = 500;

CommandHandler testHandlers[kCommandCount] = {};

CommandHandler HandlerOf(int row) {
  if (row >= kCommandCount) return nullptr;
  return testHandlers[row] != nullptr ? testHandlers[row] : CommandTable[row].handler;
}

// Takes the presses counted so far; true when one of them is new. The count is read
// once for both, so a press that the UI thread counts meanwhile stays for the next look.
bool TakeNewPresses(PressCounter& counter) {
  const uint32_t seen = counter.presses;
  // Only the game thread writes acknowledged, so a look is enough when nothing is new.
  if (counter.acknowledged.load(std::memory_order_relaxed) == seen) return false;
  counter.acknowledged = seen;
  return true;
}

// A new decide press or left click turns off the modes whose cancel setting is on (the
// key wait takes those presses); a new window-erase press or right click turns off all
// three and is taken here, whether a mode is on or not. Returns whether one was on.
bool CancelModesByInput(SystemData& data) {
  classWindow& window = theGameWindow;
  const bool erase = TakeNewPresses(window.windowErase);
  const bool right = TakeNewPresses(window.rightButton);
  // Mostly none is on, and then there is nothing to turn off.
  if (data.AutoMode == 0 && data.AlreadySkipMode == 0 && data.SkipMode == 0) return false;
  if (window.decide.Pending() || window.leftButton.Pending()) {
    if (data.AutoModeCancelLKey == 1) data.AutoMode = 0;
    if (data.AlreadySkipModeCancelLKey == 1) data.AlreadySkipMode = 0;
    if (data.SkipModeCancelLKey == 1) data.SkipMode = 0;
  }
  if (erase || right) {
    data.AutoMode = 0;
    data.AlreadySkipMode = 0;
    data.SkipMode = 0;
  }
  if (data.ModeExclusive != 0) {
    if (data.SkipMode != 0) {
      data.AlreadySkipMode = 0;
      data.AutoMode = 0;
    } else if (data.AlreadySkipMode != 0) {
      data.AutoMode = 0;
    }
  }
  return true;
}

bool IsTarget(ScriptOperandKind kind) {
  switch (kind) {
    case ScriptOperandKind::NamedInteger:
    case ScriptOperandKind::IntegerConstant:
    case ScriptOperandKind::IntegerFamily:
    case ScriptOperandKind::TextVariable:
    case ScriptOperandKind::IndexedInteger:
    case ScriptOperandKind::IndexedText:
    case ScriptOperandKind::EmptyTemporary:
    case ScriptOperandKind::IntegerTemporary:
    case ScriptOperandKind::TextTemporary:
      return true;
    default:
      return false;
  }
}

void ExecuteWord(ScriptFrame& frame, const ScriptOperand& word, int32_t ip) {
  if (IsTarget(word.kind)) {
    frame.pendingTarget = frame.code[ip];
    frame.pendingFlag = 1;
  } else {
    frame.pendingFlag = 0;
  }
  frame.next = ip + 1;
  if (!IsWordAtCode(frame, ip, PoolTextMark::Else) || !IsWordAtCode(frame, int64_t{ip} + 1, PoolTextMark::OpenBrace)) {
    return;
  }
  // After an executed if block: over the else block, to the word after its "}".
  int32_t close;
  if (WordTarget(frame, *OperandAtCode(frame, int64_t{ip} + 1), &close) && close < frame.codeCount) {
    frame.next = close + 1;
  } else {
    EndFrame(frame);
  }
}

bool NotAtEnd(const char* text, int32_t pos) { return pos >= 0 && std::strlen(text) > static_cast<size_t>(pos); }

// One text: argument 0. More: the odd arguments, each with its own position; only 16
// positions exist, so texts past the 16th count as complete.
bool TextIncomplete(const ScriptFrame& frame, const CommandArguments& arguments) {
  if (arguments.count == 1) return NotAtEnd(arguments.Text(0), frame.textPos[0]);
  const uint32_t texts = std::min<uint32_t>(arguments.count / 2, kScriptTextPositions);
  for (uint32_t k = 0; k < texts; ++k) {
    if (NotAtEnd(arguments.Text(2 * k + 1), frame.textPos[k])) return true;
  }
  return false;
}

void ShowParameterOverflow(uint32_t count) {
  const std::string text = "ParameterCount \n\n [" + std::to_string(static_cast<int32_t>(count)) + "]";
  platform::MessageBox(nullptr, text.c_str(), "Parameter Area OverFlow", platform::MB_OK | platform::MB_ICONSTOP);
}

void ExecuteCommand(ScriptEngine& engine, ScriptFrame& frame, int32_t ip, CommandArguments& arguments) {
  const int row = FindCommandRow(frame, frame.operands[frame.code[ip]]);
  if (ip + 1 >= frame.codeCount) {
    EndFrame(frame);
    return;
  }
  const uint32_t count = frame.code[ip + 1];
  if (count > CommandArguments::kCapacity) ShowParameterOverflow(count);
  if (int64_t{ip} + 2 + count > frame.codeCount) {
    EndFrame(frame);
    return;
  }
  arguments.count = std::min(count, CommandArguments::kCapacity);
  if (!ResolveArguments(engine, frame, &frame.code[ip + 2], arguments.count, arguments.items)) {
    EndFrame(frame);
    return;
  }
  frame.next = static_cast<int32_t>(ip + 2 + count);

  const CommandHandler handler = HandlerOf(row);
  const bool allowed = engine.interruptRunning != 1 || CommandTable[row].allowedInInterrupt == 1;
  if (handler == nullptr || !allowed || (row == kEvaluateRow && count == 0)) return;
  const CommandResult result = handler(engine, arguments);

  if (row <= kLastTextOutputRow) {
    if (arguments.count > 0 && TextIncomplete(frame, arguments)) {
      frame.next = ip;
    } else {
      std::fill(std::begin(frame.textPos), std::end(frame.textPos), 0);
    }
  }
  if (frame.pendingFlag == 1 && result != nullptr) {
    if (!StoreResult(engine, frame, *result)) EndFrame(frame);
    frame.pendingFlag = 0;
  }
}

// An instruction counts as read once it has run to its end, so that a text printed in
// steps, and a wait that runs again after the script it left for, keep the mark they
// found before their first run: unread text is not taken as read half-way. The UI thread
// writes Already.dat from the marks meanwhile, so each is read and written whole. True
// when the instruction was a word.
bool ExecuteInstruction(ScriptEngine& engine, ScriptFrame& frame, CommandArguments& arguments) {
  const int32_t ip = frame.ip;
  uint8_t* const marks = frame.readMarks;
  engine.readMark = marks != nullptr ? std::atomic_ref<uint8_t>(marks[ip]).load(std::memory_order_relaxed) : 0;
  const ScriptOperand* operand = OperandAtCode(frame, ip);
  const bool word = operand != nullptr && operand->kind != ScriptOperandKind::Command;
  if (operand == nullptr) {
    EndFrame(frame);
  } else if (word) {
    ExecuteWord(frame, *operand, ip);
  } else {
    ExecuteCommand(engine, frame, ip, arguments);
  }
  if (marks != nullptr && frame.next != ip) std::atomic_ref<uint8_t>(marks[ip]).store(1, std::memory_order_relaxed);
  return word;
}

bool SkipEndsFrame(const ScriptEngine& engine, ScriptFrame& frame) {
  if (frame.skipMode != 2 || !IsSkipping(engine)) return false;
  frame.ip = frame.codeCount;
  return true;
}

// A word (a label, a brace, an assignment's target) only marks or moves on, so it runs
// in one step with what follows it up to the next command, and the looks between
// instructions come once for an assignment. A word that does not lead forward ends the
// step, so that damaged code still comes back to the run gate. True when skipping ended
// the frame.
bool RunStep(ScriptEngine& engine, ScriptFrame& frame, CommandArguments& arguments) {
  for (;;) {
    const int32_t ip = frame.ip;
    const bool word = ExecuteInstruction(engine, frame, arguments);
    frame.ip = frame.next >= 0 && frame.next <= frame.codeCount ? frame.next : frame.codeCount;
    if (SkipEndsFrame(engine, frame)) return true;
    if (!word || frame.ip <= ip || frame.ip >= frame.codeCount) return false;
  }
}

// While a frame of skip mode 1 is skipped, the layers animate SkipScrollSpeed times as
// fast.
void SetAnimationTimeScale(const ScriptEngine& engine, const ScriptFrame& frame) {
  if (engine.layerList == nullptr) return;
  const bool skipping = frame.skipMode == 1 && IsSkipping(engine);
  const double scale = skipping ? theSystemData.SkipScrollSpeed : 1.0;
  // Looked at here, since the scale seldom changes and this runs before every
  // instruction; only this thread writes it.
  if (engine.layerList->TimeScale != scale) engine.layerList->SetTimeScale(scale);
}

void DropAllFrames(ScriptEngine& engine) {
  while (engine.frameTop != nullptr) ScriptFramePop(engine, engine.frameTop);
}

// The frames are replaced only by a save that passes the whole check; a damaged or
// missing one leaves them running where they were. The drawing is frozen over the load
// and shown by a transition, unless the save asks for the next one to show it.
void PerformRequestedLoad(ScriptEngine& engine) {
  theGameWindow.transitionRunning = 1;
  const bool loaded = SaveDataReadSlot(theSystemData.LoadRequestSlot, engine);
  theSystemData.LoadRequested = 0;
  if (!loaded || engine.loadTransitionPending == 0) TransitionAfterLoad();
  if (!loaded) return;
  if (engine.cdTrack != 0) {
    theCDPlayer.Play(engine.cdTrack, static_cast<uint32_t>(engine.cdPlayMode));
  } else {
    theCDPlayer.Stop();
  }
}

// The voices fade out during the pause, which holds no lock: the mixer steps the fades.
void ReturnToTitle(ScriptEngine& engine) {
  DropAllFrames(engine);
  engine.soundManager.FadeOutDeleteAll(kTitleFadeMs);
  platform::Sleep(kRestartPauseMs);
  engine.soundManager.RemoveAll();
}

}  // namespace

int FindCommandRow(ScriptFrame& frame, ScriptOperand& command) {
  if (command.extra > 0 && command.extra <= static_cast<uint32_t>(kCommandCount)) {
    return static_cast<int>(command.extra - 1);
  }
  const char* name = OperandName(frame, command);
  for (int row = 0; row < kCommandCount; ++row) {
    if (std::strcmp(CommandTable[row].name, name) == 0) {
      command.extra = static_cast<uint32_t>(row + 1);
      return row;
    }
  }
  return kCommandCount;
}

bool ScriptRun(ScriptEngine& engine) {
  ScriptFrame* frame = engine.frameTop;
  if (frame == nullptr || frame->ip >= frame->codeCount) return true;
  if (frame->ip < 0) {
    frame->ip = frame->codeCount;
    return true;
  }
  if (frame->operandMarks.size() != static_cast<size_t>(std::max(frame->operandCount, 0))) MarkOperands(*frame);
  // Filled anew by each instruction up to its count; the items past it are left from
  // earlier ones, which CommandArguments::At never hands out.
  CommandArguments arguments;
  for (;;) {
    PassRunGate(engine);
    SystemData& data = theSystemData;
    if (CancelModesByInput(data) || AnyModeIconShown()) SyncModeIcons(engine);
    if (SkipEndsFrame(engine, *frame)) return true;
    SetAnimationTimeScale(engine, *frame);
    if (RunStep(engine, *frame, arguments)) return true;
    if (frame->callee != nullptr) return true;
    if (data.RequestPending()) return false;
    if (frame->ip >= frame->codeCount) return true;
  }
}

bool ScriptThreadRun(ScriptEngine& engine) {
  for (;;) {
    if (theSystemData.LoadRequested == 1) {
      if (theSystemData.QuitRequested == 1) return false;
      PerformRequestedLoad(engine);
    }
    while (engine.frameTop != nullptr) {
      ScriptRun(engine);
      if (theSystemData.LoadRequested == 1) break;
      if (theSystemData.TitleRequested == 1) {
        ReturnToTitle(engine);
        break;
      }
      if (ScriptFrame* top = engine.frameTop; top->ip >= top->codeCount || top->ip < 0) {
        ScriptFramePop(engine, top);
      }
      if (theSystemData.QuitRequested == 1) return false;
    }
    if (theSystemData.LoadRequested != 1) return true;
  }
}

CommandHandler SetCommandHandlerForTest(int row, CommandHandler handler) {
  const CommandHandler previous = testHandlers[row];
  testHandlers[row] = handler;
  return previous;
}
