#pragma once

// A known stereo recording (a piece of music, decoded as the engine decodes it) found in
// a captured mix: where its first frame played, and in any stretch of the mix how loud
// it sounds and how much else sounds beside it. The mix is taken as the recording at a
// gain, looped after its last frame, plus whatever else played.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quon_test {

struct RecordingInMix {
  double gain = 0;  // the recording's level in the mix, 1 = as recorded
  double rest = 0;  // RMS of what remains once it is taken out, 1 = full scale
};

class RecordingFit {
 public:
  // Both interleaved 16-bit stereo; the recording must not be empty.
  RecordingFit(const std::vector<int16_t>& mix, const std::vector<int16_t>& recording);

  // The frame of the mix at which the recording's first frame played, among earliest ..
  // latest: the start whose recording best matches the probe's frames of the mix.
  uint64_t FindStart(uint64_t probe, size_t probeFrames, uint64_t earliest, uint64_t latest) const;

  // The recording started at that frame of the mix, over frames [from, from + count).
  RecordingInMix At(uint64_t start, uint64_t from, size_t count) const;

  size_t RecordingFrames() const { return recordingFrames_; }

 private:
  int16_t RecordingAt(uint64_t start, uint64_t frame, int channel) const;

  const std::vector<int16_t>& mix_;
  const std::vector<int16_t>& recording_;
  size_t recordingFrames_;
};

// The first frame of the mix at or after `from` whose sample (either channel) reaches
// the threshold; the mix's end when none does.
uint64_t FirstLoudFrame(const std::vector<int16_t>& mix, uint64_t from, int threshold);
// The loudest sample (either channel) over frames [from, to).
int PeakOf(const std::vector<int16_t>& mix, uint64_t from, uint64_t to);

}  // namespace quon_test
