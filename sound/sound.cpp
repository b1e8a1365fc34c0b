/*
 * Holds the device-independent parts of a voice: volume fades stepped by the mixer thread, the
 * audible volume through the manager's groups and the master volume, and the playlist's source
 * names. Each entry point takes SoundLock. A fade set by VolumeToFade moves fadeVolume toward
 * fadeTarget in FadeStep; FadeOutStop and FadeOutDelete add a stop at its end.
 */
#include "sound/sound.h"

#include <mutex>

#include "shell/shared_helpers.h"
#include "sound/sound_locks.h"
#include "sound/sound_manager.h"
#include "sound/volume_curve.h"

classSound::classSound() = default;

classSound::~classSound() = default;

bool classSound::StreamUpdate() { return false; }

void classSound::VolumeToFade(int32_t target, int32_t ms) {
  std::lock_guard lock(SoundLock);
  fadeTarget = target;
  // The step is taken from the current volume and fadeVolume restarts there, so a new fade
  // replaces a running one.
  fadeStep = FadeStepOver(volume, target, ms);
  fadeVolume = volume;
}

void classSound::FadeOutStop(int32_t ms) {
  std::lock_guard lock(SoundLock);
  // Saved before the fade so FadeStep can give it back after the stop.
  savedVolume = volume;
  VolumeToFade(0, ms);
  stopAfterFade = 1;
}

void classSound::FadeOutDelete(int32_t ms) {
  std::lock_guard lock(SoundLock);
  VolumeToFade(0, ms);
  stopAfterFade = 1;
  deleteWhenStopped = 1;
}

bool classSound::FadeStep(uint32_t elapsedMs) {
  std::lock_guard lock(SoundLock);
  if (streaming != 0) StreamUpdate();
  // A fade out from volume 0 has no step, but still has its stop to make.
  if (fadeStep == 0.0 && stopAfterFade == 0) return false;
  // While the fade has not reached its target this moves it and reports true.
  if (FadeStepVolume(fadeVolume, volume, fadeStep, fadeTarget, elapsedMs)) return true;
  volume = fadeTarget;
  VolumeApply();
  fadeStep = 0.0;
  if (stopAfterFade != 0) {
    stopAfterFade = 0;
    // Stop clears the mark, but a voice faded out to be deleted is deleted still.
    const uint8_t deleting = deleteWhenStopped;
    Stop();
    deleteWhenStopped = deleting;
    volume = savedVolume;
  }
  return true;
}

int32_t classSound::EffectiveVolume(int32_t ownVolume) {
  const int32_t groupVolume = owner != nullptr ? owner->GroupVolumeOf(id) : 1000;
  const int32_t scaled = VolumeProduct(VolumeProduct(groupVolume, theMasterVolume.volume), ownVolume);
  // A muted id gives 0 whatever the product is.
  return owner != nullptr && owner->IsSilent(id) ? 0 : scaled;
}

bool classSound::SourcesSet(const char* names) {
  std::lock_guard lock(SoundLock);
  Release();
  for (uint32_t field = 0;; ++field) {
    // With no buffer this gives the field's size including its terminating zero, or 0 when there
    // is no such field; the resize drops the zero.
    const uint32_t length = GetDelimitedField(names, nullptr, 0, '\t', field);
    if (length == 0) break;
    std::string name(length, '\0');
    GetDelimitedField(names, name.data(), name.size(), '\t', field);
    name.resize(length - 1);
    sources.push_back(std::make_unique<classSoundSource>(name.c_str()));
  }
  return true;
}

std::string classSound::SourceNamesGet() {
  std::lock_guard lock(SoundLock);
  std::string names;
  for (const std::unique_ptr<classSoundSource>& source : sources) {
    // Compares addresses to put a TAB before every name but the first.
    if (&source != &sources.front()) names += '\t';
    names += source->name;
  }
  return names;
}
