#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/graphic_layer_list.h"
#include "graphics/private_messages.h"
#include "platform/core/clock.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/message_box.h"
#include "platform/ui/virtual_keys.h"
#include "script/command_call.h"
#include "script/game_thread_parking.h"
#include "script/game_window_fixture.h"
#include "script/save_data.h"
#include "script/save_slots.h"
#include "support/save_data_builder.h"

namespace quon_test {
namespace {

// The menu save on the real game window: the test thread serves it as the UI thread,
// another thread stands for the game thread.
class SaveMenuTest : public GameWindowTest {
 protected:
  SaveMenuTest() : created_(CreateGameWindow(64, 48, std::make_unique<classGraphicLayerList>())), call_(*engine_) {
    engine_->layerList = static_cast<classGraphicLayerList*>(theMainWindow.layers.get());
    theSaveSlotDisplay = SaveSlotDisplay{};
    theSystemData.FileWriteFalseContinue = 0;
    theSystemData.SelectPointSaveDataEnable = 0;
  }
  ~SaveMenuTest() override {
    if (game_.joinable()) game_.join();
    for (auto& slot : theMainWindow.hooks) slot = nullptr;
    engine_->layerList = nullptr;
  }

  std::string Slot(int32_t slot) const { return folder_.Read(SaveSlotFileName(slot)); }

  // The comment of a save file held in memory.
  static std::string CommentOf(const std::string& file) {
    return file.substr(Le32At(file, 16), Le32At(file, 20) - 1);
  }

