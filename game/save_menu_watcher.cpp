/*
 * Keeps one label per save slot, built from the slot file's last-write time and its comment.
 * StartWatching stops any earlier run, sizes the record of labels already handed over and starts a
 * thread that labels every slot, then sleeps on the folder watch until the folder changes or
 * Relabel or StopWatching wakes it. Labels that differ from the last ones handed over are merged
 * into pending_ under labelsMutex_, and kMsgSaveMenuLabels is posted. On that message the UI
 * thread calls ApplyLabels, which takes pending_ and writes it into the two menus.
 */
#include "game/save_menu_watcher.h"

#include <cstdio>
#include <utility>

#include "platform/ui/message_queue.h"
#include "script/save_data.h"
#include "shell/file_helpers.h"
#include "shell/system_data.h"

namespace {

// The years a DOS date holds; a file time outside them has no date in its label.
constexpr int32_t kFirstDosYear = 1980;
constexpr int32_t kLastDosYear = 2107;

bool HasDosDate(const FileTimeLocal& time) { return time.year >= kFirstDosYear && time.year <= kLastDosYear; }

// The folder watch passes over the save folder's closing separator.
const char* SaveFolderName() {
  const char* folder = theSystemData.SaveDataDirectory.get();
  return folder != nullptr ? folder : "";
}

}  // namespace

std::string EmptySaveSlotLabel(int32_t slot) {
  char label[64];
  // "%2.2d" prints at least two digits, so slot 3 gives "03: " and slot 12 gives "12: ", each
  // followed by the dashes.
  std::snprintf(label, sizeof label, "%2.2d: ---------------------------------------- ", slot);
  return label;
}

std::string SaveSlotLabel(int32_t slot) {
  const std::string file = SaveSlotFileName(slot);
  FileTimeLocal written;
  // A missing file and a time that cannot be read both give the empty-slot text.
  if (!SaveFileExists(file.c_str()) || !GetFileTimes(file.c_str(), nullptr, nullptr, &written)) {
    return EmptySaveSlotLabel(slot);
  }
  char label[64];
  if (HasDosDate(written)) {
    // Each field is zero-padded: the year to four digits and the month, day, hour and minute to
    // two, so every dated label has the same width before the comment.
    std::snprintf(label, sizeof label, "%2.2d:[ %4.4d/%2.2d/%2.2d %2.2d:%2.2d ]    ", slot, written.year,
                  written.month, written.day, written.hour, written.minute);
  } else {
    std::snprintf(label, sizeof label, "%2.2d: ", slot);
  }
  // The comment is appended to a std::string, outside the 64-byte buffer, so the buffer does not
  // cut its length.
  return label + ReadSaveSlotComment(slot);
}

classSaveMenuWatcher::classSaveMenuWatcher() : classThread(SaveMenuWatchThreadProc) {}

// Waits at most 1000 ms for the thread to end.
classSaveMenuWatcher::~classSaveMenuWatcher() { StopWatching(1000); }

bool classSaveMenuWatcher::StartWatching(platform::HWND window, int32_t slotCount) {
  StopWatching(1000);
  // The earlier thread did not end within 1000 ms, so nothing is changed and no second thread is
  // started.
  if (thread && thread->Running()) return false;
  window_ = window;
  slotCount_ = slotCount;
  // A negative slotCount gives an empty record, and the labelling loop then never runs. A label
  // always starts with its number, so it never equals an empty string, and the first pass hands
  // over every slot.
  handedOver_.assign(static_cast<size_t>(slotCount > 0 ? slotCount : 0), std::string());
  watch_ = std::make_unique<platform::FolderWatch>(SaveFolderName());
  return StartProc(SaveMenuWatchThreadProc);
}

void classSaveMenuWatcher::StopWatching(uint32_t timeoutMs) {
  // The flag is set before the watch is woken, so the thread sees it as soon as Wait returns and
  // leaves its loop.
  stop = 1;
  if (watch_) watch_->Wake();
  Stop(timeoutMs);
  // A thread that did not end in time still waits on the watch.
  if (!thread || !thread->Running()) watch_.reset();
  std::lock_guard lock(labelsMutex_);
  // The stopped run's waiting labels are dropped, so a later ApplyLabels sets nothing from them.
  pending_.clear();
}

void classSaveMenuWatcher::Relabel() {
  // Ending the thread's Wait makes it run LabelChangedSlots again at once. With no watch, nothing
  // happens.
  if (watch_) watch_->Wake();
}

void classSaveMenuWatcher::ApplyLabels(platform::HMENU saveMenu, platform::HMENU loadMenu) {
  std::vector<SlotMenuLabel> labels;
  {
    std::lock_guard lock(labelsMutex_);
    // The labels are swapped out under the lock, and the menus are changed after it is released,
    // so the watcher thread never waits on menu work.
    labels.swap(pending_);
  }
  for (const SlotMenuLabel& label : labels) {
    platform::SetMenuItemText(saveMenu, kSaveSlotItemBase + label.slot, label.text);
    // The save item of every labelled slot is enabled, and only the load item depends on whether
    // the slot holds a save.
    platform::SetMenuItemGreyed(saveMenu, kSaveSlotItemBase + label.slot, false);
    platform::SetMenuItemText(loadMenu, kLoadSlotItemBase + label.slot, label.text);
    platform::SetMenuItemGreyed(loadMenu, kLoadSlotItemBase + label.slot, !label.saved);
  }
}

void classSaveMenuWatcher::LabelChangedSlots() {
  std::vector<SlotMenuLabel> changed;
  for (int32_t slot = 1; slot <= slotCount_; ++slot) {
    std::string text = SaveSlotLabel(slot);
    std::string& last = handedOver_[static_cast<size_t>(slot - 1)];
    // An unchanged label is skipped, so a change to one slot's file hands over only that slot.
    if (text == last) continue;
    last = text;
    changed.push_back({slot, std::move(text), SaveSlotExists(slot)});
  }
  if (changed.empty()) return;
  {
    std::lock_guard lock(labelsMutex_);
    // A later label of a slot replaces one the UI thread has not taken yet.
    for (SlotMenuLabel& label : changed) {
      bool replaced = false;
      for (SlotMenuLabel& waiting : pending_) {
        if (waiting.slot != label.slot) continue;
        waiting = std::move(label);
        replaced = true;
        break;
      }
      if (!replaced) pending_.push_back(std::move(label));
    }
  }
  // The post is made after the lock is released. Several posts may arrive before one ApplyLabels,
  // and an ApplyLabels that finds pending_ empty changes nothing.
  platform::PostMessage(window_, kMsgSaveMenuLabels, 0, 0);
}

uint32_t SaveMenuWatchThreadProc(classThread* holder) {
  // The constructor hands this procedure to classThread, so holder is the watcher itself.
  auto& watcher = static_cast<classSaveMenuWatcher&>(*holder);
  while (watcher.stop == 0) {
    // Labelling comes before the first Wait, so the menus are labelled as soon as the thread
    // starts.
    watcher.LabelChangedSlots();
    watcher.watch_->Wait();
  }
  return 0;
}
