// The built program played through the game window's pop-up menu from start to end, on
// a copy of the demo with scripts of its own and cursor files of its own in its
// default.ini: a save made with the keys, loaded again with the pointer, the return to
// the title asked, refused and confirmed while snow falls, the script's own return, and
// the end asked, refused and confirmed.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_play.h"
#include "graphics/particle_picture.h"
#include "support/cursor_writer.h"
#include "support/save_data_builder.h"

namespace menu_scenario_play {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSceneA = 0xC03020;
constexpr uint32_t kSceneB = 0x2040A0;
constexpr std::array<uint32_t, 3> kFlakes = {0xFF60A0, 0xFF80C0, 0xFFA0E0};
constexpr platform::Point kMenuAt{100, 100};

// The runs of the start script are told apart by Flag[5], which every run keeps: 0 in
// the first, set to 1 before its last wait; the title item starts the second, whose
// Restart(1) starts the third, which ends the game with ScriptExit(0).
// GlobalFlag[3] counts the runs, GlobalFlag[4] the passes past A (a global flag, which
// a load leaves as it is). GlobalFlag[6] is 10 + the auto mode the second run found,
// GlobalFlag[7] the Flag[5] it found; GlobalFlag[8] to [11] mark how far the third and
// second runs got. The third run's flags are written by the close alone.
constexpr char kScript[] = R"(
GlobalFlag[3] = GlobalFlag[3] + 1;
SystemDataWrite();
if (Flag[5] = 2) {
  Flag[5] = 3;
  GraphicLoad(0, "a.bmp");
  GraphicLoad(20, "a.bmp");
  GraphicLoad(21, "a.bmp");
  Wait(600);
  KeyWait();
  GlobalFlag[8] = 1;
  ScriptExit(0);
  GlobalFlag[9] = 1;
  ScriptExit(0);
  GlobalFlag[10] = 1;
}
if (Flag[5] = 1) {
  GlobalFlag[6] = 10 + AutoModeCheck();
  GlobalFlag[7] = Flag[5];
  Flag[5] = 2;
  SystemDataWrite();
  Restart(1);
  GlobalFlag[11] = 1;
}
SaveEnableMode(1);
LoadEnableMode(1);
Flag[1] = 1;
GraphicLoad(0, "a.bmp");
KeyWait();
GlobalFlag[4] = GlobalFlag[4] + 1;
SystemDataWrite();
Flag[1] = 2;
Flag[5] = 1;
if (GlobalFlag[4] = 2) {
  Snow("flakes.qng", 20, 0, 0, 640, 480, 20, 21);
  Wait(600);
  AutoSpeedSet(600000);
  AutoModeSet(1);
}
GraphicLoad(0, "b.bmp");
KeyWait();
KeyWait();
)";

// A 32x32 arrow-like cursor in one colour, its hotspot at (3, 5).
quon_test::CursorImageSpec CursorPicture(uint32_t colour) {
  quon_test::CursorImageSpec image;
  image.hotX = 3;
  image.hotY = 5;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) image.pixels.push_back(x <= y ? 0xFF000000 | colour : 0);
  }
  return image;
}

class MenuScenarioPlay : public e2e::DemoPlayTest {
 protected:
  void SetUp() override {
    WriteStart(kScript);
    Write("a.bmp", quon_test::SolidBmp(e2e::kDemoWidth, e2e::kDemoHeight, kSceneA));
    Write("b.bmp", quon_test::SolidBmp(e2e::kDemoWidth, e2e::kDemoHeight, kSceneB));
    Write("flakes.qng", quon_test::ParticleQng(4, kFlakes));
    Write("normal.cur", quon_test::WriteCur({CursorPicture(0x202020)}));
    quon_test::AniSpec ani;
    ani.frames = {quon_test::WriteCur({CursorPicture(0xE02020)}), quon_test::WriteCur({CursorPicture(0x20E020)})};
    ani.rates = {6, 12};
    Write("select.ani", quon_test::WriteAni(ani));
    std::ofstream(game() / "default.ini", std::ios::binary | std::ios::app)
        << "\nNomalCursor = normal.cur\nSelectCursor = select.ani\n";
  }

  void Write(const char* name, const std::string& bytes) const {
    std::ofstream(game() / name, std::ios::binary | std::ios::trunc) << bytes;
  }

