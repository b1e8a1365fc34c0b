#pragma once

// The statements of a normalised script, read from left to right into code.

#include <string_view>

#include "script/compiler/symbols.h"

void CompileStatements(CompileState& state, std::string_view text, CodeWords& code);
