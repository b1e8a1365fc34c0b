#pragma once

// Movie files made in the tests: MPEG-4 pictures, each a flat colour that names its
// number, over a PCM tone.

#include <cstdint>
#include <string>

namespace quon_test {

struct MovieSpec {
  int width = 64;
  int height = 48;
  int fps = 10;
  int frames = 20;
  // 0: no sound stream.
  int audioRate = 22050;
  int audioChannels = 1;
  double toneFrequency = 44100.0 / 1024.0 * 10;
  double toneAmplitude = 0.5;
  // The last picture's time stamp in frames, when not below 0.
  int64_t lastPts = -1;
  // FFmpeg's muxer name.
  const char* container = "avi";
};

// Writes the movie to the path; false, with the reason in error, when FFmpeg fails.
bool WriteTestMovie(const std::string& utf8Path, const MovieSpec& spec, std::string& error);

// The colour of a picture, 0x00RRGGBB, and the picture a decoded colour is nearest to
// (-1 when it is near none of the first 125).
uint32_t TestMovieColour(int frame);
int TestMovieFrameOf(uint32_t pixel);

}  // namespace quon_test
