#pragma once

// The one body of the crossfade's and the rule steps' wide kernels, built for each
// vector width by the file that includes it, with that file's instruction set (internal
// linkage, as vector_lanes.h says why). Ops is one of the lane sets of vector_lanes.h.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/vector_lanes.h"

namespace {

// old + ((new - old) w >> n) is (old (2^n - w) + new w) >> n, whose terms are never
// negative and whose sum stays below 2^16: each channel in an unsigned word.
template <class Ops>
int32_t BlendLanes(uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, int32_t count, uint32_t w,
                   uint32_t n) {
  using V = typename Ops::V;
  using Pixels = typename LaneTypes<sizeof(V)>::Pixels;
  using Words = typename LaneTypes<sizeof(V)>::Words;
  constexpr int32_t kStep = sizeof(V) / sizeof(uint32_t);
  const Pixels colour = Pixels{} + 0x00FFFFFFu;
  const auto w16 = static_cast<uint16_t>(w);
  const auto rest16 = static_cast<uint16_t>((1u << n) - w);
  const Words newWeight = Words{} + w16;
  const Words oldWeight = Words{} + rest16;
  int32_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    Pixels o, v;
    std::memcpy(&o, oldRow + i, sizeof o);
    std::memcpy(&v, newRow + i, sizeof v);
    const Words low = ((Words)Ops::Low((V)o) * oldWeight + (Words)Ops::Low((V)v) * newWeight) >> n;
    const Words high = ((Words)Ops::High((V)o) * oldWeight + (Words)Ops::High((V)v) * newWeight) >> n;
    const Pixels blended = (Pixels)Ops::Pack((V)low, (V)high) & colour;
    std::memcpy(out + i, &blended, sizeof blended);
  }
  return i;
}

// A rule step k: v = level + k - 255 per pixel. Hard, the new pixel where v reaches 0.
// Soft, the old pixel where v is at most 0, the new one from 256, and between them
// old + ((new - old) v >> 8) with the top byte 0. Steps outside -1..511 change nothing
// more than those ends do: clamped to them, k cannot overflow the sum.
template <class Ops, bool kSoft>
int32_t RuleLanes(uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, const uint8_t* levels, int32_t count,
                  int32_t k) {
  using V = typename Ops::V;
  using Pixels = typename LaneTypes<sizeof(V)>::Pixels;
  using Flags = typename LaneTypes<sizeof(V)>::Flags;
  using Words = typename LaneTypes<sizeof(V)>::Words;
  constexpr int32_t kStep = sizeof(V) / sizeof(uint32_t);
  constexpr int32_t kFull = 256;
  const Pixels colour = Pixels{} + 0x00FFFFFFu;
  const int32_t offset = std::clamp(k, -1, 2 * kFull - 1) - (kFull - 1);
  int32_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    Pixels o, v;
    std::memcpy(&o, oldRow + i, sizeof o);
    std::memcpy(&v, newRow + i, sizeof v);
    const Flags level = (Flags)WidenBytes<V>(levels + i) + offset;
    Pixels result;
    if constexpr (kSoft) {
      // Each pixel's weight in both words of its item, then beside the pixel's channels
      // where Low and High put them.
      const Flags w = level < 0 ? Flags{} : level > kFull ? Flags{} + kFull : level;
      const Flags paired = w | (w << 16);
      Flags lowPairs, highPairs;
      if constexpr (kStep == 4) {
        lowPairs = __builtin_shufflevector(paired, paired, 0, 0, 1, 1);
        highPairs = __builtin_shufflevector(paired, paired, 2, 2, 3, 3);
      } else {
        lowPairs = __builtin_shufflevector(paired, paired, 0, 0, 1, 1, 4, 4, 5, 5);
        highPairs = __builtin_shufflevector(paired, paired, 2, 2, 3, 3, 6, 6, 7, 7);
      }
      const Words wLow = (Words)lowPairs;
      const Words wHigh = (Words)highPairs;
      // old x 256 + (new - old) x w: the true value lies in 0..65280, so words that wrap
      // still end with it.
      const Words oLow = (Words)Ops::Low((V)o);
      const Words oHigh = (Words)Ops::High((V)o);
      const Words low = ((oLow << 8) + ((Words)Ops::Low((V)v) - oLow) * wLow) >> 8;
      const Words high = ((oHigh << 8) + ((Words)Ops::High((V)v) - oHigh) * wHigh) >> 8;
      const Pixels blended = (Pixels)Ops::Pack((V)low, (V)high) & colour;
      result = level <= 0 ? o : level >= kFull ? v : blended;
    } else {
      result = level < 0 ? o : v;
    }
    std::memcpy(out + i, &result, sizeof result);
  }
  return i;
}

template <class Ops>
int32_t RuleLanes(uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, const uint8_t* levels, int32_t count,
                  int32_t k, bool soft) {
  return soft ? RuleLanes<Ops, true>(out, oldRow, newRow, levels, count, k)
              : RuleLanes<Ops, false>(out, oldRow, newRow, levels, count, k);
}

}  // namespace

// The AVX2 builds of the bodies (transition_dissolve_avx2.cpp); only for processors with
// AVX2.
int32_t BlendStepsAvx2(uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, int32_t count, uint32_t w,
                       uint32_t n);
int32_t RuleStepsAvx2(uint32_t* out, const uint32_t* oldRow, const uint32_t* newRow, const uint8_t* levels,
                      int32_t count, int32_t k, bool soft);
