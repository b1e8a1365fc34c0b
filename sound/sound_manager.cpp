#include "sound/sound_manager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "sound/effect_ring.h"
#include "sound/sound_d5.h"
#include "sound/sound_device.h"
#include "sound/sound_locks.h"
#include "sound/sound_thread.h"
#include "sound/volume_curve.h"

classSoundGroup theMasterVolume;

bool classSoundGroup::RangeSet(int32_t lowest, int32_t highest) {
  std::lock_guard lock(SoundLock);
  lowestId = lowest;
  highestId = highest;
  return true;
}

int32_t classSoundGroup::VolumeSet(int32_t newVolume) {
  std::lock_guard lock(SoundLock);
  volume = newVolume;
  changed = 1;
  return volume;
}

uint8_t classSoundGroup::SilentSet(uint8_t newSilent) {
  std::lock_guard lock(SoundLock);
  silent = newSilent;
  changed = 1;
  return silent;
}

uint32_t classSoundGroup::AutomodeSkipSet(uint32_t flags) {
  std::lock_guard lock(SoundLock);
  automodeSkip = flags;
  return automodeSkip;
}

bool classSoundGroup::ChangedTake() {
  std::lock_guard lock(SoundLock);
  const bool reported = changed != 0;
  changed = 0;
  return reported;
}

classSoundManager::classSoundManager() = default;

classSoundManager::~classSoundManager() {
  Clear();
  SoundThreadManagerRemove(this);
}

classSound* classSoundManager::Find(int32_t id) {
  std::lock_guard lock(SoundLock);
  for (classSound* voice = voiceHead; voice != nullptr; voice = voice->next) {
    if (voice->id == id) return voice;
  }
  return nullptr;
}

bool classSoundManager::Remove(int32_t id) {
  std::lock_guard lock(SoundLock);
  classSound* voice = Find(id);
  if (voice == nullptr) return true;
  (voice->prev != nullptr ? voice->prev->next : voiceHead) = voice->next;
  (voice->next != nullptr ? voice->next->prev : voiceTail) = voice->prev;
  delete voice;
  return true;
}

classSound* classSoundManager::Obtain(int32_t id) {
  PurgeStopped();
  std::lock_guard lock(SoundLock);
  if (classSound* existing = Find(id)) return existing;
  if (registered == 0) {
    registered = 1;
    SoundThreadManagerAdd(this, 1);
  }
  classSound* voice = new classSoundD5;
  voice->id = id;
  voice->owner = this;
  classSound* after = voiceHead;
  while (after != nullptr && after->id <= id) after = after->next;
  voice->next = after;
  voice->prev = after != nullptr ? after->prev : voiceTail;
  (voice->prev != nullptr ? voice->prev->next : voiceHead) = voice;
  (after != nullptr ? after->prev : voiceTail) = voice;
  return voice;
}

void classSoundManager::Clear() {
  if (SoundInitialised.load() == 0) return;
  std::lock_guard lock(SoundLock);
  classSound* voice = voiceHead;
  voiceHead = nullptr;
  voiceTail = nullptr;
  while (voice != nullptr) delete std::exchange(voice, voice->next);
  SoundEffectRingClear();
}

void classSoundManager::PurgeStopped() {
  std::lock_guard lock(SoundLock);
  for (classSound* voice = voiceHead; voice != nullptr;) {
    classSound* next = voice->next;
    if (voice->deleteWhenStopped != 0 && voice->StatusGet() == 0) {
      voice->deleteWhenStopped = 0;
      Remove(voice->id);
    }
    voice = next;
  }
}

bool classSoundManager::GroupSet(int32_t group, int32_t lowest, int32_t highest) {
  std::lock_guard lock(SoundLock);
  const auto [entry, added] = groups.try_emplace(group);
  entry->second.RangeSet(lowest, highest);
  return added;
}

classSoundGroup* classSoundManager::GroupFind(int32_t group) {
  std::lock_guard lock(SoundLock);
  const auto entry = groups.find(group);
  return entry != groups.end() ? &entry->second : nullptr;
}

bool classSoundManager::InGroup(int32_t id, int32_t group) {
  std::lock_guard lock(SoundLock);
  const classSoundGroup* found = GroupFind(group);
  return found != nullptr && found->Holds(id);
}

template <typename Test>
bool classSoundManager::AnyGroupHolding(int32_t id, Test test) {
  std::lock_guard lock(SoundLock);
  return std::any_of(groups.begin(), groups.end(),
                     [&](const auto& entry) { return entry.second.Holds(id) && test(entry.second); });
}

int32_t classSoundManager::GroupVolumeOf(int32_t id) {
  std::lock_guard lock(SoundLock);
  int32_t product = 1000;
  for (const auto& [number, group] : groups) {
    if (group.Holds(id)) product = VolumeProduct(group.volume, product);
  }
  return product;
}

bool classSoundManager::IsSilent(int32_t id) {
  return AnyGroupHolding(id, [](const classSoundGroup& group) { return group.silent != 0; });
}

bool classSoundManager::AutomodeFlagTest(int32_t id) {
  return AnyGroupHolding(id, [](const classSoundGroup& group) {
    return group.automodeSkip == kGroupSkipAndVoice || (group.automodeSkip & kGroupAutomodeVoice) != 0;
  });
}

bool classSoundManager::SkipFlagTest(int32_t id) {
  return AnyGroupHolding(id, [](const classSoundGroup& group) {
    return group.automodeSkip == kGroupSkipAndVoice || (group.automodeSkip & kGroupSkip) != 0;
  });
}

bool classSoundManager::AutomodeSoundPlaying() {
  std::lock_guard lock(SoundLock);
  for (classSound* voice = voiceHead; voice != nullptr; voice = voice->next) {
    if (!IsSilent(voice->id) && AutomodeFlagTest(voice->id) && voice->StatusGet() == 1) return true;
  }
  return false;
}

bool classSoundManager::VoiceGroupsAdd(const int32_t* numbers, int32_t count) {
  std::lock_guard lock(SoundLock);
  for (int32_t i = 0; i < count; ++i) {
    // The command that lists them runs again and again; each number is kept once.
    if (std::find(voiceGroups.begin(), voiceGroups.end(), numbers[i]) == voiceGroups.end()) {
      voiceGroups.push_back(numbers[i]);
    }
  }
  return true;
}

// Nothing in the step depends on the time yet.
bool classSoundManager::Tick(uint32_t) {
  std::lock_guard lock(SoundLock);
  bool changed = theMasterVolume.ChangedTake();
  for (auto& [number, group] : groups) changed = group.ChangedTake() || changed;
  for (classSound* voice = voiceHead; voice != nullptr; voice = voice->next) {
    if (voice->startPending != 0) {
      voice->DeviceCheck();
      voice->startPending = 0;
    }
    if (voice->streaming != 0) voice->StreamUpdate();
  }
  if (!changed) return true;
  for (classSound* voice = voiceHead; voice != nullptr; voice = voice->next) {
    if (voice->StatusGet() != 0) voice->VolumeApply();
  }
  return true;
}
