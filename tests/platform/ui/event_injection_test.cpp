/*
 * Tests the helpers that drive a window as a player would. Clicks given in game points arrive as a
 * move, a press and a release at that point whatever the window's size. Injected keys arrive with
 * their virtual-key codes and update the held-key state, and wheel turns arrive in notches at
 * screen points. The tests also check the frames a window presents and the one it shows with the
 * overlay, both read back at the game's 640 x 480. Injected events are queued, so each test calls
 * DispatchAll before checking what the recording window saw.
 */
#include "platform/ui/event_injection.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <thread>
#include <vector>

#include "platform/ui/cursor.h"
#include "platform/ui/held_keys.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/overlay.h"
#include "platform/ui/virtual_keys.h"
#include "ui_fixture.h"

namespace platform {
namespace {

class EventInjection : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_.Forget();
  }

  RecordingWindow window_;
};

struct ClickCase {
  const char* name;
  int windowWidth;  // the window's size on the screen; the game is 640 x 480
  int windowHeight;
  InjectedButton button;
  UINT down;
  UINT up;
};

TEST_F(EventInjection, ClicksArriveAsMoveDownUpAtTheGamePoint) {
  const ClickCase cases[] = {
      {"left, game size", 640, 480, InjectedButton::Left, WM_LBUTTONDOWN, WM_LBUTTONUP},
      {"right, game size", 640, 480, InjectedButton::Right, WM_RBUTTONDOWN, WM_RBUTTONUP},
      {"left, bars either side", 1000, 480, InjectedButton::Left, WM_LBUTTONDOWN, WM_LBUTTONUP},
      {"left, scaled up twice", 1280, 960, InjectedButton::Left, WM_LBUTTONDOWN, WM_LBUTTONUP},
  };
  for (const ClickCase& test : cases) {
    SCOPED_TRACE(test.name);
    // Resizing leaves the game at 640 x 480, so at 1000 wide the picture has bars and at 1280 x
    // 960 it is scaled by two, yet the click must land on the same game point.
    SDL_SetWindowSize(SdlWindowOf(window_.handle()), test.windowWidth, test.windowHeight);
    DispatchAll();
    window_.Forget();
    ASSERT_TRUE(InjectClick(window_.handle(), {123, 45}, test.button));
    DispatchAll();
    // The two ids bound the span of messages collected; the move, the press and the release are
    // the only ones expected in it.
    const std::vector<MSG> seen = window_.Seen(WM_MOUSEMOVE, WM_MBUTTONDBLCLK);
    ASSERT_EQ(seen.size(), 3u);
    const UINT expected[] = {WM_MOUSEMOVE, test.down, test.up};
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].message, expected[i]);
      EXPECT_EQ(XFromLParam(seen[i].lParam), 123);
      EXPECT_EQ(YFromLParam(seen[i].lParam), 45);
    }
    Point pointer{0, 0};
    // After the click the cursor reads back at the same game point.
    EXPECT_TRUE(GetCursorGamePos(window_.handle(), &pointer));
    EXPECT_EQ(pointer.x, 123);
    EXPECT_EQ(pointer.y, 45);
  }
}

// A white square over game pixels (100, 100)-(140, 140).
class Square : public OverlayItem {
 public:
  void DrawOverlay(const OverlayView& view) override {
    // view.X and view.Y map game pixels to the window, so the square covers the same game area at
    // either scale.
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(view.X(100), view.Y(100)), ImVec2(view.X(140), view.Y(140)),
                                                  0xFFFFFFFF);
  }
};

