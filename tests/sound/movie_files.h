#pragma once

// Movie files made in the tests: MPEG-4 pictures, each a flat colour that names its
// number, over a PCM tone.

#include <cstdint>
#include <string>

#include "demo/generator/movie_writer.h"

namespace quon_test {

// The writer's movie with the tone the tests listen for.
struct MovieSpec : media_writer::MovieSpec {
  double toneFrequency = 44100.0 / 1024.0 * 10;
  double toneAmplitude = 0.5;
};

// Writes the movie to the path; false, with the reason in error, when FFmpeg fails.
bool WriteTestMovie(const std::string& utf8Path, const MovieSpec& spec, std::string& error);

// Damaged copies of an AVI movie's bytes. Its sound chunks from the one numbered first
// on renamed "JUNK", so that its sound ends there and its pictures go on:
std::string WithSoundCutAt(std::string avi, int first);
// Its sound stream's format tag set to MP3 over the PCM it holds, a sound that decodes
// to nothing:
std::string WithSoundTaggedMp3(std::string avi);
// Its sound stream claiming the channels and the rate given:
std::string WithSoundClaiming(std::string avi, uint16_t channels, uint32_t rate);

// The colour of a picture, 0x00RRGGBB, and the picture a decoded colour is nearest to
// (-1 when it is near none of the first 125).
uint32_t TestMovieColour(int frame);
int TestMovieFrameOf(uint32_t pixel);

}  // namespace quon_test
