/*
 * Fixture for the save tests. It sets the time zone to UTC so file times print as given, installs
 * the virtual clock, and resets the slot display settings and the save-related SystemData fields.
 * It puts a 640 x 480 screen filled with kSceneColor and the title "Game" on the main window. The
 * destructor frees the screen and clears injected file faults. The helpers read a slot file, count
 * file-error boxes, and check that the folder holds exactly a given set of files.
 */
#pragma once

// A game folder with a one-colour scene of 640 x 480 on the game window, the settings
// the saves read at their defaults, local time in UTC and the virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "game/main_window.h"
#include "graphics/render_mode.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "script/save_data.h"
#include "script/save_slots.h"
#include "script_run_support.h"
#include "shell/system_data.h"

namespace quon_test {

// The screen fill, looked for again in thumbnail pixels.
constexpr uint32_t kSceneColor = 0x336699;

class SaveDataTest : public ScriptRunTest {
 protected:
  SaveDataTest() : clock_(0, 0, true) {
    setenv("TZ", "UTC", 1);
    tzset();
    SetDirect3DModeForTest(false);
    theSaveSlotDisplay = SaveSlotDisplay{};
    SystemData& data = theSystemData;
    data.SaveDataDirectory.reset();
    data.SaveDataIntoHistoryData = 0;
    data.SelectPointSaveDataEnable = 0;
    data.FileWriteFalseContinue = 0;
    data.WindowSize = {640, 480};
    theMainWindow.currentScreen.Create(640, 480);
    theMainWindow.currentScreen.Fill(kSceneColor);
    theMainWindow.title = "Game";
  }
  ~SaveDataTest() override {
    theMainWindow.currentScreen.Release();
    theMainWindow.title.clear();
    theSaveSlotDisplay = SaveSlotDisplay{};
    platform::ClearFileFaults();
  }

  std::string Slot(int32_t slot) const { return folder_.Read(SaveSlotFileName(slot)); }

  size_t FileBoxes() const {
    size_t count = 0;
    for (const platform::RecordedMessageBox& box : recorder_->Boxes()) {
      // Only boxes with this caption count, so other boxes the recorder saw do not.
      if (box.request.caption == "File Access Error") ++count;
    }
    return count;
  }

  // True only when every entry in the folder is one of the names and the counts match. A leftover
  // temporary file fails this check. The names are assumed to be distinct.
  bool OnlyExpectedFiles(const std::vector<std::string>& names) const {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      ++count;
      if (std::find(names.begin(), names.end(), entry.path().filename().string()) == names.end()) return false;
    }
    return count == names.size();
  }

  platform::ScopedVirtualClock clock_;
};

}  // namespace quon_test
