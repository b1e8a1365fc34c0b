#pragma once

// Reading the mix a scripted run captured through QUONGAME_TEST_AUDIO: the samples, the
// marks of its waits, and the level of a tone in each block between two marks.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sound_files.h"
#include "support/temp_dir.h"

namespace quon_test {

constexpr uint64_t kMixRate = 44100;  // frames a second
constexpr size_t kMixBlock = 1024;    // frames; the tones fill it with whole periods
constexpr double kMixBlockMs = kMixBlock * 1000.0 / kMixRate;
// Blocks left out next to a mark: the device mixes a little ahead of the waits.
constexpr size_t kMarkMargin = 3;

inline double Db(double level, double reference) { return 20 * std::log10(std::max(level, 1e-9) / reference); }

// Whole lines only: a run still going may be writing the last.
inline std::vector<uint64_t> MarksIn(const std::filesystem::path& file) {
  std::vector<uint64_t> marks;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line) && !in.eof();) marks.push_back(std::stoull(line));
  return marks;
}

// The captured mix, 16-bit stereo at 44100 Hz, after its 44-byte header.
inline std::vector<int16_t> MixIn(const std::filesystem::path& file) {
  const std::string wave = ReadFile(file);
  std::vector<int16_t> samples;
  for (size_t at = 44; at + 1 < wave.size(); at += 2) {
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(wave[at]) | static_cast<uint8_t>(wave[at + 1]) << 8));
  }
  return samples;
}

// The level of a tone in each whole block between two marks, the margins left out.
class MixPhase {
 public:
  // leading: the blocks left out after `from`. None are needed where what the phase
  // looks at is started by the step given at that wait: none of it can sound before the
  // mark.
  MixPhase(const std::vector<int16_t>& mix, uint64_t from, uint64_t to, size_t leading = kMarkMargin) : mix_(mix) {
    first_ = (from + kMixBlock - 1) / kMixBlock + leading;
    end_ = to / kMixBlock > kMarkMargin ? to / kMixBlock - kMarkMargin : 0;
    end_ = std::min(end_, mix.size() / 2 / kMixBlock);
  }
  size_t Blocks() const { return end_ > first_ ? end_ - first_ : 0; }
  std::vector<double> Levels(double frequency) const {
    std::vector<double> levels;
    for (size_t block = first_; block < end_; ++block) {
      levels.push_back(ToneLevel(mix_.data() + block * kMixBlock * 2, kMixBlock, 0, frequency));
    }
    return levels;
  }

 private:
  const std::vector<int16_t>& mix_;
  size_t first_ = 0;
  size_t end_ = 0;
};

// The blocks a tone fills whole: those between its first and last block of at least
// half the level.
struct ToneSpan {
  size_t first = 0;
  size_t end = 0;
  double Ms() const { return end > first ? static_cast<double>(end - first) * kMixBlockMs : 0.0; }
};
inline ToneSpan Sounding(const std::vector<double>& levels, double amplitude) {
  ToneSpan span;
  bool heard = false;
  for (size_t block = 0; block < levels.size(); ++block) {
    if (levels[block] < amplitude / 2) continue;
    if (!heard) span.first = block + 1;
    heard = true;
    span.end = block;
  }
  return span;
}

}  // namespace quon_test
