#pragma once

// The lane operations the wide kernels' bodies are built on, one set for each vector
// width the including file's instruction set has. Everything here has internal linkage,
// so that no copy made for a wider instruction set can stand in for another.

#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace {

// Within each 128-bit lane: the widening of the low and high eight bytes to words (Low,
// High) and the saturating pack of two word vectors back to bytes (Pack), so that the
// pack undoes the unpacks lane for lane.
struct Sse2Lanes {
  using V = __m128i;
  static V Low(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
  static V High(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
  static V Pack(V low, V high) { return _mm_packus_epi16(low, high); }
};

// The bytes of one step widened to its 32-bit items, in order.
template <class V>
V WidenBytes(const uint8_t* bytes);
template <>
inline __m128i WidenBytes<__m128i>(const uint8_t* bytes) {
  int32_t four;
  std::memcpy(&four, bytes, sizeof four);
  return Sse2Lanes::Low(Sse2Lanes::Low(_mm_cvtsi32_si128(four)));
}

#if defined(__AVX2__)
struct Avx2Lanes {
  using V = __m256i;
  static V Low(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
  static V High(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
  static V Pack(V low, V high) { return _mm256_packus_epi16(low, high); }
};

template <>
inline __m256i WidenBytes<__m256i>(const uint8_t* bytes) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
}
#endif

// GCC's vector types of the same width as the register, for arithmetic written plainly.
template <int kBytes>
struct LaneTypes;
template <>
struct LaneTypes<16> {
  typedef uint32_t Pixels __attribute__((vector_size(16)));
  typedef int32_t Flags __attribute__((vector_size(16)));
  typedef uint16_t Words __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<32> {
  typedef uint32_t Pixels __attribute__((vector_size(32)));
  typedef int32_t Flags __attribute__((vector_size(32)));
  typedef uint16_t Words __attribute__((vector_size(32)));
};

}  // namespace
