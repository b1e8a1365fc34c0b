#pragma once

// Movies in the game window. The game thread plays them through theMovie while the UI
// thread makes and frees the player (on MsgMovieSystemInit and MsgMovieSystemRelease)
// and passes the window's messages to theMovie, which is hooked in while it plays.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "graphics/window.h"
#include "sound/movie_playback.h"

class classMovie : public classWindowMessageHook {
 public:
  // Game thread. Has the application window make a player, hooks in, plays the file
  // covering the window, unhooks and has the player freed. The result is PlayFile's.
  bool Play(classWindow& window, const char* sjisFile, bool skippable);
  // Game thread. True, with nothing played, when there is no player; false, after the
  // box "DirectShow VideoDecoderError", when the file could not be played.
  bool PlayFile(classWindow& window, const char* sjisFile, bool skippable, const platform::Rect* rect);
  // UI thread. The result is always true.
  bool OnMessage(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                 platform::LPARAM lParam) override;

  // The movie volume 0..1000 as the script set it; the device gets it held to that range.
  std::atomic<int32_t> volume{1000};
  // The window's cursor-hidden flag when the movie started.
  uint8_t cursorHidden = 0;
  // A key or left click ends the movie.
  std::atomic<uint8_t> skippable{0};

 private:
  void WaitWhilePlaying(classWindow& window, MoviePlayback& player);
  void FadeOut(MoviePlayback& player, int32_t from);

  // The window's removal serial when the movie was hooked: notices up to it are of
  // earlier removals.
  std::atomic<uint32_t> hookedRemovalSerial_{0};
  std::atomic<uint8_t> mouseMoved_{0};
};

extern classMovie theMovie;
// 1 while a movie runs; the UI thread clears it to end the movie.
extern std::atomic<uint8_t> theMoviePlaying;

// A scripted test run (game/test_input.h): runs on the game thread once a movie's first
// pictures are shown in the window. Set before the game thread starts; empty: nothing runs.
void SetMovieWaitSeam(std::function<void(classWindow* window)> seam);

// UI thread. Frees a player still there, then makes one for the next movie. True.
bool MovieSystemInit();
// UI thread. Frees the player numbered serial (0: whichever is there). True.
bool MovieSystemRelease(uint32_t serial = 0);
// The number of the player there now, 0 for none.
uint32_t CurrentMoviePlayerSerial();

// The device level of a movie volume: held to 0..1000, then on the configured curve.
int32_t MovieDeviceVolume(int32_t volume);
