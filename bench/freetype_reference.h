#pragma once

// FreeType alone, as the reference for our text rendering: the face that the default
// font slot maps to, rendering characters in grey into a canvas at a pen.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

// The default slot's height in pixels.
constexpr int kReferencePixels = 24;

// The face at kReferencePixels; null, with the benchmark skipped with an error, when
// there is none.
FT_Face ReadyReferenceFace(benchmark::State& state);

// Each character loaded and rendered (FT_Load_Char) and laid into the canvas, a grey
// plane of width x kReferencePixels, at the pen.
void DrawWithFreeType(FT_Face face, const std::u32string& text, std::vector<uint8_t>& canvas, int width);
