/*
 * Script commands that load, play, stop, fade and query voices in the engine's sound manager,
 * keyed by the integer id in the first argument, and that read or set group volume, mute and
 * automode-skip values. Loading with a file name always goes through NewVoice, which removes any
 * voice of that id and creates a fresh one under SoundLock. Playing once with a file also fades
 * automode sounds, pauses before replacing a sounding voice, holds back the start while skipping
 * and adds the voice's files to the backlog. The group commands share GroupSetting and
 * GroupReading. Per-voice muting uses a private group whose number SilentGroupOf derives from the
 * voice id.
 */
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "script/commands/commands.h"
#include "script/skipping.h"
#include "script/text_output.h"
#include "shell/system_data.h"
#include "sound/sound.h"
#include "sound/sound_locks.h"
#include "sound/sound_manager.h"

namespace {

// Fade used by FadeMs when the optional fade argument is absent.
constexpr int32_t kDefaultFadeMs = 1000;
// Fixed fade that SoundStopALL gives every voice that is not stopped.
constexpr int32_t kStopAllFadeMs = 500;
// Fade given to automode sounds when an automode voice starts right after a passed key wait.
constexpr uint32_t kAutomodeFadeMs = 100;
// Pause taken before a still-sounding voice of the same id is replaced.
constexpr uint32_t kReplacePauseMs = 100;
// Poll interval of SoundPlayWait.
constexpr uint32_t kPlayWaitStepMs = 100;

// Null when no voice has that id; callers check before use.
classSound* VoiceOf(ScriptEngine& engine, const CommandArguments& arguments) {
  return engine.soundManager.Find(arguments.Int(0));
}

classSoundGroup* GroupOf(ScriptEngine& engine, const CommandArguments& arguments) {
  return engine.soundManager.GroupFind(arguments.Int(0));
}

// The argument at index at when it is present, else 1000. For example, with two arguments and at
// 1, argument 1 is used; with one argument, the result is 1000.
int32_t FadeMs(const CommandArguments& arguments, uint32_t at) {
  return arguments.count > at ? arguments.Int(at) : kDefaultFadeMs;
}

// The voice of the id, new, with the playlist given.
classSound* NewVoice(ScriptEngine& engine, int32_t id, const char* names) {
  // Removal and creation happen under one lock, so another holder of SoundLock never sees the id
  // between the old voice and the new one.
  std::lock_guard lock(SoundLock);
  engine.soundManager.Remove(id);
  classSound* voice = engine.soundManager.Obtain(id);
  voice->SourcesSet(names);
  return voice;
}

// The private group of SoundSilentSet: -id, wrapping at the lowest id.
int32_t SilentGroupOf(int32_t id) { return static_cast<int32_t>(0u - static_cast<uint32_t>(id)); }

// While skipping, SoundPlay starts no voice of a skip group; a press waiting to be taken
// does not count, as it is taken by the next wait.
bool PlaySuppressed(ScriptEngine& engine, int32_t id) {
  // The skip flag of the id is tested first, so the skipping mode is consulted only for voices in
  // a skip group.
  return engine.soundManager.SkipFlagTest(id) && IsSkippingByMode(engine);
}

// The voice's files join the voice text of the next backlog page.
void RecordInHistory(ScriptEngine& engine, int32_t id, classSound& voice) {
  // Voices started from a system script are never recorded; with no frame at all, recording goes
  // ahead.
  if (engine.frameTop != nullptr && engine.frameTop->systemScript != 0) return;
  bool inHistoryGroup = false;
  // The voice counts if it belongs to any listed group. For example, it counts when it belongs to
  // the second group only. The loop keeps running after a match, but the result does not change.
  for (const int32_t group : engine.history.voiceGroups) {
    inHistoryGroup = inHistoryGroup || engine.soundManager.InGroup(id, group);
  }
  if (!inHistoryGroup) return;
  std::string& text = engine.history.pendingVoiceText;
  // A tab separates these names from those of earlier voices on the same page.
  if (!text.empty()) text += '\t';
  text += voice.SourceNamesGet();
}

void PlayOnceWithFile(ScriptEngine& engine, int32_t id, const char* names, bool suppressed) {
  classSoundManager& manager = engine.soundManager;
  // For an automode voice, sounds fade only when keyWaitPassed is exactly 1. The flag is reset
  // either way, so a second automode voice does not fade them again until a new key wait sets it.
  if (manager.AutomodeFlagTest(id)) {
    if (engine.keyWaitPassed == 1) manager.AutomodeSoundsFadeOut(kAutomodeFadeMs);
    engine.keyWaitPassed = 0;
  }
  // The pause happens only when a voice of this id exists and is not stopped.
  if (classSound* playing = manager.Find(id); playing != nullptr && playing->StatusGet() != kSoundStopped) {
    platform::Sleep(kReplacePauseMs);
  }
  // The voice is replaced even when its start is held back, so the new file list is loaded and
  // recorded without being heard.
  classSound* voice = NewVoice(engine, id, names);
  // Unlocked: a stream's start waits for the mixer thread.
  if (!suppressed) voice->Play(0);
  // Recording does not depend on suppression, so the backlog gets the files of a skipped voice
  // too.
  RecordInHistory(engine, id, *voice);
}

// No result with one argument or two; nothing with other counts.
void SoundPlay(ScriptEngine& engine, const CommandArguments& arguments) {
  // With one argument, the existing voice is replayed. With two, the voice is reloaded from the
  // file and played once.
  const int32_t id = arguments.Int(0);
  if (arguments.count == 1) {
    classSound* voice = engine.soundManager.Find(id);
    // A missing id does nothing.
    if (voice != nullptr && !PlaySuppressed(engine, id)) voice->Play(0);
  } else if (arguments.count == 2) {
    PlayOnceWithFile(engine, id, arguments.Text(1), PlaySuppressed(engine, id));
  }
}

// Reads with one argument, sets with two; the group's value afterwards, 0 without it.
// Nothing with other counts.
template <typename Read, typename Write>
CommandResult GroupSetting(ScriptEngine& engine, const CommandArguments& arguments, Read read, Write write) {
  // Outside one or two arguments, the result is nothing rather than 0.
  if (!CountBetween(arguments, 1, 2)) return nullptr;
  classSoundGroup* group = GroupOf(engine, arguments);
  // A missing group gives 0 and nothing is written.
  if (group == nullptr) return IntegerResult(0);
  if (arguments.count == 2) write(*group, arguments.Int(1));
  // The value is read after any write, so the result is what the group holds, not the argument as
  // given.
  return IntegerResult(static_cast<int32_t>(read(*group)));
}

template <typename Read>
CommandResult GroupReading(ScriptEngine& engine, const CommandArguments& arguments, Read read) {
  // Exactly one argument, the group number.
  if (arguments.count != 1) return nullptr;
  classSoundGroup* group = GroupOf(engine, arguments);
  if (group == nullptr) return IntegerResult(0);
  return IntegerResult(static_cast<int32_t>(read(*group)));
}

}  // namespace

