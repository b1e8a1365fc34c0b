#include "graphics/masked_blend.h"

#include <emmintrin.h>

#include "graphics/masked_blend_lanes.h"

namespace {

struct Sse2Lanes {
  using V = __m128i;
  static V Low(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
  static V High(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
  static V Pack(V low, V high) { return _mm_packus_epi16(low, high); }
};

bool ProcessorHasAvx2() {
  static const bool has = [] {
    // Also when asked while globals are still being built.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

}  // namespace

bool MaskedBlendKernelRuns(MaskedBlendKernel kernel) {
  return kernel == MaskedBlendKernel::Sse2 || ProcessorHasAvx2();
}

MaskedBlendKernel ChosenMaskedBlendKernel() {
  static const MaskedBlendKernel chosen =
      MaskedBlendKernelRuns(MaskedBlendKernel::Avx2) ? MaskedBlendKernel::Avx2 : MaskedBlendKernel::Sse2;
  return chosen;
}

int32_t BlendMaskedSteps(MaskedBlendKernel kernel, uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n,
                         uint32_t t) {
  if (!MaskedBlendKernelRuns(kernel)) return 0;
  if (kernel == MaskedBlendKernel::Avx2) return BlendMaskedStepsAvx2(d, s, m, n, t);
  return BlendMaskedLanes<Sse2Lanes>(d, s, m, n, t);
}
