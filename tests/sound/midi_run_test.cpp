// The engine playing MIDI music from a script, headless, with its mix captured.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/generator/midi_writer.h"
#include "game_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kRate = 44100;
constexpr size_t kWindow = kRate / 100;  // 10 ms
constexpr char kScript[] =
    "MIDIPlay(\"tune.mid\")\r\n"
    "CDWait(2500)\r\n"
    "MIDIStop()\r\n"
    "CDWait(500)\r\n";

std::vector<uint64_t> MarksIn(const fs::path& file) {
  std::vector<uint64_t> marks;
  std::ifstream in(file);
  for (uint64_t mark; in >> mark;) marks.push_back(mark);
  return marks;
}

class MidiRun : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::CopyDemo(game());
    std::ofstream(game() / "start.qns", std::ios::binary) << kScript;
    // Half a second: a quarter-second A4, then a rest, so that each start stands out.
    std::ofstream(game() / "tune.mid", std::ios::binary) << media_writer::MidiFileOf({{0, 250}}, 500);
  }
  void TearDown() override {
    if (HasFailure()) folder_.Keep();
  }

  fs::path game() const { return folder_.path() / "game"; }
  fs::path capture() const { return folder_.path() / "mix.wav"; }

  void Play(const std::string& steps) {
    fs::create_directories(folder_.path() / "frames");
    const e2e::GameRun run = e2e::RunGame(game(), steps, folder_.path() / "frames", e2e::kRunLimit,
                                          {"QUONGAME_TEST_AUDIO=" + capture().string()});
    EXPECT_FALSE(run.timedOut) << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(e2e::HasSanitizerReport(run.log)) << run.log;
    EXPECT_EQ(run.log.find("not played"), std::string::npos) << run.log;
    const std::string wave = quon_test::ReadFile(capture());
    ASSERT_GT(wave.size(), 44u);
    mix_.resize((wave.size() - 44) / 2);
    std::memcpy(mix_.data(), wave.data() + 44, mix_.size() * 2);
    marks_ = MarksIn(capture().string() + ".marks");
  }

  // The loudest sample of the left channel over the frames [from, to).
  int Peak(uint64_t from, uint64_t to) const {
    int peak = 0;
    for (uint64_t f = from; f < to && f * 2 < mix_.size(); ++f) peak = std::max(peak, std::abs(int{mix_[f * 2]}));
    return peak;
  }

  // The frames at which the sound rises from quiet to loud, in 10 ms windows.
  std::vector<uint64_t> Onsets(uint64_t to) const {
    std::vector<uint64_t> onsets;
    bool loud = false;
    for (uint64_t f = 0; f + kWindow <= to; f += kWindow) {
      const int peak = Peak(f, f + kWindow);
      if (!loud && peak > 2000) onsets.push_back(f);
      if (peak > 2000) loud = true;
      if (peak < 200) loud = false;
    }
    return onsets;
  }

  quon_test::TempDir folder_{false};
  std::vector<int16_t> mix_;
  std::vector<uint64_t> marks_;
};

TEST_F(MidiRun, ThePieceLoopsThroughTheWaitAndTheStopLeavesSilence) {
  Play("none\nnone\n");
  ASSERT_GE(marks_.size(), 2u);
  const uint64_t second = marks_[1];
  // A start in the last 100 ms may fall either side of the mark.
  const uint64_t cut = second - kRate / 10;
  const std::vector<uint64_t> onsets = Onsets(cut);
  // The replay starts when the window hears of the end, which a loaded machine delays:
  // each start comes after the last one's piece, and before a second piece's time.
  ASSERT_GE(onsets.size(), 3u) << "the piece and two replays";
  for (size_t i = 1; i < onsets.size(); ++i) {
    const double gapMs = static_cast<double>(onsets[i] - onsets[i - 1]) * 1000.0 / kRate;
    EXPECT_GE(gapMs, 480) << "replay " << i << " cuts the piece short";
    EXPECT_LT(gapMs, 1000) << "replay " << i << " late by a whole piece";
  }
  EXPECT_LT(cut - onsets.back(), kRate) << "no replay missing before the stop";
  EXPECT_GE(second - marks_[0], kRate * 5 / 2 - kRate / 20) << "CDWait (2500) waits its time";
  EXPECT_LE(Peak(second + kRate / 20, mix_.size() / 2), 1) << "silence after the stop";
}

}  // namespace
