#include "platform/ui/run_modal.h"

#include <utility>

#include "platform/ui/message_queue.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

bool Run(HWND handle, ModalPanel& panel, bool overPanels) {
  Window* window = ui::OnScreen(handle);
  if (!window || (window->modal && !overPanels) || !AddOverlayItem(handle, &panel)) return false;
  OverlayItem* const below = std::exchange(window->modal, &panel);
  if (below) window->modalsBelow.push_back(below);
  ReleaseOverlayInput(handle);
  // ImGui places a new window in one frame and gives it the keyboard in the next: both
  // before the first input, which would otherwise miss them.
  RunOverlayFrame(handle);
  RunOverlayFrame(handle);
  // The window may go while the panel runs.
  const bool ran = RunUntil([&] { return panel.Done() || !ui::OnScreen(handle); });
  if (!ui::OnScreen(handle)) return false;
  window->modal = below;
  if (below) window->modalsBelow.pop_back();
  RemoveOverlayItem(handle, &panel);
  // What was held for the panel on top is not held for the one below.
  if (below) ReleaseOverlayInput(handle);
  return ran;
}

}  // namespace

bool RunModal(HWND window, ModalPanel& panel) { return Run(window, panel, false); }

bool RunModalOverPanels(HWND window, ModalPanel& panel) { return Run(window, panel, true); }

}  // namespace platform
