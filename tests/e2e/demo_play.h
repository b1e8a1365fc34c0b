#pragma once

// A test's own copy of the demo, kept when the test fails, and plays of it that must end
// by themselves, cleanly.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "game_run.h"
#include "platform/ui/menu.h"
#include "support/temp_dir.h"

namespace e2e {

// The demo's game size (its default.ini).
constexpr int32_t kDemoWidth = 640;
constexpr int32_t kDemoHeight = 480;

// The title's buttons (start.qns), at their middles.
constexpr platform::Point kTitleStart{320, 270};
constexpr platform::Point kTitleScenes{320, 320};
constexpr platform::Point kTitleLoad{320, 370};
constexpr platform::Point kTitleEnd{320, 420};

// "click X Y" or another step of a point, with its line end.
std::string StepAt(const char* kind, platform::Point at);

// The right click at `at` that opens the game window's pop-up menu, then the pick of item
// `item` of its top level (by position: 0 load, 1 save, 2 screen, 3 text speed, 4 effect
// quality, 5 window erase, 6 skip, 7 already-read skip, 8 auto, 9 title, 10 end) or, with
// `subItem`, of that item of the sub-menu it opens (a slot of the save and load menus is
// its number less one). With `sameWait` the right click goes to the wait the step before
// left running.
std::string PopupMenuPick(platform::Point at, int item, int subItem = -1, bool sameWait = false);

// Wheel steps of `notches` each that keep the backlog viewer open for at least `open`,
// however fast the build: after each the viewer waits for the frame thread's next frame,
// or a period at most (classFrameThread::WaitFrame), and frames come a period apart, so
// any two steps in a row take a period.
std::string ViewerWheelSteps(int notches, std::chrono::milliseconds open);

// The two ways the engine draws. The 3D mode runs on Mesa's software OpenGL, which
// filters a little differently: its frames match the demo's pictures within a few
// levels a channel.
struct DrawingMode {
  const char* name;
  int32_t graphicMode;
  int tolerance;
};
inline constexpr DrawingMode kDrawingModes[] = {{"Software", 0, 0}, {"Direct3D", 1, 8}};

// Whether no colour channel of a and b differs by more than tolerance.
bool ChannelsNear(uint32_t a, uint32_t b, int tolerance);
// One of the demo's pictures as the engine decodes it.
FramePicture DemoPicture(const char* name);
// Each point of the frame within tolerance of the picture (shows), or each one not.
void ExpectShows(const FramePicture& frame, const FramePicture& picture, std::span<const platform::Point> points,
                 bool shows, int tolerance = 0);

class DemoPlayTest : public ::testing::Test {
 protected:
  DemoPlayTest() { CopyDemo(game()); }
  void TearDown() override;

  std::filesystem::path game() const { return folder_.path() / "game"; }
  std::filesystem::path frames(int play) const { return folder_.path() / ("frames-" + std::to_string(play)); }

  // Replaces the copy's start.qns with the script given.
  void WriteStart(const std::string& script) const;
  // Replaces it with one that sets the demo up as its title does, plays only these
  // scenes, in order, then ends the game.
  void StartAtScene(const std::string& scene) const { StartAtScenes({scene}); }
  void StartAtScenes(std::initializer_list<std::string> scenes) const;
  // Puts the demo's own start.qns, the title, back.
  void RestoreTitle() const;
  // The copy's System.dat asks for the drawing mode.
  void UseDrawingMode(const DrawingMode& mode) const;

  // Play number `play` of the copy: it must end by itself within the limit, with code
  // 0 and nothing from a sanitizer.
  GameRun Play(int play, const std::string& steps, const std::vector<std::string>& extraVariables = {},
               std::chrono::seconds limit = kRunLimit) const;
  // The same of another game folder, with its frames in that folder.
  GameRun PlayIn(const std::filesystem::path& gameFolder, const std::string& steps,
                 const std::filesystem::path& framesFolder, const std::vector<std::string>& extraVariables = {},
                 std::chrono::seconds limit = kRunLimit) const;
  // Play number `play` with its mix captured into `capture`, ended from outside as the
  // desktop's session end does once the mix has gone on for `heard` past the mark of wait
  // `mark` (from 0); it must end cleanly as Play's.
  GameRun PlayUntilHeard(int play, const std::string& steps, const std::filesystem::path& capture, size_t mark,
                         std::chrono::milliseconds heard, std::chrono::seconds limit) const;
  // A frame a play wrote, 1 for the first; a missing or bad one is a test failure.
  FramePicture Frame(int play, size_t number) const;

  quon_test::TempDir folder_{false};
};

}  // namespace e2e
