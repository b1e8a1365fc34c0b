#pragma once

// RIFF WAVE files held in memory.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/media/pcm_format.h"

// The data chunk of the file into pcm and its format into format. The first chunk
// inside the RIFF "WAVE" chunk is read as the format chunk whatever its id, and only
// PCM is taken. Always true: a file that does not parse leaves pcm empty and the
// format zero. Nothing is read or allocated past the end of the file.
bool SoundWaveParse(std::span<const uint8_t> file, platform::PcmFormat& format, std::vector<uint8_t>& pcm);

// The 44 bytes before dataBytes of PCM in a file SoundWaveParse reads: "RIFF", "WAVE", a
// 16-byte "fmt " chunk and the "data" chunk's header.
std::string WaveFileHeader(const platform::PcmFormat& format, uint32_t dataBytes);
