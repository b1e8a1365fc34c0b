// Decodes arbitrary bytes as an Ogg Vorbis sound: whole, as a voice's static buffer
// takes it, and in pieces, as a streamed voice reads it, then again after a rewind.
// Reads never give more than was asked for, and the whole sound is the stream's PCM,
// never more than the stream decodes to.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "sound/ogg_decoder.h"
#include "sound/sound_source.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
// Enough of a stream to pass through its pages; a short input may decode to hours.
constexpr size_t kMaxStreamedBytes = 1 << 22;

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "Ogg stream", what); }

// Reads in pieces of an odd size until the end or until more than limit bytes came; each
// piece is compared with the whole sound where that reaches. The bytes read.
size_t ReadPieces(classOggDecoder& decoder, size_t limit, std::span<const uint8_t> whole) {
  std::vector<uint8_t> piece(7001);
  size_t decoded = 0;
  while (decoded <= limit) {
    const int32_t n = decoder.Read(piece.data(), static_cast<int32_t>(piece.size()));
    Check(n <= static_cast<int32_t>(piece.size()), "a read gave more than it was asked for");
    if (n <= 0) break;
    const size_t compared = std::min(static_cast<size_t>(n), whole.size() - std::min(decoded, whole.size()));
    Check(compared == 0 || std::memcmp(piece.data(), whole.data() + decoded, compared) == 0,
          "the whole sound differs from the stream read in pieces");
    decoded += static_cast<size_t>(n);
  }
  return decoded;
}

// The sound as DecodeAll gives it; empty when it gives none.
std::span<const uint8_t> DecodeWhole(classSoundSource& source, const uint8_t* data, size_t size) {
  source.fileBytes.assign(data, data + size);
  const uint8_t* pcm = nullptr;
  uint32_t pcmSize = 0;
  if (!source.DecodeAll(&pcm, &pcmSize)) return {};
  return {pcm, pcmSize};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  classSoundSource source("fuzz.ogg");
  const std::span<const uint8_t> whole = DecodeWhole(source, data, size);
  std::vector<uint8_t> bytes(data, data + size);
  classOggDecoder decoder;
  if (!decoder.Open(bytes.data(), static_cast<uint32_t>(bytes.size()))) return 0;
  platform::PcmFormat format;
  int64_t total = 0;
  Check(decoder.FormatGet(format, &total), "an open stream has no format");
  Check(format.bitsPerSample == 16 && format.blockAlign == format.channels * 2, "not 16-bit PCM");
  const size_t streamed = ReadPieces(decoder, std::max(whole.size(), kMaxStreamedBytes), whole);
  Check(whole.size() <= streamed, "the whole sound holds more than the stream decodes to");
  decoder.Rewind();
  ReadPieces(decoder, kMaxStreamedBytes, whole);
  return 0;
}
