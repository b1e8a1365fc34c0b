#pragma once

// A panel drawn over a window by its overlay that alone takes the window's input while
// it runs, as a dialog does. UI thread.

#include "platform/ui/overlay.h"

namespace platform {

class ModalPanel : public OverlayItem {
 public:
  // True once the panel has its answer.
  virtual bool Done() const = 0;
};

// Serves the UI thread's sends, posts and timers and shows presented frames until the
// panel is done; meanwhile the window's keys, clicks and text reach only the panel.
// False when WM_QUIT came first, which stays queued for the outer loop, for a window
// with nothing on screen, and for one that runs a modal panel already.
bool RunModal(HWND window, ModalPanel& panel);

// As RunModal, also over the modal panels the window runs now (a message box over a
// menu or a dialog): they stay drawn but take no input until this one is done.
bool RunModalOverPanels(HWND window, ModalPanel& panel);

}  // namespace platform
