#pragma once

// A window that records what its procedure is given, and helpers that drive the real
// queue and push SDL events into it.

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/held_keys.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"

namespace platform {

class RecordingWindow {
 public:
  explicit RecordingWindow(int width = 640, int height = 480, bool messageOnly = false) {
    WindowSpec spec;
    spec.width = width;
    spec.height = height;
    spec.messageOnly = messageOnly;
    spec.procedure = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      messages_.push_back({window, message, wParam, lParam});
      return DefWindowProc(window, message, wParam, lParam);
    };
    handle_ = CreateWindow(spec);
  }
  ~RecordingWindow() { DestroyWindow(handle_); }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  HWND handle() const { return handle_; }
  uint32_t sdlId() const { return SDL_GetWindowID(SdlWindowOf(handle_)); }

  // The messages seen so far within [first, last], in order.
  std::vector<MSG> Seen(UINT first, UINT last) const {
    std::vector<MSG> seen;
    for (const MSG& msg : messages_) {
      if (msg.message >= first && msg.message <= last) seen.push_back(msg);
    }
    return seen;
  }
  std::vector<MSG> Seen(UINT message) const { return Seen(message, message); }
  void Forget() { messages_.clear(); }

 private:
  std::vector<MSG> messages_;
  HWND handle_ = nullptr;
};

// Push one event for the window into SDL's queue, as the desktop would.
inline void PushKeyEvent(HWND window, SDL_Scancode scancode, SDL_Keycode keycode, bool down, bool repeat = false,
                         uint16_t mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = SDL_GetWindowID(SdlWindowOf(window));
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym = {scancode, keycode, mod, 0};
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

inline void PushWindowEvent(HWND window, SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SDL_GetWindowID(SdlWindowOf(window));
  event.window.event = id;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

inline void PushMotionEvent(HWND window, int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = SDL_GetWindowID(SdlWindowOf(window));
  event.motion.x = x;
  event.motion.y = y;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Dispatches everything queued now, SDL's events included.
inline void DispatchAll() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DispatchAll();
    ResetMessageQueueForTest();
    ReleaseAllKeys();
  }
  void TearDown() override {
    DispatchAll();
    ResetMessageQueueForTest();
    ReleaseAllKeys();
  }
};

// A message of the tests' own, which a window's procedure counts: once one posted is
// handled, the window's loop has taken what came before it.
inline constexpr UINT kPing = WM_USER + 7;

}  // namespace platform
