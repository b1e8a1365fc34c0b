/*
 * Draws a rectangle of one surface onto another by the source's kind: plain copy, weighted blend,
 * per-pixel mask, colour key, additive or subtractive, and a darkening variant that uses only the
 * source's shape. The clipped entry points first cut the rectangle to a clip rect with ClipToRect.
 * DrawBlit, DrawDarken and BlitMasked then pick the drawing kind, cut the area to both surfaces
 * with ClipArea, and build one rule from the source and t. ForEachRow then hands each row to a
 * per-pixel rule. Faster paths (one memcpy, memmove, SSE2, the masked vector kernel) are taken
 * only where they give the same pixels as the per-pixel loop.
 */
#include <algorithm>
#include <cstring>

#include "graphics/masked_blend.h"
#include "graphics/pixel_blend.h"
#include "graphics/surface.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A source rectangle that lies inside both pictures once placed at (dx, dy).
struct BlitArea {
  int32_t dx;
  int32_t dy;
  int32_t sx1;
  int32_t sy1;
  int32_t sx2;
  int32_t sy2;
};

// The clip steps of every blitter, in 64 bits so that no sum can wrap.
bool ClipArea(const classSurface& destination, const classSurface& source, int64_t dx, int64_t dy, int64_t sx1,
              int64_t sy1, int64_t sx2, int64_t sy2, BlitArea& area) {
  if (destination.imagePixels == nullptr || source.imagePixels == nullptr) return false;
  // Each shift moves the source start and the destination start together. For example, dx = -3
  // with sx1 = 0 becomes dx = 0, sx1 = 3. Then sx1 = -2 with dx = 5 becomes dx = 7, sx1 = 0.
  if (dx < 0) sx1 -= dx, dx = 0;
  if (dy < 0) sy1 -= dy, dy = 0;
  if (sx1 < 0) dx -= sx1, sx1 = 0;
  if (sy1 < 0) dy -= sy1, sy1 = 0;
  sx2 = std::min<int64_t>(sx2, source.width);
  sy2 = std::min<int64_t>(sy2, source.height);
  // Cuts the right edge to the destination. For example, width 100, dx = 90, sx1 = 0, sx2 = 20
  // gives sx2 = 10.
  if (dx - sx1 + sx2 > destination.width) sx2 = destination.width - dx + sx1;
  if (dy - sy1 + sy2 > destination.height) sy2 = destination.height - dy + sy1;
  // An area that is empty after clipping, or a null pixel plane, draws nothing.
  if (sx1 >= sx2 || sy1 >= sy2) return false;
  area = {static_cast<int32_t>(dx),  static_cast<int32_t>(dy),  static_cast<int32_t>(sx1),
          static_cast<int32_t>(sy1), static_cast<int32_t>(sx2), static_cast<int32_t>(sy2)};
  return true;
}

// Calls row (destination row, source row, mask row or null, count, destination x, y)
// for the rows of the area from its bottom upwards, the order in which they are stored.
template <class RowOp>
void ForEachRow(classSurface& destination, const classSurface& source, const BlitArea& area, RowOp row) {
  const int32_t count = area.sx2 - area.sx1;
  for (int32_t y = area.sy2 - 1; y >= area.sy1; --y) {
    // The destination row keeps the same offset from dy that y has from sy1.
    const int32_t destinationY = area.dy + (y - area.sy1);
    const size_t from = source.IndexOf(area.sx1, y);
    row(destination.imagePixels + destination.IndexOf(area.dx, destinationY), source.imagePixels + from,
        source.maskPixels != nullptr ? source.maskPixels + from : nullptr, count, area.dx, destinationY);
  }
}

// Where a row is written ahead of where it is read, a pixel at a time sees pixels this
// same row has already written; wide steps would not.
bool WritesAheadOfReads(const uint32_t* d, const uint32_t* s, int32_t n) {
  const auto dAddress = reinterpret_cast<uintptr_t>(d);
  const auto sAddress = reinterpret_cast<uintptr_t>(s);
  // True only when d lies strictly inside the n source pixels after s. With d = s + 1, a
  // pixel-at-a-time loop spreads s[0] along the whole row.
  return dAddress > sAddress && dAddress < sAddress + sizeof(uint32_t) * static_cast<size_t>(n);
}

void CopyRow(uint32_t* d, const uint32_t* s, int32_t n) {
  if (WritesAheadOfReads(d, s, n)) {
    // Keeps the pixel-at-a-time result where writes run ahead of reads. Every other overlap or no
    // overlap gives the same pixels with memmove.
    for (int32_t i = 0; i < n; ++i) d[i] = s[i];
  } else {
    std::memmove(d, s, sizeof(uint32_t) * static_cast<size_t>(n));
  }
}

