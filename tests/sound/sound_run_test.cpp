// The engine with sound on the headless driver and on a driver that is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_run.h"
#include "mix_capture.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using quon_test::MarksIn;

// The demo's start button on its title, then two waits of its first scene.
constexpr char kSteps[] = "click 320 270\nclick 100 100\nkey 13\n";
constexpr char kNoSoundBox[] = "message box \"\xe7\xa2\xba\xe8\xaa\x8d\"";  // 確認

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

class SoundRun : public ::testing::Test {
 protected:
  void SetUp() override { e2e::CopyDemo(game()); }
  void TearDown() override {
    if (HasFailure()) folder_.Keep();
  }

  fs::path game() const { return folder_.path() / "game"; }
  fs::path capture() const { return folder_.path() / "mix.wav"; }

  // A play with the steps, the audio driver given and the mix captured.
  quon_test::ChildRun Play(const std::string& audioDriver) {
    const fs::path steps = folder_.path() / "steps";
    std::ofstream(steps) << kSteps;
    std::vector<std::string> environment = quon_test::HeadlessEnvironment(
        {"QUONGAME_"}, {"QUONGAME_TEST_INPUT=" + steps.string(), "QUONGAME_TEST_AUDIO=" + capture().string()});
    std::replace(environment.begin(), environment.end(), std::string("SDL_AUDIODRIVER=dummy"),
                 "SDL_AUDIODRIVER=" + audioDriver);
    const quon_test::ChildProcess child =
        quon_test::StartChild(QUONGAME_BINARY, game(), environment, folder_.path() / "log");
    const quon_test::ChildRun run = quon_test::FinishChild(child, e2e::kRunLimit);
    EXPECT_FALSE(run.timedOut) << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(e2e::HasSanitizerReport(run.log)) << run.log;
    return run;
  }

  quon_test::TempDir folder_{false};
};

TEST_F(SoundRun, DummyDriverWritesTheMixAndAMarkPerWait) {
  const quon_test::ChildRun run = Play("dummy");
  EXPECT_EQ(run.log.find(kNoSoundBox), std::string::npos) << run.log;
  const std::string wave = quon_test::ReadFile(capture());
  ASSERT_GE(wave.size(), 44u);
  EXPECT_EQ(wave.substr(0, 4), "RIFF");
  EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(U32At(wave, 24), 44100u);
  EXPECT_EQ(U32At(wave, 40), wave.size() - 44);
  const uint64_t frames = (wave.size() - 44) / 4;
  EXPECT_GT(frames, 0u) << "nothing was mixed";
  // The title's wait, the scene's two and the one that ends the game.
  const std::vector<uint64_t> marks = MarksIn(capture().string() + ".marks");
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_TRUE(std::is_sorted(marks.begin(), marks.end()));
  EXPECT_LE(marks.back(), frames);
}

TEST_F(SoundRun, MissingDriverShowsTheBoxAndThePlayEnds) {
  const quon_test::ChildRun run = Play("no-such-driver");
  EXPECT_NE(run.log.find(kNoSoundBox), std::string::npos) << run.log;
  EXPECT_EQ(quon_test::ReadFile(capture()).size(), 44u) << "a header and nothing mixed";
  EXPECT_EQ(MarksIn(capture().string() + ".marks").size(), 4u);
}

}  // namespace
