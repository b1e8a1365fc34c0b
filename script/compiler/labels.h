#pragma once

// The passes over finished code that give braces and labels their code indices and
// report what cannot be resolved. Their boxes never fail the compilation.

#include "script/compiler/symbols.h"

// "{" gets the index of its "}" (or of the "{" of an "else" block right after it), "}"
// the index of its "{"; an unmatched brace keeps -1. Every other word standing alone
// defines a label at its index; a second definition keeps the first with a box. An
// "if" instruction not followed by "{" gets a box.
// Then, after all of those boxes, a box for every label argument that has no definition,
// in the order of the code, except operator and brace words and the label argument of
// ScriptJump and ScriptCall, which lies in another file.
void ResolveBracesAndLabels(CompileState& state, const CodeWords& code);
