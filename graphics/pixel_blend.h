#pragma once

// Per-pixel rules of the blitters, on the three colour bytes of 0x00RRGGBB pixels.
// Blends leave the top byte 0.

#include <cstdint>

constexpr uint32_t kColorBytes = 0x00FFFFFF;

// Per channel s + floor((d - s) x w / 256), w the same channel of weights: all terms
// stay non-negative in this form, so it needs no signed arithmetic.
inline uint32_t BlendByWeights(uint32_t s, uint32_t d, uint32_t weights) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t w = (weights >> shift) & 0xFF;
    const uint32_t sc = (s >> shift) & 0xFF;
    const uint32_t dc = (d >> shift) & 0xFF;
    out |= ((sc * (256 - w) + dc * w) >> 8) << shift;
  }
  return out;
}

// The destination weight of each channel of an image-with-mask pixel: m + ((255 - m) x t
// >> 8), at most 255.
inline uint32_t MaskWeights(uint32_t mask, uint32_t t) {
  uint32_t weights = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t m = (mask >> shift) & 0xFF;
    const uint32_t w = m + (((255 - m) * t) >> 8);
    weights |= (w > 255 ? 255 : w) << shift;
  }
  return weights;
}

// Kind 2's rule for one pixel, the reference that every wide kernel follows: false (the
// pixel is left alone) when the three weights are 255; the source pixel, all 32 bits,
// when they are 0; else the blend.
inline bool BlendMaskedPixel(uint32_t s, uint32_t m, uint32_t d, uint32_t t, uint32_t& out) {
  const uint32_t weights = MaskWeights(m, t);
  if (weights == kColorBytes) return false;
  out = weights == 0 ? s : BlendByWeights(s, d, weights);
  return true;
}

inline uint32_t AddSaturated(uint32_t d, uint32_t s) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sum = ((d >> shift) & 0xFF) + ((s >> shift) & 0xFF);
    out |= (sum > 255 ? 255 : sum) << shift;
  }
  return out;
}

// Each channel of d lowered by 255 minus the channel of s, at least 0.
inline uint32_t SubtractSaturated(uint32_t d, uint32_t s) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t value = static_cast<int32_t>((d >> shift) & 0xFF) + static_cast<int32_t>((s >> shift) & 0xFF) - 255;
    out |= static_cast<uint32_t>(value < 0 ? 0 : value) << shift;
  }
  return out;
}

// The weight's colour 0xFFFFFF gives b, 0 gives a, else per channel a + floor((b - a) x w
// / 256).
inline uint32_t PixelBlendWeighted(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t w = weight & kColorBytes;
  if (w == kColorBytes) return b;
  if (w == 0) return a;
  return BlendByWeights(a, b, w);
}

// The 0..255 transparency the software blitter draws a layer with, from its 0..1000
// transparency: values outside (and NaN) are clamped.
inline int32_t AlphaOf(double transparency) {
  if (!(transparency >= 0)) return 0;
  if (transparency >= 1000) return 255;
  return static_cast<int32_t>(transparency * 0.255);
}
