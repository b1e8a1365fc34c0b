/*
 * Plays classSoundD5 voices from files in the fixture's directory, renders the mix block by block
 * with Run or Render, and measures tone levels at chosen frequencies to tell what was heard.
 * Volume tests tie the 0..1000 voice volume to a device volume curve, linear or logarithmic, which
 * the movies share. Static voices are checked for resume, replay and overlong Ogg claims. Streamed
 * voices are checked for playlists, loop starts, the ring's fill and the start's wait on a virtual
 * clock. Damaged files and a missing device must give silence.
 */
#include "sound/sound_d5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "sound/movie.h"
#include "sound/ogg_decoder.h"
#include "sound_fixture.h"

namespace quon_test {
namespace {

using platform::PcmFormat;

// Three tones at separate BinFrequency bins, far enough apart that TonesOf can tell them apart.
const double kToneA = BinFrequency(10);
const double kToneB = BinFrequency(20);
const double kToneC = BinFrequency(40);

// The left samples of a block of the mix.
std::vector<int16_t> LeftOf(const std::vector<int16_t>& mix, size_t block) {
  std::vector<int16_t> left;
  // Frames interleave left and right, so each left sample sits at an even index.
  for (size_t i = block * kBlock; i < (block + 1) * kBlock; ++i) left.push_back(mix[2 * i]);
  return left;
}

double Level(const std::vector<int16_t>& mix, size_t block, int channel, double frequency) {
  // A block starts kBlock frames in, which is kBlock * 2 samples, since each frame holds two.
  return ToneLevel(mix.data() + block * kBlock * 2, kBlock, channel, frequency);
}

struct LevelCase {
  PcmFormat format;
  bool logarithmic;
  int32_t volume;
};

class VoiceLevels : public SoundTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(VoiceLevels, FollowTheDeviceVolumeAndKeepTheTone) {
  const LevelCase& test = GetParam();
  SetVoiceVolumeLogarithmic(test.logarithmic);
  constexpr double kAmplitude = 0.5;
  WriteFile("tone.wav", WaveFile(test.format, TonePcm(test.format, kToneB, kAmplitude, test.format.samplesPerSec)));
  classSoundD5& voice = VoiceOf(1, "tone.wav");
  voice.volume = test.volume;
  voice.Play(0);
  const std::vector<int16_t> mix = Run(12);

