#pragma once

// Calls a row of the command table directly, with integer and text arguments as the
// interpreter resolves constants, and reads its result.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/script_engine.h"

namespace quon_test {

// An integer, or a Shift-JIS text; std::monostate stands for an operand without a value.
using Argument = std::variant<int32_t, std::string, std::monostate>;

class CommandCaller {
 public:
  explicit CommandCaller(ScriptEngine& engine) : engine_(engine) {}

  // The result's integer; nothing when the command gave no result.
  std::optional<int32_t> operator()(const std::string& command, const std::vector<Argument>& values = {}) {
    const CommandHandler handler = HandlerNamed(command);
    EXPECT_NE(handler, nullptr) << command;
    if (handler == nullptr) return std::nullopt;
    const CommandArguments arguments = ArgumentsOf(values);
    const CommandResult result = handler(engine_, arguments);
    if (result == nullptr) return std::nullopt;
    EXPECT_EQ(result->kind, ScriptValueKind::Integer) << command;
    return result->intValue;
  }

 private:
  static CommandHandler HandlerNamed(const std::string& name) {
    for (int row = 0; row < kCommandCount; ++row) {
      if (name == CommandTable[row].name) return CommandTable[row].handler;
    }
    return nullptr;
  }

  CommandArguments ArgumentsOf(const std::vector<Argument>& values) {
    CommandArguments arguments;
    for (const Argument& value : values) {
      CommandArgument& item = arguments.items[arguments.count++];
      if (const int32_t* integer = std::get_if<int32_t>(&value)) {
        item.kind = ScriptOperandKind::IntegerConstant;
        item.value = ArgumentValue::Integer;
        item.integer = *integer;
      } else if (const std::string* text = std::get_if<std::string>(&value)) {
        item.kind = ScriptOperandKind::TextConstant;
        item.value = ArgumentValue::Text;
        item.text = texts_.emplace_back(*text).c_str();
      } else {
        item.kind = ScriptOperandKind::EmptyTemporary;
      }
    }
    return arguments;
  }

  ScriptEngine& engine_;
  std::deque<std::string> texts_;
};

}  // namespace quon_test
