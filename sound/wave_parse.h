#pragma once

// RIFF WAVE files held in memory.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/media/pcm_format.h"

// The data chunk of the file into pcm and its format into format. The first chunk
// inside the RIFF "WAVE" chunk is read as the format chunk whatever its id, and only
// PCM is taken. Always true: a file that does not parse leaves pcm empty and the
// format zero. Nothing is read or allocated past the end of the file.
bool SoundWaveParse(std::span<const uint8_t> file, platform::PcmFormat& format, std::vector<uint8_t>& pcm);