// Rows as wide as both pictures lie back to back in both planes: one copy moves them
// all, unless the planes overlap, where the order of the rows matters.
bool CopyWholeRows(classSurface& destination, const classSurface& source, const BlitArea& area) {
  const int32_t rows = area.sy2 - area.sy1;
  // Only when the area starts at column 0 in both surfaces, spans the full source width and the
  // widths match are the rows contiguous in memory.
  if (area.sx1 != 0 || area.dx != 0 || area.sx2 != source.width || destination.width != source.width) return false;
  const size_t pixels = static_cast<size_t>(rows) * static_cast<size_t>(source.width);
  // Both pointers start at the row with the largest y, where ForEachRow begins.
  uint32_t* d = destination.imagePixels + destination.IndexOf(0, area.dy + rows - 1);
  const uint32_t* s = source.imagePixels + source.IndexOf(0, area.sy2 - 1);
  const auto dAddress = reinterpret_cast<uintptr_t>(d);
  const auto sAddress = reinterpret_cast<uintptr_t>(s);
  const size_t bytes = pixels * sizeof(uint32_t);
  // Overlapping blocks fall back to the row loop, whose CopyRow handles overlap within a row.
  if (dAddress < sAddress + bytes && sAddress < dAddress + bytes) return false;
  std::memcpy(d, s, bytes);
  return true;
}

// One kind's rule for one pixel; false leaves the destination pixel as it is.
struct BlitRule {
  SurfaceKind kind;
  uint32_t t;
  uint32_t opaqueWeight;  // kind 1: the destination weight for every channel
  uint32_t key;           // kind 3

  bool Apply(uint32_t s, const uint32_t* m, uint32_t d, uint32_t& out) const {
    switch (kind) {
      case SurfaceOpaque:
        // Weight 0 is a plain copy. Otherwise the weight is repeated into the three colour bytes,
        // for example 127 becomes 0x7F7F7F.
        out = opaqueWeight == 0 ? s : BlendByWeights(s, d, opaqueWeight * 0x010101u);
        return true;
      case SurfaceMasked:
        return BlendMaskedPixel(s, *m, d, t, out);
      case SurfaceColorKey:
        out = s;
        // The pixel is written only when its colour differs from the key. The alpha byte is
        // ignored.
        return (s & kColorBytes) != key;
      default: {
        // Without a mask every pixel is partly transparent.
        const uint32_t mask = m != nullptr ? *m & kColorBytes : 1;
        // A full mask skips the pixel, a zero mask copies the source, and any other mask adds or
        // subtracts with saturation.
        if (mask == kColorBytes) return false;
        out = mask == 0 ? s : kind == SurfaceAdditive ? AddSaturated(d, s) : SubtractSaturated(d, s);
        return true;
      }
    }
  }
};

uint32_t ClampT(int32_t t) { return static_cast<uint32_t>(std::clamp(t, 0, 255)); }

// For example, t = 128 gives 32640 >> 8 = 127, and t = 255 gives 254.
uint32_t OpaqueWeight(uint32_t t) { return std::min<uint32_t>((t * 255) >> 8, 255); }

// The kind that decides the drawing: a masked surface without its mask draws opaque,
// and the kinds with no pixel rule draw nothing.
SurfaceKind DrawingKind(const classSurface& source) {
  // Kinds outside the Opaque..Subtractive range in the enum's order become Empty, so callers can
  // return before clipping.
  if (source.kind == SurfaceMasked && source.maskPixels == nullptr) return SurfaceOpaque;
  if (source.kind >= SurfaceOpaque && source.kind <= SurfaceSubtractive) return source.kind;
  return SurfaceEmpty;
}

BlitRule RuleFor(const classSurface& source, SurfaceKind kind, int32_t t) {
  const uint32_t clamped = ClampT(t);
  // The colour key is the colour of the source's first stored pixel, without its top byte.
  return {kind, clamped, OpaqueWeight(clamped), source.imagePixels[0] & kColorBytes};
}

template <class Rule>
void ApplyRow(const Rule& rule, uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t out;
    // d[i] is read before it is written, so each rule can blend with the current destination
    // pixel.
    if (rule.Apply(s[i], m != nullptr ? m + i : nullptr, d[i], out)) d[i] = out;
  }
}

#if defined(__SSE2__)
// Four pixels of s + floor((d - s) x w / 256) in 16-bit lanes, top byte 0.
inline __m128i BlendFour(__m128i s, __m128i d, __m128i weightsLow, __m128i weightsHigh) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  auto half = [&](__m128i s16, __m128i d16, __m128i w16) {
    // Each 16-bit lane holds s x (256 - w) + d x w. At most this is 255 x 256 = 65280, so it fits
    // unsigned, and the logical shift divides it by 256.
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, _mm_sub_epi16(full, w16)), _mm_mullo_epi16(d16, w16)),
                          8);
  };
  const __m128i low = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), weightsLow);
  const __m128i high = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), weightsHigh);
  // Packing back to bytes and masking with kColorBytes clears the fourth byte of each pixel.
  return _mm_and_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(static_cast<int>(kColorBytes)));
}
#endif

