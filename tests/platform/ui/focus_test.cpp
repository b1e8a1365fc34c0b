#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/held_keys.h"
#include "platform/ui/virtual_keys.h"
#include "ui_fixture.h"

namespace platform {
namespace {

using Focus = UiTest;

TEST_F(Focus, FollowsTheFocusEventsOfOurWindows) {
  RecordingWindow first;
  RecordingWindow second;
  PushWindowEvent(first.handle(), SDL_WINDOWEVENT_FOCUS_GAINED);
  DispatchAll();
  EXPECT_EQ(FocusWindow(), first.handle());
  PushWindowEvent(second.handle(), SDL_WINDOWEVENT_FOCUS_GAINED);
  PushWindowEvent(first.handle(), SDL_WINDOWEVENT_FOCUS_LOST);
  DispatchAll();
  EXPECT_EQ(FocusWindow(), second.handle()) << "a late loss of the first window keeps the second's focus";
  PushWindowEvent(second.handle(), SDL_WINDOWEVENT_FOCUS_LOST);
  DispatchAll();
  EXPECT_EQ(FocusWindow(), nullptr);
}

// The keys held in a window destroyed while it had the keyboard must not count as held
// in the next one, where a held skip key would skip all text.
TEST_F(Focus, KeysHeldInAWindowDestroyedWithTheFocusAreUpInTheNext) {
  auto gone = std::make_unique<RecordingWindow>();
  PushWindowEvent(gone->handle(), SDL_WINDOWEVENT_FOCUS_GAINED);
  PushKeyEvent(gone->handle(), SDL_SCANCODE_LCTRL, SDLK_LCTRL, true);
  DispatchAll();
  ASSERT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  gone.reset();
  RecordingWindow next;
  PushWindowEvent(next.handle(), SDL_WINDOWEVENT_FOCUS_GAINED);
  DispatchAll();
  EXPECT_EQ(FocusWindow(), next.handle());
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
  PushKeyEvent(next.handle(), SDL_SCANCODE_LCTRL, SDLK_LCTRL, true);
  DispatchAll();
  const std::vector<MSG> downs = next.Seen(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].lParam & kKeyWasDown, 0) << "a fresh press, not a repeat";
}

}  // namespace
}  // namespace platform
