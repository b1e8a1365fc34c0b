#pragma once

// Volumes on the scale 0..1000 and the device volumes they become, in hundredths of a
// decibel, on the curve the settings chose (shell/volume_type.h).

#include <cstdint>
#include <optional>

#include "shell/volume_type.h"

// trunc(a x b / 1000) in double precision. Volumes are not clamped, so the product is
// held to the range of an i32.
int32_t VolumeProduct(int32_t a, int32_t b);

// The device volume of a volume 0..1000, for the voices, the music and the movies alike:
// -10000 for 0; otherwise trunc(log10(v) / 3 x 10000 - 10000) on the logarithmic curve,
// trunc(v x 10 - 10000) on the linear one. Nothing for a volume outside 0..1000, for
// which no device volume stands.
std::optional<int32_t> DeviceVolumeOf(int32_t volume, bool logarithmic);
