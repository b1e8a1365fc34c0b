/*
 * Drives the software audio path through NullAudioDevice. A test makes a buffer from a PCM format
 * and size, writes PCM into it, starts it, and renders frames of interleaved 16-bit stereo to see
 * what the mixer produced. Buffers are checked for the formats they accept, volume limits, stop
 * and play-out cursors, looping and ring behaviour, wrapped writes, resampling of other rates,
 * saturation, mono spread and life past the device. AudioMixer ids and the block-by-block tap are
 * checked last.
 */
#include "platform/media/audio_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/audio_device.h"
#include "platform/media/audio_mixer.h"
#include "sound_files.h"

namespace {

using platform::AudioBuffer;
using platform::NullAudioDevice;
using platform::PcmFormat;
using quon_test::PcmFormatOf;

// The device's block length in frames; a longer render reaches the tap as whole blocks plus a
// remainder.
constexpr uint32_t kBlock = platform::AudioDevice::kBlockFrames;

// Stereo frames whose left sample is the frame number and right its negation.
std::string Ramp(uint32_t frames) {
  std::vector<int16_t> samples;
  for (uint32_t i = 0; i < frames; ++i) {
    samples.push_back(static_cast<int16_t>(i));
    samples.push_back(static_cast<int16_t>(-static_cast<int32_t>(i)));
  }
  return quon_test::PcmBytes(samples);
}

class AudioBufferTest : public ::testing::Test {
 protected:
  std::unique_ptr<AudioBuffer> Make(const PcmFormat& format, const std::string& pcm) {
    // Sizes the buffer to the PCM exactly and writes it from offset 0; if the format is refused,
    // it returns null without writing.
    std::unique_ptr<AudioBuffer> buffer = device.CreateBuffer(format, static_cast<uint32_t>(pcm.size()));
    if (buffer) buffer->Write(0, reinterpret_cast<const uint8_t*>(pcm.data()), static_cast<uint32_t>(pcm.size()));
    return buffer;
  }
  std::vector<int16_t> Render(size_t blocks) {
    // Holds two samples per frame, because the mix is interleaved 16-bit stereo whatever formats
    // the buffers have.
    std::vector<int16_t> out(blocks * kBlock * 2);
    device.Render(out.data(), static_cast<uint32_t>(blocks * kBlock));
    return out;
  }
  // The left samples of the mix.
  static std::vector<int16_t> Left(const std::vector<int16_t>& mix) {
    std::vector<int16_t> left;
    for (size_t i = 0; i < mix.size(); i += 2) left.push_back(mix[i]);
    return left;
  }

