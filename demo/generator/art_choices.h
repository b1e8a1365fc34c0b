#pragma once

#include "demo/generator/art_output.h"

// The choices and backlog scenes' pictures: the choice cards, the branches' pictures and
// the backlog window.
void WriteChoiceArt(Output& out);
