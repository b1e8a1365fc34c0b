#pragma once

// The operand table and data pool of one compilation, and how a token becomes an
// operand.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiler/name_table.h"
#include "script/script_engine.h"

using CodeWords = std::vector<uint32_t>;

// Every addition appends to the pool; names and texts keep their NUL. Commands and words
// are shared by name (the first operand of that kind and name is found); everything
// else is new at every occurrence.
class CompileState {
 public:
  // Room for the operands and pool of a typical script of that many normalised source
  // bytes, so that they are seldom moved as they grow.
  void ReserveFor(size_t sourceBytes);

  uint32_t AddCommandOperand(std::string_view name);
  // A word with an i32 -1 right after its name; found later only when it is the first
  // word of its name.
  uint32_t AddLabelOperand(std::string_view name);
  uint32_t AddIntConstOperand(int32_t value);
  uint32_t AddStringConstOperand(std::string_view text);
  uint32_t AddIntVarOperand(std::string_view name);
  uint32_t AddStringVarOperand(std::string_view name);
  uint32_t AddTempOperand();

  std::optional<uint32_t> FindCommandOperand(std::string_view name) const;
  std::optional<uint32_t> FindLabelOperand(std::string_view name) const;
  uint32_t FindOrAddCommandOperand(std::string_view name);
  uint32_t FindOrAddLabelOperand(std::string_view name);

  ScriptOperand& Operand(uint32_t index) { return operands_[index]; }
  const ScriptOperand& Operand(uint32_t index) const { return operands_[index]; }
  std::string_view NameOf(uint32_t operand) const;
  // The i32 at the operand's valueOffset.
  int32_t ValueOf(uint32_t operand) const;
  void SetValue(uint32_t operand, int32_t value);

  bool IsCommand(uint32_t operand) const { return Operand(operand).kind == ScriptOperandKind::Command; }
  // A word of exactly this name.
  bool IsWord(uint32_t operand, std::string_view name) const;

  std::vector<ScriptOperand> TakeOperands() { return std::move(operands_); }
  std::vector<uint8_t> TakePool() { return std::move(pool_); }
  uint32_t TempCount() const { return tempCount_; }

  // Expression nesting, bounded so that deep groups cannot exhaust the stack.
  int depth = 0;
  bool depthBoxShown = false;

 private:
  uint32_t Add(ScriptOperandKind kind, uint32_t nameOffset, uint32_t valueOffset, uint32_t extra);
  uint32_t AppendText(std::string_view text);
  uint32_t AppendInt(int32_t value);

  std::vector<ScriptOperand> operands_;
  std::vector<uint8_t> pool_;
  uint32_t tempCount_ = 0;
  NameTable commands_;
  NameTable words_;
};

bool IsIntVarName(std::string_view name);
bool IsStringVarName(std::string_view name);

// One token as an operand, without code: a quoted text, a number (strtol, base 0,
// saturating at 32 bits), a command, a variable family or a word.
uint32_t CompileOperand(CompileState& state, std::string_view token);
