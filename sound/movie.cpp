/*
 * Plays a movie on the game thread while the UI thread owns the player's lifetime. Play has the
 * application window make a player through the current factory, reads its serial, hooks the movie
 * object into the window, and lets PlayFile render, start, wait and fade; afterwards it posts a
 * release carrying that serial. The player pointer is shared under playerMutex and each user
 * copies it first, so OnMessage on the UI thread can stop the same player the game thread waits
 * on. theMoviePlaying links the two threads: set once pictures show, cleared by a skip, the
 * window's destruction or the end.
 */
#include "sound/movie.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "graphics/private_messages.h"
#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "platform/media/audio_buffer.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "shell/system_data.h"
#include "sound/volume_curve.h"

std::atomic<uint8_t> theMoviePlaying{0};

namespace {

constexpr int32_t kVolumeMax = 1000;
constexpr int64_t kStartedPosition = 1;
// Up to 10 waits of 100 ms for the position to pass kStartedPosition, so a movie that never
// advances is still shown after about a second.
constexpr int kStartPolls = 10;
constexpr uint32_t kStartPollMs = 100;
constexpr uint32_t kPlayingPollMs = 100;
constexpr int kFadeSteps = 10;
constexpr uint32_t kFadeStepMs = 50;

// The player for the movie being played, made and freed on the UI thread; users keep
// their own reference, so a release never frees one in use.
std::mutex playerMutex;
std::shared_ptr<MoviePlayback> thePlayer;
// thePlayerSerial numbers the current player, 0 for none; lastPlayerSerial is the last number
// handed out and survives releases, so numbers keep rising.
uint32_t thePlayerSerial = 0;
uint32_t lastPlayerSerial = 0;

std::function<void(classWindow*)> movieWaitSeam;

// A copy taken under the lock, so the caller's use keeps the player alive even if the UI thread
// releases it meanwhile.
std::shared_ptr<MoviePlayback> CurrentPlayer() {
  std::lock_guard lock(playerMutex);
  return thePlayer;
}

// Clamps to 0..1000: -5 gives 0, 1200 gives 1000.
int32_t HeldVolume(int32_t volume) { return std::clamp(volume, 0, kVolumeMax); }

// The reason goes only to stderr, converted from Shift-JIS to UTF-8; the box over the application
// window shows fixed text.
void ReportFailure(const char* sjisFile, const std::string& reason) {
  std::fprintf(stderr, "movie: %s: %s\n", platform::ShiftJisToUtf8(sjisFile).c_str(), reason.c_str());
  platform::MessageBox(theSystemData.ApplicationWindow, "DirectShow VideoDecoderError", "Error",
                       platform::MB_ICONEXCLAMATION);
}

}  // namespace

int32_t MovieDeviceVolume(int32_t volume) { return *DeviceVolumeOf(HeldVolume(volume), MovieVolumeLogarithmic()); }

void SetMovieWaitSeam(std::function<void(classWindow* window)> seam) { movieWaitSeam = std::move(seam); }

bool MovieSystemInit() {
  // previous holds the replaced player out of the lock, so its destructor runs when the function
  // returns, after playerMutex is released.
  std::shared_ptr<MoviePlayback> previous;
  // The factory runs before the lock is taken; a null result leaves no player and serial 0.
  std::shared_ptr<MoviePlayback> made = CurrentMoviePlaybackFactory()();
  {
    std::lock_guard lock(playerMutex);
    previous = std::exchange(thePlayer, std::move(made));
    thePlayerSerial = 0;
    if (thePlayer) {
      // The counter skips 0 when it wraps, since 0 means no player and, for a release, whichever
      // player is there.
      if (++lastPlayerSerial == 0) ++lastPlayerSerial;
      thePlayerSerial = lastPlayerSerial;
    }
  }
  return true;
}

bool MovieSystemRelease(uint32_t serial) {
  std::shared_ptr<MoviePlayback> released;
  {
    std::lock_guard lock(playerMutex);
    // A stale release, posted for a player that a later MovieSystemInit has already replaced,
    // leaves the new one alone.
    if (serial != 0 && serial != thePlayerSerial) return true;
    // Moved out under the lock; the player is destroyed when released goes out of scope, after the
    // lock is let go.
    released = std::move(thePlayer);
    thePlayerSerial = 0;
  }
  return true;
}

uint32_t CurrentMoviePlayerSerial() {
  std::lock_guard lock(playerMutex);
  return thePlayerSerial;
}

bool classMovie::Play(classWindow& window, const char* sjisFile, bool skippableMovie) {
  const platform::HWND application = theSystemData.ApplicationWindow;
  // Sent, not posted, so the player exists before its serial is read below.
  platform::SendMessage(application, MsgMovieSystemInit, 0, 0);
  const uint32_t serial = CurrentMoviePlayerSerial();
  cursorHidden = window.cursorHidden;
  const platform::Rect rect{0, 0, window.width, window.height};
  state = kBusy;
  // Taken before hooking in, so removal notices about earlier hooks can be told apart in
  // OnMessage.
  hookedRemovalSerial_ = window.HookRemovalSerial();
  window.AddMessageHook(this);
  const bool result = PlayFile(window, sjisFile, skippableMovie, &rect);
  window.RemoveMessageHook(this);
  state = 0;
  // Posted with the serial read at the start, so a newer player made by another init before this
  // is handled is kept.
  platform::PostMessage(application, MsgMovieSystemRelease, serial, 0);
  window.cursorHidden = cursorHidden;
  return result;
}

