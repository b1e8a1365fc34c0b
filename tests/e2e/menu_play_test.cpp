// The built program played through the game window's pop-up menu: a save made from
// the menu with the keys, loaded again from the menu with the pointer, and the return
// to the title, asked and then confirmed; then the demo's menu scene, where every item
// of the menu is tried with the pointer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "demo_play.h"
#include "support/save_data_builder.h"

namespace menu_play {
namespace {

namespace fs = std::filesystem;
using e2e::FramePicture;
using e2e::PopupMenuPick;
using e2e::StepAt;
using platform::Point;

constexpr int32_t kGameWidth = e2e::kDemoWidth;
constexpr int32_t kGameHeight = e2e::kDemoHeight;
constexpr uint32_t kSceneA = 0xC03020;
constexpr uint32_t kSceneB = 0x2040A0;
constexpr Point kMenuAt{100, 100};

// The pop-up menu's items by position, and the places of their sub-menus' items.
constexpr int kLoadItem = 0;
constexpr int kSaveItem = 1;
constexpr int kScreenItem = 2;
constexpr int kTextSpeedItem = 3;
constexpr int kEffectItem = 4;
constexpr int kWindowEraseItem = 5;
constexpr int kSkipItem = 6;
constexpr int kAlreadySkipItem = 7;
constexpr int kAutoItem = 8;
constexpr int kTitleItem = 9;
constexpr int kEndItem = 10;
constexpr int kFullScreen = 0;
constexpr int kWindowed = 1;
constexpr int kTextSlow = 0;
constexpr int kEffectQuality = 2;
constexpr int kSlot1 = 0;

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

class MenuPlay : public e2e::DemoPlayTest {
 protected:
  void SetUp() override {
    WriteStart(kScript);
    std::ofstream(game() / "a.bmp", std::ios::binary) << quon_test::SolidBmp(kGameWidth, kGameHeight, kSceneA);
    std::ofstream(game() / "b.bmp", std::ios::binary) << quon_test::SolidBmp(kGameWidth, kGameHeight, kSceneB);
  }
};

TEST_F(MenuPlay, SaveLoadAndTitleThroughTheMenu) {
  std::string steps;
  // Wait A: Down to the load item, Down to the save item, Right into its slots, Return
  // on slot 1; then the click goes on.
  steps += StepAt("rclick", kMenuAt) + "then key 40\nthen key 40\nthen key 39\nthen key 13\nthen click 10 10\n";
  // Wait B: the pointer opens the load slots, a click loads slot 1: wait A again.
  steps += e2e::PopupMenuPick(kMenuAt, kLoadItem, 0);
  steps += "click 10 10\n";
  // Wait B: the title item, answered Cancel, then OK; a new run from the start.
  steps += e2e::PopupMenuPick(kMenuAt, kTitleItem) + e2e::PopupMenuPick(kMenuAt, kTitleItem, -1, true);
  steps += "click 10 10\nclick 10 10\n";

  const e2e::GameRun run = Play(1, steps, {"QUONGAME_BOX_ANSWERS=ok,ok,cancel,ok"}, e2e::kRunLimit);

  EXPECT_TRUE(fs::exists(game() / "savedata.001")) << "saved from the menu\n" << run.log;
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 3), 2) << "the title item ran the start script again\n" << run.log;
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 4), 1) << "the load went back to A: B was passed once, in the new run";

  // Frames come before each step: 1 at A, 2 with the menu open over A, 10 at A after
  // the load.
  const std::vector<fs::path> shown = e2e::FramesIn(frames(1));
  ASSERT_GE(shown.size(), 10u) << run.log;
  const FramePicture first(shown[0], kGameWidth, kGameHeight);
  const FramePicture menuOpen(shown[1], kGameWidth, kGameHeight);
  const FramePicture loaded(shown[9], kGameWidth, kGameHeight);
  EXPECT_EQ(first.At(400, 400), kSceneA);
  EXPECT_NE(menuOpen.At(kMenuAt.x + 10, kMenuAt.y + 10), kSceneA) << "the menu is drawn over the scene";
  EXPECT_EQ(loaded.At(400, 400), kSceneA) << "the load showed A again";
  EXPECT_EQ(loaded.CountOf(kSceneA, 0, 0, kGameWidth, kGameHeight), first.CountOf(kSceneA, 0, 0, kGameWidth, kGameHeight));
}

