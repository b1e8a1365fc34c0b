#pragma once

// The wide kernels of image-with-mask blits (kind 2): BlendMaskedPixel (pixel_blend.h)
// over a run of pixels, several a step.

#include <cstdint>

#include "graphics/vector_kernel.h"

// Blends d[i] with s[i] through m[i] at transparency t (0..255) for the leading pixels
// that whole steps of the kernel cover, and returns how many that was; the rest of the
// run is the caller's. d must not lie ahead of s within the run: a step reads all its
// pixels before it writes any. A kernel that does not run here blends none.
int32_t BlendMaskedSteps(VectorKernel kernel, uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n,
                         uint32_t t);
