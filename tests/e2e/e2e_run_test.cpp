// The built program playing a fresh copy of the demo, headless, driven by steps files:
// the steps are taken, frames are written, both files persist across plays, and damaged
// copies still play on.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "game_run.h"
#include "graphics/surface.h"

namespace {

namespace fs = std::filesystem;

// Each run is a few seconds; this much means a wait that nothing answers.
constexpr std::chrono::seconds kRunLimit{60};

// The demo sets no size of its own.
constexpr int32_t kGameWidth = 640;
constexpr int32_t kGameHeight = 480;

// Two key waits of the first scene, answered by a click and by the Return key.
constexpr char kTwoWaits[] = "click 100 100\nkey 13\n";

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::string FrameName(size_t number) {
  std::string digits = std::to_string(number);
  return "frame" + std::string(4 - std::min<size_t>(4, digits.size()), '0') + digits + ".bmp";
}

std::vector<uint32_t> DecodedPixels(const fs::path& bmp) {
  const std::string bytes = e2e::ReadFile(bmp);
  classSurface surface;
  if (!surface.DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) ||
      surface.width != kGameWidth || surface.height != kGameHeight) {
    ADD_FAILURE() << bmp << " does not decode as a " << kGameWidth << " x " << kGameHeight << " picture";
    return {};
  }
  return {surface.imagePixels, surface.imagePixels + static_cast<size_t>(surface.width) * surface.height};
}

class DemoPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty()) << "no temporary folder";
    e2e::CopyDemo(game());
  }

  void TearDown() override {
    if (HasFailure()) {
      folder_.Keep();
      std::cerr << "the game folder, steps, logs and frames are kept in " << folder_.path() << "\n";
    }
  }

  fs::path game() const { return folder_.path() / "game"; }
  fs::path frames(int play) const { return folder_.path() / ("frames-" + std::to_string(play)); }

  // The play ended by itself with code 0 and nothing from a sanitizer.
  e2e::GameRun Play(int play, const std::string& steps) {
    const e2e::GameRun run = e2e::RunGame(game(), steps, frames(play), kRunLimit);
    EXPECT_FALSE(run.timedOut) << "play " << play << " outlasted " << kRunLimit.count()
                               << " s and was killed; its frames so far are in " << frames(play) << "\n"
                               << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(e2e::HasSanitizerReport(run.log)) << run.log;
    return run;
  }

  // One frame before each step and one at exit, each a picture of the game.
  void ExpectFramesOfSteps(int play, size_t steps) {
    const std::vector<fs::path> written = e2e::FramesIn(frames(play));
    ASSERT_EQ(written.size(), steps + 1) << "in " << frames(play);
    for (size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i].filename(), FrameName(i + 1));
      DecodedPixels(written[i]);
    }
  }

  e2e::RunFolder folder_;
};

TEST_F(DemoPlay, FirstPlayTakesTheStepsAndCountsOnePlay) {
  const e2e::GameRun run = Play(1, kTwoWaits);
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
  ExpectFramesOfSteps(1, 2);
  const std::vector<fs::path> written = e2e::FramesIn(frames(1));
  ASSERT_EQ(written.size(), 3u);
  EXPECT_NE(DecodedPixels(written[0]), DecodedPixels(written[1])) << "the click did not end the first wait";
  EXPECT_EQ(e2e::PlayCounter(game()), 1);
  EXPECT_TRUE(fs::exists(game() / "Already.dat"));
}

TEST_F(DemoPlay, SecondPlayInTheSameFolderCountsTwo) {
  Play(1, kTwoWaits);
  Play(2, "click 100 100\n");
  ExpectFramesOfSteps(2, 1);
  EXPECT_EQ(e2e::PlayCounter(game()), 2);
}

TEST_F(DemoPlay, NoStepsEndTheGameAtItsFirstWait) {
  Play(1, "");
  ExpectFramesOfSteps(1, 0);
  EXPECT_EQ(e2e::PlayCounter(game()), 1);
}

TEST_F(DemoPlay, BadStepLineRefusesToStart) {
  const e2e::GameRun run = e2e::RunGame(game(), "click 1 2\nwheel\nkey 13\n", frames(1), kRunLimit);
  EXPECT_FALSE(run.timedOut);
  EXPECT_NE(run.exitCode, 0) << run.log;
  EXPECT_NE(run.log.find("line 2: 'wheel' takes 1 number(s), not 0"), std::string::npos) << run.log;
  EXPECT_FALSE(fs::exists(game() / "System.dat"));
  EXPECT_TRUE(e2e::FramesIn(frames(1)).empty());
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path& game)> damage;
  size_t graphicErrorLines;  // "Graphic Access Error[" lines in error.log
  const char* box;           // the caption of a box the log shows; null: no box at all
};

constexpr char kGarbledIni[] = "\xff\xfe[[\x00\x01=\n=\nWindowSize=\x83\r\nGraphicMode=99999999999999\n\x81";

void Remove(const fs::path& file) { ASSERT_TRUE(fs::remove(file)) << file; }

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A System.dat of an earlier play, cut off inside its header: nothing of it is left to
// read, so the play starts from the defaults and counts from 0 again.
void TruncateSystemDat(const fs::path& game) {
  const e2e::RunFolder frames;
  const e2e::GameRun run = e2e::RunGame(game, "", frames.path() / "frames", kRunLimit);
  ASSERT_EQ(run.exitCode, 0) << run.log;
  ASSERT_GT(fs::file_size(game / "System.dat"), 8u);
  fs::resize_file(game / "System.dat", 8);
}

const DamageCase kDamageCases[] = {
    // The read's box, answered, then the line.
    {"MissingPicture", [](const fs::path& game) { Remove(game / "bg_meadow.png"); }, 1, "ReadFile Access Error"},
    {"TruncatedSystemDat", TruncateSystemDat, 0, nullptr},
    {"GarbledDefaultIni",
     [](const fs::path& game) {
       WriteBytes(game / "default.ini", std::string(kGarbledIni, sizeof kGarbledIni - 1));
     },
     0, nullptr},
    // The compiler's box and the loader's, answered; the empty frame ends and start.qns
    // goes on to the next scene, whose waits take the steps.
    {"CalledSceneWithASyntaxError",
     [](const fs::path& game) { WriteBytes(game / "scene1.qns", "GraphicShow(0;\r\nStrOut(\"\r\n"); }, 0,
     "Quon Compiler Error"},
};

class DamagedDemoPlay : public DemoPlay, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedDemoPlay, PlaysOnAndCountsThePlay) {
  GetParam().damage(game());
  const e2e::GameRun run = Play(1, kTwoWaits);
  ExpectFramesOfSteps(1, 2);
  EXPECT_EQ(CountOf(e2e::ReadFile(game() / "error.log"), "Graphic Access Error["), GetParam().graphicErrorLines);
  const std::string box = GetParam().box ? "message box \"" + std::string(GetParam().box) + "\"" : "message box";
  EXPECT_EQ(run.log.find(box) != std::string::npos, GetParam().box != nullptr) << run.log;
  EXPECT_EQ(e2e::PlayCounter(game()), 1);
}

INSTANTIATE_TEST_SUITE_P(DemoPlay, DamagedDemoPlay, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
