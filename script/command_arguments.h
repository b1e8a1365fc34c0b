#pragma once

// What a command handler is given: the resolved arguments of one instruction, each with
// the kind and name of its operand and its value, an integer or a text. Integers are
// copies; texts are the variables' and the pool's own and valid only during the call.

#include <cstdint>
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

bool IsIntegerKind(ScriptOperandKind kind);
bool IsTextKind(ScriptOperandKind kind);

struct CommandArguments {
  static constexpr uint32_t kCapacity = 128;

  uint32_t count = 0;
  CommandArgument items[kCapacity];

  // Missing arguments read as a default entry (kind 0, no value).
  const CommandArgument& At(uint32_t i) const;
  ScriptOperandKind Kind(uint32_t i) const { return At(i).kind; }
  const char* Name(uint32_t i) const { return At(i).name; }
  // 0 for anything but an integer, texts included.
  int32_t Int(uint32_t i) const;
  // "" for anything but a text.
  const char* Text(uint32_t i) const;
  // Null for anything but a text: where "no text" and "" differ.
  const char* TextOrNull(uint32_t i) const;
};

// The integers of the arguments from first on; anything else reads as 0.
std::vector<int32_t> IntegersFrom(const CommandArguments& arguments, uint32_t first);
