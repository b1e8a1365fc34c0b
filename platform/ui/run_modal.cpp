#include "platform/ui/run_modal.h"

#include "platform/ui/message_queue.h"
#include "platform/ui/window_internal.h"

namespace platform {

bool RunModal(HWND handle, ModalPanel& panel) {
  Window* window = ui::OnScreen(handle);
  if (!window || window->modal || !AddOverlayItem(handle, &panel)) return false;
  window->modal = &panel;
  ReleaseOverlayInput(handle);
  // ImGui places a new window in one frame and gives it the keyboard in the next: both
  // before the first input, which would otherwise miss them.
  RunOverlayFrame(handle);
  RunOverlayFrame(handle);
  // The window may go while the panel runs.
  const bool ran = RunUntil([&] { return panel.Done() || !ui::OnScreen(handle); });
  if (!ui::OnScreen(handle)) return false;
  window->modal = nullptr;
  RemoveOverlayItem(handle, &panel);
  return ran;
}

}  // namespace platform
