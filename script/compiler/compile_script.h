#pragma once

// Compiling a Shift-JIS text script into the code words, operand table, data pool and
// temporary count that a frame runs, exactly as a compiled script file holds them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/script_engine.h"

struct CompiledScript {
  std::vector<uint32_t> code;
  std::vector<ScriptOperand> operands;
  std::vector<uint8_t> data;
  uint32_t tempCount = 0;
};

// Reads `size` bytes of source, or up to its first NUL. False, with the failing check's
// box shown, when the source checks fail, and without a box when the script is too
// large for a frame's 32-bit counts; otherwise true with the script in `compiled`,
// even when unknown commands or labels or unmatched braces showed boxes.
bool CompileScript(const uint8_t* source, size_t size, CompiledScript& compiled);

// Gives the frame copies of the script's code, operands and pool, and its temporaries.
void FillFrame(ScriptFrame& frame, const CompiledScript& compiled);
