#pragma once

#include "demo/generator/art_output.h"

// The transitions and particles scenes' pictures: the two rule pictures, the winter
// night the snow falls on, the snowflakes and the petals.
void WriteTransitionArt(Output& out);

// The colours at the middle of every snowflake and petal cell, which the plays look for.
constexpr Rgba kSnowflakeCore{250, 250, 255};
constexpr Rgba kPetalCore{255, 176, 204};