CommandResult CommandSoundLoad(ScriptEngine& engine, const CommandArguments& arguments) {
  // The voice is replaced without playing. Counts other than two are ignored.
  if (arguments.count == 2) NewVoice(engine, arguments.Int(0), arguments.Text(1));
  return nullptr;
}

CommandResult CommandSoundLoadStream(ScriptEngine& engine, const CommandArguments& arguments) {
  // The third argument goes to StreamSet as its second value; fewer than two arguments do nothing.
  if (arguments.count < 2) return nullptr;
  std::lock_guard lock(SoundLock);
  NewVoice(engine, arguments.Int(0), arguments.Text(1))->StreamSet(1, arguments.Int(2));
  return nullptr;
}

CommandResult CommandSoundDelete(ScriptEngine& engine, const CommandArguments& arguments) {
  // The voice is removed at once, with no fade.
  if (arguments.count == 1) engine.soundManager.Remove(arguments.Int(0));
  return nullptr;
}

CommandResult CommandSoundDeleteToFade(ScriptEngine& engine, const CommandArguments& arguments) {
  if (!CountBetween(arguments, 1, 2)) return nullptr;
  // The voice fades over the given or default time and is then deleted.
  if (classSound* voice = VoiceOf(engine, arguments)) voice->FadeOutDelete(FadeMs(arguments, 1));
  return nullptr;
}

CommandResult CommandSoundPlayLoop(ScriptEngine& engine, const CommandArguments& arguments) {
  if (!CountBetween(arguments, 1, 2)) return nullptr;
  // Two arguments replace the voice with the file before looping it. One argument loops the
  // existing voice, if any.
  classSound* voice = arguments.count == 2 ? NewVoice(engine, arguments.Int(0), arguments.Text(1))
                                           : VoiceOf(engine, arguments);
  if (voice != nullptr) voice->Play(1);
  return nullptr;
}

CommandResult CommandSoundPlay(ScriptEngine& engine, const CommandArguments& arguments) {
  SoundPlay(engine, arguments);
  return nullptr;
}

