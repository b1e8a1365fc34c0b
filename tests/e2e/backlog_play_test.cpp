// The demo's backlog scene played by the built program: three voiced lines, then the
// backlog opened by the wheel; closed, the scene is as it was, and the LOG button opens
// the backlog again, where the second line's voice icon plays that voice again, heard in
// the captured mix.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "demo_play.h"
#include "mix_capture.h"
#include "scene_frames.h"

namespace backlog_play {
namespace {

namespace fs = std::filesystem;
using e2e::FrameArea;

constexpr uint32_t kVoiceIcon = 0x78C8FF;
// The icons of the three voiced lines in the backlog window, one band each.
constexpr FrameArea kIconBands[3] = {{16, 76, 52, 108}, {16, 146, 52, 178}, {16, 216, 52, 248}};
constexpr char kSecondIcon[] = "click 33 162\n";
// In each band the page reads as the screen did: the speaker's name (the name window's
// colour) on its first line, the spoken line below it.
constexpr uint32_t kNameColour = 0xFFE0A0;
constexpr int32_t kNameLineHeight = 12;
// Strips that the backlog window covers beside the character, who blinks.
constexpr FrameArea kBesideTheCharacter[2] = {{0, 20, 230, 330}, {410, 20, 640, 330}};

// Viewer waits that pass before the icon is clicked, the last ten of them quiet.
constexpr int kStepsBefore = 30;
// The play goes on until the mix has gone on this long after the click: the replay of
// the second voice, about a second, with the 100 ms after it that the check wants and
// the time it takes to start.
constexpr std::chrono::milliseconds kReplayHeard{1500};

// The wheel opens the backlog, a right click closes it and the LOG button opens it
// again; there the icon is clicked and the viewer stays open until the play is ended.
std::string Steps() {
  std::string steps =
      "click 300 200\nclick 300 200\nclick 300 200\nclick 300 200\nwheel 1\nrclick 300 200\nclick 271 453\n";
  for (int i = 0; i < kStepsBefore; ++i) steps += "wheel -1\n";
  return steps + kSecondIcon + e2e::ViewerWheelSteps(-1, 2 * kReplayHeard);
}

// Frames (from 1) and marks (from 0) of the waits.
constexpr size_t kLastPage = 5;
constexpr size_t kViewer = 6;
constexpr size_t kClosed = 7;
constexpr size_t kViewerByButton = 8;
constexpr size_t kIconClicked = kViewerByButton + kStepsBefore;  // the wait the click goes to

// Where a sound is heard: its first and last 10 ms block louder than a tenth of its
// loudest, in milliseconds.
struct Heard {
  double fromMs = 0;
  double toMs = 0;
  double peak = 0;
  double Ms() const { return toMs - fromMs; }
};

Heard HeardIn(const std::vector<int16_t>& samples, size_t channels, size_t rate, size_t from, size_t to) {
  const size_t block = rate / 100;
  std::vector<double> levels;
  for (size_t at = from; at + block <= to; at += block) {
    double sum = 0;
    for (size_t i = at; i < at + block; ++i) {
      const double sample = samples[i * channels] / 32768.0;
      sum += sample * sample;
    }
    levels.push_back(std::sqrt(sum / static_cast<double>(block)));
  }
  Heard heard;
  heard.peak = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
  bool started = false;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (levels[i] < heard.peak / 10) continue;
    if (!started) heard.fromMs = static_cast<double>(i) * 10;
    started = true;
    heard.toMs = static_cast<double>(i + 1) * 10;
  }
  return heard;
}

Heard VoiceFile(const fs::path& file) {
  const std::vector<int16_t> samples = quon_test::DecodeOgg(e2e::ReadFile(file));
  return HeardIn(samples, 1, 22050, 0, samples.size());
}

class BacklogScenePlay : public e2e::DemoPlayTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    StartAtScene("backlog.qns");
    ASSERT_TRUE(e2e::WriteSystemDatWithGraphicMode(game(), GetParam()));
  }
  size_t Icons(size_t frame, int band) const { return e2e::CountNear(Frame(1, frame), kVoiceIcon, kIconBands[band]); }
  // The name's pixels on the band's first line and below it.
  std::pair<size_t, size_t> NameAboveAndBelow(size_t frame, int band) const {
    const FrameArea& icon = kIconBands[band];
    const int32_t split = icon.top + kNameLineHeight;
    const e2e::FramePicture shown = Frame(1, frame);
    return {e2e::CountNear(shown, kNameColour, {icon.left, icon.top, 300, split}),
            e2e::CountNear(shown, kNameColour, {icon.left, split, 300, icon.bottom + 10})};
  }
  size_t ChangedBesideTheCharacter(size_t frame) const {
    const e2e::FramePicture shown = Frame(1, frame);
    const e2e::FramePicture lastPage = Frame(1, kLastPage);
    return e2e::Differing(shown, lastPage, kBesideTheCharacter[0]) +
           e2e::Differing(shown, lastPage, kBesideTheCharacter[1]);
  }
};

