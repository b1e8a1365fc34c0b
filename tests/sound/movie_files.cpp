#include "movie_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "demo/generator/movie_writer.h"

namespace quon_test {
namespace {

constexpr int kLevels = 5;
constexpr int kFirstLevel = 30;
constexpr int kLevelStep = 48;
constexpr int kNearEnough = 16;

int Level(int index) { return kFirstLevel + index * kLevelStep; }

}  // namespace

bool WriteTestMovie(const std::string& utf8Path, const MovieSpec& spec, std::string& error) {
  return media_writer::WriteMovie(
      utf8Path, spec,
      [](int frame, std::vector<uint32_t>& pixels) { std::fill(pixels.begin(), pixels.end(), TestMovieColour(frame)); },
      [&spec](int64_t sample, int) {
        return std::sin(2 * std::numbers::pi * spec.toneFrequency * static_cast<double>(sample) / spec.audioRate) *
               spec.toneAmplitude;
      },
      error);
}

uint32_t TestMovieColour(int frame) {
  const int r = Level(frame % kLevels);
  const int g = Level(frame / kLevels % kLevels);
  const int b = Level(frame / (kLevels * kLevels) % kLevels);
  return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

int TestMovieFrameOf(uint32_t pixel) {
  int index = 0;
  int scale = 1;
  for (int shift : {16, 8, 0}) {
    const int value = static_cast<int>((pixel >> shift) & 0xFF);
    const int level = (value - kFirstLevel + kLevelStep / 2) / kLevelStep;
    if (level < 0 || level >= kLevels || std::abs(value - Level(level)) > kNearEnough) return -1;
    index += level * scale;
    scale *= kLevels;
  }
  return index;
}

}  // namespace quon_test
