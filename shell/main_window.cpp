#include "shell/main_window.h"

#include "graphics/render_mode.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/virtual_keys.h"
#include "shell/global_objects.h"

namespace {

// "終了します。よろしいですか？"
constexpr char kQuitQuestion[] =
    "\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81\x48";
constexpr char kConfirmCaption[] = "\x8a\x6d\x94\x46";  // 確認

}  // namespace

classMainWindow::classMainWindow() {
  style = platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX;
  exStyle = platform::WS_EX_APPWINDOW;
}

// A box cannot show over the 3D device's full screen, so the question is asked in a
// window and full screen taken up again afterwards.
bool classMainWindow::ConfirmClose() {
  const bool leaveFullScreen = Direct3DMode() && theSystemData.FullScreen;
  if (leaveFullScreen) SetFullScreen(false);
  const int answer = platform::MessageBox(hwnd, kQuitQuestion, kConfirmCaption,
                                          platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
  if (leaveFullScreen) SetFullScreen(true);
  return answer == platform::IDOK;
}

platform::LRESULT classMainWindow::WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                              platform::LPARAM lParam) {
  using namespace platform;
  switch (message) {
    case WM_CREATE:
      SetMessageBoxParent(window);
      break;
    case WM_CLOSE:
      if (!ConfirmClose()) return 0;
      theSystemData.QuitRequested = 1;
      break;
    case WM_DESTROY:
      theSystemData.QuitRequested = 1;
      PostQuitMessage(0);
      break;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) PostMessage(window, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
  return classWindow::WindowProc(window, message, wParam, lParam);
}
