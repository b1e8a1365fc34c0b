#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/held_keys.h"
#include "platform/ui/virtual_keys.h"
#include "ui_fixture.h"

namespace platform {
namespace {

class Focus : public UiTest {
 protected:
  static void PushFocus(const RecordingWindow& window, SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window.sdlId();
    event.window.event = id;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  static void PushKey(const RecordingWindow& window, SDL_Scancode scancode, SDL_Keycode keycode) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = window.sdlId();
    event.key.state = SDL_PRESSED;
    event.key.keysym = {scancode, keycode, KMOD_NONE, 0};
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
};

TEST_F(Focus, FollowsTheFocusEventsOfOurWindows) {
  RecordingWindow first;
  RecordingWindow second;
  PushFocus(first, SDL_WINDOWEVENT_FOCUS_GAINED);
  DispatchAll();
  EXPECT_EQ(FocusWindow(), first.handle());
  PushFocus(second, SDL_WINDOWEVENT_FOCUS_GAINED);
  PushFocus(first, SDL_WINDOWEVENT_FOCUS_LOST);
  DispatchAll();
  EXPECT_EQ(FocusWindow(), second.handle()) << "a late loss of the first window keeps the second's focus";
  PushFocus(second, SDL_WINDOWEVENT_FOCUS_LOST);
  DispatchAll();
  EXPECT_EQ(FocusWindow(), nullptr);
}

// The keys held in a window destroyed while it had the keyboard must not count as held
// in the next one, where a held skip key would skip all text.
TEST_F(Focus, KeysHeldInAWindowDestroyedWithTheFocusAreUpInTheNext) {
  auto gone = std::make_unique<RecordingWindow>();
  PushFocus(*gone, SDL_WINDOWEVENT_FOCUS_GAINED);
  PushKey(*gone, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
  DispatchAll();
  ASSERT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  gone.reset();
  RecordingWindow next;
  PushFocus(next, SDL_WINDOWEVENT_FOCUS_GAINED);
  DispatchAll();
  EXPECT_EQ(FocusWindow(), next.handle());
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
  PushKey(next, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
  DispatchAll();
  const std::vector<MSG> downs = next.Seen(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].lParam & kKeyWasDown, 0) << "a fresh press, not a repeat";
}

}  // namespace
}  // namespace platform
