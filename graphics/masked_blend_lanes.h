#pragma once

// The one body of the masked-blend kernels, built for each vector width by the file
// that includes it, with that file's instruction set. Everything here has internal
// linkage, so that no copy made for a wider instruction set can stand in for another.

#include <cstdint>
#include <cstring>

namespace {

template <int kBytes>
struct MaskedLanes;
template <>
struct MaskedLanes<16> {
  typedef uint32_t Pixels __attribute__((vector_size(16)));
  typedef int32_t Flags __attribute__((vector_size(16)));
  typedef uint16_t Words __attribute__((vector_size(16)));
};
template <>
struct MaskedLanes<32> {
  typedef uint32_t Pixels __attribute__((vector_size(32)));
  typedef int32_t Flags __attribute__((vector_size(32)));
  typedef uint16_t Words __attribute__((vector_size(32)));
};

// Ops gives the register type V and, within each 128-bit lane, the widening of its low
// and high eight bytes to words (Low, High) and the saturating pack of two word
// vectors back to bytes (Pack), so that the pack undoes the unpacks lane for lane.
template <class Ops, bool kWithT>
int32_t BlendMaskedLanes(uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n, uint32_t t) {
  using V = typename Ops::V;
  using Pixels = typename MaskedLanes<sizeof(V)>::Pixels;
  using Flags = typename MaskedLanes<sizeof(V)>::Flags;
  using Words = typename MaskedLanes<sizeof(V)>::Words;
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
