#pragma once

// The window in which the game is shown and played: the base window with the close
// confirmation, the Escape key, the full-screen commands and the end of the message
// loop when it goes.

#include "shell/window.h"

class classMainWindow : public classWindow {
 public:
  classMainWindow();

  platform::LRESULT WindowProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                               platform::LPARAM lParam) override;

 private:
  // True when the player confirmed; the window is then destroyed by the base handling.
  bool ConfirmClose();
  // Nothing when the window is in that mode already.
  void SwitchFullScreen(platform::HWND window, bool on);
  // True for the commands handled here.
  bool OnCommand(platform::HWND window, platform::WPARAM id);
};
