#pragma once

// Movie files made with FFmpeg's own encoders: MPEG-4 pictures over a PCM sound stream,
// for the demo's movie and the tests'.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace media_writer {

struct MovieSpec {
  int width = 64;
  int height = 48;
  int fps = 10;
  int frames = 20;
  // 0: no sound stream.
  int audioRate = 22050;
  int audioChannels = 1;
  // The last picture's time stamp in frames, when not below 0.
  int64_t lastPts = -1;
  // The fixed quantiser of the pictures, 2 (finest) to 31.
  int quantiser = 2;
  // FFmpeg's muxer name.
  const char* container = "avi";
};

// Fills width x height pixels 0x00RRGGBB, row by row, of the picture with that number.
using MoviePicture = std::function<void(int frame, std::vector<uint32_t>& pixels)>;
// The sample of the channel in -1..1.
using MovieSound = std::function<double(int64_t sample, int channel)>;

// Writes the movie to the path; false, with the reason in error, when FFmpeg fails.
bool WriteMovie(const std::string& utf8Path, const MovieSpec& spec, const MoviePicture& picture,
                const MovieSound& sound, std::string& error);

}  // namespace media_writer