  NullAudioDevice device;
};

struct FormatCase {
  const char* name;
  PcmFormat format;
  uint32_t bytes;
  // Whether CreateBuffer must return a buffer for this format and size.
  bool made;
};

PcmFormat With(PcmFormat format, void (*change)(PcmFormat&)) {
  // Works on its own copy of the format, so kStereo16 itself stays unchanged for the other cases.
  change(format);
  return format;
}

const PcmFormat kStereo16 = PcmFormatOf(2, 44100, 16);

class BufferFormats : public AudioBufferTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(BufferFormats, MadeOnlyForPcmItCanMix) {
  const FormatCase& test = GetParam();
  EXPECT_EQ(device.CreateBuffer(test.format, test.bytes) != nullptr, test.made);
}

// The accepted cases mark the limits: 1 or 2 channels, 8 or 16 bits, and 1000 to 192000 Hz.
// ThreeChannels and TwentyFourBits use 6 bytes, one whole frame of their own layout, so the size
// cannot be what refuses them. TooSmall gives 3 bytes, less than one 4-byte frame.
INSTANTIATE_TEST_SUITE_P(
    AudioBuffer, BufferFormats,
    ::testing::Values(
        FormatCase{"Stereo16", kStereo16, 4, true}, FormatCase{"Mono8", PcmFormatOf(1, 22050, 8), 4, true},
        FormatCase{"LowestRate", PcmFormatOf(1, 1000, 16), 4, true},
        FormatCase{"HighestRate", PcmFormatOf(2, 192000, 16), 4, true},
        FormatCase{"FloatTag", With(kStereo16, [](PcmFormat& f) { f.formatTag = 3; }), 4, false},
        FormatCase{"NoChannels", PcmFormatOf(0, 44100, 16), 4, false},
        FormatCase{"ThreeChannels", PcmFormatOf(3, 44100, 16), 6, false},
        FormatCase{"TwentyFourBits", PcmFormatOf(2, 44100, 24), 6, false},
        FormatCase{"NoBits", PcmFormatOf(2, 44100, 0), 4, false},
        FormatCase{"RateTooLow", PcmFormatOf(2, 999, 16), 4, false},
        FormatCase{"RateTooHigh", PcmFormatOf(2, 192001, 16), 4, false},
        FormatCase{"AlignmentWrong", With(kStereo16, [](PcmFormat& f) { f.blockAlign = 2; }), 4, false},
        FormatCase{"TooSmall", kStereo16, 3, false},
        FormatCase{"TooLarge", kStereo16, platform::DSBSIZE_MAX + 1, false}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST_F(AudioBufferTest, VolumesOutsideTheRangeAreRefused) {
  std::unique_ptr<AudioBuffer> buffer = Make(kStereo16, Ramp(16));
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->GetVolume(), 0);
  EXPECT_TRUE(buffer->SetVolume(-2500));
  // -10001 and INT_MIN fall below the accepted range, and 1 and INT_MAX above it; each refusal
  // leaves -2500 in place.
  for (const int32_t refused : {-10001, 1, INT_MIN, INT_MAX}) {
    EXPECT_FALSE(buffer->SetVolume(refused)) << refused;
    EXPECT_EQ(buffer->GetVolume(), -2500);
  }
  EXPECT_TRUE(buffer->SetVolume(platform::DSBVOLUME_MIN));
  EXPECT_TRUE(buffer->SetVolume(platform::DSBVOLUME_MAX));
}

TEST_F(AudioBufferTest, StopKeepsThePositionForTheNextPlay) {
  std::unique_ptr<AudioBuffer> buffer = Make(kStereo16, Ramp(4 * kBlock));
  buffer->Play(false);
  const std::vector<int16_t> first = Left(Render(1));
  buffer->Stop();
  // Stop clears every status bit but keeps the play cursor where it was.
  EXPECT_EQ(buffer->Status(), 0u);
  const std::vector<int16_t> stopped = Left(Render(1));
  buffer->Play(false);
  const std::vector<int16_t> resumed = Left(Render(1));
  EXPECT_EQ(first.back(), static_cast<int16_t>(kBlock - 1));
  EXPECT_EQ(stopped, std::vector<int16_t>(kBlock, 0));
  EXPECT_EQ(resumed.front(), static_cast<int16_t>(kBlock));
  // The cursor counts bytes: two played blocks of 4-byte frames, since the stopped block did not
  // advance it.
  EXPECT_EQ(buffer->Position().play, 2 * kBlock * 4);
}

TEST_F(AudioBufferTest, PlayedOutStopsAndPlaysAgainFromTheStart) {
  constexpr uint32_t kFrames = 1500;
  std::unique_ptr<AudioBuffer> buffer = Make(kStereo16, Ramp(kFrames));
  buffer->Play(false);
  EXPECT_EQ(buffer->Status(), platform::DSBSTATUS_PLAYING);
  const std::vector<int16_t> mix = Render(2);
  for (uint32_t i = 0; i < 2 * kBlock; ++i) {
    // Without looping, frames past 1500 are silence rather than a second pass of the ramp.
    ASSERT_EQ(mix[2 * i], i < kFrames ? static_cast<int16_t>(i) : 0) << i;
    ASSERT_EQ(mix[2 * i + 1], i < kFrames ? static_cast<int16_t>(-static_cast<int32_t>(i)) : 0) << i;
  }
  EXPECT_EQ(buffer->Status(), 0u);
  // Playing out rewinds play to 0 while consumed keeps the bytes used, 1500 × 4 = 6000, so the
  // next Play starts again at frame 0.
  EXPECT_EQ(buffer->Position().play, 0u);
  EXPECT_EQ(buffer->Position().consumed, kFrames * 4u);
  buffer->Play(false);
  EXPECT_EQ(Left(Render(1)).front(), 0);
}

TEST_F(AudioBufferTest, CursorsWrapWhileTheCountGoesOn) {
  constexpr uint32_t kFrames = 1000;
  std::unique_ptr<AudioBuffer> buffer = Make(kStereo16, Ramp(kFrames));
  buffer->Play(true);
  EXPECT_EQ(buffer->Status(), platform::DSBSTATUS_PLAYING | platform::DSBSTATUS_LOOPING);
  const std::vector<int16_t> left = Left(Render(3));
  for (uint32_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], static_cast<int16_t>(i % kFrames)) << i;
  const platform::AudioCursors cursors = buffer->Position();
  // Consumed keeps counting through wraps, 3 × kBlock × 4 bytes, while play is that total wrapped
  // at 1000 frames; the write cursor sits on play.
  EXPECT_EQ(cursors.consumed, 3u * kBlock * 4);
  EXPECT_EQ(cursors.play, (3 * kBlock % kFrames) * 4);
  EXPECT_EQ(cursors.write, cursors.play);
}

// A ring whose writer stopped writing: with silence behind it plays what was written
// once and then silence, of either width; without, it plays the same sound again.
TEST_F(AudioBufferTest, WithSilenceBehindARingPlaysItsSoundOnce) {
  constexpr uint32_t kFrames = 1000;
  for (const bool silenceBehind : {true, false}) {
    SCOPED_TRACE(silenceBehind ? "silence behind" : "as written");
    std::unique_ptr<AudioBuffer> buffer = Make(kStereo16, Ramp(kFrames));
    ASSERT_TRUE(buffer->SetSilenceBehind(silenceBehind));
    buffer->Play(true);
    const std::vector<int16_t> left = Left(Render(3));
    for (uint32_t i = 1; i < left.size(); ++i) {
      // Frame i holds i % 1000. With silence behind, only the first pass of 1000 frames is heard
      // and zeros follow; otherwise the ramp repeats.
      ASSERT_EQ(left[i], static_cast<int16_t>(i < kFrames || !silenceBehind ? i % kFrames : 0)) << i;
    }
  }
  const PcmFormat eightBit = PcmFormatOf(2, 44100, 8);
  // 2 × kFrames bytes make 1000 stereo 8-bit frames, all at one loud level; the silence behind
  // them must come out as 0 in the mix.
  std::unique_ptr<AudioBuffer> buffer = Make(eightBit, std::string(2 * kFrames, '\xC0'));
  buffer->SetSilenceBehind(true);
  buffer->Play(true);
  const std::vector<int16_t> left = Left(Render(3));
  EXPECT_GT(left[kFrames - 1], 8000);
  EXPECT_TRUE(std::all_of(left.begin() + kFrames, left.end(), [](int16_t sample) { return sample == 0; }));
}

TEST_F(AudioBufferTest, WritesWrapAtTheEnd) {
  std::unique_ptr<AudioBuffer> buffer = device.CreateBuffer(kStereo16, 16);
  const uint8_t bytes[8] = {1, 0, 2, 0, 3, 0, 4, 0};
  // Bytes 12 to 15 take frame 3 (samples 1, 2) and the other four bytes wrap to frame 0 (samples
  // 3, 4). An offset of 16 or a length of 17 reaches past the 16-byte buffer and is refused.
  EXPECT_TRUE(buffer->Write(12, bytes, 8));
  EXPECT_FALSE(buffer->Write(16, bytes, 1));
  EXPECT_FALSE(buffer->Write(0, bytes, 17));
  buffer->Play(false);
  const std::vector<int16_t> mix = Render(1);
  EXPECT_EQ(std::vector<int16_t>(mix.begin(), mix.begin() + 8), (std::vector<int16_t>{3, 4, 0, 0, 0, 0, 1, 2}));
}

// The largest step between two samples of a sine is its amplitude times 2 pi f / rate.
void ExpectNoStep(const std::vector<int16_t>& left, double frequency, double amplitude) {
  // The mix is measured at 44100 frames a second whatever the source rate, with a 5% margin plus 2
  // for rounding. For 441 Hz at amplitude 0.5, 16384 × 2π × 441 / 44100 ≈ 1029, so the limit is
  // about 1083.
  const double limit = 32768 * amplitude * 2 * M_PI * frequency / 44100 * 1.05 + 2;
  for (size_t i = 1; i < left.size(); ++i) {
    ASSERT_LE(std::abs(left[i] - left[i - 1]), limit) << "at " << i;
  }
}

TEST_F(AudioBufferTest, LoopingToneHasNoStepAtItsWrap) {
  for (const uint32_t rate : {44100u, 22050u, 48000u}) {
    SCOPED_TRACE(rate);
    const PcmFormat format = PcmFormatOf(2, rate, 16);
    // Ten whole periods, so that the wrap continues the tone.
    const double frequency = rate / 100.0;
    std::unique_ptr<AudioBuffer> buffer = Make(format, quon_test::TonePcm(format, frequency, 0.5, 1000));
    buffer->Play(true);
    const std::vector<int16_t> left = Left(Render(8));
    // The resampler's first frames are the tone fading in.
    ExpectNoStep(std::vector<int16_t>(left.begin() + kBlock, left.end()), frequency, 0.5);
    buffer->Stop();
  }
}

// The resampler holds back the last input frames it was given; they are heard after the
// buffer has stopped.
TEST_F(AudioBufferTest, ResampledBufferIsHeardToItsEnd) {
  constexpr uint32_t kFrames = 3000;
  const PcmFormat format = PcmFormatOf(2, 22050, 16);
  // 3000 frames at 22050 last 6000 frames of the 44100 mix. A tone of amplitude 0.5 peaks near
  // 16384, so a peak above 8000 marks sound and one below 100 marks quiet.
  std::unique_ptr<AudioBuffer> buffer = Make(format, quon_test::TonePcm(format, 441, 0.5, kFrames));
  buffer->Play(false);
  const std::vector<int16_t> left = Left(Render(10));
  EXPECT_EQ(buffer->Status(), 0u);
  constexpr size_t kEnd = 2 * kFrames;
  const auto loudest = [&](size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(left[i])));
    return peak;
  };
  EXPECT_GT(loudest(kEnd - 100, kEnd - 10), 8000) << "the tail was cut";
  EXPECT_LT(loudest(kEnd + 100, left.size()), 100) << "sound after the end";
  EXPECT_GT(loudest(0, 100), 8000) << "the start was delayed";
}

