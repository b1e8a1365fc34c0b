// Built with AVX2 enabled: nothing here may run before the processor was asked.
#include "graphics/transition_dissolve_lanes.h"

int32_t BlendStepsAvx2(uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, int32_t count, uint32_t w,
                       uint32_t n) {
  return BlendLanes<Avx2Lanes>(out, oldRow, newRow, count, w, n);
}

int32_t RuleStepsAvx2(uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, const uint8_t* levels,
                      int32_t count, int32_t k, bool soft) {
  return RuleLanes<Avx2Lanes>(out, oldRow, newRow, levels, count, k, soft);
}
