#include "sound/sound_thread.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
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

// Whether the thread of this process sleeps in a futex wait: waits for a lock.
bool WaitsForALock(pid_t thread) {
  const std::string task = "/proc/self/task/" + std::to_string(thread);
  std::ifstream stat(task + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name = line.rfind(')');
  if (name == std::string::npos || line.compare(name, 3, ") S") != 0) return false;
  std::ifstream call(task + "/syscall");
  long number = -1;
  call >> number;
  return number == SYS_futex;
}

// Until the thread, once it has told its id, waits for a lock; false after a minute.
bool AwaitLockWait(const std::atomic<pid_t>& thread) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (thread == 0 || !WaitsForALock(thread)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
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
      const auto id = static_cast<int32_t>(random() % 8);
      if (random() % 2 == 0) {
        SoundEffectPlay(*manager, id);
      } else {
        manager->PlayOnce(id);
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

// A static voice's files are read and decoded with SoundLock free, so that the mixer
// thread's fades and refills and the input areas' sounds go on meanwhile, however long
// the decoding takes: with OggLock held here, each play stops at the decoder's first call
// and SoundLock must be free then. Every way to play a voice: the game thread's, the
// input areas' hover sound and their decide sound on an effect voice.
TEST_F(SoundThreads, APlayReadsAndDecodesItsFilesWithoutSoundLock) {
  WriteFile("voice.ogg", OggTone(2, 44100, 0.5, 440, 0.5));
  const std::pair<const char*, std::function<classSound*(int32_t)>> plays[] = {
      {"Play", [&](int32_t id) {
         manager->Find(id)->Play(0);
         return manager->Find(id);
       }},
      {"PlayOnce", [&](int32_t id) {
         manager->PlayOnce(id);
         return manager->Find(id);
       }},
      {"SoundEffectPlay", [&](int32_t id) {
         SoundEffectPlay(*manager, id);
         const uint32_t last = theSoundEffectRing.next + classSoundEffectRing::kVoiceCount - 1;
         return static_cast<classSound*>(theSoundEffectRing.voices[last % classSoundEffectRing::kVoiceCount].get());
       }},
  };
  int32_t id = 0;
  for (const auto& [name, play] : plays) {
    SCOPED_TRACE(name);
    VoiceOf(++id, "voice.ogg");
    std::atomic<pid_t> player{0};
    classSound* played = nullptr;
    OggLock.Lock();
    std::thread thread([&] {
      player = static_cast<pid_t>(gettid());
      played = play(id);
    });
    const bool waits = AwaitLockWait(player);
    // Only tried: SoundLock is never waited for with OggLock held.
    const bool soundLockFree = SoundLock.TryLock();
    if (soundLockFree) SoundLock.Unlock();
    OggLock.Unlock();
    thread.join();
    EXPECT_TRUE(waits);
    EXPECT_TRUE(soundLockFree) << "SoundLock held while the files are read";
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->StatusGet(), kSoundPlayingOnce);
    EXPECT_EQ(static_cast<classSoundD5*>(played)->buffer->Size(), 88200u) << "half a second of 16-bit stereo";
  }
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
