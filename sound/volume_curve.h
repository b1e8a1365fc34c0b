#pragma once

// Volumes on the scale 0..1000 and the device volumes they become, in hundredths of a
// decibel, on the curve the settings chose (shell/volume_type.h).

#include <cstdint>

#include "shell/volume_type.h"

// trunc(a x b / 1000) in double precision. Volumes are not clamped, so the product is
// held to the range of an i32.
int32_t VolumeProduct(int32_t a, int32_t b);

// The device volume of a non-zero volume, not yet truncated: log10(v) / 3 x 10000 -
// 10000 on the logarithmic curve, v x 10 - 10000 on the linear one. A volume outside
// 1..1000 gives a value outside -10000..0 (or NaN below 1 on the logarithmic curve),
// which a buffer refuses.
double DeviceVolumeCurve(int32_t volume, bool logarithmic);
