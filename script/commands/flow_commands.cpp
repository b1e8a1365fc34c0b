/*
 * Implements the script commands that change control flow: If and Case block skipping, calling or
 * jumping to a label in the same or another script file, returning, restarting to the title and
 * exiting. A call pushes a new frame through ScriptFramePushFile and, when a label is given,
 * positions it with StartAtLabel. A jump within one file only sets the frame's next instruction. A
 * jump to another file pushes the target frame and then ends the current one. Label failures show
 * a stop-icon message box naming the command and the script, and Return alone yields a result
 * record.
 */
#include <cstring>
#include <string>

#include "graphics/private_messages.h"
#include "graphics/window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "script/commands/commands.h"
#include "script/frame_access.h"
#include "script/script_loader.h"
#include "shell/system_data.h"

namespace {

// Shows a box with no owner window, titled Label Error, with only an OK button.
void ShowLabelError(const std::string& text) {
  platform::MessageBox(nullptr, text.c_str(), "Label Error", platform::MB_OK | platform::MB_ICONSTOP);
}

// A frame with no file name gives an empty string, so it can still be joined into messages.
std::string FileOf(const ScriptFrame& frame) {
  const char* name = frame.fileName.Get();
  return name != nullptr ? name : "";
}

void ShowParameterError(const ScriptFrame& frame) {
  ShowLabelError("ScriptJump Parameter Error\n\nCommand[ScriptJump]\nScripte[" + FileOf(frame) +
                 "]\n\nParameter is NotLabelType and NotStringType");
}

// Texts that name a script file.
bool IsFileArgument(const CommandArguments& arguments, uint32_t i) {
  // Only text operand kinds qualify, and only when they resolve to actual text; a Word or any
  // other kind falls to default and is refused.
  switch (arguments.Kind(i)) {
    case ScriptOperandKind::NamedText:
    case ScriptOperandKind::TextConstant:
    case ScriptOperandKind::TextVariable:
    case ScriptOperandKind::IndexedText:
      return arguments.TextOrNull(i) != nullptr;
    default:
      return false;
  }
}

// The new top frame, or null when no frame could be pushed.
ScriptFrame* PushScript(ScriptEngine& engine, const std::string& fileName) {
  ScriptFrame* below = engine.frameTop;
  // A push that reports success but leaves the same top frame counts as failure, so callers never
  // position or end their own frame as if it were the callee.
  if (!ScriptFramePushFile(engine, fileName.c_str()) || engine.frameTop == below) return nullptr;
  return engine.frameTop;
}

// Starts the frame where the first operand with that name points. False, with the frame
// ended, when there is none or it points outside the code.
bool StartAtLabel(ScriptFrame& frame, const std::string& label) {
  // Operands are scanned in order; only the first whose name matches is considered.
  for (int32_t i = 0; i < frame.operandCount; ++i) {
    const ScriptOperand& operand = frame.operands[i];
    if (OperandName(frame, operand) != label) continue;
    int32_t start;
    // The label's pool value is its code index, and codeCount itself is accepted, which starts the
    // frame at its end. Example: with codeCount 40, the values 0 through 40 are accepted.
    if (PoolInt(frame, operand.valueOffset, &start) && start >= 0 && start <= frame.codeCount) {
      frame.ip = start;
      frame.next = start;
      return true;
    }
    // A matching name with an unreadable or out-of-range value stops the search.
    break;
  }
  // Parking ip and next at codeCount makes the new frame finish at once instead of running from
  // its top.
  frame.ip = frame.codeCount;
  frame.next = frame.codeCount;
  return false;
}

}  // namespace

CommandResult CommandIf(ScriptEngine& engine, const CommandArguments& arguments) {
  // A zero condition skips the block after the If; a non-zero one, or no argument at all, lets it
  // run.
  if (engine.frameTop != nullptr && arguments.count > 0 && arguments.Int(0) == 0) SkipBlockAtNext(*engine.frameTop);
  return nullptr;
}

CommandResult CommandCase(ScriptEngine& engine, const CommandArguments&) {
  // Whenever Case itself is executed, the block after it is skipped.
  if (engine.frameTop != nullptr) SkipBlockAtNext(*engine.frameTop);
  return nullptr;
}