// The demo's menu scene: seven pages, each waiting for a click; the last one tells the
// settings and keeps them in GlobalFlag[100] (text speed), [101] (effect quality), [102]
// (full screen) and [103] (auto mode).
constexpr char kGoOn[] = "click 300 200\n";
constexpr char kThenGoOn[] = "then click 300 200\n";
constexpr int kMenuScenePages = 7;

// "春の手紙", the game window's title, which the menu's saves take as their comment.
constexpr char kWindowTitle[] = "\x8f\x74\x82\xcc\x8e\xe8\x8e\x86";

// Inside the text window, clear of its text, and the window's first line.
constexpr Point kTextWindowPoints[] = {{40, 440}, {600, 360}, {200, 420}};
constexpr int32_t kFirstLine[] = {40, 352, 600, 378};
// The mode icons at the bottom left of the text window, in their colour.
constexpr int32_t kAutoIcon[] = {34, 446, 90, 462};
constexpr int32_t kAlreadySkipIcon[] = {94, 446, 150, 462};
constexpr uint32_t kModeIconColour = 0xA1283C;  // over the room

size_t Text(const FramePicture& frame) {
  return frame.CountOf(0xFFFFFF, kFirstLine[0], kFirstLine[1], kFirstLine[2], kFirstLine[3]);
}
size_t IconPixels(const FramePicture& frame, const int32_t (&icon)[4]) {
  return frame.CountOf(kModeIconColour, icon[0], icon[1], icon[2], icon[3]);
}

// Whether the room shows at every point, the text window being hidden.
bool RoomShowsAt(const FramePicture& frame, std::span<const Point> points) {
  const FramePicture room = e2e::DemoPicture("bg_room.png");
  for (const Point& point : points) {
    if (frame.At(point.x, point.y) != room.At(point.x, point.y)) return false;
  }
  return true;
}

class MenuScenePlay : public e2e::DemoPlayTest {
 protected:
  MenuScenePlay() { StartAtScene("menu.qns"); }
};

class MenuSceneInEachMode : public MenuScenePlay, public ::testing::WithParamInterface<e2e::DrawingMode> {};

// Text speed and effect quality set on the first page, a save of the second page, its
// load from the third, which shows the second again, full screen and back, and the text
// window erased and shown again; the settings reach the last page and System.dat. The 3D
// play leaves full screen out: on a loaded machine a step after the 3D device was made
// anew for full screen was once never delivered and the play ran into its limit.
TEST_P(MenuSceneInEachMode, SettingsSaveLoadFullScreenAndWindowErase) {
  UseDrawingMode(GetParam());
  const bool fullScreen = GetParam().graphicMode == 0;
  // The six steps of full screen and back, before the window erase.
  const uint32_t skipped = fullScreen ? 0 : 6;
  std::string steps = PopupMenuPick(kMenuAt, kTextSpeedItem, kTextSlow) +
                      PopupMenuPick(kMenuAt, kEffectItem, kEffectQuality, true) + kThenGoOn;  // frames 1-7
  steps += PopupMenuPick(kMenuAt, kSaveItem, kSlot1) + kThenGoOn;                         // 8-11, page 2
  steps += PopupMenuPick(kMenuAt, kLoadItem, kSlot1);                                     // 12-14, page 3
  steps += kGoOn;                                                                          // 15, page 2 again
  if (fullScreen) {
    steps += PopupMenuPick(kMenuAt, kScreenItem, kFullScreen) + PopupMenuPick(kMenuAt, kScreenItem, kWindowed, true);
  }
  steps += PopupMenuPick(kMenuAt, kWindowEraseItem, -1, fullScreen);                       // 16-23, page 3
  steps += std::string(kGoOn) + kGoOn;                                                     // 24 erased, 25 back
  for (int page = 4; page <= kMenuScenePages; ++page) steps += kGoOn;                      // 26-29

  const e2e::GameRun run = Play(1, steps, {"QUONGAME_BOX_ANSWERS=ok,ok"});
  ASSERT_GE(e2e::FramesIn(frames(1)).size(), 29u - skipped) << run.log;
  EXPECT_NE(Frame(1, 2).At(kMenuAt.x + 10, kMenuAt.y + 10), Frame(1, 1).At(kMenuAt.x + 10, kMenuAt.y + 10))
      << "the menu is not drawn over the scene";

  const std::string slot = e2e::ReadFile(game() / "savedata.001");
  ASSERT_GT(slot.size(), 72u) << run.log;
  EXPECT_EQ(slot.substr(quon_test::Le32At(slot, 16), quon_test::Le32At(slot, 20)), std::string(kWindowTitle) + '\0');
  const size_t secondPage = Text(Frame(1, 8));
  EXPECT_GT(secondPage, 100u);
  EXPECT_NE(Text(Frame(1, 12)), secondPage) << "the third page is the second";
  EXPECT_EQ(Text(Frame(1, 15)), secondPage) << "the load did not go back to the second page";

  EXPECT_FALSE(RoomShowsAt(Frame(1, 23 - skipped), kTextWindowPoints));
  EXPECT_TRUE(RoomShowsAt(Frame(1, 24 - skipped), kTextWindowPoints)) << "the text window was not erased";
  EXPECT_FALSE(RoomShowsAt(Frame(1, 25 - skipped), kTextWindowPoints)) << "the text window did not come back";

  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 100), 60) << "text speed slow\n" << run.log;
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 101), 2) << "effect quality: quality first";
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 102), 0) << "back in a window";
  EXPECT_EQ(e2e::StoredTextSpeed(game()), 60);
}