CommandResult CommandSoundPlayOneOnly(ScriptEngine& engine, const CommandArguments& arguments) {
  // The count is checked here because SoundPlay itself would accept two arguments without this
  // bound.
  if (!CountBetween(arguments, 1, 2)) return nullptr;
  SoundPlay(engine, arguments);
  std::lock_guard lock(SoundLock);
  // The voice is looked up again after SoundPlay, which may have replaced it. It is then marked to
  // be deleted once it stops.
  if (classSound* voice = VoiceOf(engine, arguments)) voice->deleteWhenStopped = 1;
  return nullptr;
}

CommandResult CommandSoundStop(ScriptEngine& engine, const CommandArguments& arguments) {
  classSound* voice = VoiceOf(engine, arguments);
  // The lookup comes before the count check; either failure returns nothing.
  if (voice == nullptr || !CountBetween(arguments, 1, 2)) return nullptr;
  // While skipping, the voice stops with no fade.
  voice->StopToFade(IsSkipping(engine) ? 0 : FadeMs(arguments, 1));
  return nullptr;
}

CommandResult CommandSoundStopToFade(ScriptEngine& engine, const CommandArguments& arguments) {
  if (!CountBetween(arguments, 1, 2)) return nullptr;
  if (classSound* voice = VoiceOf(engine, arguments)) voice->FadeOutStop(FadeMs(arguments, 1));
  return nullptr;
}

CommandResult CommandSoundLoopSet(ScriptEngine& engine, const CommandArguments& arguments) {
  std::lock_guard lock(SoundLock);
  classSound* voice = VoiceOf(engine, arguments);
  // Any nonzero value stores 1.
  if (voice != nullptr && arguments.count == 2) voice->loop = arguments.Int(1) != 0 ? 1 : 0;
  return nullptr;
}

CommandResult CommandSoundLoopGet(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 1) return nullptr;
  const classSound* voice = VoiceOf(engine, arguments);
  // A missing voice reads as 0.
  return IntegerResult(voice != nullptr && voice->loop != 0 ? 1 : 0);
}

CommandResult CommandSoundVolume(ScriptEngine& engine, const CommandArguments& arguments) {
  std::lock_guard lock(SoundLock);
  classSound* voice = VoiceOf(engine, arguments);
  // A missing voice or a count other than two gives 0. Otherwise the result is the stored volume
  // after it is applied.
  if (voice == nullptr || arguments.count != 2) return IntegerResult(0);
  voice->volume = arguments.Int(1);
  voice->VolumeApply();
  return IntegerResult(voice->volume);
}

CommandResult CommandSoundVolumeToFade(ScriptEngine& engine, const CommandArguments& arguments) {
  classSound* voice = VoiceOf(engine, arguments);
  // Two or more arguments: the target volume, then an optional fade time, 1000 by default.
  if (voice != nullptr && arguments.count >= 2) voice->VolumeToFade(arguments.Int(1), FadeMs(arguments, 2));
  return nullptr;
}

CommandResult CommandSoundStopALL(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 0) return nullptr;
  std::lock_guard lock(SoundLock);
  // The manager's linked voice list is walked under SoundLock, and stopped voices are skipped.
  for (classSound* voice = engine.soundManager.voiceHead; voice != nullptr; voice = voice->next) {
    if (voice->StatusGet() != kSoundStopped) voice->FadeOutStop(kStopAllFadeMs);
  }
  return nullptr;
}

CommandResult CommandSoundPlayWait(ScriptEngine& engine, const CommandArguments& arguments) {
  classSound* voice = VoiceOf(engine, arguments);
  if (voice == nullptr || arguments.count != 1) return nullptr;
  // The wait ends when the voice leaves play-once status, a system request is pending or skipping
  // begins. A voice that is not playing once returns at once.
  while (voice->StatusGet() == kSoundPlayingOnce && !theSystemData.RequestPending() && !IsSkipping(engine)) {
    platform::Sleep(kPlayWaitStepMs);
  }
  return nullptr;
}

CommandResult CommandSoundPlayCheck(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 1) return nullptr;
  classSound* voice = VoiceOf(engine, arguments);
  // A missing voice reads as stopped.
  return IntegerResult(voice != nullptr ? voice->StatusGet() : kSoundStopped);
}

CommandResult CommandSoundSilentSet(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 2) return nullptr;
  const int32_t id = arguments.Int(0);
  // For example, voice 5 uses private group -5.
  const int32_t number = SilentGroupOf(id);
  std::lock_guard lock(SoundLock);
  // The group is created on first use, with the voice id as both its second and third GroupSet
  // values.
  if (engine.soundManager.GroupFind(number) == nullptr) engine.soundManager.GroupSet(number, id, id);
  // Only 1 mutes; any other value, such as 2, unmutes.
  engine.soundManager.GroupFind(number)->SilentSet(arguments.Int(1) == 1 ? 1 : 0);
  return nullptr;
}

