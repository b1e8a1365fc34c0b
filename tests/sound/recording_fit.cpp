/*
 * Finds a known stereo recording inside a captured interleaved stereo mix and measures it there.
 * FindStart sums left and right into one channel, slides the recording (looped past its end) over
 * a probe stretch of the mix and keeps the start with the highest correlation. At then fits a
 * least-squares gain for a given start and reports the RMS of what the gain leaves unexplained. A
 * RecordingFit holds references, so both vectors must outlive it.
 */
#include "recording_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quon_test {

// Frame count is size / 2, so an odd trailing sample is never read.
RecordingFit::RecordingFit(const std::vector<int16_t>& mix, const std::vector<int16_t>& recording)
    : mix_(mix), recording_(recording), recordingFrames_(recording.size() / 2) {}

int16_t RecordingFit::RecordingAt(uint64_t start, uint64_t frame, int channel) const {
  if (frame < start || recordingFrames_ == 0) return 0;
  // Frames past the recording's end wrap to its start; with 100 recording frames and start 10, mix
  // frame 215 reads recording frame 5.
  return recording_[((frame - start) % recordingFrames_) * 2 + static_cast<size_t>(channel)];
}

// The recording's left and right summed, once round and again for the probe's length,
// so that every candidate reads one straight run.
uint64_t RecordingFit::FindStart(uint64_t probe, size_t probeFrames, uint64_t earliest, uint64_t latest) const {
  const size_t mixFrames = mix_.size() / 2;
  // Keeping latest at or below probe keeps probe - start from underflowing; a probe past the mix's
  // end or a reversed range returns earliest unsearched.
  if (probe + probeFrames > mixFrames || latest > probe || earliest > latest) return earliest;
  std::vector<double> mixSum(probeFrames);
  for (size_t i = 0; i < probeFrames; ++i) mixSum[i] = static_cast<double>(mix_[(probe + i) * 2]) + mix_[(probe + i) * 2 + 1];
  // Any offset is below recordingFrames_, so offset + probeFrames - 1 stays inside this buffer and
  // each candidate reads one straight run.
  std::vector<double> looped(recordingFrames_ + probeFrames);
  for (size_t i = 0; i < looped.size(); ++i) {
    const size_t at = i % recordingFrames_;
    looped[i] = static_cast<double>(recording_[at * 2]) + recording_[at * 2 + 1];
  }
  uint64_t best = earliest;
  double bestScore = -1;
  const double* m = mixSum.data();
  for (uint64_t start = earliest; start <= latest; ++start) {
    // With probe 1000, start 900 and 300 recording frames, the probe's first frame meets recording
    // frame 100.
    const double* r = looped.data() + (probe - start) % recordingFrames_;
    double dot = 0;
    double energy = 0;
    for (size_t i = 0; i < probeFrames; ++i) {
      dot += m[i] * r[i];
      energy += r[i] * r[i];
    }
    // The mix's energy is the same for every candidate, so only the recording's energy needs
    // dividing out; a silent stretch scores 0.
    const double score = energy > 0 ? dot / std::sqrt(energy) : 0;
    // Strict comparison keeps the earlier start on a tie.
    if (score > bestScore) {
      bestScore = score;
      best = start;
    }
  }
  return best;
}

RecordingInMix RecordingFit::At(uint64_t start, uint64_t from, size_t count) const {
  const size_t end = std::min<size_t>(from + count, mix_.size() / 2);
  double dot = 0;
  double energy = 0;
  for (size_t frame = from; frame < end; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      const double r = RecordingAt(start, frame, channel);
      dot += mix_[frame * 2 + static_cast<size_t>(channel)] * r;
      energy += r * r;
    }
  }
  RecordingInMix fit;
  // dot / energy minimises the squared difference; a mix holding the recording at half level gives
  // 0.5.
  fit.gain = energy > 0 ? dot / energy : 0;
  double rest = 0;
  for (size_t frame = from; frame < end; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      const double left = mix_[frame * 2 + static_cast<size_t>(channel)] - fit.gain * RecordingAt(start, frame, channel);
      rest += left * left;
    }
  }
  // Divided over both channels' samples, then by 32768 so full scale is 1; an empty range gives 0.
  fit.rest = end > from ? std::sqrt(rest / (2.0 * static_cast<double>(end - from))) / 32768.0 : 0;
  return fit;
}

uint64_t FirstLoudFrame(const std::vector<int16_t>& mix, uint64_t from, int threshold) {
  for (uint64_t frame = from; frame * 2 + 1 < mix.size(); ++frame) {
    if (std::abs(int{mix[frame * 2]}) >= threshold || std::abs(int{mix[frame * 2 + 1]}) >= threshold) return frame;
  }
  // No loud frame yields the mix's frame count.
  return mix.size() / 2;
}

int PeakOf(const std::vector<int16_t>& mix, uint64_t from, uint64_t to) {
  int peak = 0;
  for (uint64_t frame = from; frame < to && frame * 2 + 1 < mix.size(); ++frame) {
    peak = std::max({peak, std::abs(int{mix[frame * 2]}), std::abs(int{mix[frame * 2 + 1]})});
  }
  return peak;
}

}  // namespace quon_test
