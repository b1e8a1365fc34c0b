/*
 * Turns session changes into fading the game's sound out and back in. Mute records the CD track
 * that is playing, fades the master volume to 0 over a second and stops the CD. Unmute plays that
 * track again in the current play mode and fades the master volume back to 1000. The disconnected
 * flag keeps an unlock from bringing the sound back while the console is still away.
 */
#include "game/session_notifications.h"

#include "sound/cd_player.h"
#include "sound/sound_thread.h"

uint8_t SessionDisconnected = 0;
uint8_t SessionMuted = 0;
int32_t SessionSavedTrack = 0;

namespace {

constexpr int32_t kMasterFadeMs = 1000;

void Mute() {
  SessionMuted = 1;
  // The track is read before the CD is stopped. Zero means none was playing, so nothing is stopped
  // now or played again later.
  SessionSavedTrack = theCDPlayer.Track();
  theSoundThread.MasterVolumeToFade(0, kMasterFadeMs);
  if (SessionSavedTrack != 0) theCDPlayer.Stop();
}

void Unmute() {
  SessionMuted = 0;
  if (SessionSavedTrack != 0) theCDPlayer.Play(SessionSavedTrack, theCDPlayer.GetPlayMode());
  theSoundThread.MasterVolumeToFade(1000, kMasterFadeMs);
}

}  // namespace

bool RegisterSessionNotification(platform::HWND) { return true; }

bool UnregisterSessionNotification(platform::HWND) { return true; }

void HandleSessionChange(platform::WPARAM change) {
  switch (change) {
    case WTS_CONSOLE_CONNECT:
      SessionDisconnected = 0;
      if (SessionMuted) Unmute();
      break;
    case WTS_CONSOLE_DISCONNECT:
      SessionDisconnected = 1;
      // The guard keeps a disconnect that follows a lock from overwriting the track saved at the
      // lock.
      if (!SessionMuted) Mute();
      break;
    case WTS_SESSION_LOCK:
      if (!SessionMuted) Mute();
      break;
    case WTS_SESSION_UNLOCK:
      // An unlock while the console is still disconnected leaves the sound off until the console
      // connects again.
      if (!SessionDisconnected && SessionMuted) Unmute();
      break;
    default:
      break;
  }
}
