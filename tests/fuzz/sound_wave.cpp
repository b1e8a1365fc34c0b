// Parses arbitrary bytes as a RIFF WAVE file. A parse either fails whole (no format, no
// data) or gives PCM whose data lies inside the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "sound/wave_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::PcmFormat format;
  std::vector<uint8_t> pcm;
  SoundWaveParse(std::span<const uint8_t>(data, size), format, pcm);
  const bool parsed = format.formatTag != 0;
  if ((!parsed && !pcm.empty()) || (parsed && format.formatTag != platform::WAVE_FORMAT_PCM) || pcm.size() > size) {
    std::fprintf(stderr, "WAV parse: a format without PCM, or PCM larger than the file\n");
    std::abort();
  }
  return 0;
}