TEST_F(AudioBufferTest, TwoFullScaleBuffersSaturateAndNeverWrap) {
  std::vector<int16_t> square;
  for (int i = 0; i < 200; ++i) {
    // A full-scale square wave, 50 frames at each level. Summing two copies would overflow int16,
    // so the mix must clamp back to the same square.
    const int16_t value = (i / 50) % 2 == 0 ? 32767 : -32768;
    square.push_back(value);
    square.push_back(value);
  }
  std::unique_ptr<AudioBuffer> first = Make(kStereo16, quon_test::PcmBytes(square));
  std::unique_ptr<AudioBuffer> second = Make(kStereo16, quon_test::PcmBytes(square));
  first->Play(true);
  second->Play(true);
  const std::vector<int16_t> mix = Render(2);
  for (size_t i = 0; i < mix.size(); ++i) ASSERT_EQ(mix[i], square[i % square.size()]) << i;
}

TEST_F(AudioBufferTest, MonoGoesToBothSides) {
  const PcmFormat mono = PcmFormatOf(1, 44100, 16);
  std::unique_ptr<AudioBuffer> buffer = Make(mono, quon_test::PcmBytes({100, -200, 300}));
  buffer->Play(false);
  // Each mono sample is copied to both left and right, and silence follows the three frames.
  const std::vector<int16_t> mix = Render(1);
  EXPECT_EQ(std::vector<int16_t>(mix.begin(), mix.begin() + 8),
            (std::vector<int16_t>{100, 100, -200, -200, 300, 300, 0, 0}));
}

