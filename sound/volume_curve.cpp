#include "sound/volume_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

int32_t VolumeProduct(int32_t a, int32_t b) {
  const double product = std::trunc(static_cast<double>(a) * b / 1000.0);
  return static_cast<int32_t>(std::clamp<double>(product, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

double DeviceVolumeCurve(int32_t volume, bool logarithmic) {
  if (logarithmic) return std::log10(static_cast<double>(volume)) / 3.0 * 10000.0 - 10000.0;
  return static_cast<double>(volume) * 10.0 - 10000.0;
}
