// The demo's sound scene played by the built program, its mix captured: the looping
// music fades in, two voices duck it, a bell sounds over it without ducking it, and it
// fades out to silence. The music is found in the mix by its own decoded samples, so
// its level is measured whatever else plays beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo_play.h"
#include "mix_capture.h"
#include "recording_fit.h"
#include "sound_files.h"

namespace music_play {
namespace {

namespace fs = std::filesystem;
using quon_test::Db;
using quon_test::RecordingFit;
using quon_test::RecordingInMix;

constexpr uint64_t kRate = 44100;
constexpr size_t kBlock = 2048;
// The ducked music: the group at 850 of 1000 is 15 dB down on the linear curve.
constexpr double kDuckedDb = -15.0;

// The scene's waits in order, each with the step that ends it: the fade-in's listening
// wait, its key wait, the first voice, a page between, the second voice, the bell, the
// two short effects, the fade-out's listening wait and the last page.
enum Wait : size_t { kFadeIn, kFadeInRead, kVoice1, kBetween, kVoice2, kBell, kBellRead, kEffects, kEffectsRead,
                     kFadeOut, kSilence, kWaits };
constexpr char kSteps[] =
    "none\nclick 320 200\nclick 320 200\nclick 320 200\nclick 320 200\nnone\nclick 320 200\nnone\nclick 320 200\n"
    "none\nclick 320 200\n";

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

class MusicScenePlay : public e2e::DemoPlayTest {
 protected:
  void SetUp() override {
    StartAtScene("music.qns");
    music_ = quon_test::DecodeOgg(e2e::ReadFile(game() / "bgm_spring.ogg"));
    ASSERT_GT(music_.size(), kRate * 2);
  }

  // Plays the scene with the mix captured, and finds the music in it.
  void PlayScene() {
    const fs::path capture = folder_.path() / "mix.wav";
    Play(1, kSteps, {"QUONGAME_TEST_AUDIO=" + capture.string()});
    mix_ = quon_test::MixIn(capture);
    marks_ = quon_test::MarksIn(capture.string() + ".marks");
    ASSERT_EQ(marks_.size(), kWaits);
    ASSERT_LE(marks_.back() * 2, mix_.size());
    fit_ = std::make_unique<RecordingFit>(mix_, music_);
    // The fade starts from silence, so the first sound comes a little after the start.
    const uint64_t heard = quon_test::FirstLoudFrame(mix_, 0, 2);
    ASSERT_LT(heard, marks_[kFadeIn]) << "nothing sounds before the first wait";
    const uint64_t probe = marks_[kFadeInRead] - kRate / 2;
    start_ = fit_->FindStart(probe, 4096, heard > kRate * 3 / 2 ? heard - kRate * 3 / 2 : 0, heard);
  }

  RecordingInMix MusicAt(uint64_t frame) const { return fit_->At(start_, frame, kBlock); }
  // The blocks of the music that lie wholly between the two frames.
  std::vector<uint64_t> BlocksBetween(uint64_t from, uint64_t to) const {
    std::vector<uint64_t> blocks;
    for (uint64_t frame = from; frame + kBlock <= to; frame += kBlock) blocks.push_back(frame);
    return blocks;
  }
  // The loudest of what sounds beside the music, block by block.
  double LoudestRest(uint64_t from, uint64_t to) const {
    double loudest = 0;
    for (const uint64_t block : BlocksBetween(from, to)) loudest = std::max(loudest, MusicAt(block).rest);
    return loudest;
  }

