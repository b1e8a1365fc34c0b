#pragma once

// Arguments as the interpreter resolves integer constants, for calling handlers directly.

#include <cstdint>
#include <vector>

#include "script/command_arguments.h"

namespace quon_test {

inline CommandArguments IntegerArguments(const std::vector<int32_t>& values) {
  CommandArguments arguments;
  for (int32_t value : values) {
    CommandArgument& item = arguments.items[arguments.count++];
    item.kind = ScriptOperandKind::IntegerConstant;
    item.value = ArgumentValue::Integer;
    item.integer = value;
  }
  return arguments;
}

}  // namespace quon_test
