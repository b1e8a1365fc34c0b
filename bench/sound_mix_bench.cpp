// Sixteen streamed Ogg voices through the mixer's step and the output's mix for a minute
// of sound, against decoding the same streams with vorbisfile's ov_read alone, in the
// same run. Both are timed in the benchmark thread's own CPU time, so that other work on
// the machine moves neither. Counter "core": the share of one core that playing the
// voices in real time takes.
#include <benchmark/benchmark.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <time.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/media/audio_device.h"
#include "sound/ogg_decoder.h"
#include "sound/sound.h"
#include "sound/sound_d5.h"
#include "sound/sound_device.h"
#include "sound/sound_locks.h"
#include "sound/sound_manager.h"
#include "null_sound_system.h"
#include "sound_files.h"
#include "support/temp_dir.h"

namespace {

// Seconds of CPU time this thread has used.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr int kVoices = 16;
constexpr double kSeconds = 60;
constexpr uint32_t kStepMs = 16;
constexpr uint32_t kBlock = platform::AudioDevice::kBlockFrames;
constexpr uint32_t kOutputRate = platform::AudioDevice::kRate;
constexpr long kBitrate = 100000;

// Something like music: a few notes with vibrato over a little noise, different on the
// two sides.
float Music(uint32_t frame, uint16_t channel, uint32_t rate) {
  const double t = static_cast<double>(frame) / rate;
  double value = 0;
  for (int note = 0; note < 4; ++note) {
    const double vibrato = 1 + 0.01 * std::sin(2 * std::numbers::pi * 5 * t);
    const double frequency = 220.0 * std::pow(1.26, note + channel) * vibrato;
    value += 0.15 * std::sin(2 * std::numbers::pi * frequency * t + note);
  }
  const uint32_t noise = (frame * 1103515245u + 12345u + channel * 7919u) >> 16;
  return static_cast<float>(value + 0.02 * ((noise & 0xFFFF) / 32768.0 - 1));
}

const std::string& StreamAt(uint32_t rate) {
  static std::map<uint32_t, std::string> streams;
  std::string& stream = streams[rate];
  if (stream.empty()) {
    const auto frames = static_cast<uint32_t>(kSeconds * rate);
    const auto sample = [rate](uint32_t frame, uint16_t channel) { return Music(frame, channel, rate); };
    try {
      stream = quon_test::EncodeOgg(2, rate, frames, sample, kBitrate);
    } catch (const std::runtime_error&) {
      // No average-bitrate mode at this rate: the nearest quality instead.
      stream = quon_test::EncodeOgg(2, rate, frames, sample);
    }
  }
  return stream;
}

// ov_read of every stream to its end; opening is not timed.
double DecodeSeconds(const std::string& stream) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  std::vector<OggMemoryStream> sources(kVoices, OggMemoryStream{bytes, 0, static_cast<uint32_t>(stream.size())});
  std::vector<OggVorbis_File> files(kVoices);
  const ov_callbacks callbacks = {OggMemoryRead, OggMemorySeek, nullptr, OggMemoryTell};
  for (int i = 0; i < kVoices; ++i) ov_open_callbacks(&sources[i], &files[i], nullptr, 0, callbacks);
  std::vector<char> piece(4096);
  const double start = ThreadSeconds();
  for (OggVorbis_File& file : files) {
    int section = 0;
    while (ov_read(&file, piece.data(), static_cast<int>(piece.size()), 0, 2, 1, &section) > 0) {
      benchmark::DoNotOptimize(piece.data());
    }
  }
  const double seconds = ThreadSeconds() - start;
  for (OggVorbis_File& file : files) ov_clear(&file);
  return seconds;
}

// The voices started as Play starts them once the mixer thread has written their first
// chunks; then the mixer's steps and the output's blocks interleaved as their periods
// fall, for the whole stream. Only that is timed.
double MixSeconds(classSoundManager& manager) {
  for (int id = 0; id < kVoices; ++id) {
    classSound* voice = manager.Obtain(id);
    voice->SourcesSet("music.ogg");
    voice->StreamSet(1, 0);
    std::lock_guard lock(SoundLock);
    voice->Play(0);
  }
  for (int i = 0; i < classSoundD5::kStartChunks; ++i) manager.Tick(kStepMs);
  std::vector<int16_t> block(2 * kBlock);
  const auto blocks = static_cast<uint64_t>(kSeconds * kOutputRate / kBlock) + 1;
  uint64_t rendered = 0;
  uint64_t steppedMs = 0;
  const double start = ThreadSeconds();
  while (rendered < blocks) {
    if (steppedMs * kOutputRate <= rendered * kBlock * 1000) {
      manager.Tick(kStepMs);
      steppedMs += kStepMs;
    } else {
      theSoundDevice.load()->Render(block.data(), kBlock);
      ++rendered;
    }
  }
  const double seconds = ThreadSeconds() - start;
  benchmark::DoNotOptimize(block.data());
  for (int id = 0; id < kVoices; ++id) manager.Remove(id);
  return seconds;
}

// The stream at the rate of the benchmark's argument in music.ogg for the time the
// device is open.
class MixSetup {
 public:
  explicit MixSetup(uint32_t rate) : stream_(StreamAt(rate)) { dir_.Write("music.ogg", stream_); }

  const std::string& stream() const { return stream_; }

 private:
  const std::string& stream_;
  const quon_test::TempDir dir_;
  const quon_test::NullSoundSystem sound_;
};

// The share of one core that playing in real time takes.
void CountCoreShare(benchmark::State& state, double seconds) {
  state.counters["core"] = seconds / (static_cast<double>(state.iterations()) * kSeconds);
}

// Arg: the rate of the streams.
void BM_MixOurs(benchmark::State& state) {
  const MixSetup setup(static_cast<uint32_t>(state.range(0)));
  double total = 0;
  {
    classSoundManager manager;
    for (auto _ : state) {
      const double seconds = MixSeconds(manager);
      total += seconds;
      state.SetIterationTime(seconds);
    }
  }
  CountCoreShare(state, total);
  state.counters["kbit/s"] = static_cast<double>(setup.stream().size()) * 8 / kSeconds / 1000;
}

void BM_MixVorbisfile(benchmark::State& state) {
  const std::string& stream = StreamAt(static_cast<uint32_t>(state.range(0)));
  double total = 0;
  for (auto _ : state) {
    const double seconds = DecodeSeconds(stream);
    total += seconds;
    state.SetIterationTime(seconds);
  }
  CountCoreShare(state, total);
}

// "core" of ours less that of vorbisfile is what the mix adds.
const bool registered = [] {
  for (auto* benchmark : {benchmark::RegisterBenchmark("SixteenStreamedOggVoices/ours", BM_MixOurs),
                          benchmark::RegisterBenchmark("SixteenStreamedOggVoices/vorbisfile", BM_MixVorbisfile)}) {
    benchmark->Arg(44100)->Arg(22050)->Arg(48000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  }
  return true;
}();

}  // namespace