  // Expected amplitude: the tone's 0.5, times the largest sample over full scale for the bit depth
  // (127/128 at 8 bits, 32767/32768 at 16), times 10^(curve/2000), where the curve is in
  // hundredths of a decibel. A curve of -1003 scales by about 0.315.
  const double curve = *DeviceVolumeOf(test.volume, test.logarithmic);
  const double quantum = test.format.bitsPerSample == 8 ? 127.0 / 128 : 32767.0 / 32768;
  const double expected = kAmplitude * quantum * std::pow(10.0, curve / 2000);
  EXPECT_EQ(voice.buffer->GetVolume(), static_cast<int32_t>(curve));
  // The first blocks hold the resampler's start.
  for (size_t block = 4; block < 11; ++block) {
    for (int channel = 0; channel < 2; ++channel) {
      // The tone must be within 1% of that level, and the bins at 17 and 23 must hold less than
      // 1%: resampling from each format leaves the tone clean.
      EXPECT_NEAR(Level(mix, block, channel, kToneB), expected, expected * 0.01) << "block " << block;
      EXPECT_LT(Level(mix, block, channel, BinFrequency(17)), expected * 0.01);
      EXPECT_LT(Level(mix, block, channel, BinFrequency(23)), expected * 0.01);
    }
    // Mono and stereo files alike must give equal left and right samples.
    for (size_t i = block * kBlock; i < (block + 1) * kBlock; ++i) ASSERT_EQ(mix[2 * i], mix[2 * i + 1]);
  }
}

// Four formats times two curves times three volumes gives 24 cases.
std::vector<LevelCase> LevelCases() {
  std::vector<LevelCase> cases;
  for (const PcmFormat& format :
       {PcmFormatOf(1, 22050, 16), PcmFormatOf(2, 11025, 8), PcmFormatOf(2, 44100, 16), PcmFormatOf(2, 48000, 16)}) {
    for (const bool logarithmic : {false, true}) {
      for (const int32_t volume : {1000, 900, 500}) cases.push_back({format, logarithmic, volume});
    }
  }
  return cases;
}

// Names read like "2x16At44100Log500": channels, bits, rate, curve and volume.
INSTANTIATE_TEST_SUITE_P(Sound, VoiceLevels, ::testing::ValuesIn(LevelCases()),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                           const LevelCase& c = info.param;
                           return std::to_string(c.format.channels) + "x" + std::to_string(c.format.bitsPerSample) +
                                  "At" + std::to_string(c.format.samplesPerSec) +
                                  (c.logarithmic ? "Log" : "Linear") + std::to_string(c.volume);
                         });

struct DeviceVolumeCase {
  int32_t effective;
  int32_t linear;
  int32_t logarithmic;
};

// The one curve of the voices, the music and the movies: a volume outside 0..1000 has no
// device volume; the music and the movies hold theirs to that range first.
TEST(DeviceVolume, TheVoicesTheMusicAndTheMoviesShareOneCurve) {
  // DeviceVolumeOf has no value outside 0..1000, while MovieDeviceVolume clamps first: -5 gives
  // the curve's value for 0, and 2000 gives the value for 1000.
  for (const bool logarithmic : {false, true}) {
    SCOPED_TRACE(logarithmic ? "logarithmic" : "linear");
    EXPECT_EQ(DeviceVolumeOf(-1, logarithmic), std::nullopt);
    EXPECT_EQ(DeviceVolumeOf(1001, logarithmic), std::nullopt);
    SetMovieVolumeLogarithmic(logarithmic);
    for (const int32_t volume : {-5, 0, 1, 10, 280, 500, 999, 1000, 2000}) {
      EXPECT_EQ(MovieDeviceVolume(volume), DeviceVolumeOf(std::clamp(volume, 0, 1000), logarithmic)) << volume;
    }
  }
  // The linear movie curve is set back so later tests start from it.
  SetMovieVolumeLogarithmic(false);
}

class VolumeApplyTable : public SoundTest, public ::testing::WithParamInterface<DeviceVolumeCase> {};

// Checks DeviceVolumeOf for both curves, then checks that VolumeApply on one looping voice puts
// the same value in the buffer and in deviceVolume, switching curves as it goes.
TEST_P(VolumeApplyTable, GivesTheCurvesDeviceVolume) {
  const DeviceVolumeCase& test = GetParam();
  EXPECT_EQ(DeviceVolumeOf(test.effective, false), test.linear);
  EXPECT_EQ(DeviceVolumeOf(test.effective, true), test.logarithmic);
  WriteFile("tone.wav", WaveFile(kStereo16, TonePcm(kStereo16, kToneA, 0.5, 4410)));
  classSoundD5& voice = VoiceOf(1, "tone.wav");
  voice.Play(1);
  for (const bool logarithmic : {false, true}) {
    SetVoiceVolumeLogarithmic(logarithmic);
    voice.volume = test.effective;
    voice.VolumeApply();
    const int32_t expected = logarithmic ? test.logarithmic : test.linear;
    EXPECT_EQ(voice.buffer->GetVolume(), expected) << (logarithmic ? "logarithmic" : "linear");
    EXPECT_EQ(voice.deviceVolume, expected);
  }
}

// The linear curve is -10 × (1000 − volume): 280 gives -7200. The logarithmic curve falls about
// 3333 per factor of ten, so 100 gives -3333 and 10 gives -6666, and it reaches -10000 already at
// 1.
INSTANTIATE_TEST_SUITE_P(Sound, VolumeApplyTable,
                         ::testing::Values(DeviceVolumeCase{1000, 0, 0}, DeviceVolumeCase{500, -5000, -1003},
                                           DeviceVolumeCase{280, -7200, -1842}, DeviceVolumeCase{100, -9000, -3333},
                                           DeviceVolumeCase{10, -9900, -6666}, DeviceVolumeCase{1, -9990, -10000},
                                           DeviceVolumeCase{0, -10000, -10000}));

using SoundVoice = SoundTest;

TEST_F(SoundVoice, VolumeApplySilencesStoppedAndMutedVoicesAndReadsTheBufferBack) {
  WriteFile("tone.wav", WaveFile(kStereo16, TonePcm(kStereo16, kToneA, 0.5, 4410)));
  classSoundD5& voice = VoiceOf(3, "tone.wav");
  voice.volume = 500;
  voice.Play(1);
  EXPECT_EQ(voice.buffer->GetVolume(), -5000);
  // What the buffer holds is read back first, so a volume set behind the voice's back
  // is put right.
  voice.buffer->SetVolume(-1234);
  voice.VolumeApply();
  EXPECT_EQ(voice.buffer->GetVolume(), -5000);

  // Making group 1 silent mutes this voice to -10000, and clearing it brings back -5000.
  manager->GroupSet(1, 0, 10);
  manager->GroupFind(1)->SilentSet(1);
  voice.VolumeApply();
  EXPECT_EQ(voice.buffer->GetVolume(), -10000);
  manager->GroupFind(1)->SilentSet(0);
  voice.VolumeApply();
  EXPECT_EQ(voice.buffer->GetVolume(), -5000);

  // A voice whose playing flag is cleared is muted as well.
  voice.playing = 0;
  voice.VolumeApply();
  EXPECT_EQ(voice.buffer->GetVolume(), -10000);
}

TEST_F(SoundVoice, VolumesOutsideTheScaleLeaveTheDeviceVolume) {
  WriteFile("tone.wav", WaveFile(kStereo16, TonePcm(kStereo16, kToneA, 0.5, 4410)));
  classSoundD5& voice = VoiceOf(3, "tone.wav");
  voice.volume = 500;
  voice.Play(1);
  for (const bool logarithmic : {false, true}) {
    SetVoiceVolumeLogarithmic(logarithmic);
    // Volumes outside 0..1000, the integer extremes included, leave both the buffer and
    // deviceVolume at the last valid -5000, on either curve.
    for (const int32_t volume : {1001, 2000, -1, -5000, INT32_MAX, INT32_MIN}) {
      voice.volume = volume;
      voice.VolumeApply();
      EXPECT_EQ(voice.buffer->GetVolume(), -5000) << volume << (logarithmic ? " logarithmic" : " linear");
      EXPECT_EQ(voice.deviceVolume, -5000) << volume << (logarithmic ? " logarithmic" : " linear");
    }
  }
}

TEST_F(SoundVoice, StaticVoiceResumesWhereItStoppedAndReplaysFromTheStartWhenPlayedOut) {
  std::vector<int16_t> ramp;
  // 3000 frames whose left and right both hold the frame number, so a sample tells where playback
  // stands.
  for (int i = 0; i < 3000; ++i) {
    ramp.push_back(static_cast<int16_t>(i));
    ramp.push_back(static_cast<int16_t>(i));
  }
  WriteFile("ramp.wav", WaveFile(kStereo16, PcmBytes(ramp)));
  classSoundD5& voice = VoiceOf(1, "ramp.wav");
  voice.Play(0);
  EXPECT_EQ(voice.StatusGet(), kSoundPlayingOnce) << "pending start counts as playing";
  // The first block plays frames 0 to 1023.
  EXPECT_EQ(LeftOf(Run(1), 0).back(), 1023);
  voice.Stop();
  EXPECT_EQ(voice.StatusGet(), kSoundStopped);
  // A block rendered while stopped doesn't move the voice on, so the next play resumes at frame
  // 1024.
  Run(1);
  voice.Play(0);
  EXPECT_EQ(LeftOf(Run(1), 0).front(), 1024);
  // Two more blocks pass the 3000th frame. The voice reports stopped, yet its playing flag stays
  // 1, and the next Play starts again from frame 0.
  Run(2);
  EXPECT_EQ(voice.StatusGet(), kSoundStopped);
  EXPECT_EQ(voice.playing, 1) << "played out, not stopped";
  voice.Play(0);
  EXPECT_EQ(LeftOf(Run(1), 0).front(), 0);
}

// An Ogg whose last page claims 19 minutes, as an edited granule does: the static voice
// holds the sound that decodes and ends with it, not after 19 minutes of silence.
TEST_F(SoundVoice, AnOggClaimingMoreThanItHoldsPlaysWhatItHoldsAndEnds) {
  // Long enough for two pages of sound: the length is the last one's granule less the
  // first one's.
  const std::string ogg = OggTone(2, 44100, 2.0, kToneA, 0.5);
  // The last page's granule claims 19 minutes of frames.
  const std::string claiming = WithLastGranule(ogg, int64_t{44100} * 60 * 19);
  OggMemoryStream stream;
  ASSERT_TRUE(OggMemoryOpen(stream, reinterpret_cast<const uint8_t*>(claiming.data()),
                            static_cast<uint32_t>(claiming.size())));
  PcmFormat format;
  int64_t claimed = 0;
  OggMemoryFormatGet(stream, format, &claimed);
  OggMemoryClose(stream);
  // The claim counts bytes: 44100 × 60 × 19 frames of four bytes each.
  ASSERT_EQ(claimed, int64_t{44100} * 60 * 19 * 4) << "the edit claims the 19 minutes";

  WriteFile("claims.ogg", claiming);
  classSoundD5& voice = VoiceOf(1, "claims.ogg");
  voice.Play(0);
  ASSERT_TRUE(voice.buffer);
  // What decodes: the intact stream's sound, and the encoder's padding of its last
  // packet (at most a Vorbis block), which the true granule would have cut.
  const size_t intactBytes = DecodeOgg(ogg).size() * sizeof(int16_t);
  EXPECT_GE(voice.buffer->Size(), intactBytes);
  EXPECT_LE(voice.buffer->Size(), intactBytes + 8192 * 4);
  // Runs just over two seconds of blocks (2 × 44100 / kBlock + 2); by then the voice has played
  // out.
  Run(2 * 44100 / kBlock + 2);
  EXPECT_EQ(voice.StatusGet(), kSoundStopped);
}

// The tone (A, B or C) that fills each block, "-" for silence, "?" for anything else.
std::string TonesOf(const std::vector<int16_t>& mix) {
  std::string tones;
  // For each block, picks the tone whose left level passes 0.4, near the full 0.5 amplitude. A
  // block with no such tone, but with A and B together above 0.01, is a mix of the two and gets
  // '?'.
  for (size_t block = 0; block < mix.size() / (2 * kBlock); ++block) {
    char tone = '-';
    for (const auto& [name, frequency] : {std::pair{'A', kToneA}, {'B', kToneB}, {'C', kToneC}}) {
      if (Level(mix, block, 0, frequency) > 0.4) tone = name;
    }
    if (tone == '-' && Level(mix, block, 0, kToneA) + Level(mix, block, 0, kToneB) > 0.01) tone = '?';
    tones += tone;
  }
  return tones;
}

// Each tone four blocks long.
void WriteTones(const TempDir& dir) {
  for (const auto& [name, frequency] : {std::pair{"a.wav", kToneA}, {"b.wav", kToneB}, {"c.wav", kToneC}}) {
    // Each file holds exactly 4 * kBlock frames, so each tone fills four whole blocks.
    dir.Write(name, WaveFile(kStereo16, TonePcm(kStereo16, frequency, 0.5, 4 * kBlock)));
  }
}

// Four blocks to a letter.
std::string Heard(const std::string& tones) {
  std::string letters;
  for (size_t i = 0; i < tones.size(); i += 4) {
    const std::string group = tones.substr(i, 4);
    // A group of four equal letters gives that letter, any other group gives '?', and a short last
    // group never matches four.
    letters += group == std::string(4, group[0]) ? group[0] : '?';
  }
  return letters;
}

struct LoopCase {
  int32_t loopStart;
  const char* heard;
};

class StreamLoops : public SoundTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(StreamLoops, GoBackToTheLoopStartEachFromItsBeginning) {
  WriteTones(dir);
  // 20 blocks hold five tones. After A, B and C the stream goes back to the source at loopStart: 0
  // gives A then B, 1 gives B then C, and 2 repeats C. With loopStart 5, beyond the playlist, A is
  // heard twice.
  classSoundD5& voice = VoiceOf(1, "a.wav\tb.wav\tc.wav", true, GetParam().loopStart);
  StartStream(voice, 1);
  EXPECT_EQ(Heard(TonesOf(Run(20))), GetParam().heard);
  EXPECT_EQ(voice.StatusGet(), kSoundLooping);
}

INSTANTIATE_TEST_SUITE_P(Sound, StreamLoops,
                         ::testing::Values(LoopCase{0, "ABCAB"}, LoopCase{1, "ABCBC"}, LoopCase{2, "ABCCC"},
                                           LoopCase{5, "ABCAA"}));

TEST_F(SoundVoice, StreamWithoutLoopPlaysThePlaylistOnceThenEnds) {
  WriteTones(dir);
  classSoundD5& voice = VoiceOf(1, "a.wav\tb.wav", true);
  StartStream(voice, 0);
  // Without a loop, A and B each fill four blocks, then silence, and the voice reports stopped.
  EXPECT_EQ(TonesOf(Run(12)), "AAAABBBB----");
  EXPECT_EQ(voice.StatusGet(), kSoundStopped);
}

TEST_F(SoundVoice, ShortStreamIsHeardWholeAndEndsAfterItsLastByte) {
  constexpr uint32_t kFrames = 10000;
  std::vector<int16_t> samples;
  for (uint32_t i = 0; i < kFrames; ++i) {
    // Left and right samples are nonzero and differ in sign, so neither a lost sample nor silence
    // in their place can match.
    samples.push_back(static_cast<int16_t>(i % 30000 + 1));
    samples.push_back(static_cast<int16_t>(-static_cast<int32_t>(i % 30000) - 1));
  }
  WriteFile("short.wav", WaveFile(kStereo16, PcmBytes(samples)));
  classSoundD5& voice = VoiceOf(1, "short.wav", true);
  StartStream(voice, 0);
  std::vector<int16_t> heard;
  for (uint32_t block = 0; block < 14; ++block) {
    manager->Tick(16);
    const uint64_t played = static_cast<uint64_t>(block) * kBlock * 4;
    // played counts the bytes of the blocks already rendered. The voice must report stopped
    // exactly when they cover the 40000 bytes, which first happens at block 10 (10 × 1024 × 4 =
    // 40960).
    EXPECT_EQ(voice.StatusGet() == kSoundStopped, played >= kFrames * 4u) << "after block " << block;
    const std::vector<int16_t> mix = Render(1);
    heard.insert(heard.end(), mix.begin(), mix.end());
  }
  ASSERT_GE(heard.size(), samples.size());
  // Every sample is heard in order, and only zeros follow the last one.
  EXPECT_EQ(std::vector<int16_t>(heard.begin(), heard.begin() + samples.size()), samples);
  for (size_t i = samples.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
}

TEST_F(SoundVoice, EightBitStreamEndsInSilence) {
  const PcmFormat mono8 = PcmFormatOf(1, 44100, 8);
  WriteFile("short.wav", WaveFile(mono8, std::string(3000, '\xC0')));
  classSoundD5& voice = VoiceOf(1, "short.wav", true);
  StartStream(voice, 0);
  const std::vector<int16_t> mix = Render(4);
  // 8-bit WAVE samples are unsigned around 128, so 0xC0 is 64 above silence. Scaled by 256 that is
  // 16384 on both channels for 3000 frames, then zeros.
  for (size_t i = 0; i < 2 * 3000; ++i) ASSERT_EQ(mix[i], 16384) << i;
  for (size_t i = 2 * 3000; i < mix.size(); ++i) ASSERT_EQ(mix[i], 0) << i;
}

TEST_F(SoundVoice, LoopRangeThatGivesNothingEndsTheStream) {
  WriteTones(dir);
  // The loop range from source 1 holds only missing files, so once A has played the stream ends
  // instead of looping.
  classSoundD5& voice = VoiceOf(1, "a.wav\tmissing1.wav\tmissing2.wav", true, 1);
  StartStream(voice, 1);
  EXPECT_EQ(TonesOf(Run(8)), "AAAA----");
  EXPECT_EQ(voice.StatusGet(), kSoundStopped);
}

TEST_F(SoundVoice, RingStaysAtMostFourChunksAheadAndGivesThePlaylistByteForByte) {
  // Two sources whose lengths share no factor with the chunk or the block.
  std::vector<int16_t> first;
  std::vector<int16_t> second;
  for (int i = 0; i < 2 * 25013; ++i) first.push_back(static_cast<int16_t>(i * 7919));
  for (int i = 0; i < 2 * 9241; ++i) second.push_back(static_cast<int16_t>(-i * 104729));
  WriteFile("first.wav", WaveFile(kStereo16, PcmBytes(first)));
  WriteFile("second.wav", WaveFile(kStereo16, PcmBytes(second)));
  std::vector<int16_t> playlist = first;
  playlist.insert(playlist.end(), second.begin(), second.end());

  classSoundD5& voice = VoiceOf(1, "first.wav\tsecond.wav", true);
  StartStream(voice, 1);
  // A started stream has three chunks written.
  EXPECT_EQ(voice.writtenChunks, 3);
  constexpr uint64_t kTenCycles = 10ull * classSoundD5::kRingBytes;
  // Enough blocks for the ring to wrap ten times.
  const size_t blocks = kTenCycles / (kBlock * 4) + 1;
  std::vector<int16_t> heard;
  for (size_t block = 0; block < blocks; ++block) {
    manager->Tick(16);
    const uint64_t written = static_cast<uint64_t>(voice.writtenChunks) * classSoundD5::kChunkBytes;
    const uint64_t consumed = voice.buffer->Position().consumed;
    // Over the whole run, the bytes written but not yet consumed must stay between two chunks and
    // the ring's size.
    ASSERT_LE(written - consumed, classSoundD5::kRingBytes) << "block " << block;
    ASSERT_GE(written - consumed, 2u * classSoundD5::kChunkBytes) << "block " << block;
    const std::vector<int16_t> mix = Render(1);
    heard.insert(heard.end(), mix.begin(), mix.end());
  }
  // The heard samples repeat the two files back to back, byte for byte, across each file boundary
  // and each wrap of the ring.
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], playlist[i % playlist.size()]) << "sample " << i;
}

