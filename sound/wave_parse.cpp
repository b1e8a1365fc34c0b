#include "sound/wave_parse.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr size_t kChunkHeaderBytes = 8;
// A WAVEFORMATEX; a 16-byte format chunk lends the two bytes after it, which are not used.
constexpr size_t kFormatBytes = 18;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool IdIs(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

struct Chunk {
  const uint8_t* id;
  size_t data;  // offset of its data in the file
  uint32_t size;

  // Where the next chunk starts: after the data and the pad byte of an odd size.
  size_t End() const { return data + size + (size & 1); }
};

// The chunk whose header starts at offset, when the header ends by limit.
std::optional<Chunk> ChunkAt(std::span<const uint8_t> file, size_t offset, size_t limit) {
  if (offset > limit || limit - offset < kChunkHeaderBytes) return std::nullopt;
  return Chunk{file.data() + offset, offset + kChunkHeaderBytes, U32(file.data() + offset + 4)};
}

// The first chunk with the id from offset on whose header ends by limit.
std::optional<Chunk> FindChunk(std::span<const uint8_t> file, size_t offset, size_t limit, const char* id) {
  for (std::optional<Chunk> chunk = ChunkAt(file, offset, limit); chunk; chunk = ChunkAt(file, chunk->End(), limit)) {
    if (IdIs(chunk->id, id)) return chunk;
  }
  return std::nullopt;
}

// The first top-level "RIFF" chunk of form type "WAVE".
std::optional<Chunk> FindWaveRiff(std::span<const uint8_t> file) {
  for (std::optional<Chunk> chunk = FindChunk(file, 0, file.size(), "RIFF"); chunk;
       chunk = FindChunk(file, chunk->End(), file.size(), "RIFF")) {
    if (chunk->size >= 4 && chunk->data + 4 <= file.size() && IdIs(file.data() + chunk->data, "WAVE")) return chunk;
  }
  return std::nullopt;
}

void PutU16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

platform::PcmFormat FormatFrom(const uint8_t* p) {
  return {U16(p), U16(p + 2), U32(p + 4), U32(p + 8), U16(p + 12), U16(p + 14)};
}

}  // namespace

bool SoundWaveParse(std::span<const uint8_t> file, platform::PcmFormat& format, std::vector<uint8_t>& pcm) {
  format = {};
  pcm.clear();
  const std::optional<Chunk> riff = FindWaveRiff(file);
  if (!riff) return true;
  const size_t riffEnd = std::min<size_t>(riff->data + riff->size, file.size());
  const std::optional<Chunk> first = ChunkAt(file, riff->data + 4, file.size());
  if (!first || file.size() - first->data < kFormatBytes) return true;
  const uint8_t* waveFormat = file.data() + first->data;
  if (U16(waveFormat) != platform::WAVE_FORMAT_PCM) return true;
  const std::optional<Chunk> data = FindChunk(file, first->End(), riffEnd, "data");
  if (!data || file.size() - data->data < data->size) return true;
  pcm.assign(file.begin() + data->data, file.begin() + data->data + data->size);
  format = FormatFrom(waveFormat);
  return true;
}

std::string WaveFileHeader(const platform::PcmFormat& format, uint32_t dataBytes) {
  std::string header = "RIFF";
  PutU32(header, 36 + dataBytes);
  header += "WAVEfmt ";
  PutU32(header, 16);
  PutU16(header, format.formatTag);
  PutU16(header, format.channels);
  PutU32(header, format.samplesPerSec);
  PutU32(header, format.avgBytesPerSec);
  PutU16(header, format.blockAlign);
  PutU16(header, format.bitsPerSample);
  header += "data";
  PutU32(header, dataBytes);
  return header;
}