  // Pixels within 3 levels a channel of a flake's colour.
  static size_t FlakePixels(const e2e::FramePicture& frame) {
    size_t count = 0;
    for (int32_t y = 0; y < e2e::kDemoHeight; ++y) {
      for (int32_t x = 0; x < e2e::kDemoWidth; ++x) {
        const uint32_t pixel = frame.At(x, y);
        for (const uint32_t flake : kFlakes) {
          bool near = true;
          for (int shift = 0; shift < 24; shift += 8) {
            const int difference = static_cast<int>(pixel >> shift & 0xFF) - static_cast<int>(flake >> shift & 0xFF);
            near = near && difference >= -3 && difference <= 3;
          }
          if (near) {
            ++count;
            break;
          }
        }
      }
    }
    return count;
  }
};

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

TEST_F(MenuScenarioPlay, SaveLoadTitleAndEndThroughTheMenuAndTheScript) {
  constexpr int kLoadItem = 0;
  constexpr int kTitleItem = 9;
  constexpr int kSlot1 = 0;
  using e2e::PopupMenuPick;
  using e2e::StepAt;
  std::string steps;
  // 1-6, wait A: Down to the load item, Down to the save item, Right into its slots,
  // Return on slot 1 (asked, OK); then the click goes on.
  steps += StepAt("rclick", kMenuAt) + "then key 40\nthen key 40\nthen key 39\nthen key 13\nthen click 10 10\n";
  // 7-9, wait B: the pointer opens the load slots, a click loads slot 1 (asked, OK).
  steps += PopupMenuPick(kMenuAt, kLoadItem, kSlot1);
  // 10, wait A again.
  steps += "click 10 10\n";
  // 11-14, wait B with snow and auto mode: the title item, answered Cancel, then OK.
  for (int i = 0; i < 2; ++i) {
    steps += PopupMenuPick(kMenuAt, kTitleItem, -1, i > 0);
  }
  // 15, the third run's wait; then its ends, answered Cancel, then OK.
  steps += "click 10 10\n";

  const e2e::GameRun run = Play(1, steps, {"QUONGAME_BOX_ANSWERS=ok,ok,cancel,ok,cancel,ok"});
  // 確認: save, load, title twice, end twice; the script's Restart(1) asks nothing.
  EXPECT_EQ(Occurrences(run.log, "message box \"\xe7\xa2\xba\xe8\xaa\x8d\""), 6u) << run.log;

  EXPECT_TRUE(fs::exists(game() / "savedata.001")) << "saved from the menu\n" << run.log;
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 3), 3) << "the title item and Restart(1) each ran the start script again";
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 4), 2) << "the load went back to A, and the count of passes went on";
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 6), 10) << "auto mode was off in the run after the title item";
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 7), 1) << "Flag[5] was kept over the return to the title";
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 11), 0) << "Restart(1) ended its run at once";
  // Written by the close alone: the first end answered Cancel went on, the second ended.
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 8), 1);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 9), 1);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 10), 0);
  // Already.dat was written after the third run started: its block's "{" is read.
  const std::optional<std::vector<uint32_t>> braces = e2e::BraceIndices(game(), "start.qns");
  const std::optional<std::vector<uint8_t>> marks = e2e::ReadMarks(game(), "start.qns");
  ASSERT_TRUE(braces && marks);
  ASSERT_EQ(braces->size(), 3u);
  EXPECT_EQ((*marks)[(*braces)[0]], 1) << "the third run's block";

  // A frame before each step: 1 at A, 2 with the menu open over A, 10 at A after the
  // load, 11 at B in the snow, 15 in the third run.
  ASSERT_GE(e2e::FramesIn(frames(1)).size(), 15u) << run.log;
  const e2e::FramePicture first = Frame(1, 1);
  const e2e::FramePicture menuOpen = Frame(1, 2);
  const e2e::FramePicture loaded = Frame(1, 10);
  const e2e::FramePicture snowing = Frame(1, 11);
  const e2e::FramePicture thirdRun = Frame(1, 15);
  EXPECT_EQ(first.At(400, 400), kSceneA);
  EXPECT_NE(menuOpen.At(kMenuAt.x + 10, kMenuAt.y + 10), kSceneA) << "the menu is drawn over the scene";
  const size_t sceneA = first.CountOf(kSceneA, 0, 0, e2e::kDemoWidth, e2e::kDemoHeight);
  EXPECT_EQ(loaded.CountOf(kSceneA, 0, 0, e2e::kDemoWidth, e2e::kDemoHeight), sceneA) << "the load showed A again";
  EXPECT_GT(FlakePixels(snowing), 100u) << "snow fell at B";
  EXPECT_EQ(thirdRun.CountOf(kSceneA, 0, 0, e2e::kDemoWidth, e2e::kDemoHeight), sceneA);
  EXPECT_EQ(FlakePixels(thirdRun), 0u) << "the runs after the title show no snow";
}

}  // namespace
}  // namespace menu_scenario_play
