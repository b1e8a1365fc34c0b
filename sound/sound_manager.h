#pragma once

// The sound manager: the voices of a scenario in a list sorted by sound id, the sound
// groups that scale or mute ranges of ids, and the voice groups. A voice's audible
// volume is the product of the master volume, the volumes of every group whose range
// holds its id, and its own. Any thread may call; the manager takes SoundLock itself
// (it is re-entrant) for everything that reads or changes the list or the groups.

#include <cstdint>
#include <map>
#include <vector>

class classSound;
class RecordWriter;
struct SoundSection;

// automodeSkip flags: 1 is both; other values are read bit by bit.
constexpr uint32_t kGroupSkipAndVoice = 1;
constexpr uint32_t kGroupSkip = 2;
constexpr uint32_t kGroupAutomodeVoice = 4;

// The fades of groups and voices. The step per millisecond of a fade from one volume to
// a target over ms; ms <= 0 takes the whole difference.
double FadeStepOver(int32_t from, int32_t target, int32_t ms);
// One step of a fade whose position is kept in double: true while the volume had not
// reached the target, and then it has moved (never past the target).
bool FadeStepVolume(double& position, int32_t& volume, double step, int32_t target, uint32_t elapsedMs);

struct classSoundGroup {
  int32_t VolumeGet() const { return volume; }
  uint8_t SilentGet() const { return silent; }
  uint32_t AutomodeSkipGet() const { return automodeSkip; }

  bool RangeSet(int32_t lowest, int32_t highest);
  // Not clamped. Both end a running fade and mark the group changed, so that the mixer
  // applies the device volumes again.
  int32_t VolumeSet(int32_t newVolume);
  uint8_t SilentSet(uint8_t newSilent);
  uint32_t AutomodeSkipSet(uint32_t flags);
  // Whether the group changed since the last call.
  bool ChangedTake();
  // A muted group takes the target at once; ms <= 0 fades in one step.
  void VolumeToFade(int32_t target, int32_t ms);
  // One mixer step: whether the volume moved or the group changed since the last step.
  bool FadeStep(uint32_t elapsedMs);
  bool Fading() const { return fadeStep != 0.0; }

  bool Holds(int32_t id) const { return lowestId <= id && id <= highestId; }

  int32_t lowestId = 0;
  int32_t highestId = 0;
  int32_t volume = 1000;
  uint8_t silent = 0;
  uint32_t automodeSkip = 0;
  uint8_t changed = 0;
  double fadeStep = 0.0;
  int32_t fadeTarget = 0;
  // Where the fade is; the volume is its truncation, so that a step under one unit
  // still moves the volume in time.
  double fadeVolume = 0.0;
};

// Outside every manager; only its volume counts.
extern classSoundGroup theMasterVolume;
// Under SoundLock: a step of theMasterVolume's fade, the music brought along; whether
// the volume changed.
bool MasterFadeStep(uint32_t elapsedMs);

class classSoundManager {
 public:
  classSoundManager();
  ~classSoundManager();
  classSoundManager(const classSoundManager&) = delete;
  classSoundManager& operator=(const classSoundManager&) = delete;

  classSound* Find(int32_t id);
  // Play(0) of the voice of the id for a thread that does not own the list (the input
  // areas' sounds on the UI thread): the voice is looked up again after its files have
  // been read outside SoundLock, so a voice removed meanwhile plays nothing. False
  // without the voice.
  bool PlayOnce(int32_t id);
  // Unlinks and destroys the voice of the id, if there is one. Always true.
  bool Remove(int32_t id);
  // The voice of the id, made (and the manager registered with the mixer thread) when
  // there is none. Stopped voices marked deleteWhenStopped are removed first.
  classSound* Obtain(int32_t id);
  // Destroys every voice and the effect voices; nothing before SoundSystemInit.
  void Clear();
  void PurgeStopped();

  // True when the group is new; an existing group gets only the new range.
  bool GroupSet(int32_t group, int32_t lowest, int32_t highest);
  classSoundGroup* GroupFind(int32_t group);
  bool InGroup(int32_t id, int32_t group);
  // The product of the volumes of the groups that hold the id, in ascending group
  // number; 1000 when none does.
  int32_t GroupVolumeOf(int32_t id);
  bool IsSilent(int32_t id);
  // Flags 1, or with bit 4 / with bit 2, on some group that holds the id.
  bool AutomodeFlagTest(int32_t id);
  bool SkipFlagTest(int32_t id);
  // Some voice of an auto-mode group plays once and is not muted.
  bool AutomodeSoundPlaying();
  // Fades out and stops the voices of auto-mode groups that play once.
  void AutomodeSoundsFadeOut(uint32_t ms);
  // The return to the title: every voice fades out to be deleted; later every voice
  // left goes.
  void FadeOutDeleteAll(int32_t ms);
  void RemoveAll();
  // Save state (sound_state.cpp).
  // Under SoundLock, appends one record per voice not marked deleteWhenStopped and gives
  // where the first starts and how many there are (0 and 0 for none); false when a
  // write failed.
  bool StateSave(RecordWriter& out, uint32_t& start, uint32_t& count);
  // Removes every voice under SoundLock, then rebuilds the section's voices outside it
  // (a looping streamed voice waits for the mixer thread as it starts) and restarts the
  // looping ones that were playing. Voices whose files are gone come back silent. True.
  bool StateRestore(const SoundSection& section);

  // Appends the numbers not yet listed; true.
  bool VoiceGroupsAdd(const int32_t* numbers, int32_t count);

  // One step of the mixer thread: ducks the restrain targets while a voice of a voice
  // group speaks, steps the fades of the master, the groups and the voices (refilling
  // the streams), starts what Play left pending, and applies the device volumes again
  // when anything changed.
  bool Tick(uint32_t elapsedMs);
  // Replaces the restrain settings as the mixer sees them.
  void RestrainSet(int32_t volume, const std::vector<int32_t>* targets);

  classSound* voiceHead = nullptr;
  classSound* voiceTail = nullptr;
  std::map<int32_t, classSoundGroup> groups;
  std::vector<int32_t> voiceGroups;
  std::vector<int32_t> restrainTargets;
  // 1000: no ducking.
  int32_t restrainVolume = 1000;
  uint8_t registered = 0;

 private:
  void Duck();
  // Whether some group that holds the id passes the test.
  template <typename Test>
  bool AnyGroupHolding(int32_t id, Test test);
};