CommandResult CommandScriptCall(ScriptEngine& engine, const CommandArguments& arguments) {
  ScriptFrame* caller = engine.frameTop;
  // Only one or two arguments are accepted; any other count is ignored.
  if (caller == nullptr || arguments.count == 0 || arguments.count > 2) return nullptr;
  const std::string callerFile = FileOf(*caller);
  // A lone Word is a label in the caller's own file: that file is pushed again as a new frame and
  // started at the label.
  if (arguments.count == 1 && arguments.Kind(0) == ScriptOperandKind::Word) {
    const std::string label = arguments.Name(0);
    ScriptFrame* callee = PushScript(engine, callerFile);
    // A failed push shows nothing; only a missing label is reported, and by then StartAtLabel has
    // already ended the new frame.
    if (callee != nullptr && !StartAtLabel(*callee, label)) {
      ShowLabelError("ScriptCall Label Not Found\n\nCommand[ScriptCall]\nScripte[" + callerFile + "]\n\nCallLabel[" +
                     label + "]");
    }
    return nullptr;
  }
  if (!IsFileArgument(arguments, 0)) {
    ShowParameterError(*caller);
    return nullptr;
  }
  const std::string file = arguments.Text(0);
  const std::string label = arguments.Name(1);
  ScriptFrame* callee = PushScript(engine, file);
  // With one argument the pushed file runs from its start; the label is looked up only when there
  // are two arguments.
  if (callee != nullptr && arguments.count == 2 && !StartAtLabel(*callee, label)) {
    ShowLabelError("ScriptCall Label Not Found\n\nCommand[ScriptCall]\nScripte[" + callerFile + "]\n\nCallFile[" +
                   file + "]\nCallLabel[" + label + "]");
  }
  return nullptr;
}

CommandResult CommandScriptJump(ScriptEngine& engine, const CommandArguments& arguments) {
  ScriptFrame* frame = engine.frameTop;
  if (frame == nullptr || arguments.count == 0 || arguments.count > 2) return nullptr;
  if (arguments.count == 1 && arguments.Kind(0) == ScriptOperandKind::Word) {
    // The Word is resolved to its operand in the current frame, and that operand's pool value is
    // the target index.
    const ScriptOperand* label = OperandOf(*frame, arguments.At(0).operand);
    int32_t target;
    // A missing operand, an unreadable value or a target past codeCount ends the frame. A negative
    // target reports a missing label and leaves the frame running. Otherwise only next changes, so
    // the jump takes effect once this command returns.
    if (label == nullptr || !PoolInt(*frame, label->valueOffset, &target) || target > frame->codeCount) {
      EndFrame(*frame);
    } else if (target < 0) {
      ShowLabelError("ScriptJump Label Not Found\n\nCommand[ScriptJump]\nScripte[" + FileOf(*frame) +
                     "]\n\nJumpLabel[" + arguments.Name(0) + "]");
    } else {
      frame->next = target;
    }
    return nullptr;
  }
  if (!IsFileArgument(arguments, 0)) {
    ShowParameterError(*frame);
    return nullptr;
  }
  const std::string frameFile = FileOf(*frame);
  const std::string file = arguments.Text(0);
  const std::string label = arguments.Name(1);
  // The target frame is pushed first. The current frame is ended only if the target started, so
  // when the label is missing the old frame keeps running.
  ScriptFrame* target = PushScript(engine, file);
  if (target == nullptr) return nullptr;
  if (arguments.count == 1 || StartAtLabel(*target, label)) {
    EndFrame(*frame);
  } else {
    ShowLabelError("ScriptJump Label Not Found\n\nCommand[ScriptJump]\nScripte[" + frameFile + "]\n\nJumpFile[" +
                   file + "]\nJumpLabel[" + label + "]");
  }
  return nullptr;
}

// Any other count leaves the frame running and gives a record with no value.
CommandResult CommandReturn(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count > 1) return EmptyResult();
  if (engine.frameTop != nullptr) EndFrame(*engine.frameTop);
  // With one argument the result carries its integer value; with none the result is an empty
  // record.
  return arguments.count == 1 ? IntegerResult(arguments.Int(0)) : EmptyResult();
}

CommandResult CommandRestart(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  // The restart travels as a window command message with the return-to-title id, and the argument
  // goes in the message's last parameter.
  platform::SendMessage(theGameWindow.hwnd, platform::WM_COMMAND, kMenuReturnToTitle, arguments.Int(0));
  return nullptr;
}

CommandResult CommandScriptExit(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  // Zero closes the game window. Any other value marks quit, asks the application window to write
  // its data, then ends the frames.
  if (arguments.Int(0) == 0) {
    platform::SendMessage(theGameWindow.hwnd, platform::WM_CLOSE, 0, 0);
    return nullptr;
  }
  theSystemData.QuitRequested = 1;
  platform::SendMessage(theSystemData.ApplicationWindow, MsgSystemDataWrite, 0, 0);
  platform::SendMessage(theSystemData.ApplicationWindow, MsgAlreadyDataWrite, 0, 0);
  // Walks from the bottom frame through callee links so every frame on the stack is ended.
  for (ScriptFrame* frame = engine.frameBottom; frame != nullptr; frame = frame->callee) EndFrame(*frame);
  return nullptr;
}
