// The longest hold of SoundLock while the game thread plays a static voice, against the
// time of one block of the mix: the mixer thread's fades and stream refills, and the
// input areas' sounds on the UI thread, wait for as long as the lock is held. A prober
// thread takes and gives back the lock again and again meanwhile; its longest wait for
// the lock, when another thread held it, is the hold. Files: the demo's longest voice and three minutes of music.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/media/audio_device.h"
#include "sound/sound.h"
#include "sound/sound_locks.h"
#include "sound/sound_manager.h"
#include "null_sound_system.h"
#include "sound_files.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kBlockSeconds = static_cast<double>(platform::AudioDevice::kBlockFrames) / platform::AudioDevice::kRate;
constexpr double kMusicSeconds = 180;

const std::string& MusicFile() {
  static const std::string music = quon_test::OggTone(2, 44100, kMusicSeconds, 440, 0.5);
  return music;
}

// The files in a game folder for the time the device is open.
class LockSetup {
 public:
  LockSetup() {
    dir_.Write("music.ogg", MusicFile());
    dir_.Write("voice_01.ogg", quon_test::ReadFile(QUON_DEMO_FOLDER "/voice_01.ogg"));
  }

 private:
  const quon_test::TempDir dir_;
  const quon_test::NullSoundSystem sound_;
};

// The longest the prober waited for SoundLock while the voice was made and started.
double LongestHoldSeconds(classSoundManager& manager, const char* file) {
  std::atomic<bool> probing{true};
  std::atomic<bool> started{false};
  Clock::duration longest{};
  std::thread prober([&] {
    while (probing) {
      // Timed only when the lock is taken: the prober's own time slices do not count.
      if (!SoundLock.TryLock()) {
        const Clock::time_point asked = Clock::now();
        SoundLock.Lock();
        longest = std::max(longest, Clock::now() - asked);
      }
      started = true;
      SoundLock.Unlock();
    }
  });
  // A short voice is played before a thread just made would first ask.
  while (!started) std::this_thread::yield();
  classSound* voice = manager.Obtain(1);
  voice->SourcesSet(file);
  voice->Play(0);
  probing = false;
  prober.join();
  manager.Remove(1);
  return std::chrono::duration<double>(longest).count();
}

void BM_HoldOurs(benchmark::State& state, const char* file) {
  const LockSetup setup;
  classSoundManager manager;
  for (auto _ : state) state.SetIterationTime(LongestHoldSeconds(manager, file));
}

void BM_HoldMixBlock(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(kBlockSeconds);
}

const bool registered = [] {
  for (const char* file : {"voice_01.ogg", "music.ogg"}) {
    benchmark::RegisterBenchmark((std::string("LongestSoundLockHold/ours/") + file).c_str(), BM_HoldOurs, file)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((std::string("LongestSoundLockHold/mixblock/") + file).c_str(), BM_HoldMixBlock)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  return true;
}();

}  // namespace
