/*
 * Every window test gets a kWidth by kHeight classWindow whose layers are a FakeLayers, created on
 * the real UI setup with its creation messages already dispatched before the body runs. SetUp
 * takes the SavedSystemData snapshot before it overwrites any key list or mode, and TearDown
 * undoes things in reverse: a focus-lost event, then the window, then the snapshot, then the UI
 * base. FakeLayers keeps every tick and compose call it receives and paints composed clips
 * kComposed, so a test can check both what the window asked for and what reached its screens.
 * RecordingHook logs each message given to a hook and can run a reaction for each one.
 */
#pragma once

// A small window with fake layers on the real queue and presenter, hooks that record
// what they see, and the system data the window reads, put back after each test.

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "graphics/window.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/virtual_keys.h"
#include "shell/system_data.h"

namespace window_test {

using platform::HWND;
using platform::LPARAM;
using platform::Rect;
using platform::UINT;
using platform::WPARAM;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Any pixel with this value was written by FakeLayers::Compose; it differs from the white 0xFFFFFF
// the screens start with, so screen and presented pixels show exactly what was composed.
constexpr uint32_t kComposed = 0x123456;

// One Compose call as the fake saw it; tests compare flags with 0 or kComposeSkipParticles.
struct ComposeCall {
  Rect clip;
  uint32_t flags;
};

// Paints every composed rectangle kComposed.
class FakeLayers : public WindowLayers {
 public:
  Rect Dirty() override { return dirty; }
  void ClearDirty() override { dirty = {0, 0, 0, 0}; }
  // The 9999 extent is larger than any test window, so the window has to clip it; tests read right
  // == 9999 as a request for a full redraw.
  void InvalidateAll() override { dirty = {0, 0, 9999, 9999}; }
  // Records each elapsed time and reports movement only as tickMoves says, so a tick can report
  // change without any dirty rectangle.
  bool Tick(uint32_t elapsedMs) override {
    ticks.push_back(elapsedMs);
    return tickMoves;
  }
  // Fills the half-open clip, left to right - 1 and top to bottom - 1, then runs duringCompose so
  // a test can re-enter the window mid-compose; always reports success.
  bool Compose(ScreenPlane& target, const Rect& clip, uint32_t flags) override {
    composed.push_back({clip, flags});
    for (int y = clip.top; y < clip.bottom; ++y) {
      for (int x = clip.left; x < clip.right; ++x) target.At(x, y) = kComposed;
    }
    if (duringCompose) duringCompose();
    return true;
  }
  bool ParticleEffectOn() override { return particles; }

  Rect dirty{0, 0, 0, 0};
  bool tickMoves = false;
  bool particles = false;
  std::vector<uint32_t> ticks;
  std::vector<ComposeCall> composed;
  std::function<void()> duringCompose;
};

class RecordingHook : public classWindowMessageHook {
 public:
  bool OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back({nullptr, message, wParam, lParam});
    if (react) react(message);
    return true;
  }

  // One entry per matching message, each only the message code, so callers use the size as a
  // count.
  std::vector<UINT> Seen(UINT message) const {
    std::vector<UINT> matching;
    for (const platform::MSG& msg : seen) {
      if (msg.message == message) matching.push_back(msg.message);
    }
    return matching;
  }

  std::vector<platform::MSG> seen;
  std::function<void(UINT)> react;
};

// A request left by an earlier test would end every wait at once.
inline void ClearRequests() {
  theSystemData.QuitRequested = 0;
  theSystemData.LoadRequested = 0;
  theSystemData.TitleRequested = 0;
  theSystemData.AppClosing = 0;
}

