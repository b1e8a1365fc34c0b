#pragma once

// The ten effect voices of the input areas' hover and decide sounds. They belong to no
// manager's list: the mixer thread does not step them, and their volume is set once, as
// they start. Up to ten overlap; the eleventh cuts off the oldest.

#include <cstdint>
#include <memory>

class classSoundManager;
class classSoundD5;

struct classSoundEffectRing {
  static constexpr uint32_t kVoiceCount = 10;

  classSoundEffectRing();
  ~classSoundEffectRing();

  // Null until first used.
  std::unique_ptr<classSoundD5> voices[kVoiceCount];
  uint32_t next = 0;
};

// Defined with the other long-lived objects.
extern classSoundEffectRing theSoundEffectRing;

// Plays the files of the manager's voice of the id once on the next effect voice, scaled
// by the voice's groups and the master volume; nothing without the voice. The files are
// read and decoded outside SoundLock, unless the caller holds it. 0.
uint32_t SoundEffectPlay(classSoundManager& manager, int32_t id);
// Destroys the effect voices; the next index stays.
void SoundEffectRingClear();
