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

}  // namespace platform
