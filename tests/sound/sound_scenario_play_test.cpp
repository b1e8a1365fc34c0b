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
#include "mix_capture.h"
#include "sound_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using quon_test::Db;
using quon_test::kMixBlock;
using quon_test::kMixBlockMs;
using quon_test::MarksIn;
using quon_test::MixIn;
using quon_test::MixPhase;

const double kMusic = quon_test::BinFrequency(10);
const double kVoice = quon_test::BinFrequency(23);
const double kOther = quon_test::BinFrequency(16);
constexpr double kAmplitude = 0.25;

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

class SoundScenarioPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::CopyDemo(game());
    const platform::PcmFormat stereo = quon_test::PcmFormatOf(2, 44100, 16);
    Write("start.qns", kScript);
    // Longer than the play, in whole periods: no loop's seam shows in the level.
    Write("music.ogg", quon_test::OggTone(2, 44100, 431 * kMixBlock / 44100.0, kMusic, kAmplitude));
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
                                        e2e::kRunLimit, {"QUONGAME_TEST_AUDIO=" + capture.string()});
  ASSERT_FALSE(run.timedOut) << run.log;
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_FALSE(e2e::HasSanitizerReport(run.log)) << run.log;
  const std::vector<uint64_t> marks = MarksIn(capture.string() + ".marks");
  const std::vector<int16_t> mix = MixIn(capture);
  ASSERT_EQ(marks.size(), 3u) << run.log;
  ASSERT_LE(marks.back() * 2, mix.size());

  // Music and voice at full volume: each tone at its own level, within 1 dB.
  const MixPhase both(mix, 0, marks[0]);
  const std::vector<double> voice = both.Levels(kVoice);
  const std::vector<double> musicUnder = both.Levels(kMusic);
  const quon_test::ToneSpan voiced = quon_test::Sounding(voice, kAmplitude);
  EXPECT_GE(voiced.Ms(), 900.0) << "the voice plays its second before the wait";
  for (size_t block = voiced.first; block < voiced.end; ++block) {
    EXPECT_NEAR(Db(voice[block], kAmplitude), 0.0, 1.0) << "voice, block " << block;
    EXPECT_NEAR(Db(musicUnder[block], kAmplitude), 0.0, 1.0) << "music, block " << block;
  }

  // The fall: the music's level only goes down until it is silent, from full to silence
  // in about the fade's time (on the linear curve its decibels fall linearly, 60 dB in
  // 300 ms); the other voice, in no faded group, stays at its level. The click starts
  // both, so the phase keeps the blocks right after its mark.
  const MixPhase fall(mix, marks[0], marks[1], 0);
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
  const quon_test::ToneSpan otherSounding = quon_test::Sounding(other, kAmplitude);
  EXPECT_GE(otherSounding.Ms(), 900.0);
  for (size_t block = otherSounding.first; block < otherSounding.end; ++block) {
    EXPECT_NEAR(Db(other[block], kAmplitude), 0.0, 1.0) << "block " << block;
  }
  ASSERT_LT(belowSixty, music.size()) << "the music never fell silent";
  const double fallMs = static_cast<double>(belowSixty - belowOne) * kMixBlockMs;
  EXPECT_GT(fallMs, 150.0);
  EXPECT_LT(fallMs, 550.0);

  // Stopped: nothing of any tone.
  const MixPhase silence(mix, marks[1], marks[2]);
  ASSERT_GT(silence.Blocks(), 5u);
  for (const double frequency : {kMusic, kVoice, kOther}) {
    for (const double level : silence.Levels(frequency)) EXPECT_LT(Db(level, kAmplitude), -60.0);
  }
}

}  // namespace
