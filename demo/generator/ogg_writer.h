#pragma once

// Ogg Vorbis streams encoded with libvorbisenc, for the demo's sounds and the tests'.

#include <cstdint>
#include <functional>
#include <string>

namespace media_writer {

// Ogg Vorbis of samples given by sample(frame, channel) in -1..1; bitrate in bits per
// second for an average-bitrate stream, or 0 for quality-based encoding. The stream's
// serial number is fixed, so the same samples give the same bytes.
std::string EncodeOgg(uint16_t channels, uint32_t rate, uint32_t frames,
                      const std::function<float(uint32_t frame, uint16_t channel)>& sample, long bitrate = 0);

}  // namespace media_writer
