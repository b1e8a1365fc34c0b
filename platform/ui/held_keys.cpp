/*
 * 256 atomic flags, one per virtual-key code, record which keys are down. GetAsyncKeyState folds
 * the left and right codes of Shift, Ctrl and Alt into their shared code. Codes outside 0 to 255
 * are ignored on write and read as up.
 */
#include "platform/ui/held_keys.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> heldKeys[256];
std::atomic<HWND> focusWindow{nullptr};

bool IsHeld(int virtualKey) { return heldKeys[virtualKey].load(std::memory_order_relaxed); }

bool IsHeldEitherSide(int virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
      return IsHeld(VK_SHIFT) || IsHeld(VK_LSHIFT) || IsHeld(VK_RSHIFT);
    case VK_CONTROL:
      return IsHeld(VK_CONTROL) || IsHeld(VK_LCONTROL) || IsHeld(VK_RCONTROL);
    case VK_MENU:
      return IsHeld(VK_MENU) || IsHeld(VK_LMENU) || IsHeld(VK_RMENU);
    default:
      return IsHeld(virtualKey);
  }
}

}  // namespace

int16_t GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  return IsHeldEitherSide(virtualKey) ? static_cast<int16_t>(0x8000) : 0;
}

void SetKeyHeld(int virtualKey, bool held) {
  if (virtualKey < 0 || virtualKey > 255) return;
  heldKeys[virtualKey].store(held, std::memory_order_relaxed);
}

void ReleaseAllKeys() {
  for (auto& key : heldKeys) key.store(false, std::memory_order_relaxed);
}

HWND FocusWindow() { return focusWindow.load(); }

void FocusGained(HWND window) { focusWindow.store(window); }

// The compare-exchange clears only when the stored window is still this one, so a late loss from
// an older window cannot erase a newer gain.
void FocusLost(HWND window) { focusWindow.compare_exchange_strong(window, nullptr); }

}  // namespace platform