  bool created_;
  CommandCaller call_;
  std::thread game_;
};

// The game thread is mid-instruction when the save begins: the save waits until it
// stands at the run gate, and the instruction goes on only after the save.
TEST_F(SaveMenuTest, MenuSaveWaitsForTheRunGate) {
  ASSERT_TRUE(created_);
  std::atomic<bool> instructionMayEnd{false};
  std::atomic<bool> atGate{false};
  std::atomic<bool> atGateWhenClosed{true};
  game_ = std::thread([&] {
    while (!instructionMayEnd) std::this_thread::yield();
    atGate = true;
    PassRunGate(*engine_);
  });
  std::thread closer([&] {
    while (engine_->runGate->IsSet()) std::this_thread::yield();
    atGateWhenClosed = atGate.load();
    instructionMayEnd = true;
  });
  EXPECT_TRUE(MenuSaveSlot(*engine_, 3, "menu"));
  closer.join();
  EXPECT_FALSE(atGateWhenClosed) << "the save began mid-instruction";
  EXPECT_TRUE(atGate);
  game_.join();
  EXPECT_TRUE(engine_->runGate->IsSet());
  EXPECT_EQ(CommentOf(Slot(3)), "menu");
}

// A wait that ends while the game thread is held goes on only after the save.
TEST_F(SaveMenuTest, WaitEndingDuringAHoldLeavesAfterIt) {
  ASSERT_TRUE(created_);
  platform::ScopedVirtualClock clock;
  std::atomic<bool> waitEnded{false};
  std::atomic<bool> left{false};
  game_ = std::thread([&] {
    {
      const GameThreadParkPlace place;
      platform::Sleep(100);
      waitEnded = true;
    }
    left = true;
  });
  ASSERT_TRUE(clock.AwaitWaiters(1));
  ASSERT_TRUE(WaitGameThreadParked(*engine_));
  clock.Advance(100);
  while (!waitEnded) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(left);
  ReleaseGameThread(*engine_);
  game_.join();
  EXPECT_TRUE(left);
}

TEST_F(SaveMenuTest, QuitEndsTheWaitWithoutASave) {
  ASSERT_TRUE(created_);
  std::thread quitter([&] {
    while (engine_->runGate->IsSet()) std::this_thread::yield();
    theSystemData.QuitRequested = 1;
  });
  EXPECT_FALSE(MenuSaveSlot(*engine_, 3, "menu"));
  quitter.join();
  EXPECT_TRUE(engine_->runGate->IsSet());
  EXPECT_FALSE(SaveSlotExists(3));
}

// The pick of the save menu that SavePopMenu opens is a menu save: it runs while the
// game thread waits in the send. Once the menu is open, Down and Return pick slot 1.
class PickingHook final : public classWindowMessageHook {
 public:
  bool OnMessage(platform::HWND window, platform::UINT message, platform::WPARAM, platform::LPARAM) override {
    if (message != platform::WM_ENTERMENULOOP) return false;
    ++menusOpened;
    for (const int key : {platform::VK_DOWN, platform::VK_RETURN}) {
      platform::InjectKey(window, key, true);
      platform::InjectKey(window, key, false);
    }
    return false;
  }
  int menusOpened = 0;
};

TEST_F(SaveMenuTest, PopMenuOpensTheSaveMenuAndParksTheGameThreadForItsPick) {
  ASSERT_TRUE(created_);
  ASSERT_TRUE(theMainWindow.SetTitle("pop"));
  theSystemData.SaveEnable = 1;
  theMainWindow.engine = engine_.get();
  const platform::ScopedMessageBoxResponder ok([](const platform::MessageBoxRequest&) { return platform::IDOK; });
  PickingHook hook;
  theMainWindow.hooks[0] = &hook;
  theMainWindow.hookCount = 1;
  const std::vector<Argument> forms[] = {{20, 10}, {-1, 2}, {}};
  for (const auto& arguments : forms) {
    std::filesystem::remove(folder_.path() / SaveSlotFileName(1));
    std::atomic<bool> done{false};
    std::atomic<bool> savedWithinTheSend{false};
    game_ = std::thread([&] {
      call_("SavePopMenu", arguments);
      savedWithinTheSend = SaveSlotExists(1);
      done = true;
    });
    EXPECT_TRUE(ServeUntil([&] { return done.load(); }));
    game_.join();
    EXPECT_TRUE(savedWithinTheSend) << arguments.size();
  }
  EXPECT_EQ(hook.menusOpened, 3);
  EXPECT_EQ(CommentOf(Slot(1)), "pop");
  theMainWindow.engine = nullptr;
}

// Inside a choice and in a sub-menu script the menu saves the select-point save, while
// SaveDataSave in a sub-menu script saves the snapshot: only the comment changes.
// Without the file the slot is left as it was.
TEST_F(SaveMenuTest, ChoiceAndSubMenuSaveTheStateBefore) {
  ASSERT_TRUE(created_);
  SaveDataBuilder selectPoint, snapshot, old;
  selectPoint.comment = "select";
  snapshot.comment = "snapshot";
  old.comment = "old";
  folder_.Write("savedata.000", selectPoint.Build());
  folder_.Write(kSnapshotName, snapshot.Build());
  ScriptFrame* frame = ScriptFramePush(*engine_);
  ASSERT_NE(frame, nullptr);
  std::atomic<bool> stop{false};
  game_ = std::thread([&] {
    const GameThreadParkPlace place;
    while (!stop) std::this_thread::yield();
  });
  const auto sameBody = [](const std::string& saved, const std::string& source) {
    return saved.size() > source.size() && saved.compare(72, source.size() - 72, source, 72) == 0;
  };

  engine_->selectState = 1;
  EXPECT_TRUE(MenuSaveSlot(*engine_, 1, "menu"));
  EXPECT_TRUE(sameBody(Slot(1), selectPoint.Build()));
  EXPECT_EQ(CommentOf(Slot(1)), "menu");
  engine_->selectState = 0;

  frame->systemScript = 1;
  EXPECT_TRUE(MenuSaveSlot(*engine_, 2, "menu"));
  EXPECT_TRUE(sameBody(Slot(2), selectPoint.Build()));
  EXPECT_EQ(CommentOf(Slot(2)), "menu");
  call_("SaveDataSave", {6, "script"});
  EXPECT_TRUE(sameBody(Slot(6), snapshot.Build()));
  EXPECT_EQ(CommentOf(Slot(6)), "script");

  folder_.Write("savedata.007", old.Build());
  std::filesystem::remove(folder_.path() / "savedata.000");
  EXPECT_FALSE(MenuSaveSlot(*engine_, 7, "menu"));
  EXPECT_EQ(Slot(7), old.Build());
  stop = true;
}

}  // namespace
}  // namespace quon_test
