#pragma once

// What the movie object drives: one movie file played into a window. The FFmpeg player
// is the one the game uses; tests put in their own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

class MoviePlayback {
 public:
  virtual ~MoviePlayback() = default;

  // Game thread. Opens the file (a Shift-JIS name in the game folder) for the window,
  // its pictures stretched to the rectangle, which covers the window. False with the
  // reason (for the log) when it is missing, outside the game folder or no playable
  // movie.
  virtual bool Render(const char* sjisFile, platform::HWND window, const platform::Rect& rect,
                      std::string& reason) = 0;
  // Hundredths of a decibel, -10000..0.
  virtual void SetVolume(int32_t level) = 0;
  virtual void Run() = 0;
  virtual void Pause() = 0;
  // Any thread: ends the movie, returning within a second.
  virtual void StopWhenReady() = 0;
  // 100-nanosecond units from the start.
  virtual int64_t Position() = 0;
  // True once the movie has played to its end or was stopped; false after ms.
  virtual bool WaitForCompletion(uint32_t ms) = 0;
  // Pictures reach the window only while visible.
  virtual void SetVisible(bool visible) = 0;
  // Any thread: nothing more reaches the window.
  virtual void Detach() = 0;
};

// Null when movies cannot be played at all.
using MoviePlaybackFactory = std::function<std::shared_ptr<MoviePlayback>()>;
// The FFmpeg player, its sound through theSoundDevice.
std::shared_ptr<MoviePlayback> CreateFfmpegPlayback();
// Tests: what MovieSystemInit makes; an empty function puts the FFmpeg player back.
void SetMoviePlaybackFactoryForTest(MoviePlaybackFactory factory);
MoviePlaybackFactory CurrentMoviePlaybackFactory();
