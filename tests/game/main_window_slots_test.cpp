#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "game/save_menu_watcher.h"
#include "graphics/graphic_layer_list.h"
#include "platform/core/codepage.h"
#include "platform/core/file.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "script/command_call.h"
#include "script/game_thread_parking.h"
#include "script/game_window_fixture.h"
#include "script/save_data.h"
#include "script/script_loader.h"
#include "support/save_data_builder.h"

namespace quon_test {
namespace {

// The game window's slot items on the real window: the test thread serves it as the UI
// thread, another thread passes the run gate as the game thread does.
class MainWindowSlots : public GameWindowTest {
 protected:
  MainWindowSlots() {
    setenv("TZ", "UTC", 1);
    tzset();
    theSystemData.SaveDataDirectory.reset();
    theSystemData.SaveEnable = 1;
    theSystemData.FileWriteFalseContinue = 1;
    theSystemData.SelectPointSaveDataEnable = 0;
    theSystemData.LoadRequested = 0;
    created_ = CreateGameWindow(64, 48, std::make_unique<classGraphicLayerList>());
    engine_->layerList = static_cast<classGraphicLayerList*>(theMainWindow.layers.get());
    theMainWindow.engine = engine_.get();
  }
  ~MainWindowSlots() override {
    theMainWindow.engine = nullptr;
    stopGame_ = true;
    if (game_.joinable()) game_.join();
    for (auto& slot : theMainWindow.hooks) slot = nullptr;
    engine_->layerList = nullptr;
    theSystemData.LoadRequested = 0;
    platform::ClearFileFaults();
  }

  // Runs instructions as the game thread does until the test ends.
  void StartGameThread() {
    game_ = std::thread([this] {
      while (!stopGame_) PassRunGate(*engine_);
    });
  }

  void Command(int id) { platform::SendMessage(theMainWindow.hwnd, platform::WM_COMMAND, id, 0); }

  std::string SlotComment(int32_t slot) { return ReadSaveSlotComment(slot); }

  bool created_;
  std::atomic<bool> stopGame_{false};
  std::thread game_;
};

// The player is asked while the game thread stands at the closed gate; OK saves once
// with the window's title as comment, and the game goes on whatever the answer.
TEST_F(MainWindowSlots, SaveAsksWithTheGameStoppedAndSavesOnOk) {
  ASSERT_TRUE(created_);
  ASSERT_TRUE(theMainWindow.SetTitle("Scene A"));
  StartGameThread();
  const struct {
    const char* what;
    int answer;
    bool fail;
    bool saved;
  } cases[] = {{"cancel", platform::IDCANCEL, false, false},
               {"a failing save", platform::IDOK, true, false},
               {"ok", platform::IDOK, false, true}};
  for (const auto& c : cases) {
    bool gateShutOverTheBox = false;
    int boxes = 0;
    const platform::ScopedMessageBoxResponder answer([&](const platform::MessageBoxRequest& box) {
      ++boxes;
      gateShutOverTheBox = !engine_->runGate->IsSet();
      EXPECT_EQ(platform::ShiftJisToUtf8(box.text), "セーブします。よろしいですか？");
      return c.answer;
    });
    if (c.fail) platform::InjectFileFault("savedata.003", platform::FileOp::Write, 28, 100);
    Command(48003);
    platform::ClearFileFaults();
    EXPECT_EQ(boxes, 1) << c.what;
    EXPECT_TRUE(gateShutOverTheBox) << c.what;
    EXPECT_TRUE(engine_->runGate->IsSet()) << c.what << ": the game goes on";
    EXPECT_EQ(SaveSlotExists(3), c.saved) << c.what;
  }
  EXPECT_EQ(SlotComment(3), "Scene A");

  theSystemData.SaveEnable = 0;
  const platform::MessageBoxRecorder boxes;
  Command(48004);
  EXPECT_TRUE(boxes.Boxes().empty()) << "saving is off: not even asked";
  EXPECT_FALSE(SaveSlotExists(4));
}

// Only a save that a load would take is loaded; the load ids ignore LoadEnable.
TEST_F(MainWindowSlots, LoadAsksOnlyForALoadableSlotAndEndsTheWait) {
  ASSERT_TRUE(created_);
  SaveDataBuilder loadable;
  loadable.stateBlock.emplace();
  folder_.Write("savedata.005", loadable.Build());
  folder_.Write("savedata.006", SaveDataBuilder{}.Build());
  theSystemData.LoadEnable = 0;
  window_test::RecordingHook wait;
  theMainWindow.hooks[0] = &wait;
  theMainWindow.hookCount = 1;
  const struct {
    int32_t slot;
    int answer;
    int boxes;
    bool requested;
  } cases[] = {{6, platform::IDOK, 0, false},
               {7, platform::IDOK, 0, false},
               {5, platform::IDCANCEL, 1, false},
               {5, platform::IDOK, 1, true}};
  for (const auto& c : cases) {
    int boxes = 0;
    const platform::ScopedMessageBoxResponder answer([&](const platform::MessageBoxRequest& box) {
      ++boxes;
      EXPECT_EQ(platform::ShiftJisToUtf8(box.text), "ロードします。よろしいですか？");
      return c.answer;
    });
    theSystemData.LoadRequested = 0;
    wait.seen.clear();
    Command(49000 + c.slot);
    EXPECT_EQ(boxes, c.boxes) << c.slot;
    EXPECT_EQ(theSystemData.LoadRequested == 1, c.requested) << c.slot;
    EXPECT_EQ(wait.Seen(platform::WM_DESTROY).size(), c.requested ? 1u : 0u) << c.slot;
  }
  EXPECT_EQ(theSystemData.LoadRequestSlot, 5);
}

// The menu's skip items read the restored top frame after a load, not a frame of before.
TEST_F(MainWindowSlots, ALoadPublishesTheRestoredTopFrame) {
  ASSERT_TRUE(created_);
  folder_.Write("s.qns", "Flag[1] = 1;");
  ASSERT_TRUE(ScriptFramePushFile(*engine_, "s.qns"));
  engine_->frameTop->skipMode = 1;
  ASSERT_TRUE(SaveDataWriteSlot(8, *engine_));
  while (engine_->frameTop != nullptr) ScriptFramePop(*engine_, engine_->frameTop);
  ASSERT_EQ(engine_->topSkipMode, 0u);
  ASSERT_TRUE(SaveDataReadSlot(8, *engine_));
  ASSERT_NE(engine_->frameTop, nullptr);
  EXPECT_EQ(engine_->topSkipMode, 1u);
  while (engine_->frameTop != nullptr) ScriptFramePop(*engine_, engine_->frameTop);
}

// The slot items follow the save folder: date and comment of a save, its load item
// enabled; the empty text again once it goes.
class SaveMenuWatcherTest : public MainWindowSlots {
 protected:
  static void SetWritten(const std::filesystem::path& file, int year, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    const utimbuf times{when, when};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
  }

