/*
 * Helpers for end-to-end tests that run the built game on a copy of the demo. Steps are text lines
 * such as "click x y", where a leading "then" keeps a step in the same wait. PopupMenuPick lays
 * out the game's popup menu to find where to click, and the pixel helpers compare frames with a
 * per-channel tolerance. DemoPlayTest writes start.qns, runs plays within a time limit and checks
 * that they ended cleanly. PlayUntilHeard ends a play once the audio capture's marks show enough
 * mix past a given wait, and TearDown keeps the game folder whenever a test failed.
 */
#include "demo_play.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "game/test_frames.h"
#include "graphics/frame_thread.h"
#include "mix_capture.h"
#include "resources/menus.h"

namespace e2e {
namespace fs = std::filesystem;

namespace {

// Integer midpoint, rounded toward zero: a rect from 10 to 21 gives 15.
platform::Point Centre(const platform::Rect& rect) {
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The menu laid out as the game lays it out, its save and load items carrying ten empty
// slots; the item's sub-menu open when it has one.
std::vector<platform::MenuLevelLayout> LayOutPopupMenu(platform::Point at, int item, platform::HMENU resource) {
  const platform::HMENU popup = platform::SubMenuAt(resource, 0);
  // Each of the two items gets ten slot sub-menus, ids 48001–48010 or 49001–49010, whose
  // fixed-width label gives the layout an empty slot's width.
  for (const int id : {40046, 40047}) {
    const platform::HMENU slots = platform::CreatePopupMenu();
    for (int slot = 1; slot <= 10; ++slot) {
      platform::AppendMenuItem(slots, {(id == 40046 ? 48000 : 49000) + slot, "01: ---------------------------------------- "});
    }
    platform::SetMenuItemSubMenu(popup, id, slots);
  }
  // The path {item} makes LayoutMenu lay out that item's sub-menu as a second level when it has
  // one.
  return platform::LayoutMenu(popup, at, 0, {item}, kDemoWidth, kDemoHeight);
}

// A play that ended within its limit, with code 0 and nothing from a sanitizer.
void ExpectEndedCleanly(const GameRun& run, std::chrono::seconds limit, const fs::path& framesFolder) {
  EXPECT_FALSE(run.timedOut) << "the play outlasted " << limit.count() << " s and was killed; its frames so far are in "
                             << framesFolder << "\n"
                             << run.log;
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_FALSE(HasSanitizerReport(run.log)) << run.log;
}

}  // namespace

// StepAt("click", {33, 162}) gives "click 33 162\n".
std::string StepAt(const char* kind, platform::Point at) {
  return std::string(kind) + " " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
}

std::string PopupMenuPick(platform::Point at, int item, int subItem, bool sameWait) {
  const platform::HMENU resource = platform::LoadMenu(PopupMenuTemplate());
  const std::vector<platform::MenuLevelLayout> levels = LayOutPopupMenu(at, item, resource);
  platform::DestroyMenu(resource);
  std::string steps = (sameWait ? "then " : "") + StepAt("rclick", at);
  // When the item is missing, only the right click is returned, so the play still runs while
  // ADD_FAILURE fails the test.
  if (levels.empty() || static_cast<size_t>(item) >= levels[0].items.size()) {
    ADD_FAILURE() << "the menu has no item " << item;
    return steps;
  }
  const platform::Point itemAt = Centre(levels[0].items[static_cast<size_t>(item)]);
  if (subItem < 0) return steps + "then " + StepAt("click", itemAt);
  if (levels.size() < 2 || static_cast<size_t>(subItem) >= levels[1].items.size()) {
    ADD_FAILURE() << "item " << item << " opens no sub-menu with an item " << subItem;
    return steps;
  }
  // Near its left end: a slot's label is as long as its save's comment makes it.
  const platform::Rect& sub = levels[1].items[static_cast<size_t>(subItem)];
  // The pointer first moves over the item to open its sub-menu, then clicks 8 pixels in from the
  // slot's left edge.
  return steps + "then " + StepAt("move", itemAt) + "then " + StepAt("click", {sub.left + 8, Centre(sub).y});
}

std::string ViewerWheelSteps(int notches, std::chrono::milliseconds open) {
  // The open time is rounded up to whole frame periods, and twice that many wheel steps are
  // written: for a period of p ms, 3p+1 ms gives 4 periods and 8 steps.
  const int64_t periods = (open.count() + classFrameThread::kPeriodMs - 1) / classFrameThread::kPeriodMs;
  std::string steps;
  for (int64_t i = 0; i < 2 * periods; ++i) steps += "wheel " + std::to_string(notches) + "\n";
  return steps;
}

// Only the low three bytes are compared, each within tolerance: 0x102030 and 0x112233 with
// tolerance 3 differ by 1, 2 and 3, which is near.
bool ChannelsNear(uint32_t a, uint32_t b, int tolerance) {
  for (const int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
      return false;
    }
  }
  return true;
}

FramePicture DemoPicture(const char* name) {
  return FramePicture(fs::path(QUON_DEMO_FOLDER) / name, kDemoWidth, kDemoHeight);
}

// One expectation per point; with shows false, each point must differ from the picture by more
// than the tolerance in some channel.
void ExpectShows(const FramePicture& frame, const FramePicture& picture, std::span<const platform::Point> points,
                 bool shows, int tolerance) {
  for (const platform::Point& point : points) {
    EXPECT_EQ(ChannelsNear(frame.At(point.x, point.y), picture.At(point.x, point.y), tolerance), shows)
        << "at " << point.x << ", " << point.y << ": " << std::hex << frame.At(point.x, point.y) << " and "
        << picture.At(point.x, point.y);
  }
}

void DemoPlayTest::UseDrawingMode(const DrawingMode& mode) const {
  // Mode 0 writes nothing, leaving the system data as it is in the game folder.
  if (mode.graphicMode != 0) {
    ASSERT_TRUE(WriteSystemDatWithGraphicMode(game(), mode.graphicMode));
  }
}

void DemoPlayTest::TearDown() {
  if (HasFailure()) {
    folder_.Keep();
    std::cerr << "the game folder, steps, logs and frames are kept in " << folder_.path() << "\n";
  }
}

void DemoPlayTest::WriteStart(const std::string& script) const {
  // Truncates any earlier start.qns; binary mode keeps the script's bytes unchanged.
  std::ofstream(game() / "start.qns", std::ios::binary | std::ios::trunc) << script;
}

void DemoPlayTest::StartAtScenes(std::initializer_list<std::string> scenes) const {
  // setup.qns runs first, then each scene in the order given, and ScriptExit(1) ends the play
  // after the last one.
  std::string script = "ScriptSkipMode(1);\nScriptCall(\"setup.qns\");\nSubMenuEnableMode(1);\n";
  for (const std::string& scene : scenes) script += "ScriptCall(\"" + scene + "\");\n";
  WriteStart(script + "ScriptExit(1);\n");
}

void DemoPlayTest::RestoreTitle() const {
  fs::copy_file(fs::path(QUON_DEMO_FOLDER) / "start.qns", game() / "start.qns", fs::copy_options::overwrite_existing);
}

GameRun DemoPlayTest::Play(int play, const std::string& steps, const std::vector<std::string>& extraVariables,
                           std::chrono::seconds limit) const {
  return PlayIn(game(), steps, frames(play), extraVariables, limit);
}

GameRun DemoPlayTest::PlayIn(const fs::path& gameFolder, const std::string& steps, const fs::path& framesFolder,
                             const std::vector<std::string>& extraVariables, std::chrono::seconds limit) const {
  const GameRun run = RunGame(gameFolder, steps, framesFolder, limit, extraVariables);
  ExpectEndedCleanly(run, limit, framesFolder);
  return run;
}

GameRun DemoPlayTest::PlayUntilHeard(int play, const std::string& steps, const fs::path& capture, size_t mark,
                                     std::chrono::milliseconds heard, std::chrono::seconds limit) const {
  const GameChild child = StartGame(game(), steps, frames(play), {"QUONGAME_TEST_AUDIO=" + capture.string()});
  // The heard time becomes mix frames: at 44100 frames a second, 1500 ms is 66150 frames.
  const uint64_t heardFrames = static_cast<uint64_t>(heard.count()) * quon_test::kMixRate / 1000;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A child with pid 0 skips the wait and goes straight to FinishGame.
  while (child.pid != 0 && !quon_test::ChildEnded(child) && std::chrono::steady_clock::now() < deadline) {
    const std::vector<uint64_t> marks = quon_test::MarksIn(capture.string() + ".marks");
    // The marks file is polled every 20 ms; once the last mark is heardFrames past the chosen
    // wait's mark, the game is asked to end rather than killed.
    if (marks.size() > mark && marks.back() >= marks[mark] + heardFrames) {
      quon_test::AskChildToEnd(child);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The time left is rounded up and kept at least one second, so FinishGame has a positive limit
  // even after the deadline has passed.
  const auto left = std::chrono::ceil<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
  const GameRun run = FinishGame(child, std::max(left, std::chrono::seconds{1}));
  ExpectEndedCleanly(run, limit, frames(play));
  return run;
}

FramePicture DemoPlayTest::Frame(int play, size_t number) const {
  return FramePicture(frames(play) / TestFrames::FileName(static_cast<uint32_t>(number)), kDemoWidth, kDemoHeight);
}

}  // namespace e2e
