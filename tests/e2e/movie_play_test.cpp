// The demo's movie scene played by the built program, in software and in 3D, its mix
// captured: the movie's dawn fills the window at its wait, a click there ends it at
// once with its sound, and without one it plays its four seconds; either way the scene
// comes back afterwards.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_play.h"
#include "mix_capture.h"
#include "sound_files.h"

namespace movie_play {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kRate = 44100;
// The movie's chord, from its lowest note: C4.
constexpr double kMovieTone = 261.63;
// The waits: the page before the movie, the movie, the page after it.
enum Wait : size_t { kBefore, kMovie, kAfter, kWaits };

struct Rgb {
  int r, g, b;
};
Rgb RgbOf(uint32_t pixel) {
  return {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF), static_cast<int>(pixel & 0xFF)};
}

class MovieScenePlay : public e2e::DemoPlayTest {
 protected:
  void SetUp() override { StartAtScene("movie.qns"); }

  // The scene with the step given to the movie's wait; the frames are those of the
  // three waits and the exit.
  void PlayScene(int32_t graphicMode, const std::string& movieStep) {
    ASSERT_TRUE(e2e::WriteSystemDatWithGraphicMode(game(), graphicMode));
    const fs::path capture = folder_.path() / "mix.wav";
    const e2e::GameRun run =
        Play(1, "click 320 200\n" + movieStep + "\nclick 320 200\n", {"QUONGAME_TEST_AUDIO=" + capture.string()});
    EXPECT_EQ(run.log.find("VideoDecoderError"), std::string::npos) << run.log;
    mix_ = quon_test::MixIn(capture);
    marks_ = quon_test::MarksIn(capture.string() + ".marks");
    ASSERT_EQ(marks_.size(), kWaits) << run.log;
    ASSERT_EQ(e2e::FramesIn(frames(1)).size(), kWaits + 1);
  }
  // The movie's chord over 100 ms of the mix from the frame on.
  double MovieToneAt(uint64_t frame) const {
    if ((frame + kRate / 10) * 2 > mix_.size()) return 0;
    return quon_test::ToneLevel(mix_.data() + frame * 2, kRate / 10, 0, kMovieTone);
  }
  double SecondsBetween(Wait from, Wait to) const {
    return static_cast<double>(marks_[to] - marks_[from]) / static_cast<double>(kRate);
  }

  // The movie's first second scaled over the whole window: a dark night sky above, the
  // dark grass below from the movie's row 190 (the window's 380) down.
  void ExpectTheMovieShown(const e2e::FramePicture& frame) const {
    for (const int x : {20, 320, 620}) {
      const Rgb sky = RgbOf(frame.At(x, 10));
      EXPECT_LT(sky.r, 70) << "sky at " << x;
      EXPECT_GT(sky.b, sky.r + 25) << "sky at " << x;
      const Rgb lowSky = RgbOf(frame.At(x, 372));
      EXPECT_GT(lowSky.r, lowSky.g + 15) << "the sky's purple foot at " << x;
      const Rgb grass = RgbOf(frame.At(x, 400));
      EXPECT_GT(grass.g, grass.r + 10) << "grass at " << x;
      EXPECT_GT(grass.g, grass.b + 10) << "grass at " << x;
      EXPECT_LT(grass.g, 110) << "grass at " << x;
    }
  }
  // The room the scene shows before and after the movie, above the text window.
  void ExpectTheRoomShown(const e2e::FramePicture& frame) const {
    const e2e::FramePicture room(game() / "bg_room.png", e2e::kDemoWidth, e2e::kDemoHeight);
    for (const auto& [x, y] : {std::pair{20, 10}, std::pair{420, 100}, std::pair{100, 300}}) {
      EXPECT_EQ(frame.At(x, y), room.At(x, y)) << x << ", " << y;
    }
  }

  std::vector<int16_t> mix_;
  std::vector<uint64_t> marks_;
};

class MovieSceneSkipPlay : public MovieScenePlay, public ::testing::WithParamInterface<int32_t> {};

TEST_P(MovieSceneSkipPlay, AClickAtTheMovieEndsItAndItsSoundAtOnce) {
  ASSERT_NO_FATAL_FAILURE(PlayScene(GetParam(), "click 320 200"));
  ExpectTheRoomShown(Frame(1, 1 + kBefore));
  ExpectTheMovieShown(Frame(1, 1 + kMovie));
  ExpectTheRoomShown(Frame(1, 1 + kAfter));
  // The click ends the four-second movie at once; its sound fades over half a second;
  // then the page after it prints. A loaded machine may take a while over each, so the
  // movie's end is told from its length, and its sound is gone by the next wait.
  EXPECT_LT(SecondsBetween(kMovie, kAfter), 3.0) << "the movie was not cut short";
  EXPECT_LT(quon_test::Db(MovieToneAt(marks_[kAfter] - kRate / 10), 1.0), -70.0) << "the movie still sounds";
}

INSTANTIATE_TEST_SUITE_P(GraphicModes, MovieSceneSkipPlay, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int32_t>& mode) {
                           return mode.param == 0 ? std::string("Software") : std::string("Direct3D");
                         });

TEST_F(MovieScenePlay, WithoutAClickTheMoviePlaysItsFourSecondsWithItsSound) {
  ASSERT_NO_FATAL_FAILURE(PlayScene(0, "none"));
  ExpectTheMovieShown(Frame(1, 1 + kMovie));
  ExpectTheRoomShown(Frame(1, 1 + kAfter));
  // Its wait begins once its first pictures are shown; four seconds in all.
  EXPECT_GT(SecondsBetween(kMovie, kAfter), 3.4);
  for (const uint64_t at : {marks_[kMovie] + kRate, marks_[kMovie] + kRate * 2}) {
    EXPECT_GT(MovieToneAt(at), 0.02) << "the movie's chord, frame " << at;
  }
}

}  // namespace
}  // namespace movie_play
