#pragma once

// The one body of the masked-blend kernels, built for each vector width by the file
// that includes it, with that file's instruction set (internal linkage, as
// vector_lanes.h says why).

#include <cstdint>
#include <cstring>

#include "graphics/vector_lanes.h"

namespace {

// Ops is one of the lane sets of vector_lanes.h.
template <class Ops, bool kWithT>
int32_t BlendMaskedLanes(uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n, uint32_t t) {
  using V = typename Ops::V;
  using Pixels = typename LaneTypes<sizeof(V)>::Pixels;
  using Flags = typename LaneTypes<sizeof(V)>::Flags;
  using Words = typename LaneTypes<sizeof(V)>::Words;
  constexpr int32_t kStep = sizeof(V) / sizeof(uint32_t);
  const Pixels colour = Pixels{} + 0x00FFFFFFu;
  const auto t16 = static_cast<uint16_t>(t);
  int32_t i = 0;
  for (; i + kStep <= n; i += kStep) {
    Pixels sv, dv, mv;
    std::memcpy(&sv, s + i, sizeof sv);
    std::memcpy(&dv, d + i, sizeof dv);
    std::memcpy(&mv, m + i, sizeof mv);
    Words wLow = (Words)Ops::Low((V)mv);
    Words wHigh = (Words)Ops::High((V)mv);
    if constexpr (kWithT) {
      // m + ((255 - m) x t >> 8) stays below 255 unless m is 255: no clamp is needed.
      wLow += ((255 - wLow) * t16) >> 8;
      wHigh += ((255 - wHigh) * t16) >> 8;
      mv = (Pixels)Ops::Pack((V)wLow, (V)wHigh);
    }
    const Pixels weights = mv & colour;
    const Flags skip = weights == colour;
    const Flags copy = weights == 0;
    // s x 256 + (d - s) x w, that is s x (256 - w) + d x w: the true value lies in
    // 0..65280, so words that wrap still end with it.
    const Words sLow = (Words)Ops::Low((V)sv);
    const Words sHigh = (Words)Ops::High((V)sv);
    const Words low = ((sLow << 8) + ((Words)Ops::Low((V)dv) - sLow) * wLow) >> 8;
    const Words high = ((sHigh << 8) + ((Words)Ops::High((V)dv) - sHigh) * wHigh) >> 8;
    const Pixels blended = (Pixels)Ops::Pack((V)low, (V)high) & colour;
    const Pixels out = skip ? dv : copy ? sv : blended;
    std::memcpy(d + i, &out, sizeof out);
  }
  return i;
}

template <class Ops>
int32_t BlendMaskedLanes(uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n, uint32_t t) {
  return t == 0 ? BlendMaskedLanes<Ops, false>(d, s, m, n, t) : BlendMaskedLanes<Ops, true>(d, s, m, n, t);
}

}  // namespace

// The AVX2 build of the body (masked_blend_avx2.cpp); only for processors with AVX2.
int32_t BlendMaskedStepsAvx2(uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n, uint32_t t);
