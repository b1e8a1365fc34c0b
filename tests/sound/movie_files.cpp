/*
 * Builds and edits AVI files for the movie tests. WriteTestMovie writes frames in one flat colour
 * that encodes the frame number, with a sine tone as sound. TestMovieFrameOf reads that number
 * back from a pixel. The WithSound functions walk the RIFF chunk tree of a copy of the bytes to
 * cut or relabel the sound stream.
 */
#include "movie_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "demo/generator/movie_writer.h"

namespace quon_test {
namespace {

// Each channel takes one of 5 levels, 30, 78, 126, 174 and 222, and a value within kNearEnough of
// a level counts as it.
constexpr int kLevels = 5;
constexpr int kFirstLevel = 30;
constexpr int kLevelStep = 48;
constexpr int kNearEnough = 16;

int Level(int index) { return kFirstLevel + index * kLevelStep; }

uint32_t LittleEndian32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Bytes go through uint8_t so those of 0x80 and above are not sign-extended.
  for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return value;
}

// Calls visit (offset of the chunk, its id) for each chunk of the RIFF list whose body
// runs from begin to end, going into the lists of the given form types.
template <typename Visit>
void WalkChunks(const std::string& riff, size_t begin, size_t end, std::initializer_list<const char*> into,
                const Visit& visit) {
  // at + 8 <= end keeps each 8-byte chunk header inside the body; a nested list is bounded by both
  // its own size and its parent's end; a chunk of odd size is followed by a pad byte.
  for (size_t at = begin; at + 8 <= end;) {
    const std::string id = riff.substr(at, 4);
    const uint32_t size = LittleEndian32At(riff, at + 4);
    visit(at, id);
    const auto isForm = [&](const char* form) { return riff.compare(at + 8, 4, form) == 0; };
    if (id == "LIST" && at + 12 <= end && std::any_of(into.begin(), into.end(), isForm)) {
      WalkChunks(riff, at + 12, std::min<size_t>(end, at + 8 + size), into, visit);
    }
    at += 8 + size + (size & 1);
  }
}

template <typename Visit>
void WalkAvi(const std::string& avi, const Visit& visit) {
  // Starts past the 12-byte RIFF header and its form type.
  WalkChunks(avi, 12, avi.size(), {"hdrl", "strl", "movi"}, visit);
}

// Calls change (the offset of the format's fields) for the sound stream's format.
template <typename Change>
std::string WithSoundFormat(std::string avi, const Change& change) {
  bool inSound = false;
  WalkAvi(avi, [&](size_t at, const std::string& id) {
    // Each strh decides whether the next strf belongs to a sound stream; the strf body starts 8
    // bytes past its header.
    if (id == "strh") inSound = avi.compare(at + 8, 4, "auds") == 0;
    if (id == "strf" && inSound) change(avi, at + 8);
  });
  return avi;
}

void PutLittleEndian(std::string& bytes, size_t at, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

std::string WithSoundCutAt(std::string avi, int first) {
  int sound = 0;
  WalkAvi(avi, [&](size_t at, const std::string& id) {
    // Sound data chunk ids end in "wb"; those from index first on are renamed JUNK, which keeps
    // their sizes and offsets, so the walk over the same string goes on unchanged.
    if (id.size() == 4 && id.compare(2, 2, "wb") == 0 && sound++ >= first) avi.replace(at, 4, "JUNK");
  });
  return avi;
}

std::string WithSoundTaggedMp3(std::string avi) {
  constexpr uint16_t kMp3Tag = 0x55;
  return WithSoundFormat(std::move(avi),
                         [](std::string& bytes, size_t format) { PutLittleEndian(bytes, format, kMp3Tag, 2); });
}

std::string WithSoundClaiming(std::string avi, uint16_t channels, uint32_t rate) {
  return WithSoundFormat(std::move(avi), [&](std::string& bytes, size_t format) {
    // In the wave format of an AVI sound stream the tag is at 0, the channel count at 2 and the
    // rate at 4.
    PutLittleEndian(bytes, format + 2, channels, 2);
    PutLittleEndian(bytes, format + 4, rate, 4);
  });
}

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

// Example: frame 7 gives r = Level(2) = 126, g = Level(1) = 78, b = Level(0) = 30; colours repeat
// every 125 frames.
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
    // Rounds to the nearest level, and each channel is a base-5 digit: 126, 78, 30 give levels 2,
    // 1, 0, so 2 + 1 × 5 + 0 × 25 = 7.
    const int level = (value - kFirstLevel + kLevelStep / 2) / kLevelStep;
    if (level < 0 || level >= kLevels || std::abs(value - Level(level)) > kNearEnough) return -1;
    index += level * scale;
    scale *= kLevels;
  }
  return index;
}

}  // namespace quon_test
