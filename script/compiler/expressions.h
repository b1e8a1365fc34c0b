#pragma once

// Expressions and argument lists: each compiles into the code it needs ahead of its
// use and names the operand that holds its value.

#include <string_view>
#include <vector>

#include "script/compiler/symbols.h"

// Groups nested deeper than this compile as 0, with one box per compilation.
constexpr int kMaxExpressionNesting = 256;

// Appends the expression's prefix code to `code`; returns the operand of its value. An
// empty expression is the integer constant 0.
uint32_t CompileExpression(CompileState& state, std::string_view expression, CodeWords& code);

// The list inside the parenthesised group `group`: appends every argument's prefix code
// in order and returns the argument operands.
std::vector<uint32_t> CompileArguments(CompileState& state, std::string_view group, CodeWords& code);

// The operand that carries the index written between the brackets of a variable: the
// index expression's own operand when it needs no code, whatever its kind (the index is
// then the i32 at that operand's valueOffset, as compiled scripts have always read it);
// otherwise a new integer constant that the index code stores into.
// statementShape: the index code, then [K] ["="] [1] [value]; otherwise K takes the
// place of the index code's result.
uint32_t CompileIndex(CompileState& state, std::string_view index, CodeWords& code, bool statementShape);

// Makes a Flag or text variable operand indexed by the operand `index`.
void ApplyIndex(CompileState& state, uint32_t variable, uint32_t index);

// The start of the item after the one at `at`: a command instruction is one item with
// its count and argument words.
size_t NextItem(const CompileState& state, const CodeWords& code, size_t at);

// Replaces the first word outside every instruction that equals `from`.
void ReplaceStandaloneWord(const CompileState& state, CodeWords& code, uint32_t from, uint32_t to);

// [command] [n] [arguments...]
void AppendInstruction(CodeWords& code, uint32_t command, const std::vector<uint32_t>& arguments);
