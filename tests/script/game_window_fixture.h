#pragma once

// The real game window (hidden, offscreen) over the script-running fixture: the test
// thread serves it as the UI thread does, while key waits run on another thread as on
// the game thread.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "game/main_window.h"
#include "graphics/window.h"
#include "graphics/window_fixture.h"
#include "platform/core/clock.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/virtual_keys.h"
#include "script_run_support.h"
#include "shell/system_data.h"

namespace quon_test {

// Decide: Return; skip toggle: Tab.
class GameWindowTest : public ScriptRunTest {
 protected:
  GameWindowTest() {
    platform::DispatchAll();
    platform::ResetMessageQueueForTest();
    platform::ReleaseAllKeys();
    theSystemData.DecideKeys.SetOne(platform::VK_RETURN);
    theSystemData.SkipKeys.SetOne(platform::VK_TAB);
    theSystemData.ApplicationWindow = nullptr;
  }
  ~GameWindowTest() override {
    theMainWindow.Destroy();
    platform::DispatchAll();
    theMainWindow.layers.reset();
    platform::ResetMessageQueueForTest();
    platform::ReleaseAllKeys();
  }

  static bool CreateGameWindow(int width, int height, std::unique_ptr<WindowLayers> layers) {
    theMainWindow.width = width;
    theMainWindow.height = height;
    theMainWindow.layers = std::move(layers);
    const bool created = theMainWindow.Create();
    platform::DispatchAll();
    return created;
  }

  static bool Hooked() {
    for (const auto& slot : theMainWindow.hooks) {
      if (slot.load() != nullptr) return true;
    }
    return false;
  }

  // Serves the window until done holds, moving the clock (when given) on by 10 ms a
  // round; false after a minute of real time, with a quit requested so that the game side
  // ends too. The minute only turns a fault into a failure: a loaded machine may take
  // seconds over a save's writes.
  static bool ServeUntil(const std::function<bool()>& done, platform::VirtualClock* clock = nullptr) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) {
        theSystemData.QuitRequested = 1;
        return false;
      }
      if (clock != nullptr) clock->Advance(10);
      platform::DispatchAll();
      SDL_Delay(1);
    }
    return true;
  }

  static void Push(SDL_Event event) {
    event.key.windowID = SDL_GetWindowID(platform::SdlWindowOf(theMainWindow.hwnd));
    SDL_PushEvent(&event);
  }

  static SDL_Event Button(bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = 5;
    event.button.y = 5;
    return event;
  }

  static SDL_Event Key(SDL_Scancode scancode, SDL_Keycode keycode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym = {scancode, keycode, KMOD_NONE, 0};
    return event;
  }

  static void Click() {
    Push(Button(true));
    Push(Button(false));
  }

  window_test::SavedSystemData saved_;
};

}  // namespace quon_test
