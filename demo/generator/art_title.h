#pragma once

#include "demo/generator/art_output.h"

// The title screen's background, its logo, the panel of its lists and the cells of its
// buttons and save-slot frames.
void WriteTitleArt(Output& out);
