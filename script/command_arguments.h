#pragma once

// What a command handler is given: the resolved arguments of one instruction, each with
// the kind and name of its operand and its value, an integer or a text. Integers are
// copies; texts are the variables' and the pool's own and valid only during the call.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "script/script_engine.h"

enum class ArgumentValue : uint8_t {
  None,  // no value: no argument, kinds 6 and 10, an unknown name, an index out of range
  Integer,
  Text,
};

struct CommandArgument {
  ScriptOperandKind kind = ScriptOperandKind::Command;
  uint32_t operand = 0;  // index into the running frame's operand table
  const char* name = "";  // the operand's name; "" when it has none that can be read
  ArgumentValue value = ArgumentValue::None;
  int32_t integer = 0;
  const char* text = nullptr;  // not null for ArgumentValue::Text
};

// Kinds 2, 4, 6, 8 and 11.
inline bool IsIntegerKind(ScriptOperandKind kind) {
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

// Kinds 3, 5, 7, 9 and 12.
inline bool IsTextKind(ScriptOperandKind kind) {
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

// The accessors are read for every argument of every instruction, hence inline.
struct CommandArguments {
  static constexpr uint32_t kCapacity = 128;

  uint32_t count = 0;
  CommandArgument items[kCapacity];

  // Missing arguments read as a default entry (kind 0, no value).
  const CommandArgument& At(uint32_t i) const {
    static constexpr CommandArgument kMissing;
    return i < count && i < kCapacity ? items[i] : kMissing;
  }
  ScriptOperandKind Kind(uint32_t i) const { return At(i).kind; }
  const char* Name(uint32_t i) const { return At(i).name; }
  // 0 for anything but an integer, texts included.
  int32_t Int(uint32_t i) const {
    const CommandArgument& argument = At(i);
    return argument.value == ArgumentValue::Integer ? argument.integer : 0;
  }
  // "" for anything but a text.
  const char* Text(uint32_t i) const {
    const char* text = TextOrNull(i);
    return text != nullptr ? text : "";
  }
  // Null for anything but a text: where "no text" and "" differ.
  const char* TextOrNull(uint32_t i) const {
    const CommandArgument& argument = At(i);
    return argument.value == ArgumentValue::Text ? argument.text : nullptr;
  }
};

// The integers of the arguments from first on; anything else reads as 0.
std::vector<int32_t> IntegersFrom(const CommandArguments& arguments, uint32_t first);

// What a command handler gives back, by value: no record (null), or a record, which
// may itself hold no value (kind None).
class CommandResult {
 public:
  CommandResult() = default;
  // Handlers say "no record" as `return nullptr;`.
  CommandResult(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  explicit CommandResult(ScriptValue record) : present_(true), record_(std::move(record)) {}

  const ScriptValue& operator*() const { return record_; }
  const ScriptValue* operator->() const { return &record_; }
  friend bool operator==(const CommandResult& result, std::nullptr_t) { return !result.present_; }

 private:
  bool present_ = false;
  ScriptValue record_;
};
