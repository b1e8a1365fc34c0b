/*
 * Decides whether the top frame's text and waits are cut short; IsSkipping adds a pending decide
 * press or left click to the checks of IsSkippingByMode.
 */
#include "script/skipping.h"

#include "graphics/window.h"
#include "platform/ui/held_keys.h"
#include "shell/system_data.h"

namespace {

bool GameWindowHasFocus() {
  const platform::HWND window = theGameWindow.hwnd.load();
  // With no window handle yet, or with another window focused, held skip keys do not count.
  return window != nullptr && platform::FocusWindow() == window;
}

}  // namespace

bool IsSkipping(const ScriptEngine& engine) {
  if (IsSkippingByMode(engine)) return true;
  const ScriptFrame* frame = engine.frameTop;
  return frame != nullptr && frame->skipMode != 0 &&
         (theGameWindow.decide.Pending() || theGameWindow.leftButton.Pending());
}

bool IsSkippingByMode(const ScriptEngine& engine) {
  const ScriptFrame* frame = engine.frameTop;
  if (frame == nullptr || frame->skipMode == 0) return false;
  if (theSystemData.SkipMode == 1) return true;
  if (theSystemData.AlreadySkipMode == 1 && engine.readMark == 1) return true;
  return GameWindowHasFocus() && theSystemData.KeyInSkip.AnyHeld();
}
