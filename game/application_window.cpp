/*
 * Creates a message-only, zero-sized window and handles the private messages sent to it. It
 * creates or destroys the classWindow object passed in lParam, starts or releases the movie
 * system, and saves system or already data. On destruction it saves both, marks the application as
 * closing and posts the quit message.
 */
#include "game/application_window.h"

#include "game/session_notifications.h"
#include "graphics/private_messages.h"
#include "graphics/window.h"
#include "platform/ui/message_queue.h"
#include "shell/already_data.h"
#include "shell/system_data.h"
#include "sound/movie.h"

namespace {

constexpr char kApplicationWindowClass[] = "QuonApplicationWindowClass";

// Senders are threads of this process, which pass their own live objects.
classWindow* WindowOf(platform::LPARAM lParam) { return reinterpret_cast<classWindow*>(lParam); }

}  // namespace

platform::HWND CreateApplicationWindow() {
  platform::WindowSpec spec;
  spec.className = kApplicationWindowClass;
  spec.style = platform::WS_POPUP;
  spec.width = 0;
  spec.height = 0;
  spec.messageOnly = true;
  spec.procedure = ApplicationWindowProc;
  return platform::CreateWindow(spec);
}

platform::LRESULT ApplicationWindowProc(platform::HWND window, platform::UINT message,
                                        platform::WPARAM wParam, platform::LPARAM lParam) {
  switch (message) {
    case MsgWindowCreate:
      // A null lParam is ignored.
      if (classWindow* object = WindowOf(lParam)) object->Create();
      return 0;
    case MsgWindowDestroy:
      if (classWindow* object = WindowOf(lParam)) object->Destroy();
      return 0;
    case MsgMovieSystemInit:
      MovieSystemInit();
      return 0;
    case MsgMovieSystemRelease:
      MovieSystemRelease(static_cast<uint32_t>(wParam));
      return 0;
    case MsgSystemDataWrite:
      // The message's result is 1 when the save succeeded and 0 when it did not.
      return theSystemData.Save() ? 1 : 0;
    case MsgAlreadyDataWrite:
      return theAlreadyData.Save() ? 1 : 0;
    case platform::WM_DESTROY:
      // Both saves run before AppClosing is set and quit is posted; their results are not checked
      // here.
      theSystemData.Save();
      theAlreadyData.Save();
      theSystemData.AppClosing = 1;
      platform::PostQuitMessage(0);
      return 0;
    case platform::WM_WTSSESSION_CHANGE:
      HandleSessionChange(wParam);
      // break rather than return, so DefWindowProc also processes the session change.
      break;
    default:
      break;
  }
  return platform::DefWindowProc(window, message, wParam, lParam);
}