TEST_P(BacklogScenePlay, TheSecondLinesIconReplaysItsVoiceAndTheSceneComesBack) {
  const fs::path capture = folder_.path() / "mix.wav";
  PlayUntilHeard(1, Steps(), capture, kIconClicked - 1, kReplayHeard, e2e::kRunLimit);
  ASSERT_GT(e2e::FramesIn(frames(1)).size(), kIconClicked) << "each step reached its wait";

  // The wheel opens the backlog window over the scene with the three voiced lines, an
  // icon beside each; closed, the scene is back as it was; the LOG button opens it again.
  EXPECT_GT(ChangedBesideTheCharacter(kViewer), 50000u);
  for (int band = 0; band < 3; ++band) {
    EXPECT_GT(Icons(kViewer, band), 30u) << "line " << band + 1;
    const auto [above, below] = NameAboveAndBelow(kViewer, band);
    EXPECT_GT(above, 20u) << "line " << band + 1 << ": the speaker first";
    EXPECT_EQ(below, 0u) << "line " << band + 1;
    EXPECT_GT(Icons(kViewerByButton, band), 30u) << "line " << band + 1;
    EXPECT_EQ(Icons(kLastPage, band), 0u);
  }
  EXPECT_EQ(ChangedBesideTheCharacter(kClosed), 0u);
  EXPECT_GT(ChangedBesideTheCharacter(kViewerByButton), 50000u);

  // The mix: quiet in the viewer before the click, then the second line's voice, told
  // from the others by how long it sounds.
  const std::vector<uint64_t> marks = quon_test::MarksIn(capture.string() + ".marks");
  const std::vector<int16_t> mix = quon_test::MixIn(capture);
  ASSERT_GT(marks.size(), kIconClicked);
  const size_t frames = mix.size() / 2;
  const uint64_t clicked = marks[kIconClicked - 1];
  ASSERT_LE(clicked, frames) << "the mix holds the click";
  const uint64_t closing = std::min<uint64_t>(marks.back(), frames);
  const Heard before = HeardIn(mix, 2, 44100, marks[kIconClicked - 11], clicked);
  EXPECT_LT(before.peak, 0.003) << "the voices of the lines have ended";
  const Heard replay = HeardIn(mix, 2, 44100, clicked, closing);
  EXPECT_GT(replay.peak, 0.05);
  EXPECT_GT(static_cast<double>(closing - clicked) / 44.1, replay.toMs + 100) << "the viewer outlasted the replay";
  const Heard voices[3] = {VoiceFile(game() / "voice_01.ogg"), VoiceFile(game() / "voice_02.ogg"),
                           VoiceFile(game() / "voice_03.ogg")};
  EXPECT_NEAR(replay.Ms(), voices[1].Ms(), 40.0);
  EXPECT_GT(std::abs(replay.Ms() - voices[0].Ms()), 120.0);
  EXPECT_GT(std::abs(replay.Ms() - voices[2].Ms()), 120.0);
}

INSTANTIATE_TEST_SUITE_P(GraphicModes, BacklogScenePlay, ::testing::Values(0, 1),
                         e2e::GraphicModeParamName);

}  // namespace
}  // namespace backlog_play
