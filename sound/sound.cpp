#include "sound/sound.h"

#include <mutex>

#include "shell/shared_helpers.h"
#include "sound/sound_locks.h"
#include "sound/sound_manager.h"
#include "sound/volume_curve.h"

classSound::classSound() = default;

classSound::~classSound() = default;

bool classSound::StreamUpdate() { return false; }

int32_t classSound::EffectiveVolume(int32_t ownVolume) {
  const int32_t groupVolume = owner != nullptr ? owner->GroupVolumeOf(id) : 1000;
  const int32_t scaled = VolumeProduct(VolumeProduct(groupVolume, theMasterVolume.volume), ownVolume);
  return owner != nullptr && owner->IsSilent(id) ? 0 : scaled;
}

bool classSound::SourcesSet(const char* names) {
  std::lock_guard lock(SoundLock);
  Release();
  for (uint32_t field = 0;; ++field) {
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
    if (&source != &sources.front()) names += '\t';
    names += source->name;
  }
  return names;
}
