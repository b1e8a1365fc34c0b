/*
 * Tests classSoundManager on the fixture's null device: one voice per id in an ascending doubly
 * linked list, registration with the mixer thread, groups that scale or mute voices by id range,
 * the auto-mode and skip flags, deferred deletion, tick-time volumes and the effect ring.
 */
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/effect_ring.h"
#include "sound/sound_thread.h"
#include "sound_fixture.h"

namespace quon_test {
namespace {

// Checks each voice's prev against the one visited before and the tail against the last one;
// broken back links fail the test but the ids still come back.
std::vector<int32_t> IdsOf(const classSoundManager& manager) {
  std::vector<int32_t> ids;
  const classSound* previous = nullptr;
  for (const classSound* voice = manager.voiceHead; voice != nullptr; voice = voice->next) {
    EXPECT_EQ(voice->prev, previous);
    ids.push_back(voice->id);
    previous = voice;
  }
  EXPECT_EQ(manager.voiceTail, previous);
  return ids;
}

// The first slot holding the manager decides, and it must be enabled.
bool RegisteredWithTheMixer(classSoundManager* manager) {
  for (const classSoundThread::Slot& slot : theSoundThread.slots) {
    if (slot.manager.load() == manager) return slot.enabled.load() == 1;
  }
  return false;
}

using SoundManager = SoundTest;

TEST_F(SoundManager, KeepsOneVoicePerIdInAscendingOrder) {
  // Registration comes with the first Obtain, not with construction.
  EXPECT_FALSE(RegisteredWithTheMixer(manager.get()));
  classSound* five = manager->Obtain(5);
  EXPECT_TRUE(RegisteredWithTheMixer(manager.get()));
  manager->Obtain(1);
  classSound* three = manager->Obtain(3);
  EXPECT_EQ(IdsOf(*manager), (std::vector<int32_t>{1, 3, 5}));
  EXPECT_EQ(manager->Obtain(3), three);
  EXPECT_EQ(manager->Find(5), five);
  EXPECT_EQ(five->owner, manager.get());
  manager->Obtain(9);
  manager->Obtain(-2);
  EXPECT_EQ(IdsOf(*manager), (std::vector<int32_t>{-2, 1, 3, 5, 9}));
  // Remove returns true even for 42, which was never obtained.
  for (const int32_t id : {3, -2, 9, 42}) EXPECT_TRUE(manager->Remove(id));
  EXPECT_EQ(IdsOf(*manager), (std::vector<int32_t>{1, 5}));
  EXPECT_EQ(manager->Find(3), nullptr);
  classSoundManager* gone = manager.get();
  manager.reset();
  EXPECT_FALSE(RegisteredWithTheMixer(gone));
}

struct GroupSpec {
  int32_t number;
  int32_t lowest;
  int32_t highest;
  int32_t volume;
  uint8_t silent;
};

struct EffectiveCase {
  const char* name;
  int32_t master;
  std::vector<GroupSpec> groups;  // added in this order
  int32_t own;
  int32_t expected;
};

class EffectiveVolumes : public SoundTest, public ::testing::WithParamInterface<EffectiveCase> {};

// Per the cases: master first, then each group holding the id in ascending number, then the
// voice's own volume, each a per-mille factor truncated after its step. Any silent group holding
// the id gives 0; results are not held to 0..1000, only to int32.
TEST_P(EffectiveVolumes, MultiplyMasterGroupsAndOwnTruncatingEachStep) {
  const EffectiveCase& test = GetParam();
  theMasterVolume.VolumeSet(test.master);
  for (const GroupSpec& group : test.groups) {
    EXPECT_TRUE(manager->GroupSet(group.number, group.lowest, group.highest));
    manager->GroupFind(group.number)->VolumeSet(group.volume);
    manager->GroupFind(group.number)->SilentSet(group.silent);
  }
  classSound* voice = manager->Obtain(5);
  EXPECT_EQ(voice->EffectiveVolume(test.own), test.expected);
}

// TwoGroups: 1000→800→400→280. MasterAt999: 799.2→799, 399.5→399, 279.3→279.
// GroupsInAscendingNumber applies 3, 500, 999 despite reverse adding: 1000→999→332→110. Group 7 in
// OnlyGroupsThatHoldTheId starts at 6, so 5 gets 800·700/1000=560.
INSTANTIATE_TEST_SUITE_P(
    Sound, EffectiveVolumes,
    ::testing::Values(
        EffectiveCase{"TwoGroups", 1000, {{3, 0, 10, 800, 0}, {7, 0, 10, 500, 0}}, 700, 280},
        EffectiveCase{"MasterAt999", 999, {{3, 0, 10, 800, 0}, {7, 0, 10, 500, 0}}, 700, 279},
        EffectiveCase{"OnlyGroupsThatHoldTheId", 1000, {{3, 0, 10, 800, 0}, {7, 6, 10, 500, 0}}, 700, 560},
        EffectiveCase{"GroupsInAscendingNumber", 1000, {{999, 5, 5, 333, 0}, {500, 5, 5, 333, 0}, {3, 5, 5, 999, 0}},
                      1000, 110},
        EffectiveCase{"MutedByAnyGroup", 1000, {{3, 0, 10, 1000, 0}, {4, 5, 5, 1000, 1}}, 1000, 0},
        EffectiveCase{"NoGroup", 1000, {}, 640, 640},
        EffectiveCase{"UnclampedAbove", 1000, {{3, 0, 10, 2000, 0}}, 1500, 3000},
        EffectiveCase{"UnclampedBelow", 1000, {{3, 0, 10, -500, 0}}, 1000, -500},
        EffectiveCase{"HeldToAnInteger", 1000, {{3, 0, 10, 2000000000, 0}, {4, 0, 10, 2000000000, 0}}, 1000,
                      INT32_MAX}),
    [](const ::testing::TestParamInfo<EffectiveCase>& info) { return info.param.name; });

// A repeat GroupSet returns false and moves only the range, so id 5 leaves group 2 and 25 joins
// it.
TEST_F(SoundManager, GroupSetOnAnExistingGroupChangesOnlyItsRange) {
  EXPECT_TRUE(manager->GroupSet(2, 0, 10));
  classSoundGroup* group = manager->GroupFind(2);
  group->VolumeSet(300);
  group->SilentSet(1);
  group->AutomodeSkipSet(5);
  EXPECT_FALSE(manager->GroupSet(2, 20, 30));
  EXPECT_EQ(manager->GroupFind(2), group);
  EXPECT_EQ(group->VolumeGet(), 300);
  EXPECT_EQ(group->SilentGet(), 1);
  EXPECT_EQ(group->AutomodeSkipGet(), 5u);
  EXPECT_FALSE(manager->InGroup(5, 2));
  EXPECT_TRUE(manager->InGroup(25, 2));
  EXPECT_FALSE(manager->InGroup(25, 3));
  EXPECT_EQ(manager->GroupFind(3), nullptr);
}

TEST_F(SoundManager, FlagTestsReadOneAsBothAndOtherValuesBitByBit) {
  manager->GroupSet(1, 0, 0);
  manager->GroupSet(2, 100, 100);
  for (uint32_t flags = 0; flags < 8; ++flags) {
    manager->GroupFind(1)->AutomodeSkipSet(flags);
    // A stored 1 means both flags; other values are read by bit, 4 for auto-mode and 2 for skip,
    // so 5 is auto-mode only and 3 skip only.
    const bool automode = flags == 1 || flags == 4 || flags == 5 || flags == 6 || flags == 7;
    const bool skip = flags == 1 || flags == 2 || flags == 3 || flags == 6 || flags == 7;
    EXPECT_EQ(manager->AutomodeFlagTest(0), automode) << flags;
    EXPECT_EQ(manager->SkipFlagTest(0), skip) << flags;
    EXPECT_FALSE(manager->AutomodeFlagTest(50)) << flags;
  }
}

// The tone is short enough that two Run steps end it; until it stops, the deletion mark alone
// keeps the voice.
TEST_F(SoundManager, StoppedVoicesMarkedForDeletionGoAtTheNextObtain) {
  WriteFile("short.wav", WaveFile(kStereo16, TonePcm(kStereo16, 441, 0.5, 1500)));
  classSound* voice = manager->Obtain(4);
  voice->SourcesSet("short.wav");
  voice->Play(0);
  voice->deleteWhenStopped = 1;
  manager->Obtain(7);
  EXPECT_EQ(manager->Find(4), voice) << "still playing";
  Run(2);
  EXPECT_EQ(voice->StatusGet(), kSoundStopped);
  // This Obtain sweeps out voice 4, stopped and marked.
  manager->Obtain(8);
  EXPECT_EQ(IdsOf(*manager), (std::vector<int32_t>{7, 8}));
}

// True only for a voice in an auto-mode group, played once and in no silent group; id 30 is
// outside group 1, Play(1) loops, and group 2 mutes 12.
TEST_F(SoundManager, AutomodeSoundPlayingAsksForAnAudibleVoiceThatPlaysOnce) {
  WriteFile("voice.wav", WaveFile(kStereo16, TonePcm(kStereo16, 441, 0.5, 44100)));
  manager->GroupSet(1, 10, 19);
  manager->GroupFind(1)->AutomodeSkipSet(4);
  classSound* spoken = manager->Obtain(12);
  spoken->SourcesSet("voice.wav");
  manager->Obtain(30)->SourcesSet("voice.wav");
  manager->Find(30)->Play(0);
  EXPECT_FALSE(manager->AutomodeSoundPlaying()) << "not in an auto-mode group";
  spoken->Play(1);
  EXPECT_FALSE(manager->AutomodeSoundPlaying()) << "looping";
  spoken->Stop();
  spoken->Play(0);
  EXPECT_TRUE(manager->AutomodeSoundPlaying());
  manager->GroupSet(2, 12, 12);
  manager->GroupFind(2)->SilentSet(1);
  EXPECT_FALSE(manager->AutomodeSoundPlaying()) << "muted";
}

// Repeats are dropped in first-seen order, and a count of 0 or below adds nothing.
TEST_F(SoundManager, VoiceGroupsAreListedOnce) {
  const int32_t numbers[] = {4, 2, 4, 9};
  manager->VoiceGroupsAdd(numbers, 4);
  manager->VoiceGroupsAdd(numbers, 2);
  manager->VoiceGroupsAdd(numbers, 0);
  manager->VoiceGroupsAdd(numbers, -3);
  EXPECT_EQ(manager->voiceGroups, (std::vector<int32_t>{4, 2, 9}));
}

// Tick rewrites the buffer volume only after a volume changed, so the hand-set -1234 survives an
// idle tick; group 500 maps to -5000, and master 100 with it to -9500.
TEST_F(SoundManager, TickAppliesTheVolumesOnlyAfterAChange) {
  WriteFile("tone.wav", WaveFile(kStereo16, TonePcm(kStereo16, 441, 0.5, 44100)));
  manager->GroupSet(1, 0, 10);
  classSoundD5& voice = VoiceOf(5, "tone.wav");
  voice.Play(1);
  manager->Tick(16);
  voice.buffer->SetVolume(-1234);
  manager->Tick(16);
  EXPECT_EQ(voice.buffer->GetVolume(), -1234) << "nothing changed";
  manager->GroupFind(1)->VolumeSet(500);
  manager->Tick(16);
  EXPECT_EQ(voice.buffer->GetVolume(), -5000);
  theMasterVolume.VolumeSet(100);
  manager->Tick(16);
  EXPECT_EQ(voice.buffer->GetVolume(), -9500);
}

// Eleven plays fill ten slots and wrap to the starting slot, leaving next one past it. The reused
// voice takes the template's id, owner and group volume, stays off the manager's list, and Clear
// empties every slot.
TEST_F(SoundManager, EleventhEffectPlaysOnTheFirstEffectVoice) {
  WriteFile("hover.wav", WaveFile(kStereo16, TonePcm(kStereo16, 441, 0.5, 44100)));
  manager->GroupSet(1, 0, 100);
  manager->GroupFind(1)->VolumeSet(500);
  std::vector<classSound*> templates;
  for (int32_t id = 1; id <= 11; ++id) {
    templates.push_back(manager->Obtain(id));
    templates.back()->SourcesSet("hover.wav");
  }
  const uint32_t start = theSoundEffectRing.next;
  for (classSound* voice : templates) SoundEffectPlay(*manager, voice->id);
  EXPECT_EQ(theSoundEffectRing.next, (start + 1) % 10);
  classSoundD5& reused = *theSoundEffectRing.voices[start];
  EXPECT_EQ(reused.id, 11);
  EXPECT_EQ(reused.owner, manager.get());
  EXPECT_EQ(reused.StatusGet(), kSoundPlayingOnce);
  EXPECT_EQ(reused.buffer->GetVolume(), -5000) << "the template's group scales it";
  EXPECT_EQ(IdsOf(*manager).size(), 11u) << "effect voices are in no list";
  // The other slots hold ids 2..10 in play order.
  for (uint32_t i = 1; i < classSoundEffectRing::kVoiceCount; ++i) {
    EXPECT_EQ(theSoundEffectRing.voices[(start + i) % 10]->id, static_cast<int32_t>(i + 1));
  }
  manager->Clear();
  for (const auto& slot : theSoundEffectRing.voices) EXPECT_FALSE(slot);
}

}  // namespace
}  // namespace quon_test