TEST_F(EventInjection, TheShownFrameHoldsTheOverlayAtTheGameSize) {
  std::vector<uint32_t> scene(640 * 480, 0x204060);
  ASSERT_TRUE(Present(window_.handle(), {scene.data(), 640, 480}, nullptr));
  Square square;
  ASSERT_TRUE(AddOverlayItem(window_.handle(), &square));
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    SDL_SetWindowSize(SdlWindowOf(window_.handle()), 640 * scale, 480 * scale);
    DispatchAll();
    PresentedFrame shown;
    // ReadShownFrame runs on another thread and waits until this thread dispatches its request;
    // the loop holds off DispatchAll until that request is pending, and joining before dispatching
    // would leave both threads waiting.
    std::thread other([&] { shown = ReadShownFrame(window_.handle()); });
    while (WaitingSendCountForTest() == 0) std::this_thread::yield();
    DispatchAll();
    other.join();
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    // Pixel (120, 120) lies inside the square; row 99 lies above it and column 140 just past its
    // right edge, so both keep the scene.
    EXPECT_EQ(shown.pixels[120 * 640 + 120], 0xFFFFFFu) << "the overlay";
    EXPECT_EQ(shown.pixels[99 * 640 + 120], 0x204060u);
    EXPECT_EQ(shown.pixels[120 * 640 + 140], 0x204060u);
    // The presented frame holds only what Present gave, without the overlay.
    EXPECT_EQ(ReadPresentedFrame(window_.handle()).pixels[120 * 640 + 120], 0x204060u);
  }
  RemoveOverlayItem(window_.handle(), &square);
}

TEST_F(EventInjection, KeysArriveWithTheirVirtualKeyCodes) {
  // VK_F1 + 4 and VK_NUMPAD0 + 3 are F5 and keypad 3; the generic Shift and Control codes are
  // injectable.
  const int codes[] = {'A', 'Z', '0', '7', VK_RETURN, VK_SPACE, VK_ESCAPE, VK_F1 + 4, VK_NUMPAD0 + 3,
                       VK_OEM_2, VK_SHIFT, VK_CONTROL, VK_DOWN};
  for (const int code : codes) {
    SCOPED_TRACE(code);
    window_.Forget();
    ASSERT_TRUE(HasKeyForVirtualKey(code));
    ASSERT_TRUE(InjectKey(window_.handle(), code, true));
    DispatchAll();
    // A held key reads negative, its sign bit set, and reads non-negative once released.
    EXPECT_LT(GetAsyncKeyState(code), 0);
    ASSERT_TRUE(InjectKey(window_.handle(), code, false));
    DispatchAll();
    EXPECT_GE(GetAsyncKeyState(code), 0);
    const std::vector<MSG> keys = window_.Seen(WM_KEYDOWN, WM_KEYUP);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].message, UINT{WM_KEYDOWN});
    EXPECT_EQ(keys[1].message, UINT{WM_KEYUP});
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(code));
    EXPECT_EQ(keys[1].wParam, static_cast<WPARAM>(code));
  }
}

TEST_F(EventInjection, ASecondDownOfAHeldKeyIsARepeat) {
  ASSERT_TRUE(InjectKey(window_.handle(), VK_RETURN, true));
  // A second down with no up in between is sent as a repeat, flagged with kKeyWasDown.
  ASSERT_TRUE(InjectKey(window_.handle(), VK_RETURN, true));
  ASSERT_TRUE(InjectKey(window_.handle(), VK_RETURN, false));
  DispatchAll();
  const std::vector<MSG> keys = window_.Seen(WM_KEYDOWN, WM_KEYUP);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].lParam & kKeyWasDown, 0);
  EXPECT_NE(keys[1].lParam & kKeyWasDown, 0);
  EXPECT_EQ(keys[2].message, UINT{WM_KEYUP});
}

TEST_F(EventInjection, KeysWhileAnInjectedAltIsHeldCarryIt) {
  ASSERT_TRUE(InjectKey(window_.handle(), VK_MENU, true));
  ASSERT_TRUE(InjectKey(window_.handle(), VK_RETURN, true));
  ASSERT_TRUE(InjectKey(window_.handle(), VK_RETURN, false));
  ASSERT_TRUE(InjectKey(window_.handle(), VK_MENU, false));
  ASSERT_TRUE(InjectKey(window_.handle(), VK_RETURN, true));
  ASSERT_TRUE(InjectKey(window_.handle(), VK_RETURN, false));
  DispatchAll();
  std::vector<MSG> returns;
  // Only Return messages are kept, leaving out Alt's own down and up.
  for (const MSG& msg : window_.Seen(WM_KEYDOWN, WM_SYSKEYUP)) {
    if (msg.wParam == VK_RETURN) returns.push_back(msg);
  }
  ASSERT_EQ(returns.size(), 4u);
  EXPECT_EQ(returns[0].message, UINT{WM_SYSKEYDOWN});
  EXPECT_EQ(returns[1].message, UINT{WM_SYSKEYUP}) << "Alt+Enter, as the game window toggles full screen on";
  // Keys injected while Alt is down carry kKeyAltHeld; returns[3] shows the flag is gone once Alt
  // is up.
  EXPECT_NE(returns[1].lParam & kKeyAltHeld, 0);
  EXPECT_EQ(returns[2].message, UINT{WM_KEYDOWN}) << "Alt released: a plain Return again";
  EXPECT_EQ(returns[3].lParam & kKeyAltHeld, 0);
}

