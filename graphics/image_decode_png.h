#pragma once

// PNG files in memory, through libpng. Samples of 16 bits keep their high byte; 1, 2
// and 4-bit samples go through a table of 2^depth entries (the palette, or grey levels);
// grey with alpha reads as RGBA. The palette's transparency chunk is not used. The plane
// grows as rows arrive, so a file that ends early costs only the memory of what it held.

#include <png.h>

#include <cstddef>
#include <cstdint>

struct DecodedPicture;

enum class PngMagic {
  Png,  // the standard signature
  Gnp,  // "GNP" in place of "PNG" at bytes 1..3, as graphic containers may store it
};

// With alphaToMask, an RGBA picture also gives the mask 255 - alpha in each colour byte;
// without it the alpha is dropped.
bool DecodePngPicture(const uint8_t* data, size_t size, PngMagic magic, bool alphaToMask, DecodedPicture& out);

// min(palette entries, count) entries {blue, green, red, fourth byte left as it was}.
void PngReadPalette(png_structp png, png_infop info, int count, uint8_t* destination);
