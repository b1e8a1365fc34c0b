#pragma once

#include <string>

#include "script/script_engine.h"

namespace quon_test {

// A frame's script as text, one line per operand and one per code item, so that two
// scripts compare line by line:
//   temps 1
//   #0 command StrOut
//   #1 text "abc"
//   @0 StrOut(1) #1
// Pool values that lie outside the pool show as "?".
std::string DumpScript(const ScriptFrame& frame);

}  // namespace quon_test
