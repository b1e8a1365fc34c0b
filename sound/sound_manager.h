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

// automodeSkip flags: 1 is both; other values are read bit by bit.
constexpr uint32_t kGroupSkipAndVoice = 1;
constexpr uint32_t kGroupSkip = 2;
constexpr uint32_t kGroupAutomodeVoice = 4;

struct classSoundGroup {
  int32_t VolumeGet() const { return volume; }
  uint8_t SilentGet() const { return silent; }
  uint32_t AutomodeSkipGet() const { return automodeSkip; }

  bool RangeSet(int32_t lowest, int32_t highest);
  // Not clamped. Both mark the group changed, so that the mixer applies the device
  // volumes again.
  int32_t VolumeSet(int32_t newVolume);
  uint8_t SilentSet(uint8_t newSilent);
  uint32_t AutomodeSkipSet(uint32_t flags);
  // Whether the group changed since the last call.
  bool ChangedTake();

  bool Holds(int32_t id) const { return lowestId <= id && id <= highestId; }

  int32_t lowestId = 0;
  int32_t highestId = 0;
  int32_t volume = 1000;
  uint8_t silent = 0;
  uint32_t automodeSkip = 0;
  uint8_t changed = 0;
};

// Outside every manager; only its volume counts.
extern classSoundGroup theMasterVolume;

class classSoundManager {
 public:
  classSoundManager();
  ~classSoundManager();
  classSoundManager(const classSoundManager&) = delete;
  classSoundManager& operator=(const classSoundManager&) = delete;

  classSound* Find(int32_t id);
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
  // Appends the numbers not yet listed; true.
  bool VoiceGroupsAdd(const int32_t* numbers, int32_t count);

  // One step of the mixer thread: starts what Play left pending and refills the
  // streams; applies the device volumes again when the master or a group changed.
  bool Tick(uint32_t elapsedMs);

  classSound* voiceHead = nullptr;
  classSound* voiceTail = nullptr;
  std::map<int32_t, classSoundGroup> groups;
  std::vector<int32_t> voiceGroups;
  uint8_t registered = 0;

 private:
  // Whether some group that holds the id passes the test.
  template <typename Test>
  bool AnyGroupHolding(int32_t id, Test test);
};