// On a clock that only moves when told to, the start's wait for the mixer thread is
// played through step by step.
TEST_F(SoundVoice, StreamStartWaitsForThreeChunksBeforeTheRingPlays) {
  WriteTones(dir);
  classSoundD5& voice = VoiceOf(1, "a.wav\tb.wav\tc.wav", true);
  platform::ScopedVirtualClock clock;
  // Play runs on its own thread because the start sleeps on the virtual clock. At each sleep the
  // test ticks once, which writes one chunk, then advances the clock by one step.
  std::thread play([&] { voice.Play(1); });
  for (int chunk = 1; chunk <= 3; ++chunk) {
    ASSERT_TRUE(clock.AwaitWaiters(1)) << "the start did not wait for chunk " << chunk;
    // The ring stays stopped (Status 0) until all three chunks are there.
    EXPECT_EQ(voice.buffer->Status(), 0u) << "the ring plays before its chunks are there";
    manager->Tick(16);
    EXPECT_EQ(voice.writtenChunks, chunk);
    clock.Advance(classSoundD5::kStartWaitStepMs);
  }
  play.join();
  EXPECT_NE(voice.buffer->Status(), 0u);
  manager->Tick(16);
  // After the start no fourth chunk is written until a Render has consumed some of the ring.
  EXPECT_EQ(voice.writtenChunks, 3) << "a fourth chunk before the ring moved";
  Render(1);
  manager->Tick(16);
  EXPECT_EQ(voice.writtenChunks, 4);
}

