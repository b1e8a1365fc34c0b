// The built program played through the game window's pop-up menu: a save made from
// the menu with the keys, loaded again from the menu with the pointer, and the return
// to the title, asked and then confirmed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "game_run.h"
#include "menu_points.h"
#include "support/save_data_builder.h"

namespace {

namespace fs = std::filesystem;
using e2e::PointStep;

constexpr std::chrono::seconds kRunLimit{120};
constexpr int32_t kGameWidth = 640;
constexpr int32_t kGameHeight = 480;
constexpr uint32_t kSceneA = 0xC03020;
constexpr uint32_t kSceneB = 0x2040A0;
constexpr platform::Point kMenuAt{100, 100};

// GlobalFlag[3] counts the runs of the start script, GlobalFlag[4] the passes past B.
constexpr char kScript[] = R"(
GlobalFlag[3] = GlobalFlag[3] + 1;
SystemDataWrite();
SaveEnableMode(1);
LoadEnableMode(1);
Flag[1] = 1;
GraphicLoad(0, "a.bmp");
KeyWait();
Flag[1] = 2;
GraphicLoad(0, "b.bmp");
KeyWait();
GlobalFlag[4] = GlobalFlag[4] + 1;
SystemDataWrite();
KeyWait();
)";

class MenuPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::CopyDemo(game());
    std::ofstream(game() / "start.qns", std::ios::binary | std::ios::trunc) << kScript;
    std::ofstream(game() / "a.bmp", std::ios::binary) << quon_test::SolidBmp(kGameWidth, kGameHeight, kSceneA);
    std::ofstream(game() / "b.bmp", std::ios::binary) << quon_test::SolidBmp(kGameWidth, kGameHeight, kSceneB);
  }
  void TearDown() override {
    if (HasFailure()) {
      folder_.Keep();
      std::cerr << "the game folder, its log and frames are kept in " << folder_.path() << "\n";
    }
  }

  fs::path game() const { return folder_.path() / "game"; }

  quon_test::TempDir folder_{false};
};

TEST_F(MenuPlay, SaveLoadAndTitleThroughTheMenu) {
  const e2e::MenuPoints menu = e2e::PointsOfTheMenu(kMenuAt, kGameWidth, kGameHeight);
  ASSERT_NE(menu.title.y, 0);
  std::string steps;
  // Wait A: Down to the load item, Down to the save item, Right into its slots, Return
  // on slot 1; then the click goes on.
  steps += PointStep("rclick", kMenuAt) + "then key 40\nthen key 40\nthen key 39\nthen key 13\nthen click 10 10\n";
  // Wait B: the pointer opens the load slots, a click loads slot 1: wait A again.
  steps += PointStep("rclick", kMenuAt) + "then " + PointStep("move", menu.load) + "then " +
           PointStep("click", menu.loadSlot1);
  steps += "click 10 10\n";
  // Wait B: the title item, answered Cancel, then OK; a new run from the start.
  for (int i = 0; i < 2; ++i) {
    steps += (i == 0 ? "" : "then ") + PointStep("rclick", kMenuAt) + "then " + PointStep("click", menu.title);
  }
  steps += "click 10 10\nclick 10 10\n";

  const fs::path frames = folder_.path() / "frames";
  const e2e::GameRun run =
      e2e::RunGame(game(), steps, frames, kRunLimit, {"QUONGAME_BOX_ANSWERS=ok,ok,cancel,ok"});
  ASSERT_FALSE(run.timedOut) << run.log;
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_FALSE(e2e::HasSanitizerReport(run.log)) << run.log;

  EXPECT_TRUE(fs::exists(game() / "savedata.001")) << "saved from the menu\n" << run.log;
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 3), 2) << "the title item ran the start script again\n" << run.log;
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 4), 1) << "the load went back to A: B was passed once, in the new run";

  // Frames come before each step: 1 at A, 2 with the menu open over A, 10 at A after
  // the load.
  const std::vector<fs::path> shown = e2e::FramesIn(frames);
  ASSERT_GE(shown.size(), 10u) << run.log;
  const e2e::FramePicture first(shown[0], kGameWidth, kGameHeight);
  const e2e::FramePicture menuOpen(shown[1], kGameWidth, kGameHeight);
  const e2e::FramePicture loaded(shown[9], kGameWidth, kGameHeight);
  EXPECT_EQ(first.At(400, 400), kSceneA);
  EXPECT_NE(menuOpen.At(kMenuAt.x + 10, kMenuAt.y + 10), kSceneA) << "the menu is drawn over the scene";
  EXPECT_EQ(loaded.At(400, 400), kSceneA) << "the load showed A again";
  EXPECT_EQ(loaded.CountOf(kSceneA, 0, 0, kGameWidth, kGameHeight), first.CountOf(kSceneA, 0, 0, kGameWidth, kGameHeight));
}

}  // namespace
