/*
 * Tests the commands that switch save, load and sub-menu availability by calling each handler
 * directly with integer arguments. The shared cases show that only a single argument of exactly 0
 * or 1 changes a switch. The save and load switches live in the global system data, so the first
 * test sets them before each case and clears them at the end. The sub-menu switch belongs to the
 * running frame and is copied into frames pushed after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "integer_arguments.h"
#include "script/command_table.h"
#include "script/commands/commands.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

struct SwitchCase {
  std::vector<int32_t> arguments;
  uint8_t before;
  uint8_t after;
};

// Only exactly one argument of 0 or 1 changes a switch.
const std::vector<SwitchCase> kSwitchCases = {
    {{1}, 0, 1}, {{0}, 1, 0}, {{2}, 0, 0}, {{-1}, 1, 1}, {{}, 1, 1}, {{1, 1}, 0, 0},
};

TEST(EnableModeCommands, SaveAndLoadSwitchesTakeOnlyZeroOrOne) {
  struct Command {
    CommandHandler handler;
    // A reference, so each case writes and reads the global switch itself.
    std::atomic<uint8_t>& target;
  };
  for (const Command& command : {Command{CommandSaveEnableMode, theSystemData.SaveEnable},
                                 Command{CommandLoadEnableMode, theSystemData.LoadEnable}}) {
    for (const SwitchCase& c : kSwitchCases) {
      command.target = c.before;
      ScriptEngine engine;
      command.handler(engine, IntegerArguments(c.arguments));
      EXPECT_EQ(command.target, c.after) << c.arguments.size() << " arguments";
    }
  }
  theSystemData.SaveEnable = 0;
  theSystemData.LoadEnable = 0;
}

TEST(EnableModeCommands, SubMenuSwitchIsTheRunningFramesAndFramesPushedLaterInheritIt) {
  for (const SwitchCase& c : kSwitchCases) {
    ScriptEngine engine;
    ScriptFrame* frame = ScriptFramePush(engine);
    frame->subMenuEnabled = c.before;
    CommandSubMenuEnableMode(engine, IntegerArguments(c.arguments));
    EXPECT_EQ(frame->subMenuEnabled, c.after);
    EXPECT_EQ(ScriptFramePush(engine)->subMenuEnabled, c.after);
  }
  // With no frame pushed, the command leaves the engine frameless and does not fail.
  ScriptEngine empty;
  CommandSubMenuEnableMode(empty, IntegerArguments({1}));
  EXPECT_EQ(empty.frameTop, nullptr);
}

}  // namespace
}  // namespace quon_test