TEST_F(EventInjection, CodesWithoutAKeyAreRefused) {
  // None of these has a key; VK_LSHIFT is refused even though VK_SHIFT is accepted above.
  for (const int code : {0, -1, 1, 7, VK_LSHIFT, 999}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(HasKeyForVirtualKey(code));
    EXPECT_FALSE(InjectKey(window_.handle(), code, true));
  }
  DispatchAll();
  // A refused code queues nothing, so no key message arrives.
  EXPECT_TRUE(window_.Seen(WM_KEYDOWN, WM_KEYUP).empty());
}

TEST_F(EventInjection, WheelTurnsArriveInNotchesAtThePoint) {
  ASSERT_TRUE(InjectWheel(window_.handle(), {200, 300}, -2));
  ASSERT_TRUE(InjectWheel(window_.handle(), {200, 300}, 1));
  DispatchAll();
  const std::vector<MSG> wheel = window_.Seen(WM_MOUSEWHEEL);
  ASSERT_EQ(wheel.size(), 2u);
  // -2 notches is -2 x 120 = -240 in the wheel field, WHEEL_DELTA being 120.
  EXPECT_EQ(WheelDeltaFromWParam(wheel[0].wParam), -2 * WHEEL_DELTA);
  EXPECT_EQ(WheelDeltaFromWParam(wheel[1].wParam), WHEEL_DELTA);
  // The wheel lParam carries screen coordinates; mapping them to the client gives back the
  // injected point.
  Point client{XFromLParam(wheel[0].lParam), YFromLParam(wheel[0].lParam)};
  ASSERT_TRUE(ScreenToClient(window_.handle(), &client));
  EXPECT_EQ(client.x, 200);
  EXPECT_EQ(client.y, 300);
}

TEST_F(EventInjection, PresentedFramesAreCountedAndReadBack) {
  const uint64_t before = PresentedFrameCount(window_.handle());
  std::vector<uint32_t> bottomUp(640 * 480, 0x112233);
  // The pixels are stored bottom row first, so index 0 is the bottom-left pixel and reads back at
  // row 479, index 479 x 640 = 306560.
  bottomUp[0] = 0xABCDEF;  // the bottom-left pixel
  ASSERT_TRUE(Present(window_.handle(), {bottomUp.data(), 640, 480}, nullptr));
  const Rect corner{0, 0, 1, 1};
  // A present limited to the 1 x 1 corner still counts as a frame.
  ASSERT_TRUE(Present(window_.handle(), {bottomUp.data(), 640, 480}, &corner));
  EXPECT_EQ(PresentedFrameCount(window_.handle()), before + 2);
  const PresentedFrame frame = ReadPresentedFrame(window_.handle());
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  ASSERT_EQ(frame.pixels.size(), 640u * 480u);
  EXPECT_EQ(frame.pixels[479 * 640], 0xABCDEFu);
  EXPECT_EQ(frame.pixels[0], 0x112233u);
}

TEST_F(EventInjection, GoneWindowsTakeNothing) {
  HWND gone = nullptr;
  {
    // The window is destroyed at the end of this block, so gone names a window that no longer
    // exists.
    RecordingWindow window;
    gone = window.handle();
  }
  EXPECT_FALSE(InjectClick(gone, {1, 1}, InjectedButton::Left));
  EXPECT_FALSE(InjectKey(gone, VK_RETURN, true));
  EXPECT_FALSE(InjectWheel(gone, {1, 1}, 1));
  // A gone window counts no frames and reads back an empty picture.
  EXPECT_EQ(PresentedFrameCount(gone), 0u);
  EXPECT_TRUE(ReadPresentedFrame(gone).pixels.empty());
}

}  // namespace
}  // namespace platform
