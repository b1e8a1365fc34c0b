/*
 * Two script commands ask the application window, through a blocking SendMessage, to write the
 * system data or the already-read data, and return its answer as an integer.
 */
#include "platform/ui/message_queue.h"
#include "graphics/private_messages.h"
#include "script/commands/commands.h"
#include "shell/system_data.h"

namespace {

// The UI thread writes the file and answers 1 when it was written.
CommandResult AskApplicationWindow(const CommandArguments& arguments, platform::UINT message) {
  // Any argument makes the command return nothing, and no message is sent.
  if (arguments.count != 0) return nullptr;
  return IntegerResult(static_cast<int32_t>(platform::SendMessage(theSystemData.ApplicationWindow, message, 0, 0)));
}

}  // namespace

CommandResult CommandSystemDataWrite(ScriptEngine&, const CommandArguments& arguments) {
  return AskApplicationWindow(arguments, MsgSystemDataWrite);
}

CommandResult CommandAlreadyDataWrite(ScriptEngine&, const CommandArguments& arguments) {
  return AskApplicationWindow(arguments, MsgAlreadyDataWrite);
}
