// Built with AVX2 enabled: nothing here may run before the processor was asked.
#include "graphics/masked_blend_lanes.h"

int32_t BlendMaskedStepsAvx2(uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n, uint32_t t) {
  return BlendMaskedLanes<Avx2Lanes>(d, s, m, n, t);
}
