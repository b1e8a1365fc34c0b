#pragma once

// The state block of a save: what a load restores.

#include <cstdint>
#include <vector>

class ScriptEngine;

// Appends the state block to out. Nothing yet: saves carry an empty state block.
void SaveStateWrite(ScriptEngine& engine, std::vector<uint8_t>& out);
