/*
 * Scales a rectangle of one bottom-up 0x00RRGGBB plane onto a rectangle of another. AxisTaps works
 * out, once per destination column and once per row, which source samples feed it and with what
 * weights: an area average when the axis shrinks and a bilinear pair otherwise. StretchPlane then
 * sums, per channel, the source samples weighted by row weight times column weight and rounds the
 * sums into the destination, clipped to its bounds.
 */
#include "graphics/stretch_blit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/surface.h"

namespace {

// The weights of one position sum to 1.
struct Tap {
  int32_t index;
  double weight;
};

// The source samples of one destination position along an axis.
using Taps = std::vector<Tap>;

int32_t ClampIndex(int64_t index, int32_t limit) {
  return static_cast<int32_t>(std::clamp<int64_t>(index, 0, limit - 1));
}

// Area average: the source interval [a, b) that the position covers, each sample
// weighted by its share; the parts beyond the picture go to its edge samples.
Taps AreaTaps(double a, double b, int32_t limit) {
  Taps taps;
  const double length = b - a;
  // Example: a = -0.5, b = 1.0 puts 0.5 / 1.5 on sample 0 for the part left of the picture, then
  // 1.0 / 1.5 more on sample 0 from the loop.
  if (a < 0) taps.push_back({0, (std::min(b, 0.0) - a) / length});
  if (b > limit) taps.push_back({limit - 1, (b - std::max(a, static_cast<double>(limit))) / length});
  const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(a)));
  const int64_t last = std::min<int64_t>(limit, static_cast<int64_t>(std::ceil(b)));
  for (int64_t k = first; k < last; ++k) {
    const double share = std::min(b, static_cast<double>(k + 1)) - std::max(a, static_cast<double>(k));
    if (share > 0) taps.push_back({static_cast<int32_t>(k), share / length});
  }
  return taps;
}

// Bilinear between the two samples around the position's centre, kept inside the
// source rectangle.
Taps LinearTaps(double centre, int64_t from, int64_t to, int32_t limit) {
  // Centre minus 0.5 is the position in sample coordinates; the clamp keeps both samples inside
  // the source rectangle at its edges.
  const double u = std::clamp(centre - 0.5, static_cast<double>(from), static_cast<double>(to - 1));
  const int64_t k = static_cast<int64_t>(std::floor(u));
  const double f = u - static_cast<double>(k);
  // Example: centre 3.75 gives u 3.25, samples 3 and 4 weighted 0.75 and 0.25; at u = to - 1 the
  // second tap repeats the first with weight 0.
  return {{ClampIndex(k, limit), 1.0 - f}, {ClampIndex(std::min<int64_t>(k + 1, to - 1), limit), f}};
}

// Taps for the destination positions [first, last) of an axis that maps the source
// span [from, from + fromSize) onto [at, at + toSize).
std::vector<Taps> AxisTaps(int64_t at, int64_t first, int64_t last, int64_t from, int64_t fromSize, int64_t toSize,
                           int32_t limit) {
  std::vector<Taps> axis;
  // Source samples per destination position: 2.0 when halving, 0.5 when doubling.
  const double scale = static_cast<double>(fromSize) / static_cast<double>(toSize);
  for (int64_t i = first; i < last; ++i) {
    const double a = static_cast<double>(from) + static_cast<double>(i - at) * scale;
    axis.push_back(toSize < fromSize ? AreaTaps(a, a + scale, limit)
                                     : LinearTaps(a + scale / 2, from, from + fromSize, limit));
  }
  return axis;
}

}  // namespace

bool StretchPlane(PlaneView destination, int32_t dx, int32_t dy, int32_t dw, int32_t dh, PlaneView source,
                  int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  if (destination.pixels == nullptr || source.pixels == nullptr) return false;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
  // Refused when the source rectangle lies wholly right of, below, left of or above the source
  // plane.
  if (sx >= source.width || sy >= source.height || int64_t{sx} + sw <= 0 || int64_t{sy} + sh <= 0) return false;
  const int64_t left = std::max<int64_t>(dx, 0);
  const int64_t right = std::min<int64_t>(int64_t{dx} + dw, destination.width);
  const int64_t top = std::max<int64_t>(dy, 0);
  const int64_t bottom = std::min<int64_t>(int64_t{dy} + dh, destination.height);
  // Nothing of the destination rectangle is on the plane: done, true.
  if (left >= right || top >= bottom) return true;
  // Built from the unclipped dx and dw, so clipping the destination doesn't change the scale.
  const std::vector<Taps> columns = AxisTaps(dx, left, right, sx, sw, dw, source.width);
  const std::vector<Taps> rows = AxisTaps(dy, top, bottom, sy, sh, dh, source.height);
  for (int64_t y = top; y < bottom; ++y) {
    const Taps& rowTaps = rows[y - top];
    uint32_t* out = destination.pixels + static_cast<size_t>(destination.height - 1 - y) * destination.width;
    for (int64_t x = left; x < right; ++x) {
      double sum[3] = {0, 0, 0};
      for (const Tap& row : rowTaps) {
        const uint32_t* in = source.pixels + static_cast<size_t>(source.height - 1 - row.index) * source.width;
        for (const Tap& column : columns[x - left]) {
          const uint32_t pixel = in[column.index];
          const double weight = row.weight * column.weight;
          // Bytes 0, 1 and 2 are blue, green and red; the top byte is not read.
          for (int c = 0; c < 3; ++c) sum[c] += weight * static_cast<double>((pixel >> (8 * c)) & 0xFF);
        }
      }
      uint32_t value = 0;
      for (int c = 0; c < 3; ++c) {
        // Rounded and clamped, so sums slightly above 255 can't carry into the next channel; the
        // top byte stays 0.
        value |= static_cast<uint32_t>(std::clamp(std::lround(sum[c]), 0L, 255L)) << (8 * c);
      }
      out[x] = value;
    }
  }
  return true;
}

bool classSurface::StretchBlit(classSurface& destination, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                               const classSurface& source, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  // Only an opaque source is scaled; both surfaces' pixels go in as plane views.
  if (sx > sw || sy > sh || source.kind != SurfaceOpaque) return false;
  return StretchPlane({destination.imagePixels, destination.width, destination.height}, dx, dy, dw, dh,
                      {source.imagePixels, source.width, source.height}, sx, sy, sw, sh);
}