void BlendOpaqueRow(const BlitRule& rule, uint32_t* d, const uint32_t* s, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  // The four-wide step reads four source pixels before writing any, so rows where writes run ahead
  // of reads stay on the scalar loop.
  if (!WritesAheadOfReads(d, s, n)) {
    const __m128i weights = _mm_set1_epi16(static_cast<int16_t>(rule.opaqueWeight));
    for (; i + 4 <= n; i += 4) {
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), BlendFour(sv, dv, weights, weights));
    }
  }
#endif
  // Finishes the pixels the vector loop left: for n = 10 the loop stops at i = 8, so 2 remain. If
  // the row was skipped, this handles all of it.
  ApplyRow(rule, d + i, s + i, nullptr, n - i);
}

void BlendMaskedRow(const BlitRule& rule, uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n) {
  // The count returned by BlendMaskedSteps is taken as the pixels already done; the rest go
  // through the scalar rule.
  const int32_t i = WritesAheadOfReads(d, s, n) ? 0 : BlendMaskedSteps(ChosenVectorKernel(), d, s, m, n, rule.t);
  ApplyRow(rule, d + i, s + i, m + i, n - i);
}

// BlitDarken's rules: the source's shape darkens the destination.
struct DarkenRule {
  BlitRule blit;

  bool Apply(uint32_t s, const uint32_t* m, uint32_t d, uint32_t& out) const {
    switch (blit.kind) {
      case SurfaceOpaque:
        // Darkens the destination toward black by the weight; weight 0 writes black outright.
        out = blit.opaqueWeight == 0 ? 0 : BlendByWeights(0, d, blit.opaqueWeight * 0x010101u);
        return true;
      case SurfaceMasked: {
        const uint32_t weights = MaskWeights(*m, blit.t);
        if (weights == kColorBytes) return false;
        // The mask gives per-channel weights. A full weight leaves the pixel, zero writes black,
        // and any other value blends toward black.
        out = weights == 0 ? 0 : BlendByWeights(0, d, weights);
        return true;
      }
      case SurfaceColorKey:
        out = 0;
        // Every pixel that is not the key colour turns black.
        return (s & kColorBytes) != blit.key;
      default:
        // Additive and subtractive sources leave the destination unchanged when darkening.
        return false;
    }
  }
};

bool DrawBlit(classSurface& destination, int64_t dx, int64_t dy, const classSurface& source, int64_t sx1,
              int64_t sy1, int64_t sx2, int64_t sy2, int32_t t) {
  BlitArea area;
  const SurfaceKind kind = DrawingKind(source);
  if (kind == SurfaceEmpty || !ClipArea(destination, source, dx, dy, sx1, sy1, sx2, sy2, area)) return false;
  const BlitRule rule = RuleFor(source, kind, t);
  // Only a plain opaque copy can move all rows in one memcpy. When that is not possible, the row
  // loop below does the same work.
  if (kind == SurfaceOpaque && rule.opaqueWeight == 0 && CopyWholeRows(destination, source, area)) return false;
  ForEachRow(destination, source, area,
             [&](uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n, int32_t, int32_t) {
               if (kind == SurfaceOpaque && rule.opaqueWeight == 0) {
                 CopyRow(d, s, n);
               } else if (kind == SurfaceOpaque) {
                 BlendOpaqueRow(rule, d, s, n);
               } else if (kind == SurfaceMasked) {
                 BlendMaskedRow(rule, d, s, m, n);
               } else {
                 ApplyRow(rule, d, s, m, n);
               }
             });
  return false;
}

bool DrawDarken(classSurface& destination, int64_t dx, int64_t dy, const classSurface& source, int64_t sx1,
                int64_t sy1, int64_t sx2, int64_t sy2, int32_t t) {
  BlitArea area;
  const SurfaceKind kind = DrawingKind(source);
  if (kind == SurfaceEmpty || !ClipArea(destination, source, dx, dy, sx1, sy1, sx2, sy2, area)) return false;
  const DarkenRule rule{RuleFor(source, kind, t)};
  // Darkening has no fast path: every row runs the scalar rule.
  ForEachRow(destination, source, area,
             [&](uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n, int32_t, int32_t) {
               ApplyRow(rule, d, s, m, n);
             });
  return false;
}

// The destination rectangle of the blit cut by the clip, as the arguments of the
// unclipped call; false when they do not meet.
struct ClippedArgs {
  int64_t dx, dy, sx1, sy1, sx2, sy2;
};