INSTANTIATE_TEST_SUITE_P(MenuScenePlay, MenuSceneInEachMode, ::testing::ValuesIn(e2e::kDrawingModes),
                         [](const auto& info) { return std::string(info.param.name); });

// Already-read skip turned on shows its icon (by the time the menu is open again) and
// stops at the unread page; skip then passes every page to the scene's end.
TEST_F(MenuScenePlay, AlreadyReadSkipThenSkipToTheEnd) {
  const e2e::GameRun run =
      Play(1, PopupMenuPick(kMenuAt, kAlreadySkipItem) + PopupMenuPick(kMenuAt, kSkipItem, -1, true));
  EXPECT_EQ(IconPixels(Frame(1, 1), kAlreadySkipIcon), 0u);
  EXPECT_GT(IconPixels(Frame(1, 4), kAlreadySkipIcon), 20u) << "no already-read skip icon";
  EXPECT_GT(Text(Frame(1, 4)), 100u) << "the unread first page was passed";
  EXPECT_LE(e2e::FramesIn(frames(1)).size(), 6u) << "skip stopped at a page";
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 100), 30) << "the scene's end was not reached\n" << run.log;
}

// Auto mode from the menu: the pages after it end by themselves.
TEST_F(MenuScenePlay, AutoPlaysThePagesByThemselves) {
  std::string steps = PopupMenuPick(kMenuAt, kAutoItem);
  for (int page = 2; page <= kMenuScenePages; ++page) steps += "none\n";
  const e2e::GameRun run = Play(1, steps);
  EXPECT_EQ(IconPixels(Frame(1, 1), kAutoIcon), 0u);
  EXPECT_GT(IconPixels(Frame(1, 4), kAutoIcon), 20u) << "no auto icon";
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 103), 1) << "auto mode at the scene's end\n" << run.log;
}

// The title item, asked and confirmed, brings the demo's title back; the end item, asked
// and confirmed, ends the game with both files written.
TEST_F(MenuScenePlay, TitleAndEndItemsAskFirst) {
  RestoreTitle();
  constexpr Point kMenuSceneInTheList{300, 182};
  const std::string toTheScene = StepAt("click", e2e::kTitleScenes) + StepAt("click", kMenuSceneInTheList);
  Play(1, toTheScene + PopupMenuPick(kMenuAt, kTitleItem) + StepAt("click", e2e::kTitleEnd),
       {"QUONGAME_BOX_ANSWERS=ok"});
  const FramePicture title = e2e::DemoPicture("title_back.png");
  const std::vector<fs::path> shown = e2e::FramesIn(frames(1));
  ASSERT_GE(shown.size(), 5u);
  EXPECT_TRUE(RoomShowsAt(Frame(1, 3), std::span<const Point>{{{600, 20}}})) << "not in the menu scene";
  EXPECT_EQ(Frame(1, 5).At(600, 20), title.At(600, 20)) << "the title did not come back";

  const e2e::GameRun ended = Play(2, toTheScene + PopupMenuPick(kMenuAt, kEndItem) + kGoOn, {"QUONGAME_BOX_ANSWERS=ok"});
  EXPECT_NE(ended.log.find("message box \"\xe7\xa2\xba\xe8\xaa\x8d\""), std::string::npos) << ended.log;  // 確認
  EXPECT_LE(e2e::FramesIn(frames(2)).size(), 5u) << "the step after the end was reached";
  EXPECT_TRUE(fs::exists(game() / "System.dat"));
  EXPECT_TRUE(fs::exists(game() / "Already.dat"));
}

}  // namespace
}  // namespace menu_play
