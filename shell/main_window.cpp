/*
 * Extends classWindow's WindowProc for the game window. It handles closing, Escape, the two
 * full-screen menu commands, MIDI completion and the volume dialog message, and passes most of
 * them on to the base handling. Closing asks for confirmation first. Both the confirmed close and
 * the window's destruction set theSystemData.QuitRequested, and destruction also ends the message
 * loop.
 */
#include "shell/main_window.h"

#include "graphics/render_mode.h"
#include "platform/core/clock.h"
#include "platform/ui/dialog_box.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/window.h"
#include "shell/global_objects.h"
#include "shell/private_messages.h"
#include "resources/dialogs.h"
#include "sound/midi.h"
#include "sound/mixer_volume.h"

namespace {

// "終了します。よろしいですか？"
constexpr char kQuitQuestion[] =
    "\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81\x48";
constexpr char kConfirmCaption[] = "\x8a\x6d\x94\x46";  // 確認

// What the display is given to settle after a switch before the window is painted again.
constexpr uint32_t kFullScreenSettleMs = 500;

}  // namespace

classMainWindow::classMainWindow() {
  // Caption, system menu and minimize box only: there is no sizing frame or maximize box.
  style = platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX;
  exStyle = platform::WS_EX_APPWINDOW;
}

// A box cannot show over the 3D device's full screen, so the question is asked in a
// window and full screen taken up again afterwards.
bool classMainWindow::ConfirmClose() {
  const bool leaveFullScreen = Direct3DMode() && theSystemData.FullScreen;
  // Full screen is left only in the 3D mode and only when it is on, so it is restored only in that
  // case.
  if (leaveFullScreen) SetFullScreen(false);
  const int answer = platform::MessageBox(hwnd, kQuitQuestion, kConfirmCaption,
                                          platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
  if (leaveFullScreen) SetFullScreen(true);
  return answer == platform::IDOK;
}

void classMainWindow::SwitchFullScreen(platform::HWND window, bool on) {
  // FullScreen is compared as a truth value, so any nonzero counts as on.
  if ((theSystemData.FullScreen != 0) == on) return;
  SetFullScreen(on);
  platform::InvalidateWindow(window);
  // The window is repainted once at the switch and once more after the display settles.
  platform::Sleep(kFullScreenSettleMs);
  platform::InvalidateWindow(window);
  platform::SetForegroundWindow(window);
}

bool classMainWindow::OnCommand(platform::HWND window, platform::WPARAM id) {
  switch (id) {
    case kMenuFullScreenMode:
      SwitchFullScreen(window, true);
      return true;
    case kMenuWindowMode:
      SwitchFullScreen(window, false);
      return true;
    default:
      return false;
  }
}

platform::LRESULT classMainWindow::WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                              platform::LPARAM lParam) {
  using namespace platform;
  switch (message) {
    case WM_CREATE:
      // From creation on, message boxes use this window as their parent.
      SetMessageBoxParent(window);
      break;
    case WM_CLOSE:
      // Returning 0 skips the base handling, so Cancel keeps the window open.
      if (!ConfirmClose()) return 0;
      theSystemData.QuitRequested = 1;
      break;
    case WM_DESTROY:
      // Set here too, because the window can be destroyed without passing through WM_CLOSE.
      theSystemData.QuitRequested = 1;
      PostQuitMessage(0);
      break;
    case WM_KEYDOWN:
      // Escape is posted as WM_CLOSE, so it gets the same confirmation.
      if (wParam == VK_ESCAPE) PostMessage(window, WM_CLOSE, 0, 0);
      break;
    case WM_COMMAND:
      // Only the low word of wParam is the command id. Commands not handled here go to the base.
      if (OnCommand(window, wParam & 0xFFFF)) return 0;
      break;
    case MM_MCINOTIFY:
      // Only a successful completion replays the MIDI. lParam carries the MCI device id.
      if (wParam == MCI_NOTIFY_SUCCESSFUL) MidiReplay(window, static_cast<uint32_t>(lParam));
      break;
    case MsgVolumeDialog:
      // The volume dialog is modal, and the message is answered here without the base handling.
      DialogBox(window, VolumeDialogTemplate(), VolumeDialogProc);
      return 0;
    default:
      break;
  }
  return classWindow::WindowProc(window, message, wParam, lParam);
}