  static platform::MenuItem Item(platform::HMENU menu, int id) {
    platform::MenuItem missing;
    missing.id = -1;
    return platform::FindMenuItem(menu, id).value_or(missing);
  }

  // Serves the window until the save and load items of slot 1 read the label; the
  // watcher has a second.
  static bool LabelShown(const std::string& label) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
      platform::DispatchAll();
      if (Item(theMainWindow.saveMenu, 48001).text == label && Item(theMainWindow.loadMenu, 49001).text == label) {
        return true;
      }
      if (std::chrono::steady_clock::now() > limit) return false;
      SDL_Delay(2);
    }
  }
};

TEST_F(SaveMenuWatcherTest, LabelsFollowTheSaveFolder) {
  // Made anew in a save folder, which the window watches from its creation on.
  theMainWindow.Destroy();
  platform::DispatchAll();
  std::filesystem::create_directory(folder_.path() / "save");
  theSystemData.SaveDataDirectory = CopyText("save\\");
  ASSERT_TRUE(CreateGameWindow(64, 48, std::make_unique<classGraphicLayerList>()));
  const std::filesystem::path file = folder_.path() / "save" / "savedata.001";
  const std::string empty = "01: ---------------------------------------- ";
  EXPECT_TRUE(LabelShown(empty));

  SaveDataBuilder save;
  save.comment = "a comment";
  folder_.Write("save/savedata.001", save.Build());
  SetWritten(file, 2005, 7, 14, 23, 5);
  EXPECT_TRUE(LabelShown("01:[ 2005/07/14 23:05 ]    a comment"));
  EXPECT_FALSE(Item(theMainWindow.loadMenu, 49001).greyed);

  save.comment = "another, much longer comment than the thirty-two bytes the label once held";
  folder_.Write("save/savedata.001", save.Build());
  SetWritten(file, 2005, 7, 14, 23, 5);
  EXPECT_TRUE(LabelShown("01:[ 2005/07/14 23:05 ]    " + save.comment)) << "a comment alone changed";

  SetWritten(file, 1979, 12, 31, 12, 0);
  EXPECT_TRUE(LabelShown("01: " + save.comment)) << "no DOS date before 1980";

  std::filesystem::remove(file);
  EXPECT_TRUE(LabelShown(empty));
  EXPECT_TRUE(Item(theMainWindow.loadMenu, 49001).greyed);
  EXPECT_EQ(Item(theMainWindow.saveMenu, 48002).text, "02: ---------------------------------------- ");

  // The window's end stops the watcher without a change in the folder.
  theMainWindow.Destroy();
  ASSERT_NE(theSaveMenuWatcher.thread, nullptr);
  EXPECT_FALSE(theSaveMenuWatcher.thread->Running()) << "stopped, not left waiting for a change";
  theSystemData.SaveDataDirectory.reset();
}

// The watcher reads each save as it appears while the script deletes it at once: every
// save and every delete goes through, and no file is left.
TEST_F(SaveMenuWatcherTest, SavesAndDeletesGoThroughWhileTheWatcherReads) {
  ASSERT_TRUE(created_);
  ASSERT_TRUE(LabelShown(EmptySaveSlotLabel(1))) << "the watcher runs";
  CommandCaller call(*engine_);
  int savesMissing = 0;
  int deletesUndone = 0;
  for (int run = 0; run < 200; ++run) {
    call("SaveDataSave", {2});
    if (!SaveSlotExists(2)) ++savesMissing;
    call("SaveDataDelete", {2});
    if (call("SaveDataCheck", {2}) != 0) ++deletesUndone;
  }
  EXPECT_EQ(savesMissing, 0);
  EXPECT_EQ(deletesUndone, 0);
  EXPECT_FALSE(SaveSlotExists(2));
}

}  // namespace
}  // namespace quon_test