bool ClipToRect(int64_t dx, int64_t dy, int64_t sx1, int64_t sy1, int64_t sx2, int64_t sy2, const SurfaceRect& clip,
                ClippedArgs& out) {
  const int64_t left = std::max<int64_t>(dx, clip.left);
  const int64_t top = std::max<int64_t>(dy, clip.top);
  // The blit's own right and bottom edges are dx plus the source width, and dy plus the source
  // height.
  const int64_t right = std::min<int64_t>(dx + sx2 - sx1, clip.right);
  const int64_t bottom = std::min<int64_t>(dy + sy2 - sy1, clip.bottom);
  if (left >= right || top >= bottom) return false;
  // The clip's trimmed edges map back onto source coordinates. For example, dx = 10, sx1 = 0, sx2
  // = 50 with clip 20..40 gives dx = 20, sx1 = 10, sx2 = 30.
  out = {left, top, left - dx + sx1, top - dy + sy1, right - dx + sx1, bottom - dy + sy1};
  return true;
}

}  // namespace

bool classSurface::Blit(classSurface& destination, int32_t dx, int32_t dy, const classSurface& source, int32_t sx1,
                        int32_t sy1, int32_t sx2, int32_t sy2, int32_t t) {
  // The 32-bit arguments are widened to 64 bits, so sums in the clipping steps such as dx + sx2
  // cannot wrap.
  return DrawBlit(destination, dx, dy, source, sx1, sy1, sx2, sy2, t);
}

bool classSurface::BlitClipped(classSurface& destination, int32_t dx, int32_t dy, const classSurface& source,
                               int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, const SurfaceRect& clip,
                               int32_t t) {
  ClippedArgs a;
  if (!ClipToRect(dx, dy, sx1, sy1, sx2, sy2, clip, a)) return false;
  // The cut rectangle is still clipped to both surfaces inside DrawBlit.
  return DrawBlit(destination, a.dx, a.dy, source, a.sx1, a.sy1, a.sx2, a.sy2, t);
}

bool classSurface::BlitDarken(classSurface& destination, int32_t dx, int32_t dy, const classSurface& source,
                              int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t t) {
  return DrawDarken(destination, dx, dy, source, sx1, sy1, sx2, sy2, t);
}

bool classSurface::BlitDarkenClipped(classSurface& destination, int32_t dx, int32_t dy, const classSurface& source,
                                     int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, const SurfaceRect& clip,
                                     int32_t t) {
  ClippedArgs a;
  if (!ClipToRect(dx, dy, sx1, sy1, sx2, sy2, clip, a)) return false;
  return DrawDarken(destination, a.dx, a.dy, source, a.sx1, a.sy1, a.sx2, a.sy2, t);
}

bool classSurface::BlitMasked(classSurface& destination, int32_t dx, int32_t dy, const classSurface& source,
                              int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t t,
                              const classSurface* occlusion) {
  BlitArea area;
  const SurfaceKind kind = DrawingKind(source);
  // Additive and subtractive sources are not drawn here.
  if (kind != SurfaceOpaque && kind != SurfaceMasked && kind != SurfaceColorKey) return false;
  if (!ClipArea(destination, source, dx, dy, sx1, sy1, sx2, sy2, area)) return false;
  const BlitRule rule = RuleFor(source, kind, t);
  const bool occluded = occlusion != nullptr && occlusion->imagePixels != nullptr;
  ForEachRow(destination, source, area,
             [&](uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n, int32_t x0, int32_t y) {
               // The occlusion surface is indexed in destination coordinates. Rows and columns
               // beyond its size take the rule's result unchanged.
               const bool rowCovered = occluded && y < occlusion->height;
               for (int32_t i = 0; i < n; ++i) {
                 uint32_t out;
                 if (!rule.Apply(s[i], m != nullptr ? m + i : nullptr, d[i], out)) continue;
                 const int32_t x = x0 + i;
                 // Inside the occlusion surface, its pixel weights a blend between the old
                 // destination pixel and the rule's result.
                 d[i] = rowCovered && x < occlusion->width
                            ? PixelBlendWeighted(d[i], out, occlusion->imagePixels[occlusion->IndexOf(x, y)])
                            : out;
               }
             });
  return false;
}

bool classSurface::BlitMaskedClipped(classSurface& destination, int32_t dx, int32_t dy, const classSurface& source,
                                     int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, const SurfaceRect& clip,
                                     int32_t t, const classSurface* occlusion) {
  ClippedArgs a;
  if (!ClipToRect(dx, dy, sx1, sy1, sx2, sy2, clip, a)) return false;
  // The clipped values are passed back through BlitMasked, which clips again to both surfaces.
  return BlitMasked(destination, a.dx, a.dy, source, a.sx1, a.sy1, a.sx2, a.sy2, t, occlusion);
}
