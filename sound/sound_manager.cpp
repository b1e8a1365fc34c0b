/*
 * Keeps a manager's voices in a doubly linked list sorted by id, together with the numbered groups
 * that scale their volumes and the master volume. Tick moves all of their fades on by the elapsed
 * milliseconds. While a once-playing voice of a listed voice group sounds, Tick ducks the
 * restrained groups. It then steps the master, every group and every voice, and reapplies the
 * volume of each voice that is not stopped whenever anything changed. Everything runs under
 * SoundLock, which is re-entrant, so methods that call one another lock again freely.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "sound/effect_ring.h"
#include "sound/midi.h"
#include "sound/sound.h"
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

namespace {

// The volume at a fade's position, truncated. The sum of the steps may miss a whole
// number it has in fact reached by a rounding error; truncating that would cost a step.
int32_t VolumeAt(double position) {
  // For example, 499.9999999 lies within the margin of 500 and gives 500, while 499.6 truncates to
  // 499.
  constexpr double kRoundingError = 1e-6;
  const double nearest = std::round(position);
  return static_cast<int32_t>(std::abs(position - nearest) < kRoundingError ? nearest : std::trunc(position));
}

// The volume after one step of a fade: its position moved on, truncated, and never past
// the target. Nothing when the volume has reached the target already.
std::optional<int32_t> FadeMove(double& position, int32_t volume, double step, int32_t target,
                                uint32_t elapsedMs) {
  // The fade still has way to go in its own direction; a zero step never does.
  const bool before = step > 0 ? target > volume : step < 0 && target < volume;
  if (!before) return std::nullopt;
  // A volume set by other means while the fade runs is where it goes on from.
  if (VolumeAt(position) != volume) position = volume;
  position += static_cast<double>(elapsedMs) * step;
  const int32_t moved = VolumeAt(position);
  // Clamped so the fade cannot overshoot: volume 990, a step of 0.05 per ms and 300 ms elapsed put
  // the position at 1005, which gives 1000 for a target of 1000.
  return step > 0 ? std::min(moved, target) : std::max(moved, target);
}

}  // namespace

// Gives volume units per millisecond: from 1000 to 200 over 200 ms gives -4. A ms of zero or less
// gives the whole difference, so a step of 1 ms or more reaches the target at once.
double FadeStepOver(int32_t from, int32_t target, int32_t ms) {
  const double difference = static_cast<double>(target) - static_cast<double>(from);
  return ms > 0 ? difference / ms : difference;
}

// Returns false, with volume untouched, once the target has already been reached.
bool FadeStepVolume(double& position, int32_t& volume, double step, int32_t target, uint32_t elapsedMs) {
  const std::optional<int32_t> moved = FadeMove(position, volume, step, target, elapsedMs);
  if (moved) volume = *moved;
  return moved.has_value();
}

int32_t classSoundGroup::VolumeSet(int32_t newVolume) {
  std::lock_guard lock(SoundLock);
  // Setting a volume outright cancels any fade; changed makes the next FadeStep report it.
  fadeStep = 0.0;
  fadeTarget = 0;
  volume = newVolume;
  changed = 1;
  return volume;
}

uint8_t classSoundGroup::SilentSet(uint8_t newSilent) {
  std::lock_guard lock(SoundLock);
  // The volume stays where the fade had brought it.
  fadeStep = 0.0;
  fadeTarget = 0;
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
  // The flag is read and cleared together, so each change is reported only once.
  const bool reported = changed != 0;
  changed = 0;
  return reported;
}

void classSoundGroup::VolumeToFade(int32_t target, int32_t ms) {
  std::lock_guard lock(SoundLock);
  // A silent group jumps straight to the target, without a fade and without flagging a change.
  if (silent != 0) {
    volume = target;
    return;
  }
  fadeTarget = target;
  fadeStep = FadeStepOver(volume, target, ms);
  fadeVolume = volume;
}

bool classSoundGroup::FadeStep(uint32_t elapsedMs) {
  std::lock_guard lock(SoundLock);
  const bool reported = ChangedTake();
  // With no fade running, only a change made by other means is reported.
  if (fadeStep == 0.0) return reported;
  // When the target has been reached, the fade ends with the volume exactly on the target; the
  // step still counts as a change.
  if (!FadeStepVolume(fadeVolume, volume, fadeStep, fadeTarget, elapsedMs)) {
    fadeStep = 0.0;
    volume = fadeTarget;
  }
  return true;
}

classSoundManager::classSoundManager() = default;

classSoundManager::~classSoundManager() {
  // Frees every voice before the manager leaves the sound thread's list.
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

bool classSoundManager::PlayOnce(int32_t id) {
  // Every voice of the list is made by Obtain.
  const auto voiceOf = [this, id] { return static_cast<classSoundD5*>(Find(id)); };
  // The playlist is read outside the lock. The voice is then looked up again, because it may have
  // been removed meanwhile.
  classSoundD5::PlaylistPrepare(voiceOf);
  std::lock_guard lock(SoundLock);
  classSoundD5* voice = voiceOf();
  return voice != nullptr && voice->Play(0);
}

bool classSoundManager::Remove(int32_t id) {
  std::lock_guard lock(SoundLock);
  classSound* voice = Find(id);
  // An id with no voice counts as removed.
  if (voice == nullptr) return true;
  (voice->prev != nullptr ? voice->prev->next : voiceHead) = voice->next;
  (voice->next != nullptr ? voice->next->prev : voiceTail) = voice->prev;
  delete voice;
  return true;
}

classSound* classSoundManager::Obtain(int32_t id) {
  // Voices flagged for deletion that have stopped are purged first, so the list does not keep
  // growing with finished sounds.
  PurgeStopped();
  std::lock_guard lock(SoundLock);
  if (classSound* existing = Find(id)) return existing;
  if (registered == 0) {
    registered = 1;
    // The manager registers with the sound thread once, on its first voice.
    SoundThreadManagerAdd(this, 1);
  }
  classSound* voice = new classSoundD5;
  voice->id = id;
  voice->owner = this;
  // The new voice goes after every voice whose id is at most its own, which keeps the list
  // ascending. With ids 3, 5 and 8, a new 6 lands between 5 and 8.
  classSound* after = voiceHead;
  while (after != nullptr && after->id <= id) after = after->next;
  voice->next = after;
  voice->prev = after != nullptr ? after->prev : voiceTail;
  (voice->prev != nullptr ? voice->prev->next : voiceHead) = voice;
  (after != nullptr ? after->prev : voiceTail) = voice;
  return voice;
}

void classSoundManager::Clear() {
  // Before SoundSystemInit has run, this does nothing.
  if (SoundInitialised.load() == 0) return;
  std::lock_guard lock(SoundLock);
  // The list is detached first; each voice is then deleted after its next pointer has been taken.
  classSound* voice = voiceHead;
  voiceHead = nullptr;
  voiceTail = nullptr;
  while (voice != nullptr) delete std::exchange(voice, voice->next);
  SoundEffectRingClear();
}

void classSoundManager::PurgeStopped() {
  std::lock_guard lock(SoundLock);
  for (classSound* voice = voiceHead; voice != nullptr;) {
    // The next voice is saved because Remove deletes this one.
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
  // An existing group keeps its volume and fade and only gets the new range; the result is true
  // only for a new group number.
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
  // Every group holding the id folds its volume in through VolumeProduct, starting from 1000; an
  // id in no group gets 1000.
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
    // A group counts when its flags equal kGroupSkipAndVoice exactly or include the
    // kGroupAutomodeVoice bit.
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

void classSoundManager::AutomodeSoundsFadeOut(uint32_t ms) {
  std::lock_guard lock(SoundLock);
  for (classSound* voice = voiceHead; voice != nullptr; voice = voice->next) {
    // Only voices playing once fade; looping ones keep playing.
    if (voice->StatusGet() == kSoundPlayingOnce && AutomodeFlagTest(voice->id)) {
      voice->FadeOutStop(static_cast<int32_t>(ms));
    }
  }
}

void classSoundManager::FadeOutDeleteAll(int32_t ms) {
  std::lock_guard lock(SoundLock);
  for (classSound* voice = voiceHead; voice != nullptr; voice = voice->next) voice->FadeOutDelete(ms);
}

void classSoundManager::RemoveAll() {
  std::lock_guard lock(SoundLock);
  while (voiceHead != nullptr) Remove(voiceHead->id);
}

bool classSoundManager::VoiceGroupsAdd(const int32_t* numbers, int32_t count) {
  std::lock_guard lock(SoundLock);
  // A count of zero or less adds nothing.
  for (int32_t i = 0; i < count; ++i) {
    // The command that lists them runs again and again; each number is kept once.
    if (std::find(voiceGroups.begin(), voiceGroups.end(), numbers[i]) == voiceGroups.end()) {
      voiceGroups.push_back(numbers[i]);
    }
  }
  return true;
}

void classSoundManager::RestrainSet(int32_t volume, const std::vector<int32_t>* targets) {
  std::lock_guard lock(SoundLock);
  restrainVolume = volume;
  // A null list keeps the previous targets and changes only the volume.
  if (targets != nullptr) restrainTargets = *targets;
}

// Takes no lock itself and runs under Tick's. Speaking means some voice that is not looping is
// playing once and belongs to one of the voice groups.
void classSoundManager::Duck() {
  constexpr int32_t kDuckMs = 200;
  constexpr int32_t kReturnMs = 500;
  bool speaking = false;
  for (classSound* voice = voiceHead; voice != nullptr && !speaking; voice = voice->next) {
    if (voice->loop != 0 || voice->StatusGet() != kSoundPlayingOnce) continue;
    speaking = std::any_of(voiceGroups.begin(), voiceGroups.end(),
                           [&](int32_t group) { return InGroup(voice->id, group); });
  }
  for (const int32_t number : restrainTargets) {
    classSoundGroup* group = GroupFind(number);
    // A group already fading is skipped, so a fade is not restarted on every tick.
    if (group == nullptr || group->Fading()) continue;
    if (speaking && group->volume != restrainVolume) group->VolumeToFade(restrainVolume, kDuckMs);
    if (!speaking && group->volume != 1000) group->VolumeToFade(1000, kReturnMs);
  }
}

bool MasterFadeStep(uint32_t elapsedMs) {
  const bool changed = theMasterVolume.FadeStep(elapsedMs);
  // The music leaves by the same device and follows the master volume too.
  if (changed) MidiVolumeApply(theMasterVolume.volume);
  return changed;
}

bool classSoundManager::Tick(uint32_t elapsedMs) {
  std::lock_guard lock(SoundLock);
  // A restrain volume of 1000 means no ducking.
  if (restrainVolume != 1000) Duck();
  bool changed = MasterFadeStep(elapsedMs);
  // The step is written before the or, so every group steps even after an earlier one has reported
  // a change.
  for (auto& [number, group] : groups) changed = group.FadeStep(elapsedMs) || changed;
  for (classSound* voice = voiceHead; voice != nullptr; voice = voice->next) {
    // A voice started since the last tick has its pending start cleared here; from then on,
    // StatusGet reads the buffer's own status.
    if (voice->startPending != 0) {
      voice->DeviceCheck();
      voice->startPending = 0;
    }
    changed = voice->FadeStep(elapsedMs) || changed;
  }
  // Nothing changed, so no voice's device volume needs reapplying.
  if (!changed) return true;
  for (classSound* voice = voiceHead; voice != nullptr; voice = voice->next) {
    if (voice->StatusGet() != kSoundStopped) voice->VolumeApply();
  }
  return true;
}