// The system data the window reads, as it was before the test.
class SavedSystemData {
 public:
  // The values are copied at construction, so everything SetUp overwrites, key lists included, is
  // put back by the destructor.
  SavedSystemData()
      : decideKeys_(theSystemData.DecideKeys),
        windowEraseKeys_(theSystemData.WindowEraseKeys),
        skipKeys_(theSystemData.SkipKeys),
        keyInSkip_(theSystemData.KeyInSkip),
        skipMode_(theSystemData.SkipMode),
        autoMode_(theSystemData.AutoMode),
        transitionMode_(theSystemData.TransitionMode),
        fullScreen_(theSystemData.FullScreen),
        vSync_(theSystemData.VSync),
        applicationWindow_(theSystemData.ApplicationWindow) {}
  ~SavedSystemData() {
    theSystemData.DecideKeys = decideKeys_;
    theSystemData.WindowEraseKeys = windowEraseKeys_;
    theSystemData.SkipKeys = skipKeys_;
    theSystemData.KeyInSkip = keyInSkip_;
    theSystemData.SkipMode = skipMode_;
    theSystemData.AutoMode = autoMode_;
    theSystemData.TransitionMode = transitionMode_;
    theSystemData.FullScreen = fullScreen_;
    theSystemData.VSync = vSync_;
    theSystemData.ApplicationWindow = applicationWindow_;
  }
  // A copy would restore the same snapshot a second time when it is destroyed.
  SavedSystemData(const SavedSystemData&) = delete;
  SavedSystemData& operator=(const SavedSystemData&) = delete;

 private:
  KeyCodeList decideKeys_;
  KeyCodeList windowEraseKeys_;
  KeyCodeList skipKeys_;
  KeyCodeList keyInSkip_;
  uint8_t skipMode_;
  uint8_t autoMode_;
  int32_t transitionMode_;
  uint8_t fullScreen_;
  uint8_t vSync_;
  HWND applicationWindow_;
};

// Decide: Return and Space; window erase: Delete; skip toggle: Tab; skip while held:
// Ctrl. The window is created but not shown.
class WindowTest : public platform::UiTest {
 protected:
  // The snapshot is taken before any field is written, and the keys and modes are set before the
  // window is made. layers_ is a borrowed pointer read before Create; the window keeps ownership.
  // DispatchAll drains what creation queued so each test starts with an empty queue.
  void SetUp() override {
    UiTest::SetUp();
    saved_ = std::make_unique<SavedSystemData>();
    theSystemData.DecideKeys.SetTwo(platform::VK_RETURN, platform::VK_SPACE);
    theSystemData.WindowEraseKeys.SetOne(platform::VK_DELETE);
    theSystemData.SkipKeys.SetOne(platform::VK_TAB);
    theSystemData.KeyInSkip.SetOne(platform::VK_CONTROL);
    theSystemData.SkipMode = 0;
    theSystemData.AutoMode = 0;
    theSystemData.TransitionMode = 1;
    theSystemData.VSync = 0;
    theSystemData.ApplicationWindow = nullptr;
    window_ = MakeWindow();
    layers_ = static_cast<FakeLayers*>(window_->layers.get());
    ASSERT_TRUE(window_->Create());
    platform::DispatchAll();
  }
  // The window goes before the saved data is restored, so the restore comes after everything the
  // window does on its way out.
  void TearDown() override {
    // The input layer remembers keys left down and would take the next press for a repeat.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    platform::DispatchAll();
    window_.reset();
    saved_.reset();
    UiTest::TearDown();
  }

  // SetUp static_casts the layers to FakeLayers, so an override must still install a FakeLayers.
  virtual std::unique_ptr<classWindow> MakeWindow() {
    auto window = std::make_unique<classWindow>();
    window->width = kWidth;
    window->height = kHeight;
    window->layers = std::make_unique<FakeLayers>();
    return window;
  }

  HWND hwnd() const { return window_->hwnd; }
  // SDL routes mouse events by window ID, so synthetic button events need this to reach the
  // window.
  uint32_t sdlId() const { return SDL_GetWindowID(platform::SdlWindowOf(hwnd())); }

  void PushKey(SDL_Scancode scancode, SDL_Keycode keycode, bool down, bool repeat = false) {
    platform::PushKeyEvent(hwnd(), scancode, keycode, down, repeat);
  }

  // Queues one single click at (5, 5), inside the window; nothing is handled until DispatchAll
  // runs. The ASSERT inside this void helper ends only the helper on failure, not the test.
  void PushButton(uint8_t button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = sdlId();
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = 5;
    event.button.y = 5;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  void PushWindowEvent(SDL_WindowEventID id) { platform::PushWindowEvent(hwnd(), id); }

  std::unique_ptr<SavedSystemData> saved_;
  std::unique_ptr<classWindow> window_;
  // Valid only while window_ holds the layers.
  FakeLayers* layers_ = nullptr;
};

}  // namespace window_test
