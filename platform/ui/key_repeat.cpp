#include "platform/ui/key_repeat.h"

#include "platform/core/clock.h"
#include "platform/ui/held_keys.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

struct Repeat {
  HWND window = nullptr;
  int code = 0;
  int heldCode = 0;
  uint64_t dueMs = 0;
};

// UI thread only.
Repeat& Pending() {
  static Repeat repeat;
  return repeat;
}

bool RepeatedHere(int code) { return code == VK_SHIFT || code == VK_CONTROL; }

// A modal panel takes its keys through ImGui, which sees the desktop's repeats only as
// the key still down: there every key repeats from here, on the time source.
bool TakesOurRepeats(const Window* window, int code) {
  return window && (window->modal || RepeatedHere(code));
}

void NoteKey(const SDL_KeyboardEvent& event) {
  const VirtualKey key = VirtualKeyOf(event.keysym.scancode, event.keysym.sym);
  if (key.code == 0) return;
  Repeat& repeat = Pending();
  Window* window = ui::WindowOfSdlId(event.windowID);
  if (event.type == SDL_KEYUP) {
    if (key.heldCode == repeat.heldCode) repeat = {};
    return;
  }
  if (event.repeat != 0) {
    // A key the desktop repeats itself needs no repeats from here.
    if (key.heldCode == repeat.heldCode && !TakesOurRepeats(window, key.code)) repeat = {};
    return;
  }
  if (!TakesOurRepeats(window, key.code)) {
    repeat = {};
    return;
  }
  repeat = {window, key.code, key.heldCode, CurrentTimeSource().NowMs() + kKeyRepeatDelayMs};
}

}  // namespace

namespace ui {

void NoteKeyRepeatEvent(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    NoteKey(event.key);
  } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    Pending() = {};
  }
}

void PostDueKeyRepeat() {
  Repeat& repeat = Pending();
  if (!repeat.window) return;
  const uint64_t now = CurrentTimeSource().NowMs();
  if (now < repeat.dueMs) return;
  Window* window = ui::Live(repeat.window);
  // A panel that closed leaves the key to the desktop's repeats again.
  if (!TakesOurRepeats(window, repeat.code) || GetAsyncKeyState(repeat.heldCode) >= 0) {
    repeat = {};
    return;
  }
  // One repeat however long the thread was away, as a slow reader gets on Windows.
  repeat.dueMs = now + kKeyRepeatIntervalMs;
  if (window->modal) {
    ui::FeedModalKeyRepeat(*window, repeat.code);
  } else {
    PostMessage(window, WM_KEYDOWN, static_cast<WPARAM>(repeat.code), 1 | kKeyWasDown);
  }
}

std::optional<uint64_t> NextKeyRepeatDueMs() {
  const Repeat& repeat = Pending();
  if (!repeat.window) return std::nullopt;
  return repeat.dueMs;
}

}  // namespace ui
}  // namespace platform
