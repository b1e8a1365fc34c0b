/*
 * Chooses the masked-blend body for the kernel: the AVX2 build, the SSE2 build, or none at all.
 */
#include "graphics/masked_blend.h"

#include "graphics/masked_blend_lanes.h"

int32_t BlendMaskedSteps(VectorKernel kernel, uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n,
                         uint32_t t) {
  if (!VectorKernelRuns(kernel)) return 0;
  if (kernel == VectorKernel::Avx2) return BlendMaskedStepsAvx2(d, s, m, n, t);
  return BlendMaskedLanes<Sse2Lanes>(d, s, m, n, t);
}
