// The engine playing a movie from a script, headless, with its mix captured.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_run.h"
#include "graphics/surface.h"
#include "movie_files.h"
#include "sound_files.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGameWidth = 640;
constexpr int kGameHeight = 480;
constexpr size_t kRate = 44100;
// A movie may be skipped where the script may be.
constexpr char kScript[] =
    "ScriptSkipMode(1);\r\n"
    "GraphicLoad(1, \"bg_room.png\");\r\n"
    "MoviePlay(\"clip.avi\");\r\n"
    "KeyWait();\r\n";

std::vector<uint64_t> MarksIn(const fs::path& file) {
  std::vector<uint64_t> marks;
  std::ifstream in(file);
  for (uint64_t mark; in >> mark;) marks.push_back(mark);
  return marks;
}

// The centre pixel of a picture file at the game size; 0xFF000000 when it is none.
uint32_t CentrePixel(const fs::path& file) {
  const std::string bytes = quon_test::ReadFile(file);
  classSurface surface;
  if (!surface.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) ||
      surface.width != kGameWidth || surface.height != kGameHeight) {
    return 0xFF000000u;
  }
  return surface.imagePixels[static_cast<size_t>(kGameHeight / 2) * kGameWidth + kGameWidth / 2] & 0xFFFFFF;
}

class MovieRun : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::CopyDemo(game());
    std::ofstream(game() / "start.qns", std::ios::binary) << kScript;
    std::string error;
    ASSERT_TRUE(quon_test::WriteTestMovie((game() / "clip.avi").string(), spec_, error)) << error;
  }
  void TearDown() override {
    if (HasFailure()) folder_.Keep();
  }

  fs::path game() const { return folder_.path() / "game"; }
  fs::path frames() const { return folder_.path() / "frames"; }
  fs::path capture() const { return folder_.path() / "mix.wav"; }

  void Play(const std::string& steps) {
    const fs::path stepsFile = folder_.path() / "steps";
    std::ofstream(stepsFile) << steps;
    fs::create_directories(frames());
    const e2e::GameRun run = e2e::RunGame(game(), steps, frames(), e2e::kRunLimit,
                                          {"QUONGAME_TEST_AUDIO=" + capture().string()});
    EXPECT_FALSE(run.timedOut) << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(e2e::HasSanitizerReport(run.log)) << run.log;
    EXPECT_EQ(run.log.find("VideoDecoderError"), std::string::npos) << run.log;
    const std::string wave = quon_test::ReadFile(capture());
    ASSERT_GT(wave.size(), 44u);
    mix_.resize((wave.size() - 44) / 2);
    std::memcpy(mix_.data(), wave.data() + 44, mix_.size() * 2);
    marks_ = MarksIn(capture().string() + ".marks");
  }

  // The tone's level over 100 ms of the mix from the frame on.
  double ToneFrom(uint64_t frame) const {
    const size_t frames = kRate / 10;
    if ((frame + frames) * 2 > mix_.size()) return 0;
    return quon_test::ToneLevel(mix_.data() + frame * 2, frames, 0, spec_.toneFrequency);
  }

  quon_test::TempDir folder_{false};
  quon_test::MovieSpec spec_;
  std::vector<int16_t> mix_;
  std::vector<uint64_t> marks_;
};

TEST_F(MovieRun, PlaysToItsEndThenTheSceneComesBack) {
  // The movie's wait lets it play; the key wait then ends the run.
  Play("none\n");
  ASSERT_EQ(marks_.size(), 2u);
  const std::vector<fs::path> written = e2e::FramesIn(frames());
  ASSERT_EQ(written.size(), 2u);
  EXPECT_GE(quon_test::TestMovieFrameOf(CentrePixel(written[0])), 0) << "the movie's wait shows no clip colour";
  EXPECT_EQ(CentrePixel(written[1]), CentrePixel(game() / "bg_room.png"));
  const uint64_t movieWait = marks_[0];
  const uint64_t keyWait = marks_[1];
  EXPECT_GT(ToneFrom(movieWait + kRate / 2), 0.1);
  EXPECT_GT(ToneFrom(movieWait + kRate), 0.1);
  // The clip runs 2 s from before the wait, then the fade: the key wait comes after both.
  EXPECT_GE(keyWait - movieWait, kRate * 3 / 2);
  EXPECT_LT(ToneFrom(keyWait), 0.01);
}

TEST_F(MovieRun, AClickSkipsItAndTheToneEndsWithin600Ms) {
  Play("click 10 10\n");
  ASSERT_EQ(marks_.size(), 2u);
  const uint64_t movieWait = marks_[0];
  EXPECT_GT(ToneFrom(movieWait), 0.1);
  // The click reaches the game some time after the wait's mark, more on a loaded machine;
  // the next wait's mark comes as the skip ends the movie's wait.
  const uint64_t skipped = marks_[1];
  EXPECT_LT(skipped - movieWait, kRate * 3 / 2) << "the clip runs 2 s unskipped";
  EXPECT_LT(ToneFrom(skipped + kRate * 6 / 10), 0.01);
}

}  // namespace
