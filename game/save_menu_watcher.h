#pragma once

// Keeps the game window's save and load menus labelled with each slot's date and
// comment. A thread labels the slots whenever the save folder changes and hands the
// labels that changed to the UI thread, which alone touches menus.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/folder_watch.h"
#include "platform/ui/menu.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"
#include "shell/worker_thread.h"

constexpr int kSaveSlotItemBase = 48000;
constexpr int kLoadSlotItemBase = 49000;

// Posted to the window when labels wait for it; the game window then calls
// ApplyLabels. Next below the base window's own last number.
constexpr platform::UINT kMsgSaveMenuLabels = platform::WM_APP + 0x3FFE;

// "%2.2d: " and 40 dashes and a blank.
std::string EmptySaveSlotLabel(int32_t slot);
// The slot's item text: its file's last-write time ("%2.2d:[ %4.4d/%2.2d/%2.2d
// %2.2d:%2.2d ]    ", or "%2.2d: " for a time before 1980 or after 2107) and its
// comment, or the empty-slot text while the slot has no save.
std::string SaveSlotLabel(int32_t slot);

struct SlotMenuLabel {
  int32_t slot = 0;
  std::string text;
  bool saved = false;  // the load item is enabled
};

class classSaveMenuWatcher : public classThread {
 public:
  classSaveMenuWatcher();
  ~classSaveMenuWatcher();

  // UI thread: labels slots 1 to slotCount now and whenever the save folder changes,
  // posting kMsgSaveMenuLabels to the window. A watcher still running is stopped first.
  bool StartWatching(platform::HWND window, int32_t slotCount);
  // Wakes the thread and waits at most timeoutMs for it to end; labels not yet applied
  // are dropped.
  void StopWatching(uint32_t timeoutMs);
  // Any thread: the slots are labelled again now. After a save made without a save
  // folder, the folder made by it is watched from then on.
  void Relabel();
  // UI thread: the labels handed over since the last call go into the menus; the load
  // item of a slot without a save is greyed.
  void ApplyLabels(platform::HMENU saveMenu, platform::HMENU loadMenu);

 private:
  friend uint32_t SaveMenuWatchThreadProc(classThread* holder);

  // Watcher thread.
  void LabelChangedSlots();

  std::unique_ptr<platform::FolderWatch> watch_;
  platform::HWND window_ = nullptr;
  int32_t slotCount_ = 0;
  // Watcher thread only: the whole label last handed over, by slot - 1.
  std::vector<std::string> handedOver_;
  std::mutex labelsMutex_;
  std::vector<SlotMenuLabel> pending_;
};

uint32_t SaveMenuWatchThreadProc(classThread* holder);

// Keeps the game window's save and load menus labelled.
extern classSaveMenuWatcher theSaveMenuWatcher;
