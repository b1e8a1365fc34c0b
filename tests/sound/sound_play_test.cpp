// A streamed Ogg through the real mixer thread and the SDL output (the dummy driver the
// tests run with), heard as a player would: in real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/media/audio_device.h"
#include "shell/archive.h"
#include "sound/sound.h"
#include "sound/sound_device.h"
#include "sound/sound_manager.h"
#include "sound/sound_thread.h"
#include "sound_files.h"
#include "support/temp_dir.h"

namespace quon_test {
namespace {

// Keeps every block the device passes to its tap; the lock lets the test read while blocks keep
// arriving.
class CapturingTap : public platform::AudioTap {
 public:
  void Block(const int16_t* frames, uint32_t count) override {
    std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), frames, frames + 2 * count);
  }
  // Returns a copy, so the caller reads it without the lock.
  std::vector<int16_t> Samples() {
    std::lock_guard lock(mutex_);
    return samples_;
  }

 private:
  std::mutex mutex_;
  std::vector<int16_t> samples_;
};

// Index of the first nonzero sample, or the size when all are zero.
size_t FirstSound(const std::vector<int16_t>& samples) {
  return static_cast<size_t>(std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }) -
                             samples.begin());
}

TEST(SoundPlay, StreamedOggIsHeardSampleForSample) {
  constexpr double kSeconds = 20;
  const TempDir dir;
  ResetArchivesForTest();
  // A rising sweep plus a different tone on each channel, so a shift in time or swapped channels
  // breaks the exact match below.
  const std::string ogg = EncodeOgg(2, 44100, static_cast<uint32_t>(kSeconds * 44100), [](uint32_t frame, uint16_t c) {
    const double t = frame / 44100.0;
    return static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * (220 + 40 * t) * t) +
                              0.2 * std::sin(2 * std::numbers::pi * (c == 0 ? 1250 : 990) * t));
  });
  dir.Write("music.ogg", ogg);
  const std::vector<int16_t> decoded = DecodeOgg(ogg);
  // At least 99% of the encoded frames, two samples each, must decode.
  ASSERT_GT(decoded.size(), static_cast<size_t>(kSeconds * 44100 * 2 * 0.99));

  ASSERT_TRUE(SoundSystemInit()) << "no SDL output";
  CapturingTap tap;
  // Set before the mixer thread runs, so no block of the stream escapes the capture.
  theSoundDevice.load()->SetTap(&tap);
  ASSERT_TRUE(theSoundThread.Run());
  {
    classSoundManager manager;
    classSound* voice = manager.Obtain(1);
    voice->SourcesSet("music.ogg");
    voice->StreamSet(1, 0);
    voice->Play(0);
    // Polls every 100 ms for up to three times the stream's length.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kSeconds * 3));
    while (voice->StatusGet() != kSoundStopped && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(voice->StatusGet(), kSoundStopped) << "the stream did not end";
    // A little of what follows the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  SoundSystemTerm();
  ResetArchivesForTest();

  const std::vector<int16_t> heard = tap.Samples();
  // Silence the output puts in front becomes the offset; from there the capture must equal the
  // decode exactly and then stay zero.
  const size_t leadIn = FirstSound(decoded);
  const size_t start = FirstSound(heard);
  ASSERT_GE(start, leadIn);
  const size_t offset = start - leadIn;
  ASSERT_GE(heard.size(), offset + decoded.size()) << "the capture ends before the stream";
  EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), heard.begin() + static_cast<std::ptrdiff_t>(offset)));
  EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(offset + decoded.size()), heard.end(),
                          [](int16_t s) { return s == 0; }))
      << "something after the end";
}

}  // namespace
}  // namespace quon_test