bool classMovie::PlayFile(classWindow& window, const char* sjisFile, bool skippableMovie, const platform::Rect* rect) {
  skippable = skippableMovie ? 1 : 0;
  const std::shared_ptr<MoviePlayback> player = CurrentPlayer();
  // With no player this returns before touching the cursor or showing any box.
  if (!player) return true;
  const platform::HWND hwnd = window.hwnd;
  // A null rect covers the whole window.
  const platform::Rect area = rect ? *rect : platform::Rect{0, 0, window.width, window.height};
  std::string reason;
  const bool result = player->Render(sjisFile, hwnd, area, reason);
  if (result) {
    // Read once, so the start level and the fade use the same value even if the script changes the
    // volume meanwhile.
    const int32_t v = volume;
    player->SetVolume(MovieDeviceVolume(v));
    player->Run();
    for (int poll = 0; poll < kStartPolls && player->Position() <= kStartedPosition; ++poll) {
      platform::Sleep(kStartPollMs);
    }
    // One more pause after the start is seen, before pictures may reach the window.
    platform::Sleep(kStartPollMs);
    player->SetVisible(true);
    // Hides the cursor only if it was visible when the movie started.
    if (cursorHidden == 0) platform::SendMessage(hwnd, MsgCursorHide, 0, 0);
    mouseMoved_ = 0;
    theMoviePlaying = 1;
    if (movieWaitSeam) movieWaitSeam(&window);
    WaitWhilePlaying(window, *player);
    FadeOut(*player, HeldVolume(v));
    player->Pause();
    theMoviePlaying = 0;
    player->SetVisible(false);
    // Detach stops pictures reaching the window; the player itself is freed later on the UI
    // thread.
    player->Detach();
  }
  // Puts the cursor back to its state at the start, whether or not the movie played.
  platform::SendMessage(hwnd, cursorHidden == 1 ? MsgCursorHide : MsgCursorShow, 0, 0);
  if (!result) ReportFailure(sjisFile, reason);
  return result;
}

void classMovie::WaitWhilePlaying(classWindow& window, MoviePlayback& player) {
  bool cursorShown = false;
  // Each pass waits up to 100 ms for the end; the loop also leaves when theMoviePlaying is cleared
  // (a skip, the window closing) or the game has a pending request.
  while (!player.WaitForCompletion(kPlayingPollMs)) {
    // The cursor is shown at most once a movie, on the first mouse move, and only if it was
    // visible at the start.
    if (cursorHidden == 0 && mouseMoved_ && !cursorShown) {
      platform::SendMessage(window.hwnd, MsgCursorShow, 0, 0);
      cursorShown = true;
    }
    if (theMoviePlaying != 1 || theSystemData.RequestPending()) return;
  }
}

// Linear on either volume curve, as the player has always faded.
void classMovie::FadeOut(MoviePlayback& player, int32_t from) {
  // Ten steps of 50 ms: from 1000 the levels are 0, -1000 ... -9000 hundredths of a decibel; from
  // 500 they run -5000 down to -9500. Then the minimum.
  for (int step = kFadeSteps; step >= 1; --step) {
    player.SetVolume(from * step - 10000);
    platform::Sleep(kFadeStepMs);
  }
  player.SetVolume(platform::DSBVOLUME_MIN);
}

bool classMovie::OnMessage(platform::HWND, platform::UINT message, platform::WPARAM wParam, platform::LPARAM) {
  switch (message) {
    case platform::WM_KEYDOWN:
    case platform::WM_LBUTTONDOWN:
      // A key or click ends only a skippable movie; the wait loop sees the cleared flag within 100
      // ms.
      if (skippable) theMoviePlaying = 0;
      break;
    case platform::WM_MOUSEMOVE:
      mouseMoved_ = 1;
      break;
    case MsgHookRemoved:
      // A notice of a removal from before this movie was hooked.
      if (static_cast<uint32_t>(wParam) <= hookedRemovalSerial_) break;
      [[fallthrough]];
    case platform::WM_DESTROY:
      // The player is stopped as well as the flag cleared, since the window is going away.
      if (auto player = CurrentPlayer()) player->StopWhenReady();
      theMoviePlaying = 0;
      break;
    case platform::WM_DISPLAYCHANGE:
      // Only in full screen does a display change detach the player from the window and end the
      // movie.
      if (theSystemData.FullScreen) {
        if (auto player = CurrentPlayer()) player->Detach();
        theMoviePlaying = 0;
      }
      break;
    default:
      break;
  }
  return true;
}
