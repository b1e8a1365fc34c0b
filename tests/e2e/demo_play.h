#pragma once

// A test's own copy of the demo, kept when the test fails, and plays of it that must end
// by themselves, cleanly.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "game_run.h"
#include "support/temp_dir.h"

namespace e2e {

// The demo's game size (its default.ini).
constexpr int32_t kDemoWidth = 640;
constexpr int32_t kDemoHeight = 480;

class DemoPlayTest : public ::testing::Test {
 protected:
  DemoPlayTest() { CopyDemo(game()); }
  void TearDown() override;

  std::filesystem::path game() const { return folder_.path() / "game"; }
  std::filesystem::path frames(int play) const { return folder_.path() / ("frames-" + std::to_string(play)); }

  // Replaces the copy's start.qns with the script given.
  void WriteStart(const std::string& script) const;
  // Replaces it with one that sets the demo up as its title does and plays only that
  // scene, then ends the game.
  void StartAtScene(const std::string& scene) const;

  // Play number `play` of the copy: it must end by itself within the limit, with code
  // 0 and nothing from a sanitizer.
  GameRun Play(int play, const std::string& steps, const std::vector<std::string>& extraVariables = {},
               std::chrono::seconds limit = std::chrono::seconds{90}) const;
  // A frame a play wrote, 1 for the first; a missing or bad one is a test failure.
  FramePicture Frame(int play, size_t number) const;

  quon_test::TempDir folder_{false};
};

}  // namespace e2e
