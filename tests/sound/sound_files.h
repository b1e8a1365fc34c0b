#pragma once

// Sound files made in the tests: PCM tones, RIFF WAVE files around them, Ogg Vorbis
// encoded with libvorbisenc, the PCM vorbisfile decodes from it, and a Goertzel
// filter that measures a tone in a block of the mix.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/generator/ogg_writer.h"
#include "platform/media/pcm_format.h"

namespace quon_test {

platform::PcmFormat PcmFormatOf(uint16_t channels, uint32_t rate, uint16_t bits);
// 16-bit stereo at 44100 Hz, the format of most of the tests' sounds.
inline const platform::PcmFormat kStereo16 = PcmFormatOf(2, 44100, 16);

// A frequency that fills a block of 1024 frames at 44100 Hz with whole periods.
constexpr double BinFrequency(int bin) { return bin * 44100.0 / 1024.0; }

// Every channel the same sine of the amplitude (1 = full scale), as bytes of a data chunk.
std::string TonePcm(const platform::PcmFormat& format, double frequency, double amplitude, uint32_t frames);
// The bytes of a data chunk from 16-bit samples.
std::string PcmBytes(const std::vector<int16_t>& samples);

// A "fmt " chunk of 16 bytes and a "data" chunk.
std::string WaveFile(const platform::PcmFormat& format, std::string_view pcm);

using media_writer::EncodeOgg;
std::string OggTone(uint16_t channels, uint32_t rate, double seconds, double frequency, double amplitude);
// Every sample of the stream as ov_read gives them (16-bit, little-endian, signed).
std::vector<int16_t> DecodeOgg(std::string_view bytes);
// The stream with the granule position of its last page, the length it claims in
// frames, set to the one given (its checksum made anew).
std::string WithLastGranule(std::string ogg, int64_t granule);

// The amplitude (1 = full scale) of the frequency in one channel of interleaved stereo
// at 44100 Hz.
double ToneLevel(const int16_t* interleaved, size_t frames, int channel, double frequency);

}  // namespace quon_test
