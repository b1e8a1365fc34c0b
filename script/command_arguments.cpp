#include "script/command_arguments.h"

bool IsIntegerKind(ScriptOperandKind kind) {
  switch (kind) {
    case ScriptOperandKind::NamedInteger:
    case ScriptOperandKind::IntegerConstant:
    case ScriptOperandKind::IntegerFamily:
    case ScriptOperandKind::IndexedInteger:
    case ScriptOperandKind::IntegerTemporary:
      return true;
    default:
      return false;
  }
}

bool IsTextKind(ScriptOperandKind kind) {
  switch (kind) {
    case ScriptOperandKind::NamedText:
    case ScriptOperandKind::TextConstant:
    case ScriptOperandKind::TextVariable:
    case ScriptOperandKind::IndexedText:
    case ScriptOperandKind::TextTemporary:
      return true;
    default:
      return false;
  }
}

const CommandArgument& CommandArguments::At(uint32_t i) const {
  static const CommandArgument missing;
  return i < count && i < kCapacity ? items[i] : missing;
}

int32_t CommandArguments::Int(uint32_t i) const {
  const CommandArgument& argument = At(i);
  return argument.value == ArgumentValue::Integer ? argument.integer : 0;
}

const char* CommandArguments::Text(uint32_t i) const {
  const char* text = TextOrNull(i);
  return text != nullptr ? text : "";
}

const char* CommandArguments::TextOrNull(uint32_t i) const {
  const CommandArgument& argument = At(i);
  return argument.value == ArgumentValue::Text ? argument.text : nullptr;
}

std::vector<int32_t> IntegersFrom(const CommandArguments& arguments, uint32_t first) {
  std::vector<int32_t> values;
  for (uint32_t i = first; i < arguments.count; ++i) values.push_back(arguments.Int(i));
  return values;
}
