#pragma once

// Movie files played through FFmpeg: the picture stretched to an output of a fixed size
// (its aspect not kept), the sound resampled to the audio device's format and played
// through a ring buffer of it. Bytes come only from the given source: nothing else is
// opened, by name or by a reference inside the file, and only movie containers are
// read (AVI, MPEG program and transport streams, ASF, QuickTime/MP4, Matroska, Ogg).
//
// A decode thread demuxes and decodes ahead; a presentation thread converts each
// picture straight into the output when the clock reaches it and drops one that is
// more than a frame late. The clock is the sound the device has consumed while there is
// sound to play; without sound, once it has run out or when it never decodes, it is the
// time source, going on from where the sound left it, while the ring plays silence.
//
// FFmpeg's own messages are not printed; a movie in which FFmpeg found errors puts one
// line on standard error when it goes (MovieOutput::name).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioDevice;

// Where the movie's bytes come from.
class MovieSource {
 public:
  virtual ~MovieSource() = default;
  // Up to size bytes; 0 at the end, below 0 on an error.
  virtual int Read(uint8_t* buffer, int size) = 0;
  // To an absolute offset; false outside the data.
  virtual bool Seek(int64_t offset) = 0;
  virtual int64_t Size() = 0;
};

// Null, with the reason in error, when the file cannot be opened for reading.
std::unique_ptr<MovieSource> OpenMovieFile(const std::string& utf8Path, std::string& error);
std::unique_ptr<MovieSource> MovieFromMemory(std::vector<uint8_t> bytes);

// Fills a picture: top-down 0x00RRGGBB rows of the output's size, stride in pixels.
using MoviePictureFill = std::function<void(uint32_t* pixels, int stride)>;

struct MovieOutput {
  int width = 0;
  int height = 0;
  // Called on the presentation thread for each picture shown; false when the output is
  // gone, which the movie takes for nothing shown.
  std::function<bool(const MoviePictureFill& fill)> picture;
  // Null: no sound is played and the time source paces the pictures.
  AudioDevice* audio = nullptr;
  // False: pictures are shown as soon as they are decoded and the sound is written
  // without waiting for the device (a measure of the decoding alone).
  bool paced = true;
  // The name in the line "NAME: damaged frames skipped" of a movie that played with
  // errors; empty: no line.
  std::string name;
};

class MoviePlayer {
 public:
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  // Reads the header and opens the decoders of the best video stream and, when there
  // is one, the best audio stream. Null, with FFmpeg's reason in error, for a file that
  // is no movie, has no video stream or no decoder for it.
  static std::unique_ptr<MoviePlayer> Open(std::unique_ptr<MovieSource> source, MovieOutput output,
                                           std::string& error);

  // Starts playing, or goes on after Pause.
  void Run();
  // The clock stands still and the sound stops until Run.
  void Pause();
  // Ends both threads (within a few milliseconds of decoding) and the sound; the movie
  // then counts as complete. Any thread, any number of times.
  void Stop();
  // Pictures reach the output only while visible; the others are passed over.
  void SetVisible(bool visible);
  // Hundredths of a decibel, -10000..0; others are refused.
  bool SetVolume(int32_t volume);
  // The clock, in 100-nanosecond units from the start of the movie.
  int64_t Position();
  // True once the streams have ended, the sound has played out and the last picture
  // was shown, or after Stop, or when for 2 s nothing was left to show or play and the
  // decoder gave nothing more; false when ms pass on the time source before that.
  bool WaitForCompletion(uint32_t ms);

  bool HasAudio() const;
  // True while the clock stands at the start for the first sound: until the sound plays,
  // the decoder has a full queue of pictures, or it has ended.
  bool AwaitingSound();
  // Pictures written to the output so far.
  uint64_t PicturesShown();

 private:
  struct State;
  explicit MoviePlayer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform
