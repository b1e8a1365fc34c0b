#pragma once

// WinMain and the application window run in-process: in a fresh game folder, on a
// virtual clock whose sleeps pass at once, with the display modes and the game thread
// given by the test, and every box recorded and answered by `answer` (by default the
// answer that goes on).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "game/game_thread.h"
#include "game/win_main.h"
#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "platform/core/file.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "shell/already_data.h"
#include "shell/archive.h"
#include "shell/system_data.h"
#include "support/already_data_builder.h"
#include "support/temp_dir.h"

namespace quon_test {

inline DisplayModeSource ModesOf(std::vector<platform::DisplayMode> modes) {
  return [modes](int index) -> std::optional<platform::DisplayMode> {
    if (index < 0 || static_cast<size_t>(index) >= modes.size()) return std::nullopt;
    return modes[index];
  };
}

inline std::string OneEntryAlreadyDat() {
  AlreadyDataBuilder builder;
  builder.Add("start.qns", std::string("\x01\x00\x02\x00", 4));
  return builder.Build();
}

inline ino_t InodeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The file's inode, kept from reuse by a second name, so that a file written in its
// place always has another.
inline ino_t PinnedInode(const std::string& path) {
  const std::string pin = path + ".pin";
  return link(path.c_str(), pin.c_str()) == 0 ? InodeOf(path) : 0;
}

// A game thread whose scenario is over at once: it has the application window end the
// run, as the game thread's end does.
inline uint32_t ScenarioOverAtOnce(classThread*) {
  platform::PostMessage(theSystemData.ApplicationWindow, platform::WM_DESTROY, 0, 0);
  return 0;
}

class WinMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetMessageQueueForTest();
    ResetArchivesForTest();
    theAlreadyData.Clear();
    gameThreadProcedure_ = theGameThread.procedure;
    theGameThread.procedure = ScenarioOverAtOnce;
    SetDisplayModeSourceForTest(ModesOf({{1024, 768, 32, 60}}));
  }
  void TearDown() override {
    platform::ClearFileFaults();
    SetDisplayModeSourceForTest({});
    SetProcessEndForTest(nullptr);
    platform::SetMessageBoxDisplayForTest({});
    platform::ResetMessageBoxesForTest();
    theGameThread.procedure = gameThreadProcedure_;
    theGameThread.thread.reset();
    theSystemData.ApplicationWindow = nullptr;
    platform::ResetMessageQueueForTest();
  }

  int RunWinMain() { return WinMain(nullptr, nullptr, "-any \"command line\"", 0); }

  // The boxes shown with that caption (UTF-8).
  std::vector<platform::RecordedMessageBox> BoxesCaptioned(const std::string& caption) const {
    std::vector<platform::RecordedMessageBox> found;
    for (const platform::RecordedMessageBox& box : boxes.Boxes()) {
      if (platform::ShiftJisToUtf8(box.request.caption) == caption) found.push_back(box);
    }
    return found;
  }

  platform::ScopedVirtualClock clock{0, 0, true};
  TempDir dir;
  platform::MessageBoxRecorder boxes;
  std::function<int(const platform::MessageBoxRequest&)> answer =
      [](const platform::MessageBoxRequest& request) {
        return platform::MessageBoxButtonsFor(request.flags).closeAnswer;
      };
  platform::ScopedMessageBoxResponder responder{
      [this](const platform::MessageBoxRequest& request) { return answer(request); }};

 private:
  classThread::Procedure gameThreadProcedure_ = nullptr;
};

}  // namespace quon_test