TEST_F(AudioBufferTest, BufferOutlivesItsDevice) {
  auto owned = std::make_unique<NullAudioDevice>();
  std::unique_ptr<AudioBuffer> buffer = owned->CreateBuffer(kStereo16, 64);
  buffer->Play(true);
  // The buffer keeps answering after its device is destroyed, and its own reset must still run.
  owned.reset();
  EXPECT_EQ(buffer->Status(), platform::DSBSTATUS_PLAYING | platform::DSBSTATUS_LOOPING);
  buffer.reset();
}

TEST(AudioMixer, StaleIdsAreRefused) {
  platform::AudioMixer mixer;
  const std::optional<platform::AudioBufferId> first = mixer.Create(kStereo16, 64);
  ASSERT_TRUE(first);
  mixer.Release(*first);
  const std::optional<platform::AudioBufferId> second = mixer.Create(kStereo16, 64);
  ASSERT_TRUE(second);
  // The released slot is reused, so both ids share an index and something else in the id tells
  // them apart. The old id is refused, and releasing it again leaves the new buffer playing.
  EXPECT_EQ(second->index, first->index);
  EXPECT_FALSE(mixer.Play(*first, false));
  EXPECT_FALSE(mixer.SetVolume(*first, -100));
  EXPECT_EQ(mixer.Status(*first), 0u);
  EXPECT_TRUE(mixer.Play(*second, false));
  mixer.Release(*first);
  EXPECT_EQ(mixer.Status(*second), platform::DSBSTATUS_PLAYING);
  mixer.Release(*second);
}

class CountingTap : public platform::AudioTap {
 public:
  // Records only the frame count of each block it is handed.
  void Block(const int16_t*, uint32_t count) override { blocks.push_back(count); }
  std::vector<uint32_t> blocks;
};

TEST_F(AudioBufferTest, TapSeesEveryBlock) {
  CountingTap tap;
  device.SetTap(&tap);
  std::vector<int16_t> out(2 * (2 * kBlock + 100));
  device.Render(out.data(), 2 * kBlock + 100);
  device.SetTap(nullptr);
  device.Render(out.data(), 10);
  // 2 × kBlock + 100 frames arrive as two full blocks and a 100-frame rest; after SetTap(nullptr),
  // the 10-frame render is not seen.
  EXPECT_EQ(tap.blocks, (std::vector<uint32_t>{kBlock, kBlock, 100}));
}

}  // namespace
