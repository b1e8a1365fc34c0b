#pragma once

// The ten effect voices of the input areas' hover and decide sounds. They belong to no
// manager's list: the mixer thread does not step them, and their volume is set once, as
// they start. Up to ten overlap; the eleventh cuts off the oldest.

#include <cstdint>
#include <memory>

class classSound;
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

// Plays the template's files once on the next effect voice, scaled by the template's
// groups and the master volume. Under SoundLock; 0.
uint32_t SoundEffectPlay(classSound* templateVoice);
// Destroys the effect voices; the next index stays.
void SoundEffectRingClear();
