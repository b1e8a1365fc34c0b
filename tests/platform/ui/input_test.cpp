/*
 * Tests how the window layer turns SDL events into Windows-style messages. Key events become
 * WM_KEYDOWN, WM_KEYUP or their system forms, with virtual-key codes and repeat, release and Alt
 * bits in lParam. They also update the held-key table that GetAsyncKeyState reads. Pointer and
 * wheel events are mapped from window pixels to the 640 x 480 game picture, which may sit between
 * bars, and fractional wheel deltas are gathered into whole notches. The helpers push raw SDL
 * events for the recording window, and DispatchAll turns them into the messages it records.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/held_keys.h"
#include "platform/ui/virtual_keys.h"
#include "ui_fixture.h"

namespace platform {
namespace {

class Input : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_.Forget();
  }

  void PushKey(SDL_Scancode scancode, SDL_Keycode keycode, bool down, bool repeat = false,
               uint16_t mod = KMOD_NONE) {
    PushKeyEvent(window_.handle(), scancode, keycode, down, repeat, mod);
  }

  // Fills an SDL button event by hand, with x and y in window pixels and clicks the count SDL
  // gives for a single or double click.
  void PushButton(uint8_t button, bool down, int x, int y, uint8_t clicks = 1) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window_.sdlId();
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  void PushMotion(int x, int y) { PushMotionEvent(window_.handle(), x, y); }

  void PushWheel(float notches, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = window_.sdlId();
    event.wheel.preciseY = notches;
    // preciseY carries the fractional turn and y its truncation to whole notches.
    event.wheel.y = static_cast<Sint32>(notches);
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    event.wheel.mouseX = x;
    event.wheel.mouseY = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  // The picture is 640 x 480, the window 1000 x 480: 180 pixels of bar either side.
  void WidenWindow() {
    // The move sets the window's screen origin, which the wheel test's expected screen point is
    // built from.
    SDL_SetWindowSize(SdlWindowOf(window_.handle()), 1000, 480);
    MoveWindow(window_.handle(), 100, 50);
    DispatchAll();
    window_.Forget();
  }

  RecordingWindow window_;
};

TEST_F(Input, HeldKeyRepeatsCarryBit30AndReleaseCarriesBits30And31) {
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  // SDL's repeat flag makes these downs carry kKeyWasDown.
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, true);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, true);
  DispatchAll();
  EXPECT_LT(GetAsyncKeyState(VK_RETURN), 0);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
  // A down after the release is a new press again, so the key ends held.
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  DispatchAll();

  // The span from WM_KEYDOWN to WM_SYSKEYUP takes in both the plain and the system key messages.
  const std::vector<MSG> keys = window_.Seen(WM_KEYDOWN, WM_SYSKEYUP);
  ASSERT_EQ(keys.size(), 5u);
  const UINT messages[] = {WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN};
  const bool wasDown[] = {false, true, true, true, false};
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keys[i].message, messages[i]);
    EXPECT_EQ(keys[i].wParam, WPARAM{VK_RETURN});
    EXPECT_EQ((keys[i].lParam & kKeyWasDown) != 0, wasDown[i]);
    EXPECT_EQ((keys[i].lParam & kKeyReleased) != 0, messages[i] == WM_KEYUP);
  }
  EXPECT_LT(GetAsyncKeyState(VK_RETURN), 0);
}

struct KeyCase {
  // code is the wParam the messages carry; heldCode is the code GetAsyncKeyState must report while
  // the key is down, the side-specific one for Control and Shift.
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  int code;
  int heldCode;
};

TEST_F(Input, KeysCarryTheirVirtualKeyCodes) {
  // Letters follow the keycode, so scancode Q with keycode a gives 'A'; digits follow the
  // scancode, so scancode 2 gives '2' whatever its keycode.
  const KeyCase cases[] = {
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 13, 13},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13, 13},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, 96, 96},
      {SDL_SCANCODE_KP_4, SDLK_KP_4, 100, 100},
      {SDL_SCANCODE_KP_9, SDLK_KP_9, 105, 105},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 37, 37},
      {SDL_SCANCODE_UP, SDLK_UP, 38, 38},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 39, 39},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, 40, 40},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 33, 33},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 34, 34},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, 32, 32},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27, 27},
      {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 17, VK_LCONTROL},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 17, VK_RCONTROL},
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 16, VK_LSHIFT},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 16, VK_RSHIFT},
      {SDL_SCANCODE_F1, SDLK_F1, 112, 112},
      {SDL_SCANCODE_F12, SDLK_F12, 123, 123},
      {SDL_SCANCODE_A, SDLK_a, 'A', 'A'},
      {SDL_SCANCODE_Z, SDLK_z, 'Z', 'Z'},
      {SDL_SCANCODE_Q, SDLK_a, 'A', 'A'},  // the layout decides for letters
      {SDL_SCANCODE_0, SDLK_0, '0', '0'},
      {SDL_SCANCODE_9, SDLK_9, '9', '9'},
      {SDL_SCANCODE_2, SDLK_QUOTEDBL, '2', '2'},  // a layout with no digit on the key
  };
  for (const KeyCase& key : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(key.scancode));
    window_.Forget();
    PushKey(key.scancode, key.keycode, true);
    DispatchAll();
    // Checked after each down and each up, so the held state follows the pair.
    EXPECT_LT(GetAsyncKeyState(key.heldCode), 0);
    PushKey(key.scancode, key.keycode, false);
    DispatchAll();
    EXPECT_EQ(GetAsyncKeyState(key.heldCode), 0);
    const std::vector<MSG> keys = window_.Seen(WM_KEYDOWN, WM_KEYUP);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(key.code));
    EXPECT_EQ(keys[1].wParam, static_cast<WPARAM>(key.code));
  }
}

TEST_F(Input, AltMakesSystemKeysAndTheMenuKeyAsksForTheContextMenu) {
  // KMOD_LALT on the events marks Alt as down; Alt itself and Return pressed with it come as
  // system keys, and Return also carries kKeyAltHeld.
  PushKey(SDL_SCANCODE_LALT, SDLK_LALT, true, false, KMOD_LALT);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, false, KMOD_LALT);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false, false, KMOD_LALT);
  PushKey(SDL_SCANCODE_LALT, SDLK_LALT, false);
  DispatchAll();
  const std::vector<MSG> keys = window_.Seen(WM_KEYDOWN, WM_SYSKEYUP);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].message, WM_SYSKEYDOWN);
  EXPECT_EQ(keys[0].wParam, WPARAM{VK_MENU});
  EXPECT_EQ(keys[1].message, WM_SYSKEYDOWN);
  EXPECT_EQ(keys[1].wParam, WPARAM{VK_RETURN});
  EXPECT_NE(keys[1].lParam & kKeyAltHeld, 0);
  EXPECT_EQ(keys[2].message, WM_SYSKEYUP);
  EXPECT_EQ(keys[2].wParam, WPARAM{VK_RETURN});
  // The Alt release comes as WM_SYSKEYUP even though its own event carries no Alt modifier.
  EXPECT_EQ(keys[3].message, WM_SYSKEYUP);

  PushKey(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, true);
  PushKey(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, false);
  DispatchAll();
  const std::vector<MSG> menus = window_.Seen(WM_CONTEXTMENU);
  ASSERT_EQ(menus.size(), 1u);
  // An lParam of -1 marks a context menu asked for from the keyboard, with no pointer position.
  EXPECT_EQ(menus[0].lParam, -1);
}

TEST_F(Input, FocusLossReleasesHeldKeys) {
  PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, true);
  PushKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, true);
  PushWindowEvent(window_.handle(), SDL_WINDOWEVENT_FOCUS_LOST);
  DispatchAll();
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);

  // The span from WM_ACTIVATE to WM_KEYUP takes in both the key messages and the deactivation, in
  // the order they arrived.
  const std::vector<MSG> seen = window_.Seen(WM_ACTIVATE, WM_KEYUP);
  std::vector<std::pair<UINT, WPARAM>> order;
  for (const MSG& msg : seen) order.emplace_back(msg.message, msg.wParam);
  EXPECT_EQ(order, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_SPACE},
                                                         {WM_KEYDOWN, VK_CONTROL},
                                                         {WM_KEYUP, VK_SPACE},
                                                         {WM_KEYUP, VK_CONTROL},
                                                         {WM_ACTIVATE, WA_INACTIVE}}))
      << "the releases come before the deactivation";

  // The next press is a new one, not a repeat.
  window_.Forget();
  PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, true);
  DispatchAll();
  ASSERT_EQ(window_.Seen(WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(window_.Seen(WM_KEYDOWN)[0].lParam & kKeyWasDown, 0);
}

struct WheelCase {
  std::vector<float> deltas;
  std::vector<int> notches;
};

TEST_F(Input, WheelDeltasAreGatheredIntoNotches) {
  // Deltas accumulate and each whole unit is sent as one notch, with the remainder kept: 0.75 +
  // 0.75 = 1.5 sends 1 and keeps 0.5, then 0.5 - 2 = -1.5 sends -1; 0.5 alone sends nothing.
  const WheelCase cases[] = {
      {{2.0f}, {2}},
      {{-1.0f}, {-1}},
      {{0.5f}, {}},
      {{0.5f, 0.5f}, {1}},
      {{0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, {1}},
      {{0.75f, 0.75f, -2.0f}, {1, -1}},
  };
  for (const WheelCase& wheel : cases) {
    RecordingWindow window;
    const uint32_t id = window.sdlId();
    for (float delta : wheel.deltas) {
      SDL_Event event{};
      event.type = SDL_MOUSEWHEEL;
      event.wheel.windowID = id;
      event.wheel.preciseY = delta;
      ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    DispatchAll();
    std::vector<int> notches;
    for (const MSG& msg : window.Seen(WM_MOUSEWHEEL)) {
      // Each message's delta divided by 120 gives its notch count.
      notches.push_back(WheelDeltaFromWParam(msg.wParam) / WHEEL_DELTA);
    }
    EXPECT_EQ(notches, wheel.notches) << "first delta " << wheel.deltas[0];
  }
}

TEST_F(Input, WheelCarriesAScreenPointThatMapsToTheGame) {
  WidenWindow();
  // Window point (500, 240) lies 500 - 180 = 320 pixels into the picture.
  PushWheel(1.0f, 500, 240);
  DispatchAll();
  const std::vector<MSG> wheels = window_.Seen(WM_MOUSEWHEEL);
  ASSERT_EQ(wheels.size(), 1u);
  Point point{XFromLParam(wheels[0].lParam), YFromLParam(wheels[0].lParam)};
  const Rect screen = GetWindowScreenRect(window_.handle());
  // The lParam holds the screen point: the window's screen origin plus the window point.
  EXPECT_EQ(point.x, screen.left + 500);
  EXPECT_EQ(point.y, screen.top + 240);
  ASSERT_TRUE(ScreenToClient(window_.handle(), &point));
  EXPECT_EQ(point.x, 320);
  EXPECT_EQ(point.y, 240);
}

TEST_F(Input, PointerMessagesCarryGamePointsEvenInTheBars) {
  WidenWindow();
  // (180, 0) is the picture's top-left corner, game point (0, 0).
  PushMotion(180, 0);
  PushButton(SDL_BUTTON_LEFT, true, 819, 479);
  PushButton(SDL_BUTTON_LEFT, false, 819, 479);
  // A double click (clicks = 2) still arrives as WM_LBUTTONDOWN, not as a double-click message.
  PushButton(SDL_BUTTON_LEFT, true, 819, 479, 2);
  PushButton(SDL_BUTTON_RIGHT, true, 10, 5);
  PushButton(SDL_BUTTON_RIGHT, false, 999, 5);
  PushButton(SDL_BUTTON_MIDDLE, true, 500, 100);
  DispatchAll();

  struct Expected {
    UINT message;
    int x;
    int y;
  };
  // Points are mapped by subtracting the 180-pixel bar and are not clamped: 819 maps to 639, 10 to
  // -170 inside the left bar, and 999 to 819 past the right edge; WM_SETCURSOR comes before the
  // motion.
  const Expected expected[] = {
      {WM_SETCURSOR, 0, 0},        {WM_MOUSEMOVE, 0, 0},        {WM_LBUTTONDOWN, 639, 479},
      {WM_LBUTTONUP, 639, 479},    {WM_LBUTTONDOWN, 639, 479},  {WM_RBUTTONDOWN, -170, 5},
      {WM_RBUTTONUP, 819, 5},      {WM_MBUTTONDOWN, 320, 100},
  };
  const std::vector<MSG> all = window_.Seen(WM_SETCURSOR, WM_MBUTTONDBLCLK);
  std::vector<MSG> pointer;
  for (const MSG& msg : all) {
    // Messages in the id span that are neither WM_SETCURSOR nor mouse messages are dropped.
    if (msg.message == WM_SETCURSOR || msg.message >= WM_MOUSEMOVE) pointer.push_back(msg);
  }
  ASSERT_EQ(pointer.size(), std::size(expected));
  for (size_t i = 0; i < pointer.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pointer[i].message, expected[i].message);
    if (pointer[i].message == WM_SETCURSOR) {
      // The low word of WM_SETCURSOR's lParam is the hit-test code, HTCLIENT for the client area.
      EXPECT_EQ(pointer[i].lParam & 0xFFFF, HTCLIENT);
      continue;
    }
    EXPECT_EQ(XFromLParam(pointer[i].lParam), expected[i].x);
    EXPECT_EQ(YFromLParam(pointer[i].lParam), expected[i].y);
  }
  // The button-down's wParam has MK_LBUTTON set, and the release's does not.
  EXPECT_EQ(pointer[2].wParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_EQ(pointer[3].wParam & MK_LBUTTON, 0u);
}

}  // namespace
}  // namespace platform
