#pragma once

// The CD-audio player's state. No CD audio is played: the player keeps exactly what the
// scripts asked for (the track, the play mode, the mute flag, the chosen drive) and
// answers from it, and its worker thread, which would play, is never started. Game
// thread (commands, loads) and UI thread (the session's mute) both use it; one lock
// around each operation.

#include <atomic>
#include <cstdint>
#include <string>

#include "shell/worker_thread.h"

class classCDPlayer : public classThread {
 public:
  classCDPlayer() = default;
  // Shutdown, then the holder's clean-up.
  ~classCDPlayer();

  // Nothing when the track is already the requested one, not even the mode; else both.
  bool Play(int32_t newTrack, uint32_t mode);
  bool Stop();
  // Stop; the commands use it while skipping.
  bool StopAndForget();
  uint32_t GetPlayMode();
  void SetPlayMode(uint32_t mode);
  // For which 1 or 2 the milliseconds since the track started; 0 while it has not
  // started, which is always, and for any other which.
  uint32_t GetElapsed(uint32_t which);
  // On: only the flag. Off: a looping track is requested again, anything else stopped.
  void SetSilent(uint8_t on);
  // The first optical drive whose shown name begins with the name (Shift-JIS, ASCII
  // letters folded) becomes theCDDriveRoot. False, the root kept, when none does.
  bool FindDriveByVolumeName(const char* name);
  // Would stop the worker's playing; there is none to stop. False.
  bool MciStop();
  // Stops the worker when one runs; none ever does.
  void Shutdown();

  int32_t Track();
  uint8_t Silent();

  // The requested track, 0 = none.
  int32_t track = 0;
  uint8_t silent = 0;
};

// The play mode (1 loops the track), the chosen drive's root (empty: none) and the
// time the track started (always 0: none is played).
extern std::atomic<uint32_t> theCDPlayMode;
extern std::string theCDDriveRoot;
extern std::atomic<uint32_t> theCDStartTime;

// Global object 2.
extern classCDPlayer theCDPlayer;
