/*
 * Tests fades: a group's fade stepped directly by milliseconds, voice fades heard in rendered
 * blocks, ducking of a music group while a voice speaks, and the fade-out of automode voices.
 * Voice checks compare the tone level measured in each block against the level implied by the
 * device volume the buffer reports. The Ducking fixture puts music in group 5 (ids 100 to 199),
 * registers group 2 (ids 0 to 99) as the voice group, restrains group 5 to 300 and starts looping
 * music at id 150, so every Ducking test begins with music playing at full volume.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sound_fixture.h"

namespace quon_test {
namespace {

// Voice and music use different bins, so both tones can be measured apart in one mixed block.
const double kVoiceTone = BinFrequency(10);
const double kMusicTone = BinFrequency(40);
constexpr double kAmplitude = 0.25;
constexpr uint32_t kStepMs = 16;
// Whole blocks, so that a looping tone has no jump at its wrap.
constexpr uint32_t kLoopFrames = 43 * kBlock;

// The steps of a group's fade until it has ended and one more.
struct FadeSteps {
  // The group's volume after each step before the extra one.
  std::vector<int32_t> volumes;
  // What each FadeStep returned, including the extra step after the fade ended, so it holds one
  // entry more than volumes.
  std::vector<bool> reports;
  uint32_t endedAfterMs = 0;
};

// At most 1000 steps (16 s); a fade still running then fails the test.
FadeSteps StepUntilEnded(classSoundGroup& group) {
  FadeSteps steps;
  for (int step = 0; step < 1000; ++step) {
    steps.reports.push_back(group.FadeStep(kStepMs));
    steps.volumes.push_back(group.volume);
    if (!group.Fading()) {
      // A fade that stops fading at step index 31 gives 32 × 16 = 512 ms.
      steps.endedAfterMs = static_cast<uint32_t>(step + 1) * kStepMs;
      steps.reports.push_back(group.FadeStep(kStepMs));
      return steps;
    }
  }
  ADD_FAILURE() << "the fade never ends";
  return steps;
}

struct GroupFadeCase {
  const char* name;
  int32_t start;
  int32_t target;
  int32_t ms;
  // The most a step may move, and when the fade has ended at the latest.
  int32_t perStep;
  uint32_t endsByMs;
};

class GroupFades : public ::testing::TestWithParam<GroupFadeCase> {};

TEST_P(GroupFades, MoveEachStepLandOnTheTargetAndEndOneStepLater) {
  const GroupFadeCase& test = GetParam();
  classSoundGroup group;
  group.volume = test.start;
  group.VolumeToFade(test.target, test.ms);
  const FadeSteps steps = StepUntilEnded(group);
  const int direction = test.target > test.start ? 1 : -1;
  int32_t previous = test.start;
  for (size_t i = 0; i < steps.volumes.size(); ++i) {
    const int32_t volume = steps.volumes[i];
    // Each step moves toward the target and never past it; Up moves 1000 in 500 ms, about 32 per
    // 16-ms step.
    EXPECT_GE((volume - previous) * direction, 0) << "step " << i;
    EXPECT_LE(std::abs(volume - previous), test.perStep) << "step " << i;
    EXPECT_LE((volume - test.target) * direction, 0) << "never beyond the target, step " << i;
    EXPECT_TRUE(steps.reports[i]) << "step " << i;
    previous = volume;
  }
  EXPECT_EQ(steps.volumes.back(), test.target);
  ASSERT_GE(steps.volumes.size(), 2u);
  // The volume reaches the target one step before Fading turns false, and the step after that
  // reports false.
  EXPECT_EQ(steps.volumes[steps.volumes.size() - 2], test.target) << "lands a step before it ends";
  EXPECT_FALSE(steps.reports.back());
  EXPECT_LE(steps.endedAfterMs, test.endsByMs);
  // A negative fade time counts as 0.
  EXPECT_GE(steps.endedAfterMs + kStepMs, static_cast<uint32_t>(std::max(test.ms, 0))) << "not early";
}

INSTANTIATE_TEST_SUITE_P(Sound, GroupFades,
                         ::testing::Values(GroupFadeCase{"Up", 0, 1000, 500, 32, 500 + 2 * kStepMs},
                                           GroupFadeCase{"Down", 1000, 0, 500, 32, 500 + 2 * kStepMs},
                                           GroupFadeCase{"SlowRise", 0, 50, 2000, 1, 2000 + kStepMs},
                                           GroupFadeCase{"SlowFall", 50, 0, 2000, 1, 2000 + kStepMs},
                                           GroupFadeCase{"AtOnce", 300, 700, 0, 400, 2 * kStepMs},
                                           GroupFadeCase{"AtOnceBelowZeroMs", 700, 300, -5, 400, 2 * kStepMs}),
                         [](const ::testing::TestParamInfo<GroupFadeCase>& info) { return info.param.name; });

TEST(GroupFade, SlowRiseMovesInTimeAndAMutedGroupTakesTheTargetAtOnce) {
  classSoundGroup rising;
  rising.volume = 0;
  rising.VolumeToFade(50, 2000);
  for (int step = 0; step < 62; ++step) rising.FadeStep(kStepMs);
  // 50 × 992 / 2000 is 24.8, and the group holds 24.
  EXPECT_EQ(rising.volume, 24) << "half way after 992 ms";

  classSoundGroup muted;
  // A muted group takes the target at once without fading, yet its next FadeStep still reports
  // true once.
  muted.SilentSet(1);
  muted.VolumeToFade(300, 1000);
  EXPECT_EQ(muted.volume, 300);
  EXPECT_FALSE(muted.Fading());
  EXPECT_TRUE(muted.FadeStep(kStepMs)) << "the mute is reported";
  EXPECT_FALSE(muted.FadeStep(kStepMs));
}

using VoiceFade = SoundTest;

// The voice's tone as the device volume gives it.
double ExpectedLevel(int32_t deviceVolume) {
  // Device volumes are hundredths of a decibel, so 10^(v/2000) is the amplitude ratio; at -600 the
  // ratio is about 0.501 and the expected level about 0.125.
  return kAmplitude * 32767.0 / 32768 * std::pow(10.0, deviceVolume / 2000.0);
}

TEST_F(VoiceFade, FadeOutStopFallsStopsAfterItsTimeAndGivesTheVolumeBack) {
  for (const bool logarithmic : {false, true}) {
    SCOPED_TRACE(logarithmic ? "logarithmic" : "linear");
    // The same fade is checked under both volume curves.
    SetVoiceVolumeLogarithmic(logarithmic);
    WriteFile("tone.wav", WaveFile(kStereo16, TonePcm(kStereo16, kVoiceTone, kAmplitude, kLoopFrames)));
    classSoundD5& voice = VoiceOf(1, "tone.wav");
    voice.volume = 600;
    voice.Play(1);
    Run(6);
    voice.FadeOutStop(1000);
    int32_t previous = voice.buffer->GetVolume();
    uint32_t stoppedAtMs = 0;
    for (uint32_t ms = kStepMs; ms <= 1200 && stoppedAtMs == 0; ms += kStepMs) {
      const std::vector<int16_t> block = Run(1);
      if (voice.StatusGet() == kSoundStopped) {
        stoppedAtMs = ms;
        break;
      }
      const int32_t device = voice.buffer->GetVolume();
      // The device volume falls strictly in every block until the voice stops.
      EXPECT_LT(device, previous) << ms << " ms";
      previous = device;
      const double expected = ExpectedLevel(device);
      // A 2% tolerance, with a small floor for near-silent blocks.
      EXPECT_NEAR(ToneLevel(block.data(), kBlock, 0, kVoiceTone), expected, expected * 0.02 + 1e-4) << ms << " ms";
    }
    EXPECT_GE(stoppedAtMs, 1000u);
    EXPECT_LE(stoppedAtMs, 1000u + 2 * kStepMs);
    // Stopping gives the voice its volume of 600 back while the device is left at its minimum.
    EXPECT_EQ(voice.volume, 600);
    EXPECT_EQ(voice.buffer->GetVolume(), platform::DSBVOLUME_MIN);
    // Removing the voice lets the next pass build voice 1 afresh.
    manager->Remove(1);
  }
}

TEST_F(VoiceFade, FadeOutOfASilentVoiceStopsAtTheNextStep) {
  WriteFile("tone.wav", WaveFile(kStereo16, TonePcm(kStereo16, kVoiceTone, kAmplitude, kLoopFrames)));
  classSoundD5& voice = VoiceOf(1, "tone.wav");
  voice.volume = 0;
  voice.Play(1);
  Run(2);
  voice.FadeOutStop(1000);
  // A voice at volume 0 stops at the next step instead of waiting out the 1000 ms.
  Run(1);
  EXPECT_EQ(voice.StatusGet(), kSoundStopped);
  EXPECT_EQ(voice.volume, 0);
}

TEST_F(VoiceFade, FadeOutDeleteKeepsTheMarkSoTheNextObtainRemovesTheVoice) {
  WriteFile("tone.wav", WaveFile(kStereo16, TonePcm(kStereo16, kVoiceTone, kAmplitude, kLoopFrames)));
  classSoundD5& voice = VoiceOf(1, "tone.wav");
  voice.Play(1);
  Run(2);
  voice.FadeOutDelete(100);
  Run(10);
  ASSERT_NE(manager->Find(1), nullptr);
  EXPECT_EQ(voice.StatusGet(), kSoundStopped);
  // The stopped voice stays in the manager with its mark; the next Obtain, of another id, removes
  // it.
  EXPECT_EQ(voice.deleteWhenStopped, 1);
  manager->Obtain(7);
  EXPECT_EQ(manager->Find(1), nullptr);
}

TEST_F(VoiceFade, VolumeFadeOfAVoiceIsHeard) {
  WriteFile("tone.wav", WaveFile(kStereo16, TonePcm(kStereo16, kVoiceTone, kAmplitude, kLoopFrames)));
  classSoundD5& voice = VoiceOf(1, "tone.wav");
  voice.volume = 1000;
  voice.Play(1);
  Run(2);
  // A 320-ms fade to 200 ends within the 24 blocks (384 ms), and each block's level follows the
  // device volume.
  voice.VolumeToFade(200, 320);
  for (int step = 0; step < 24; ++step) {
    const std::vector<int16_t> block = Run(1);
    const double expected = ExpectedLevel(voice.buffer->GetVolume());
    EXPECT_NEAR(ToneLevel(block.data(), kBlock, 1, kVoiceTone), expected, expected * 0.02 + 1e-4) << step;
  }
  EXPECT_EQ(voice.volume, 200);
  // The volume fade does not stop the looping voice.
  EXPECT_EQ(voice.StatusGet(), kSoundLooping);
}

class Ducking : public SoundTest {
 protected:
  Ducking() {
    WriteFile("music.wav", WaveFile(kStereo16, TonePcm(kStereo16, kMusicTone, kAmplitude, kLoopFrames)));
    // A voice of 0.5 s.
    WriteFile("voice.wav", WaveFile(kStereo16, TonePcm(kStereo16, kVoiceTone, kAmplitude, 22050)));
    manager->GroupSet(5, 100, 199);
    manager->GroupSet(2, 0, 99);
    const int32_t voiceGroup = 2;
    manager->VoiceGroupsAdd(&voiceGroup, 1);
    const std::vector<int32_t> targets = {5};
    manager->RestrainSet(300, &targets);
    VoiceOf(150, "music.wav").Play(1);
  }

  classSoundGroup& music() { return *manager->GroupFind(5); }

  // Steps until the group's volume is the one given; the milliseconds that took.
  uint32_t MsUntil(int32_t volume, uint32_t limitMs) {
    for (uint32_t ms = 0; ms <= limitMs; ms += kStepMs) {
      if (music().volume == volume) return ms;
      Run(1);
    }
    return limitMs + 1;
  }
};

TEST_F(Ducking, ASpokenVoicePullsTheMusicDownAndItComesBackAfter) {
  Run(2);
  const double fullLevel = ToneLevel(Run(1).data(), kBlock, 0, kMusicTone);
  VoiceOf(10, "voice.wav").Play(0);
  // The music is ducked to 300 within about 216 ms of the voice starting.
  EXPECT_LE(MsUntil(300, 400), 200u + kStepMs);
  const std::vector<int16_t> ducked = Run(1);
  const int32_t device300 = *DeviceVolumeOf(300, false);
  EXPECT_NEAR(ToneLevel(ducked.data(), kBlock, 0, kMusicTone), fullLevel * std::pow(10.0, device300 / 2000.0),
              fullLevel * 0.02);
  // The voice itself is heard near full amplitude over the ducked music.
  EXPECT_GT(ToneLevel(ducked.data(), kBlock, 0, kVoiceTone), kAmplitude * 0.9);
  // The voice ends about 500 ms after it started; the music takes 500 ms back.
  const uint32_t back = MsUntil(1000, 1500);
  EXPECT_EQ(manager->Find(10)->StatusGet(), kSoundStopped);
  EXPECT_GE(back, 500u);
  EXPECT_LE(back, 1100u);
}

TEST_F(Ducking, ALoopingVoiceDoesNotDuck) {
  VoiceOf(10, "voice.wav").Play(1);
  // After 30 blocks (480 ms) the music is still at full volume.
  Run(30);
  EXPECT_EQ(music().volume, 1000);
}

TEST_F(Ducking, AFadingGroupIsLeftAlone) {
  music().VolumeToFade(800, 1000);
  VoiceOf(10, "voice.wav").Play(0);
  Run(20);
  // Twenty blocks are 320 ms of a 1000-ms fade, so the fade, not ducking, sets the volume.
  EXPECT_GT(music().volume, 800) << "the script's fade goes on";
  EXPECT_TRUE(music().Fading());
}

TEST_F(Ducking, RestrainVolumeBackTo1000LeavesTheGroupDucked) {
  VoiceOf(10, "voice.wav").Play(0);
  ASSERT_LE(MsUntil(300, 400), 200u + kStepMs);
  // After the restrain volume is set to 1000, the group is still held at 300 80 blocks (1280 ms)
  // later, though the voice has stopped.
  manager->RestrainSet(1000, nullptr);
  Run(80);
  EXPECT_EQ(manager->Find(10)->StatusGet(), kSoundStopped);
  EXPECT_EQ(music().volume, 300);
}

TEST_F(VoiceFade, AutomodeVoicesThatPlayOnceFadeOut) {
  WriteFile("tone.wav", WaveFile(kStereo16, TonePcm(kStereo16, kVoiceTone, kAmplitude, kLoopFrames)));
  manager->GroupSet(3, 0, 9);
  manager->GroupFind(3)->AutomodeSkipSet(kGroupAutomodeVoice);
  classSoundD5& once = VoiceOf(1, "tone.wav");
  classSoundD5& looping = VoiceOf(2, "tone.wav");
  classSoundD5& other = VoiceOf(20, "tone.wav");
  once.Play(0);
  looping.Play(1);
  other.Play(0);
  Run(1);
  // Only the once-playing voice of the automode group fades and stops; the looping voice in that
  // group and id 20 outside it play on.
  manager->AutomodeSoundsFadeOut(100);
  Run(10);
  EXPECT_EQ(once.StatusGet(), kSoundStopped);
  EXPECT_EQ(looping.StatusGet(), kSoundLooping);
  EXPECT_EQ(other.StatusGet(), kSoundPlayingOnce);
}

}  // namespace
}  // namespace quon_test
