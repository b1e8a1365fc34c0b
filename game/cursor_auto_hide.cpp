/*
 * Each pointer move posts MsgCursorShow and restarts the hide timer. When the timer fires it is
 * stopped and MsgCursorHide is posted, so the pointer hides only after CursorAutoHide ms without a
 * move.
 */
#include "game/cursor_auto_hide.h"

#include "graphics/private_messages.h"
#include "platform/ui/message_queue.h"
#include "shell/system_data.h"

void CursorAutoHideNoteMove(platform::HWND window) {
  platform::PostMessage(window, MsgCursorShow, 0, 0);
  const int32_t hideMs = theSystemData.CursorAutoHide;
  if (hideMs > 0) {
    platform::SetTimer(window, kCursorAutoHideTimer, static_cast<uint32_t>(hideMs));
  } else {
    platform::KillTimer(window, kCursorAutoHideTimer);
  }
}

bool CursorAutoHideOnTimer(platform::HWND window, platform::WPARAM timerId) {
  if (timerId != kCursorAutoHideTimer) return false;
  platform::KillTimer(window, kCursorAutoHideTimer);
  platform::PostMessage(window, MsgCursorHide, 0, 0);
  return true;
}
