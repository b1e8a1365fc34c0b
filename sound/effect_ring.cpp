#include "sound/effect_ring.h"

#include <mutex>

#include "sound/sound_d5.h"
#include "sound/sound_locks.h"

classSoundEffectRing::classSoundEffectRing() = default;
classSoundEffectRing::~classSoundEffectRing() = default;

uint32_t SoundEffectPlay(classSound* templateVoice) {
  if (templateVoice == nullptr) return 0;
  std::lock_guard lock(SoundLock);
  std::unique_ptr<classSoundD5>& slot = theSoundEffectRing.voices[theSoundEffectRing.next];
  if (!slot) slot = std::make_unique<classSoundD5>();
  slot->id = templateVoice->id;
  slot->owner = templateVoice->owner;
  slot->SourcesSet(templateVoice->SourceNamesGet().c_str());
  slot->Play(0);
  // What the mixer's step does after a Play; it never steps these voices.
  slot->DeviceCheck();
  slot->startPending = 0;
  theSoundEffectRing.next = (theSoundEffectRing.next + 1) % classSoundEffectRing::kVoiceCount;
  return 0;
}

void SoundEffectRingClear() {
  std::lock_guard lock(SoundLock);
  for (std::unique_ptr<classSoundD5>& voice : theSoundEffectRing.voices) voice.reset();
}
