/*
 * Runs a numbered screen effect on the game window for a script command, filling in a default
 * frame time and amplitude when those arguments are left out.
 */
#include "graphics/screen_shake.h"
#include "graphics/window.h"
#include "script/commands/commands.h"

namespace {

constexpr int32_t kDefaultFrameTime = -1;
constexpr int32_t kDefaultAmplitude = 5;

}  // namespace

CommandResult CommandEffect(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count < 1 || arguments.count > 3) return nullptr;
  const int32_t frameTime = arguments.count >= 2 ? arguments.Int(1) : kDefaultFrameTime;
  const int32_t amplitude = arguments.count == 3 ? arguments.Int(2) : kDefaultAmplitude;
  RunEffect(theGameWindow, arguments.Int(0), frameTime, amplitude);
  return nullptr;
}
