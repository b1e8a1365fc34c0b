#include "sound/sound_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "sound/effect_ring.h"
#include "sound_fixture.h"

namespace quon_test {
namespace {

std::mutex ticksMutex;
std::vector<uint32_t> ticks;

void RecordTick(classSoundManager&, uint32_t elapsedMs) {
  std::lock_guard lock(ticksMutex);
  ticks.push_back(elapsedMs);
}

std::vector<uint32_t> TakeTicks() {
  std::lock_guard lock(ticksMutex);
  return std::exchange(ticks, {});
}

TEST(SoundThread, FirstStepOfAManagerGetsOnePeriod) {
  platform::ScopedVirtualClock clock(1000);
  classSoundThread thread(RecordTick);
  classSoundManager manager;
  ASSERT_TRUE(thread.Run());
  // A long while with nothing to step.
  clock.Advance(60000);
  thread.ManagerAdd(&manager, 0);
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_TRUE(clock.AwaitWaiters(1));
    clock.Advance(classSoundThread::kPeriodMs);
  }
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_TRUE(TakeTicks().empty()) << "a manager that is not enabled is not stepped";

  thread.slots[0].enabled = 1;
  for (int pass = 0; pass < 2; ++pass) {
    clock.Advance(classSoundThread::kPeriodMs);
    ASSERT_TRUE(clock.AwaitWaiters(1));
  }
  EXPECT_EQ(TakeTicks(), (std::vector<uint32_t>{16, 16}));
  thread.ManagerAdd(&manager, 0);
  EXPECT_EQ(thread.slots[0].enabled.load(), 1u) << "a second add keeps the slot as it is";
  thread.Halt(1000);
}

TEST(SoundThread, ManagersBeyondTheTenSlotsAreIgnored) {
  classSoundThread thread;
  std::vector<classSoundManager> managers(11);
  for (classSoundManager& manager : managers) thread.ManagerAdd(&manager, 1);
  for (size_t i = 0; i < classSoundThread::kSlotCount; ++i) EXPECT_EQ(thread.slots[i].manager.load(), &managers[i]);
}

// Game thread, UI thread, mixer thread and output all at once, for two seconds of real
// time: nothing may crash, deadlock or be used after it was freed; both files are heard,
// and once every voice is gone the mix is silent.
using SoundThreads = SoundTest;

TEST_F(SoundThreads, GameUiMixerAndOutputRunTogether) {
  constexpr double kWaveTone = 441;
  constexpr double kOggTone = 660;
  const platform::PcmFormat format = PcmFormatOf(2, 22050, 16);
  WriteFile("tone.wav", WaveFile(format, TonePcm(format, kWaveTone, 0.5, 22050)));
  WriteFile("tone.ogg", OggTone(2, 44100, 0.5, kOggTone, 0.5));
  ASSERT_TRUE(theSoundThread.Run());
  std::atomic<bool> stop{false};
  double loudestWave = 0;
  double loudestOgg = 0;
  std::thread output([&] {
    std::vector<int16_t> block(2 * kBlock);
    while (!stop) {
      theSoundDevice.load()->Render(block.data(), kBlock);
      loudestWave = std::max(loudestWave, ToneLevel(block.data(), kBlock, 0, kWaveTone));
      loudestOgg = std::max(loudestOgg, ToneLevel(block.data(), kBlock, 0, kOggTone));
    }
  });
  std::thread ui([&] {
    std::minstd_rand random(2);
    while (!stop) {
      std::lock_guard lock(SoundLock);
      classSound* voice = manager->Find(static_cast<int32_t>(random() % 8));
      if (random() % 2 == 0) {
        SoundEffectPlay(voice);
      } else if (voice != nullptr) {
        voice->Play(0);
      }
      manager->AutomodeSoundPlaying();
    }
  });
  std::minstd_rand random(1);
  manager->GroupSet(1, 0, 3);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) {
    const auto id = static_cast<int32_t>(random() % 8);
    switch (random() % 6) {
      case 0:
        manager->Remove(id);
        break;
      case 1:
        manager->GroupFind(1)->VolumeSet(static_cast<int32_t>(random() % 1000));
        break;
      case 2:
        manager->Obtain(id)->Stop();
        break;
      default: {
        classSound* voice = manager->Obtain(id);
        voice->SourcesSet(random() % 2 == 0 ? "tone.wav" : "tone.ogg\ttone.wav");
        voice->StreamSet(random() % 2, 0);
        voice->Play(static_cast<uint8_t>(random() % 2));
      }
    }
  }
  stop = true;
  ui.join();
  output.join();
  // Group volumes go down to 0 now and then; a voice at full volume gives 0.5.
  EXPECT_GT(loudestWave, 0.1);
  EXPECT_GT(loudestOgg, 0.1);
  manager->Clear();
  const std::vector<int16_t> after = Render(2);
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t sample) { return sample == 0; }));
}

// The ring of a streamed voice holds its first chunks when it starts to play: the voice's
// volume is on the ring by then, so a voice started at volume 0 is silent from the
// output's first block on. The output mixes all the while on its own thread, as the
// device's does; a ring started at full volume shows in some block before its volume
// comes.
TEST_F(SoundThreads, AStreamedVoiceStartedAtVolume0IsSilentFromItsFirstBlock) {
  constexpr int kStarts = 10;
  const platform::PcmFormat format = PcmFormatOf(2, 44100, 16);
  WriteFile("tone.wav", WaveFile(format, TonePcm(format, 441, 0.5, 44100)));
  ASSERT_TRUE(theSoundThread.Run());
  std::atomic<bool> stop{false};
  std::atomic<int> loudBlocks{0};
  std::thread output([&] {
    std::vector<int16_t> block(2 * kBlock);
    while (!stop) {
      theSoundDevice.load()->Render(block.data(), kBlock);
      if (std::any_of(block.begin(), block.end(), [](int16_t sample) { return sample != 0; })) ++loudBlocks;
    }
  });
  for (int start = 0; start < kStarts; ++start) {
    classSound* voice = manager->Obtain(1);
    voice->SourcesSet("tone.wav");
    voice->StreamSet(1, 0);
    voice->volume = 0;
    voice->Play(0);
    manager->Remove(1);
  }
  stop = true;
  output.join();
  EXPECT_EQ(loudBlocks, 0);
}

}  // namespace
}  // namespace quon_test
