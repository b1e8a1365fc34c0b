// A play of the built program whose mix is captured: music, voices over it, the music's
// group faded out, the music stopped, each phase ended by a wait that marks the capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_run.h"
#include "sound_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kRunLimit{90};
constexpr size_t kBlock = 1024;  // frames; the tones fill it with whole periods
const double kMusic = quon_test::BinFrequency(10);
const double kVoice = quon_test::BinFrequency(23);
const double kOther = quon_test::BinFrequency(16);
constexpr double kAmplitude = 0.25;
// Blocks left out next to a mark: the device mixes a little ahead of the waits.
constexpr size_t kMarkMargin = 3;
constexpr double kBlockMs = kBlock * 1000.0 / 44100.0;

// Group 1 holds the music alone. Phases: music and a voice; the music's group faded to 0
// over 500 ms while another voice plays; the music stopped, then a silent pause.
constexpr char kScript[] =
    "SoundGroupSet(1, 10, 10);\r\n"
    "SoundPlayLoop(10, \"music.ogg\");\r\n"
    "SoundPlay(20, \"voice.wav\");\r\n"
    "SoundPlayWait(20);\r\n"
    "KeyWait();\r\n"
    "SoundGroupVolumeSetToFade(1, 0, 500);\r\n"
    "SoundPlay(21, \"other.wav\");\r\n"
    "SoundPlayWait(21);\r\n"
    "KeyWait();\r\n"
    "SoundStop(10, 0);\r\n"
    "SoundPlay(22, \"quiet.wav\");\r\n"
    "SoundPlayWait(22);\r\n"
    "KeyWait();\r\n";

double Db(double level, double reference) { return 20 * std::log10(std::max(level, 1e-9) / reference); }

std::vector<uint64_t> MarksIn(const fs::path& file) {
  std::vector<uint64_t> marks;
  std::ifstream in(file);
  for (uint64_t mark; in >> mark;) marks.push_back(mark);
  return marks;
}

// The captured mix, 16-bit stereo at 44100 Hz, after its 44-byte header.
std::vector<int16_t> MixIn(const fs::path& file) {
  const std::string wave = quon_test::ReadFile(file);
  std::vector<int16_t> samples;
  for (size_t at = 44; at + 1 < wave.size(); at += 2) {
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(wave[at]) | static_cast<uint8_t>(wave[at + 1]) << 8));
  }
  return samples;
}

// The level of a tone in each whole block between two marks, the margins left out.
class Phase {
 public:
  Phase(const std::vector<int16_t>& mix, uint64_t from, uint64_t to) : mix_(mix) {
    first_ = (from + kBlock - 1) / kBlock + kMarkMargin;
    end_ = to / kBlock > kMarkMargin ? to / kBlock - kMarkMargin : 0;
  }
  size_t Blocks() const { return end_ > first_ ? end_ - first_ : 0; }
  std::vector<double> Levels(double frequency) const {
    std::vector<double> levels;
    for (size_t block = first_; block < end_; ++block) {
      levels.push_back(quon_test::ToneLevel(mix_.data() + block * kBlock * 2, kBlock, 0, frequency));
    }
    return levels;
  }

 private:
  const std::vector<int16_t>& mix_;
  size_t first_ = 0;
  size_t end_ = 0;
};

// The blocks a tone fills whole: those between its first and last block of at least
// half its level.
struct Span {
  size_t first = 0;
  size_t end = 0;
  double Ms() const { return end > first ? static_cast<double>(end - first) * kBlockMs : 0.0; }
};
Span Sounding(const std::vector<double>& levels) {
  Span span;
  for (size_t block = 0; block < levels.size(); ++block) {
    if (levels[block] < kAmplitude / 2) continue;
    if (span.end == 0) span.first = block + 1;
    span.end = block;
  }
  return span;
}

class SoundScenarioPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::CopyDemo(game());
    const platform::PcmFormat stereo = quon_test::PcmFormatOf(2, 44100, 16);
    Write("start.qns", kScript);
    // Longer than the play, in whole periods: no loop's seam shows in the level.
    Write("music.ogg", quon_test::OggTone(2, 44100, 431 * kBlock / 44100.0, kMusic, kAmplitude));
    Write("voice.wav", quon_test::WaveFile(stereo, quon_test::TonePcm(stereo, kVoice, kAmplitude, 44100)));
    Write("other.wav", quon_test::WaveFile(stereo, quon_test::TonePcm(stereo, kOther, kAmplitude, 44100)));
    Write("quiet.wav", quon_test::WaveFile(stereo, quon_test::TonePcm(stereo, kOther, 0.0, 22050)));
  }
  void TearDown() override {
    if (HasFailure()) folder_.Keep();
  }

  fs::path game() const { return folder_.path() / "game"; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(game() / name, std::ios::binary | std::ios::trunc) << bytes;
  }

  quon_test::TempDir folder_{false};
};

TEST_F(SoundScenarioPlay, MusicAndVoiceThenTheFallThenSilenceBetweenTheMarks) {
  const fs::path capture = folder_.path() / "mix.wav";
  const e2e::GameRun run = e2e::RunGame(game(), "click 600 50\nclick 600 50\nclick 600 50\n", folder_.path() / "frames",
                                        kRunLimit, {"QUONGAME_TEST_AUDIO=" + capture.string()});
  ASSERT_FALSE(run.timedOut) << run.log;
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_FALSE(e2e::HasSanitizerReport(run.log)) << run.log;
  const std::vector<uint64_t> marks = MarksIn(capture.string() + ".marks");
  const std::vector<int16_t> mix = MixIn(capture);
  ASSERT_EQ(marks.size(), 3u) << run.log;
  ASSERT_LE(marks.back() * 2, mix.size());

  // Music and voice at full volume: each tone at its own level, within 1 dB.
  const Phase both(mix, 0, marks[0]);
  const std::vector<double> voice = both.Levels(kVoice);
  const std::vector<double> musicUnder = both.Levels(kMusic);
  const Span voiced = Sounding(voice);
  EXPECT_GE(voiced.Ms(), 900.0) << "the voice plays its second before the wait";
  for (size_t block = voiced.first; block < voiced.end; ++block) {
    EXPECT_NEAR(Db(voice[block], kAmplitude), 0.0, 1.0) << "voice, block " << block;
    EXPECT_NEAR(Db(musicUnder[block], kAmplitude), 0.0, 1.0) << "music, block " << block;
  }

  // The fall: the music's level only goes down until it is silent, from full to silence
  // in about the fade's time (on the linear curve its decibels fall linearly, 60 dB in
  // 300 ms); the other voice, in no faded group, stays at its level.
  const Phase fall(mix, marks[0], marks[1]);
  const std::vector<double> music = fall.Levels(kMusic);
  const std::vector<double> other = fall.Levels(kOther);
  ASSERT_GT(fall.Blocks(), 30u);
  size_t belowOne = music.size();
  size_t belowSixty = music.size();
  for (size_t block = 0; block < music.size(); ++block) {
    const double db = Db(music[block], kAmplitude);
    if (block > 0 && belowSixty == music.size()) {
      EXPECT_LE(db, Db(music[block - 1], kAmplitude) + 0.5) << "block " << block;
    }
    if (db < -1 && belowOne == music.size()) belowOne = block;
    if (db < -60 && belowSixty == music.size()) belowSixty = block;
  }
  const Span otherSounding = Sounding(other);
  EXPECT_GE(otherSounding.Ms(), 900.0);
  for (size_t block = otherSounding.first; block < otherSounding.end; ++block) {
    EXPECT_NEAR(Db(other[block], kAmplitude), 0.0, 1.0) << "block " << block;
  }
  ASSERT_LT(belowSixty, music.size()) << "the music never fell silent";
  const double fallMs = static_cast<double>(belowSixty - belowOne) * kBlockMs;
  EXPECT_GT(fallMs, 150.0);
  EXPECT_LT(fallMs, 550.0);

  // Stopped: nothing of any tone.
  const Phase silence(mix, marks[1], marks[2]);
  ASSERT_GT(silence.Blocks(), 5u);
  for (const double frequency : {kMusic, kVoice, kOther}) {
    for (const double level : silence.Levels(frequency)) EXPECT_LT(Db(level, kAmplitude), -60.0);
  }
}

}  // namespace