CommandResult CommandSoundSilentGet(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 1) return nullptr;
  const classSoundGroup* group = engine.soundManager.GroupFind(SilentGroupOf(arguments.Int(0)));
  // 1 only when the private group exists and is muted; a voice never muted this way reads 0.
  return IntegerResult(group != nullptr && group->SilentGet() != 0 ? 1 : 0);
}

CommandResult CommandSoundGroupSet(ScriptEngine& engine, const CommandArguments& arguments) {
  // Negative numbers are refused, which keeps script groups apart from the negative numbers that
  // SilentGroupOf gives positive ids.
  if (arguments.count == 3 && arguments.Int(0) >= 0) {
    engine.soundManager.GroupSet(arguments.Int(0), arguments.Int(1), arguments.Int(2));
  }
  return nullptr;
}

// Other counts give 0.
CommandResult CommandSoundGroupVolumeSet(ScriptEngine& engine, const CommandArguments& arguments) {
  // The count is checked here so that bad counts give 0 instead of GroupSetting's nothing.
  if (!CountBetween(arguments, 1, 2)) return IntegerResult(0);
  return GroupSetting(
      engine, arguments, [](const classSoundGroup& group) { return group.VolumeGet(); },
      [](classSoundGroup& group, int32_t volume) { group.VolumeSet(volume); });
}

CommandResult CommandSoundGroupVolumeSetToFade(ScriptEngine& engine, const CommandArguments& arguments) {
  classSoundGroup* group = GroupOf(engine, arguments);
  // Two or three arguments: group, target volume, optional fade time.
  if (group != nullptr && (arguments.count == 2 || arguments.count == 3)) {
    group->VolumeToFade(arguments.Int(1), FadeMs(arguments, 2));
  }
  return nullptr;
}

CommandResult CommandSoundGroupVolumeGet(ScriptEngine& engine, const CommandArguments& arguments) {
  return GroupReading(engine, arguments, [](const classSoundGroup& group) { return group.VolumeGet(); });
}

CommandResult CommandSoundGroupSilentSet(ScriptEngine& engine, const CommandArguments& arguments) {
  return GroupSetting(
      engine, arguments, [](const classSoundGroup& group) { return group.SilentGet() != 0 ? 1 : 0; },
      [](classSoundGroup& group, int32_t on) { group.SilentSet(on == 1 ? 1 : 0); });
}

// Muting fades the volume to 0 and leaves the mute flag as it is; unmuting clears the
// flag and fades back to full volume, as the group keeps no earlier volume.
CommandResult CommandSoundGroupSilentSetToFade(ScriptEngine& engine, const CommandArguments& arguments) {
  classSoundGroup* group = GroupOf(engine, arguments);
  if (group == nullptr || (arguments.count != 2 && arguments.count != 3)) return nullptr;
  const int32_t ms = FadeMs(arguments, 2);
  std::lock_guard lock(SoundLock);
  // Only 1 mutes; any other value unmutes.
  if (arguments.Int(1) == 1) {
    group->VolumeToFade(0, ms);
  } else {
    group->SilentSet(0);
    // 1000 is taken as full volume.
    group->VolumeToFade(1000, ms);
  }
  return nullptr;
}

CommandResult CommandSoundGroupSilentGet(ScriptEngine& engine, const CommandArguments& arguments) {
  return GroupReading(engine, arguments, [](const classSoundGroup& group) { return group.SilentGet() != 0 ? 1 : 0; });
}

CommandResult CommandSoundGroupAutomodeSkipSet(ScriptEngine& engine, const CommandArguments& arguments) {
  return GroupSetting(
      engine, arguments, [](const classSoundGroup& group) { return group.AutomodeSkipGet(); },
      [](classSoundGroup& group, int32_t flags) { group.AutomodeSkipSet(static_cast<uint32_t>(flags)); });
}

CommandResult CommandSoundGroupAutomodeSkipGet(ScriptEngine& engine, const CommandArguments& arguments) {
  return GroupReading(engine, arguments, [](const classSoundGroup& group) { return group.AutomodeSkipGet(); });
}

CommandResult CommandSoundGroupRestrainTarget(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count < 1) return nullptr;
  // The targets run from argument 1 onward. The list is passed only when at least one target is
  // given; otherwise a null list is passed.
  const std::vector<int32_t> targets = IntegersFrom(arguments, 1);
  engine.soundManager.RestrainSet(arguments.Int(0), arguments.count >= 2 ? &targets : nullptr);
  return nullptr;
}
