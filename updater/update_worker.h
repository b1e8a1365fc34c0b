#pragma once

// The worker that applies the update list: three checking passes that change nothing,
// then the lines in order, each after the pause gate, with a retry box on every failure
// and a final box; it ends every run by closing the dialog.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/core/sync.h"
#include "platform/core/thread.h"
#include "platform/ui/window_handle.h"

namespace updater {

// What the worker needs of the dialog that started it.
class UpdateDialogLink {
 public:
  virtual ~UpdateDialogLink() = default;
  // The window that owns the worker's abort and final boxes.
  virtual platform::HWND Owner() = 0;
  // 0..1000; called on the worker's thread.
  virtual void SetProgress(int32_t position) = 0;
  // Closes the dialog as WM_CLOSE does; called on the worker's thread, at most once
  // per run, and safe to call while a box of the dialog is open.
  virtual void Close() = 0;
};

// The worker's thread holder. stop is the cancel request.
struct UpdateThread {
  platform::Thread thread;
  std::atomic<uint8_t> stop{0};
  uint32_t (*procedure)(UpdateThread&) = nullptr;
  uint32_t threadId = 0;
  // Handed to the worker at the start: a copy of the install folder's text.
  std::string installFolder;
  std::atomic<uint32_t> exitCode{0};

  // Clears the cancel request and starts the procedure; false when no thread started.
  bool Start();
  // Waits for the worker to end.
  void Wait();
};

extern UpdateThread theUpdateThread;
// The dialog running the update and its window, set when the update starts.
extern UpdateDialogLink* g_dialog;
extern platform::HWND g_dialogWindow;
// 1 from the run button until the worker has decided how it ends.
extern std::atomic<uint8_t> g_updating;
// The pause gate: the dialog resets it while its cancel question is open.
extern platform::Event g_cancelEvent;

// 1 after the final box, 0 after an abort.
uint32_t UpdateThreadProc(UpdateThread& thread);

// The state a new run of the program starts with.
void ResetUpdaterForTest();

}  // namespace updater
