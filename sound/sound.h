#pragma once

// A voice: one playlist of sound files played through one device buffer, either static
// (the whole playlist decoded into the buffer) or streamed (a ring that the mixer thread
// refills while the playlist is decoded). classSound holds what does not depend on the
// device; classSoundD5 (sound_d5.h) is the device side. Voices are made and owned by
// the sound manager. Every operation takes SoundLock itself where it touches state that
// the mixer thread or another thread shares.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/sound_source.h"

class classSoundManager;

// StatusGet.
constexpr int32_t kSoundStopped = 0;
constexpr int32_t kSoundPlayingOnce = 1;
constexpr int32_t kSoundLooping = 2;

class classSound {
 public:
  classSound();
  virtual ~classSound();
  classSound(const classSound&) = delete;
  classSound& operator=(const classSound&) = delete;

  // Frees the buffers and the playlist and clears everything but the id, the owner and
  // the volume.
  virtual bool Release() = 0;
  // Sets the playlist and builds the static buffer at once.
  virtual bool Load(const char* names) = 0;
  // Starts from where the voice stopped, looping or not.
  virtual bool Play(uint8_t loopArg) = 0;
  // Changes nothing while the voice plays; a negative loop start counts as 0.
  virtual bool StreamSet(uint8_t enable, int32_t newLoopStart) = 0;
  // Whether there is a device.
  virtual bool DeviceCheck() = 0;
  // Ends a running fade too.
  virtual bool Stop() = 0;
  // Fades out over ms and stops, the caller sleeping meanwhile (in steps, leaving early
  // when the game is asked to leave what it waits for); ms <= 0 stops at once.
  virtual bool StopToFade(int32_t ms) = 0;
  virtual bool Pause() = 0;
  // kSoundStopped, kSoundPlayingOnce or kSoundLooping.
  virtual int32_t StatusGet() = 0;
  // One streaming step of the mixer thread; false when the voice does not stream.
  virtual bool StreamUpdate();
  // Gives the device buffer the volume the voice should have now.
  virtual void VolumeApply() = 0;

  // Fades: the mixer thread steps them (FadeStep). ms <= 0 takes the whole way in one
  // step. FadeOutStop gives the voice its volume back once it has stopped;
  // FadeOutDelete leaves it marked deleteWhenStopped.
  void VolumeToFade(int32_t target, int32_t ms);
  void FadeOutStop(int32_t ms);
  void FadeOutDelete(int32_t ms);
  // One mixer step: the stream's refill first, then the fade; whether the volume moved.
  // A fade lands on its target and completes (the stop) one step later.
  bool FadeStep(uint32_t elapsedMs);

  // The audible volume for the own volume given: master x groups x own, truncated at
  // each step; 0 when a group mutes the id.
  int32_t EffectiveVolume(int32_t ownVolume);
  // Releases the voice, then one source per TAB-separated name (a TAB that is the
  // second byte of a double-byte character does not separate).
  bool SourcesSet(const char* names);
  // The names joined with one TAB between two.
  std::string SourceNamesGet();

  int32_t id = 0;
  classSoundManager* owner = nullptr;
  classSound* prev = nullptr;
  classSound* next = nullptr;
  uint8_t playing = 0;
  // Static: the buffer loops. Streamed: the playlist goes back to loopStart after its
  // last source.
  uint8_t loop = 0;
  int32_t volume = 1000;
  int32_t loopStart = 0;
  uint8_t deleteWhenStopped = 0;
  double fadeStep = 0.0;
  int32_t fadeTarget = 0;
  // Where the fade is; volume is its truncation.
  double fadeVolume = 0.0;
  uint8_t stopAfterFade = 0;
  int32_t savedVolume = 1000;
  uint8_t streaming = 0;
  std::vector<uint8_t> chunk;
  uint8_t chunkPending = 0;
  // Set by Play; the mixer's next step clears it, and meanwhile the voice counts as
  // playing.
  uint8_t startPending = 0;
  std::vector<std::unique_ptr<classSoundSource>> sources;
};
