#include "sound/effect_ring.h"

#include <mutex>
#include <utility>

#include "sound/sound_d5.h"
#include "sound/sound_locks.h"
#include "sound/sound_manager.h"

classSoundEffectRing::classSoundEffectRing() = default;
classSoundEffectRing::~classSoundEffectRing() = default;

uint32_t SoundEffectPlay(classSoundManager& manager, int32_t id) {
  auto effect = std::make_unique<classSoundD5>();
  {
    std::lock_guard lock(SoundLock);
    classSound* templateVoice = manager.Find(id);
    if (templateVoice == nullptr) return 0;
    effect->id = templateVoice->id;
    effect->owner = templateVoice->owner;
    effect->SourcesSet(templateVoice->SourceNamesGet().c_str());
  }
  // No other thread knows the voice before it takes its slot.
  effect->Play(0);
  std::lock_guard lock(SoundLock);
  // What the mixer's step does after a Play; it never steps these voices.
  effect->DeviceCheck();
  effect->startPending = 0;
  theSoundEffectRing.voices[theSoundEffectRing.next] = std::move(effect);
  theSoundEffectRing.next = (theSoundEffectRing.next + 1) % classSoundEffectRing::kVoiceCount;
  return 0;
}

void SoundEffectRingClear() {
  std::lock_guard lock(SoundLock);
  for (std::unique_ptr<classSoundD5>& voice : theSoundEffectRing.voices) voice.reset();
}
