// The demo's MIDI scene played by the built program, its mix captured: the synthesiser
// renders tune.mid into the same mix as every voice, so the tune is heard there note by
// note until the stop leaves silence.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_play.h"
#include "mix_capture.h"
#include "recording_fit.h"
#include "sound_files.h"

namespace midi_play {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kRate = 44100;
constexpr uint64_t kBeat = kRate / 2;  // 120 beats a minute
// The flute's first notes in tune.mid, one a beat, and the pitches it moves among.
constexpr int kMelody[] = {76, 74, 72, 74, 76, 76, 74, 74, 76, 79, 77};
constexpr int kPitches[] = {72, 74, 76, 77, 79};

double NoteFrequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// The waits: the listening wait while the tune plays, the page that offers the stop,
// the listening wait after it and the last page.
enum Wait : size_t { kListen, kStopOffered, kAfterStop, kLastPage, kWaits };

class MidiScenePlay : public e2e::DemoPlayTest {
 protected:
  void SetUp() override { StartAtScene("midi.qns"); }
  void PlayScene() {
    const fs::path capture = folder_.path() / "mix.wav";
    Play(1, "none\nclick 320 200\nnone\nclick 320 200\n", {"QUONGAME_TEST_AUDIO=" + capture.string()});
    mix_ = quon_test::MixIn(capture);
    marks_ = quon_test::MarksIn(capture.string() + ".marks");
    ASSERT_EQ(marks_.size(), kWaits);
    ASSERT_LE(marks_.back() * 2, mix_.size());
  }
  // The strongest of the melody's pitches over 200 ms from 60 ms into the beat.
  int PitchOfBeat(uint64_t first, size_t beat) const {
    const uint64_t from = first + beat * kBeat + kRate * 6 / 100;
    int strongest = 0;
    double level = 0;
    for (const int pitch : kPitches) {
      double both = 0;
      for (int channel = 0; channel < 2; ++channel) {
        both += quon_test::ToneLevel(mix_.data() + from * 2, kRate / 5, channel, NoteFrequency(pitch));
      }
      if (both > level) {
        level = both;
        strongest = pitch;
      }
    }
    return level > 0.002 ? strongest : 0;
  }

  std::vector<int16_t> mix_;
  std::vector<uint64_t> marks_;
};

TEST_F(MidiScenePlay, TheTunePlaysItsMelodyUntilTheStopLeavesSilence) {
  ASSERT_NO_FATAL_FAILURE(PlayScene());
  const uint64_t first = quon_test::FirstLoudFrame(mix_, 0, 300);
  ASSERT_LT(first, marks_[kListen] + kRate) << "nothing sounds";
  ASSERT_LT(first + std::size(kMelody) * kBeat, marks_[kStopOffered]);
  for (size_t beat = 0; beat < std::size(kMelody); ++beat) {
    EXPECT_EQ(PitchOfBeat(first, beat), kMelody[beat]) << "beat " << beat;
  }
  EXPECT_GT(quon_test::PeakOf(mix_, marks_[kStopOffered] - kRate / 2, marks_[kStopOffered]), 1000)
      << "the tune still plays when the stop is offered";
  EXPECT_LE(quon_test::PeakOf(mix_, marks_[kAfterStop] + kRate / 10, marks_[kLastPage]), 1) << "silence after the stop";
  EXPECT_GE(marks_[kLastPage] - marks_[kAfterStop], kRate * 14 / 10) << "the listening wait after the stop";
}

}  // namespace
}  // namespace midi_play
