#pragma once

// Bounded access to a running frame. Code and pool change as a script runs (jumps land
// anywhere, stores rewrite pool integers), so every read is checked again here; a
// failed check ends the frame rather than reading outside it.

#include <cstdint>

#include "script/script_engine.h"

// Null when there is no NUL-terminated text at that pool offset.
const char* PoolText(const ScriptFrame& frame, uint64_t offset);
bool PoolInt(const ScriptFrame& frame, uint64_t offset, int32_t* value);
bool PoolStoreInt(ScriptFrame& frame, uint64_t offset, int32_t value);

// The operand with that index; null when out of range.
const ScriptOperand* OperandOf(const ScriptFrame& frame, uint64_t index);
// The operand that the code word at codeIndex names; null when either is out of range.
const ScriptOperand* OperandAtCode(const ScriptFrame& frame, int64_t codeIndex);
// The operand's name; "" when it cannot be read.
const char* OperandName(const ScriptFrame& frame, const ScriptOperand& operand);
// Whether the operand is the word (kind 1) with that name.
bool IsWord(const ScriptFrame& frame, const ScriptOperand* operand, const char* word);

// The code index a label or brace holds; false when it cannot be read or lies outside
// 0..codeCount.
bool WordTarget(const ScriptFrame& frame, const ScriptOperand& operand, int32_t* target);

// Ends the frame at the end of the running instruction.
inline void EndFrame(ScriptFrame& frame) { frame.next = frame.codeCount; }

// When the word at next is "{", next := the code index it holds, so that its block is
// skipped; a brace whose index is unusable ends the frame.
void SkipBlockAtNext(ScriptFrame& frame);
