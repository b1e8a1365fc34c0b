// Built with AVX2 enabled: nothing here may run before the processor was asked.
#include <immintrin.h>

#include "graphics/masked_blend_lanes.h"

namespace {

struct Avx2Lanes {
  using V = __m256i;
  static V Low(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
  static V High(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
  static V Pack(V low, V high) { return _mm256_packus_epi16(low, high); }
};

}  // namespace

int32_t BlendMaskedStepsAvx2(uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n, uint32_t t) {
  return BlendMaskedLanes<Avx2Lanes>(d, s, m, n, t);
}
