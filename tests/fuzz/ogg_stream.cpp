// Decodes arbitrary bytes as an Ogg Vorbis stream held in memory, in pieces, then again
// after a rewind. Reads never give more than was asked for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sound/ogg_decoder.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
// Enough of a stream to pass through its pages; a short input may claim hours.
constexpr size_t kMaxDecodedBytes = 1 << 22;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "Ogg stream: %s\n", what);
  std::abort();
}

void DecodeSome(classOggDecoder& decoder) {
  std::vector<uint8_t> piece(7001);
  for (size_t decoded = 0; decoded < kMaxDecodedBytes;) {
    const int32_t n = decoder.Read(piece.data(), static_cast<int32_t>(piece.size()));
    Check(n <= static_cast<int32_t>(piece.size()), "a read gave more than it was asked for");
    if (n <= 0) return;
    decoded += static_cast<size_t>(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  classOggDecoder decoder;
  if (!decoder.Open(bytes.data(), static_cast<uint32_t>(bytes.size()))) return 0;
  platform::PcmFormat format;
  int64_t total = 0;
  Check(decoder.FormatGet(format, &total), "an open stream has no format");
  Check(format.bitsPerSample == 16 && format.blockAlign == format.channels * 2, "not 16-bit PCM");
  DecodeSome(decoder);
  decoder.Rewind();
  DecodeSome(decoder);
  return 0;
}
