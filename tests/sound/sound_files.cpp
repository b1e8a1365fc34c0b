/*
 * Builds the sound data the tests feed the engine and measures what comes out. It makes PCM tones,
 * WAVE files and Ogg tones, and decodes Ogg through vorbisfile reading from memory via one shared
 * MemoryReader cursor. It also measures a tone's level with a Goertzel recursion and rewrites the
 * granule position of an Ogg stream's last page.
 */
#include "sound_files.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "sound/wave_parse.h"

namespace quon_test {

namespace {

// Appends the low 16 bits little-endian: 0x1234 gives 0x34 then 0x12, and higher bits are dropped.
void PutU16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

struct MemoryReader {
  std::string_view bytes;
  size_t position = 0;
};

// Copies up to size*count bytes from the cursor, fewer near the end, and advances the cursor; at
// the end it returns 0.
size_t ReadMemory(void* buffer, size_t size, size_t count, void* source) {
  auto& reader = *static_cast<MemoryReader*>(source);
  const size_t n = std::min(size * count, reader.bytes.size() - reader.position);
  std::memcpy(buffer, reader.bytes.data() + reader.position, n);
  reader.position += n;
  return n;
}

// Whence picks the base (start, cursor or end); a target below 0 or past the end returns -1 and
// leaves the cursor, so on 100 bytes SEEK_END+0 reaches 100 but SEEK_END+1 fails.
int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  auto& reader = *static_cast<MemoryReader*>(source);
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? reader.position : reader.bytes.size();
  if (base + offset < 0 || base + offset > static_cast<int64_t>(reader.bytes.size())) return -1;
  reader.position = static_cast<size_t>(base + offset);
  return 0;
}

long TellMemory(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->position); }

}  // namespace

platform::PcmFormat PcmFormatOf(uint16_t channels, uint32_t rate, uint16_t bits) {
  const auto block = static_cast<uint16_t>(channels * bits / 8);
  return {platform::WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits};
}

std::string TonePcm(const platform::PcmFormat& format, double frequency, double amplitude, uint32_t frames) {
  std::string pcm;
  for (uint32_t frame = 0; frame < frames; ++frame) {
    const double value = amplitude * std::sin(2 * std::numbers::pi * frequency * frame / format.samplesPerSec);
    for (uint16_t channel = 0; channel < format.channels; ++channel) {
      if (format.bitsPerSample == 8) {
        pcm += static_cast<char>(std::lround(128 + 127 * value));
      } else {
        PutU16(pcm, static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767 * value))));
      }
    }
  }
  return pcm;
}

std::string PcmBytes(const std::vector<int16_t>& samples) {
  std::string pcm;
  for (const int16_t sample : samples) PutU16(pcm, static_cast<uint16_t>(sample));
  return pcm;
}

std::string WaveFile(const platform::PcmFormat& format, std::string_view pcm) {
  return WaveFileHeader(format, static_cast<uint32_t>(pcm.size())) + std::string(pcm);
}

std::string OggTone(uint16_t channels, uint32_t rate, double seconds, double frequency, double amplitude) {
  const auto frames = static_cast<uint32_t>(std::lround(seconds * rate));
  return EncodeOgg(channels, rate, frames, [&](uint32_t frame, uint16_t) {
    return static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * frame / rate));
  });
}

std::vector<int16_t> DecodeOgg(std::string_view bytes) {
  MemoryReader reader{bytes};
  OggVorbis_File file;
  // No close function: the reader lives in this frame and only views the bytes.
  const ov_callbacks callbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};
  // A stream that fails to open yields an empty vector.
  if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) < 0) return {};
  std::vector<int16_t> samples;
  char piece[16384];
  for (;;) {
    int section = 0;
    // Asks for little-endian (0), 16-bit (2), signed (1) samples; n counts bytes, so n/2 samples
    // are appended, and 0 (end) or a negative error stops the loop.
    const long n = ov_read(&file, piece, sizeof piece, 0, 2, 1, &section);
    if (n <= 0) break;
    const size_t before = samples.size();
    samples.resize(before + static_cast<size_t>(n) / 2);
    std::memcpy(samples.data() + before, piece, static_cast<size_t>(n));
  }
  ov_clear(&file);
  return samples;
}

double ToneLevel(const int16_t* interleaved, size_t frames, int channel, double frequency) {
  // The rate is taken as 44100 whatever the data's rate.
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / 44100.0);
  double previous = 0;
  double beforePrevious = 0;
  for (size_t i = 0; i < frames; ++i) {
    // Reads every second sample from the channel's offset, so the data must be interleaved stereo.
    const double value = interleaved[2 * i + channel] / 32768.0 + coefficient * previous - beforePrevious;
    beforePrevious = previous;
    previous = value;
  }
  const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
  // Scaling by 2/frames turns the magnitude into the sine's amplitude: a full-scale tone on a
  // whole-period bin gives about 1. max keeps rounding from going below zero.
  return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(frames);
}

std::string WithLastGranule(std::string ogg, int64_t granule) {
  constexpr size_t kHeaderBytes = 27;
  constexpr size_t kGranuleAt = 6;
  size_t last = std::string::npos;
  size_t lastHeader = 0;
  size_t lastBody = 0;
  // A page spans its 27-byte header, one lacing byte per segment (count in byte 26) and the sum of
  // those lacing values.
  for (size_t at = 0; at + kHeaderBytes <= ogg.size() && ogg.compare(at, 4, "OggS") == 0;) {
    const size_t segments = static_cast<uint8_t>(ogg[at + kHeaderBytes - 1]);
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += static_cast<uint8_t>(ogg[at + kHeaderBytes + i]);
    last = at;
    lastHeader = kHeaderBytes + segments;
    lastBody = body;
    at += lastHeader + body;
  }
  if (last == std::string::npos) return ogg;
  // Bytes 6..13 of the last page hold its granule, little-endian.
  for (size_t i = 0; i < 8; ++i) ogg[last + kGranuleAt + i] = static_cast<char>(granule >> (8 * i) & 0xFF);
  ogg_page page{reinterpret_cast<unsigned char*>(ogg.data() + last), static_cast<long>(lastHeader),
                reinterpret_cast<unsigned char*>(ogg.data() + last + lastHeader), static_cast<long>(lastBody)};
  // The CRC covers header and body, so it is recomputed after the granule changes.
  ogg_page_checksum_set(&page);
  return ogg;
}

}  // namespace quon_test