struct WaitCase {
  const char* name;
  const char* file;
  bool holdLock;
  uint64_t waitedMs;
};

class StreamStartWait : public SoundTest, public ::testing::WithParamInterface<WaitCase> {};

// No mixer thread runs, so a start that waits waits its whole bound.
TEST_P(StreamStartWait, OnlyForARingAndOnlyWithoutTheLock) {
  const WaitCase& test = GetParam();
  WriteTones(dir);
  classSoundD5& voice = VoiceOf(1, test.file, true);
  // The clock moves only as the start sleeps, so NowMs gives how long the start waited.
  platform::ScopedVirtualClock clock(0, 0, true);
  if (test.holdLock) {
    std::lock_guard lock(SoundLock);
    voice.Play(0);
  } else {
    voice.Play(0);
  }
  // A streamed file waits the whole 1600 ms. With SoundLock held, or with no file to give a ring,
  // the start doesn't wait at all.
  EXPECT_EQ(clock.NowMs(), test.waitedMs);
}

INSTANTIATE_TEST_SUITE_P(Sound, StreamStartWait,
                         ::testing::Values(WaitCase{"Ring", "a.wav", false, 1600},
                                           WaitCase{"LockHeld", "a.wav", true, 0},
                                           WaitCase{"NoRing", "missing.wav", false, 0}),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

TEST_F(SoundVoice, BuffersAreFreedAfterTheDeviceHasGone) {
  WriteTones(dir);
  classSoundD5& voice = VoiceOf(1, "a.wav");
  voice.Play(1);
  ASSERT_TRUE(voice.buffer);
  SoundSystemTerm();
  // After SoundSystemTerm, status comes from the voice's flags, and Release still frees the
  // buffer.
  EXPECT_EQ(voice.StatusGet(), kSoundLooping) << "without a device the flags decide";
  voice.Release();
  EXPECT_FALSE(voice.buffer);
}

struct DamagedCase {
  const char* name;
  std::string file;
};

std::vector<DamagedCase> DamagedCases() {
  const std::string pcm = TonePcm(kStereo16, kToneA, 0.5, 4410);
  std::string hugeData = WaveFile(kStereo16, pcm);
  // Bytes 40 to 43 of a 44-byte WAVE header hold the data size, here set to 0x7FFFFFF0.
  hugeData.replace(40, 4, "\xF0\xFF\xFF\x7F");
  std::string zeroData = WaveFile(kStereo16, "");
  PcmFormat noChannels = kStereo16;
  noChannels.channels = 0;
  noChannels.blockAlign = 0;
  std::string notWave = WaveFile(kStereo16, pcm);
  // Bytes 8 to 11 hold the form type.
  notWave.replace(8, 4, "AVI ");
  // The Ogg capture pattern followed by bytes that form no page.
  std::string notVorbis = "OggS" + std::string(200, '\x01');
  return {{"HugeData", hugeData},
          {"ZeroData", zeroData},
          {"NoChannels", WaveFile(noChannels, pcm)},
          {"TwentyFourBits", WaveFile(PcmFormatOf(2, 44100, 24), pcm)},
          {"RiffNotWave", notWave},
          {"OggNotVorbis", notVorbis},
          {"Empty", ""},
          {"TruncatedOgg", OggTone(2, 44100, 0.2, 440, 0.5).substr(0, 100)}};
}

class DamagedFile : public SoundTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFile, GivesASilentVoice) {
  WriteFile("bad.wav", GetParam().file);
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "static");
    classSoundD5& voice = VoiceOf(1, "bad.wav", streamed);
    // The static and the streamed voice are both started through StartStream, and each must end
    // stopped with a silent mix.
    StartStream(voice, 0);
    const std::vector<int16_t> mix = Run(8);
    EXPECT_EQ(voice.StatusGet(), kSoundStopped);
    for (size_t i = 0; i < mix.size(); ++i) ASSERT_EQ(mix[i], 0) << i;
    manager->Remove(1);
  }
}

INSTANTIATE_TEST_SUITE_P(Sound, DamagedFile, ::testing::ValuesIn(DamagedCases()),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

TEST(VoiceWithoutDevice, KeepsItsFlagsAndPlaysNothing) {
  classSoundD5 voice;
  voice.SourcesSet("a.wav");
  // With no device, Play returns true and keeps loop at 1, but playing stays 0 and no buffer is
  // made; Stop and DeviceCheck both fail.
  EXPECT_TRUE(voice.Play(1));
  EXPECT_EQ(voice.loop, 1);
  EXPECT_EQ(voice.playing, 0);
  EXPECT_EQ(voice.StatusGet(), kSoundStopped);
  EXPECT_FALSE(voice.buffer);
  EXPECT_FALSE(voice.Stop());
  EXPECT_FALSE(voice.DeviceCheck());
}

}  // namespace
}  // namespace quon_test
