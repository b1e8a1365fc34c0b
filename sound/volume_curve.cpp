/*
 * Turns 0..1000 volumes into products and into device volumes in hundredths of a decibel.
 */
#include "sound/volume_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

int32_t VolumeProduct(int32_t a, int32_t b) {
  // 500 and 800 give 400. Truncation goes toward zero: -1 and 999 give 0.
  const double product = std::trunc(static_cast<double>(a) * b / 1000.0);
  return static_cast<int32_t>(std::clamp<double>(product, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

std::optional<int32_t> DeviceVolumeOf(int32_t volume, bool logarithmic) {
  constexpr int32_t kSilent = -10000;
  if (volume < 0 || volume > 1000) return std::nullopt;
  if (volume == 0) return kSilent;
  // Volume 100 gives -3333 on the logarithmic curve and -9000 on the linear one; 1000 gives 0 on
  // both.
  const double level = logarithmic ? std::log10(static_cast<double>(volume)) / 3.0 * 10000.0 - 10000.0
                                   : static_cast<double>(volume) * 10.0 - 10000.0;
  return static_cast<int32_t>(std::trunc(level));
}
