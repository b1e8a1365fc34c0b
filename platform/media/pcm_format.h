#pragma once

// The 16-byte description of PCM sound that files carry and buffers are made for.

#include <cstdint>

namespace platform {

constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct PcmFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;

  bool operator==(const PcmFormat&) const = default;
};

// The byte of silence: 8-bit samples are unsigned, 16-bit ones signed.
constexpr uint8_t SilenceByteOf(const PcmFormat& format) { return format.bitsPerSample == 8 ? 0x80 : 0; }

}  // namespace platform