  std::vector<int16_t> music_;
  std::vector<int16_t> mix_;
  std::vector<uint64_t> marks_;
  std::unique_ptr<RecordingFit> fit_;
  uint64_t start_ = 0;
};

TEST_F(MusicScenePlay, TheMusicFadesInLoopsDucksUnderVoicesNotEffectsAndFadesToSilence) {
  ASSERT_NO_FATAL_FAILURE(PlayScene());

  // Faded in: silent at its start, then rising, at full level a second before the page.
  EXPECT_LT(Db(MusicAt(start_).gain, 1.0), -40.0) << "the music starts silent";
  double before = 0;
  for (const uint64_t block : BlocksBetween(start_, marks_[kFadeInRead] - kRate)) {
    const double gain = MusicAt(block).gain;
    EXPECT_GE(gain, before - 0.02) << "the fade in falls back at frame " << block;
    before = std::max(before, gain);
  }
  for (const uint64_t block : BlocksBetween(marks_[kFadeInRead] - kRate, marks_[kFadeInRead])) {
    const RecordingInMix music = MusicAt(block);
    EXPECT_NEAR(Db(music.gain, 1.0), 0.0, 0.5) << "frame " << block;
    EXPECT_LT(music.rest, 0.002) << "nothing but the music sounds, frame " << block;
  }

  // Each voice ducks the music by 15 dB: the music is at full level before it, lower
  // wherever the voice is heard, alone at exactly the ducked level in the voice's
  // trailing silence, and back at full level by the next wait. The steps come as soon
  // as each wait begins, so the next wait is only about a second after the voice.
  for (const Wait voice : {kVoice1, kVoice2}) {
    SCOPED_TRACE(testing::Message() << "voice ending at wait " << voice);
    const uint64_t from = marks_[voice - 1];
    const uint64_t to = marks_[voice];
    EXPECT_NEAR(Db(MusicAt(from).gain, 1.0), 0.0, 0.5) << "the music before the voice";
    std::vector<double> underVoice;
    bool duckedAlone = false;
    for (const uint64_t block : BlocksBetween(from, to)) {
      const RecordingInMix music = MusicAt(block);
      if (music.rest > 0.02) underVoice.push_back(music.gain);
      if (music.rest < 0.002 && std::abs(Db(music.gain, 1.0) - kDuckedDb) < 0.5) duckedAlone = true;
    }
    ASSERT_GE(underVoice.size(), 5u) << "the voice is not heard";
    EXPECT_LT(Db(Median(underVoice), 1.0), kDuckedDb + 5.0) << "the music is not ducked under the voice";
    EXPECT_TRUE(duckedAlone) << "the music is never heard alone at the ducked level";
    EXPECT_NEAR(Db(MusicAt(marks_[voice + 1] - kBlock).gain, 1.0), 0.0, 0.5) << "the music is not back";
  }

  // The bell: a burst at its start that dies away over its wait, the music at its full
  // level all along; then the two short effects, each a burst over the music.
  const uint64_t bell = marks_[kBell];
  EXPECT_LT(MusicAt(bell - kRate / 2).rest, 0.002) << "only the music sounds before the bell";
  const double burst = LoudestRest(bell - kRate / 4, bell + kRate / 4);
  EXPECT_GT(burst, 0.05) << "the bell's burst";
  EXPECT_LT(MusicAt(marks_[kBellRead] - kBlock).rest, burst / 4) << "the bell dies away";
  std::vector<double> underBell;
  for (const uint64_t block : BlocksBetween(bell, marks_[kBellRead])) underBell.push_back(MusicAt(block).gain);
  EXPECT_NEAR(Db(Median(underBell), 1.0), 0.0, 0.5) << "an effect does not duck the music";
  EXPECT_GT(LoudestRest(marks_[kBellRead], marks_[kEffectsRead]), 0.05) << "the select and decide sounds";

  // Looping: wherever the music sounds alone from the first page to the fade out it is
  // found, taken round from its start again after its last frame, at the full or the
  // ducked level; and many such blocks come after the loop.
  const uint64_t looped = start_ + fit_->RecordingFrames();
  size_t aloneAfterLoop = 0;
  for (const uint64_t block : BlocksBetween(marks_[kFadeInRead], marks_[kFadeOut] - kBlock)) {
    const RecordingInMix music = MusicAt(block);
    if (music.rest >= 0.002) continue;
    EXPECT_GT(Db(music.gain, 1.0), kDuckedDb - 1.0) << "the music fell silent or jumped, frame " << block;
    if (block > looped) ++aloneAfterLoop;
  }
  EXPECT_GE(aloneAfterLoop, 20u) << "the play ends too soon after the loop to hear it";

  // The fade out: the music at full level up to it, half a second in much quieter yet
  // still heard, then nothing sounds at all.
  const uint64_t fadeOut = marks_[kFadeOut];
  EXPECT_NEAR(Db(MusicAt(fadeOut - kBlock).gain, 1.0), 0.0, 1.0) << "the music plays up to the fade out";
  const double halfway = Db(MusicAt(fadeOut + kRate / 2).gain, 1.0);
  EXPECT_LT(halfway, -6.0) << "the music does not fade";
  EXPECT_GT(halfway, -50.0) << "the music stops at once instead of fading";
  EXPECT_LE(quon_test::PeakOf(mix_, fadeOut + kRate * 23 / 10, marks_[kSilence]), 1) << "silence after the fade";
}

}  // namespace
}  // namespace music_play
