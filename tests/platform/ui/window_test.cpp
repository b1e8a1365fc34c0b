/*
 * Tests the Win32-style windows backed by SDL: creation and its refusals, destruction and how a
 * dead handle behaves, message-only windows, Shift-JIS titles, paints, client and screen points
 * through the picture's scale, full screen, notices of position changes, display modes, the cursor
 * count, and which thread may see the SDL window. RecordingWindow's procedure logs each message
 * and passes it to DefWindowProc, so tests read back what the window was told with Seen and clear
 * the log with Forget.
 */
#include "platform/ui/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/display.h"
#include "ui_fixture.h"

namespace {

using namespace platform;

class WindowTest : public UiTest {};

struct SizeCase {
  int width;
  int height;
};

TEST_F(WindowTest, SizesThatMakeNoWindowFailCleanly) {
  // Zero, negative, past kMaxWindowSide and extreme sizes each give no window, and the procedure
  // is never called, not even with WM_NCCREATE.
  const SizeCase cases[] = {{0, 480},  {640, 0},  {-1, 480}, {640, -5}, {kMaxWindowSide + 1, 480},
                            {640, kMaxWindowSide + 1}, {100000, 100000}, {INT32_MIN, INT32_MIN}};
  for (const SizeCase& size : cases) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    int calls = 0;
    WindowSpec spec;
    spec.width = size.width;
    spec.height = size.height;
    // Counts every call; any call at all fails the case.
    spec.procedure = [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; };
    EXPECT_EQ(CreateWindow(spec), nullptr);
    EXPECT_EQ(calls, 0);
  }
}

TEST_F(WindowTest, CreationPassesTheParameterAndCanBeRefused) {
  struct Outcome {
    LRESULT ncCreateAnswer;
    LRESULT createAnswer;
    bool made;
    std::vector<UINT> seen;
  };
  // WM_NCCREATE answering 0 stops creation before WM_CREATE; WM_CREATE answering -1 stops it
  // after, and the half-made window is destroyed, so WM_DESTROY follows.
  const Outcome outcomes[] = {
      {1, 0, true, {WM_NCCREATE, WM_CREATE}},
      {0, 0, false, {WM_NCCREATE}},
      {1, -1, false, {WM_NCCREATE, WM_CREATE, WM_DESTROY}},
  };
  for (const Outcome& outcome : outcomes) {
    int owner = 0;
    std::vector<UINT> seen;
    void* parameterSeen = nullptr;
    WindowSpec spec;
    spec.createParam = &owner;
    spec.procedure = [&](HWND window, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
      seen.push_back(message);
      if (message == WM_NCCREATE) {
        // lParam carries a CreateStruct whose createParam is spec.createParam; storing it as user
        // data here is what WM_CREATE then reads back.
        parameterSeen = reinterpret_cast<const CreateStruct*>(lParam)->createParam;
        SetWindowUserData(window, parameterSeen);
        return outcome.ncCreateAnswer;
      }
      if (message == WM_CREATE) {
        EXPECT_EQ(GetWindowUserData(window), &owner);
        return outcome.createAnswer;
      }
      return 0;
    };
    HWND window = CreateWindow(spec);
    EXPECT_EQ(window != nullptr, outcome.made);
    EXPECT_EQ(parameterSeen, &owner);
    EXPECT_EQ(seen, outcome.seen);
    if (window) {
      // On success the user data set during WM_NCCREATE is still there.
      EXPECT_EQ(GetWindowUserData(window), &owner);
      DestroyWindow(window);
    }
  }
}

TEST_F(WindowTest, CloseDestroysThroughTheDefaultProcedureAndTheHandleStaysSafe) {
  RecordingWindow window;
  HWND handle = window.handle();
  ASSERT_TRUE(PostMessage(handle, WM_CLOSE, 0, 0));
  // The timer is set after WM_CLOSE is posted but before dispatch, so the window dies with a timer
  // pending.
  ASSERT_TRUE(SetTimer(handle, 1, 10));
  DispatchAll();
  EXPECT_EQ(window.Seen(WM_DESTROY).size(), 1u);
  // After destruction each call on the stale handle fails and SdlWindowOf gives null.
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_FALSE(PostMessage(handle, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(handle));
  EXPECT_FALSE(SetWindowVisible(handle, true));
  EXPECT_EQ(SdlWindowOf(handle), nullptr);
  // SetTimer reports failure as 0.
  EXPECT_EQ(SetTimer(handle, 1, 10), 0u);
  // The address of the C++ wrapper object is not a window handle either.
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(&window)));
}

TEST_F(WindowTest, AMessageOnlyWindowTakesMessagesButShowsNothing) {
  // A 0x0 size is accepted for a message-only window, though a zero side fails a shown one.
  RecordingWindow window(0, 0, true);
  ASSERT_NE(window.handle(), nullptr);
  EXPECT_EQ(SdlWindowOf(window.handle()), nullptr);
  EXPECT_FALSE(SetWindowVisible(window.handle(), true));
  EXPECT_FALSE(InvalidateWindow(window.handle()));
  ASSERT_TRUE(PostMessage(window.handle(), WM_USER, 1, 2));
  DispatchAll();
  ASSERT_EQ(window.Seen(WM_USER).size(), 1u);
  EXPECT_EQ(window.Seen(WM_USER)[0].lParam, 2);
}

TEST_F(WindowTest, TitlesAreShiftJis) {
  RecordingWindow window;
  const char* confirm = "\x8A\x6D\x94\x46";  // 確認
  // GetWindowTitle returns the same Shift-JIS bytes, while SDL is given the title as UTF-8.
  ASSERT_TRUE(SetWindowTitle(window.handle(), confirm));
  EXPECT_EQ(GetWindowTitle(window.handle()), confirm);
  EXPECT_STREQ(SDL_GetWindowTitle(SdlWindowOf(window.handle())), "確認");
}

TEST_F(WindowTest, ShowingAndInvalidatingQueueOnePaint) {
  RecordingWindow window;
  DispatchAll();
  // Forget drops what creation and the first dispatch logged, so only what follows is counted.
  window.Forget();
  ASSERT_TRUE(SetWindowVisible(window.handle(), true));
  EXPECT_TRUE(IsWindowVisible(window.handle()));
  InvalidateWindow(window.handle());
  // Two invalidations before one dispatch still give a single WM_PAINT.
  InvalidateWindow(window.handle());
  DispatchAll();
  EXPECT_EQ(window.Seen(WM_PAINT).size(), 1u);
  ASSERT_TRUE(SetWindowVisible(window.handle(), false));
  EXPECT_FALSE(IsWindowVisible(window.handle()));
}

TEST_F(WindowTest, ClientAndScreenPointsGoThroughThePicturesScale) {
  RecordingWindow window;
  ASSERT_TRUE(MoveWindow(window.handle(), 100, 50));
  // At 1280x960 the 640x480 picture is scaled by 2 with no bars, so client (10, 20) becomes (100 +
  // 20, 50 + 40) = (120, 90).
  SDL_SetWindowSize(SdlWindowOf(window.handle()), 1280, 960);
  Point point{10, 20};
  ASSERT_TRUE(ClientToScreen(window.handle(), &point));
  EXPECT_EQ(point.x, 120);
  EXPECT_EQ(point.y, 90);
  ASSERT_TRUE(ScreenToClient(window.handle(), &point));
  EXPECT_EQ(point.x, 10);
  EXPECT_EQ(point.y, 20);
  // One screen pixel above and left of the window's origin maps to (99 - 100) / 2 = -0.5, rounded
  // down to -1 instead of toward zero.
  point = {99, 49};
  ASSERT_TRUE(ScreenToClient(window.handle(), &point));
  EXPECT_EQ(point.x, -1);
  EXPECT_EQ(point.y, -1);
}

TEST_F(WindowTest, FullScreenFillsTheDesktopWithBarsAndComesBack) {
  RecordingWindow window;
  const std::vector<uint32_t> white(640 * 480, 0x00FFFFFF);
  ASSERT_TRUE(Present(window.handle(), {white.data(), 640, 480}, nullptr));
  ASSERT_TRUE(SetWindowVisible(window.handle(), true));

  ASSERT_TRUE(SetWindowFullScreen(window.handle(), true));
  EXPECT_TRUE(IsWindowFullScreen(window.handle()));
  const DisplayMode desktop = GetDesktopMode();
  const WindowPixels full = ReadWindowPixels(window.handle());
  EXPECT_EQ(full.width, desktop.width);
  EXPECT_EQ(full.height, desktop.height);
  // The picture rectangle for the desktop size locates the white area; columns one in from each
  // edge stay clear of rounding at the border.
  const Rect picture = PictureRect(640, 480, full.width, full.height);
  const uint32_t* middle = &full.pixels[static_cast<size_t>(full.height / 2) * full.width];
  EXPECT_EQ(middle[picture.left + 1], 0x00FFFFFFu);
  EXPECT_EQ(middle[picture.right - 2], 0x00FFFFFFu);
  // A desktop with the picture's own aspect has no bars, so the black pixel is checked only when a
  // bar exists.
  if (picture.left > 0) {
    EXPECT_EQ(middle[picture.left - 1], 0u);
  }

  ASSERT_TRUE(SetWindowFullScreen(window.handle(), false));
  EXPECT_FALSE(IsWindowFullScreen(window.handle()));
  const WindowPixels back = ReadWindowPixels(window.handle());
  // Leaving full screen restores the 640x480 size it had.
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.height, 480);
}

// Its procedure hears once of each change of the window's place, size or full-screen
// state, made by the program or by the desktop, and of nothing that changed nothing.
TEST_F(WindowTest, EachChangeOfPlaceSizeOrFullScreenIsToldOnce) {
  RecordingWindow window;
  const HWND handle = window.handle();
  SDL_Window* sdl = SdlWindowOf(handle);
  DispatchAll();
  window.Forget();
  const struct {
    const char* name;
    std::function<void()> change;
    size_t told;
  } steps[] = {
      {"a move", [&] { MoveWindow(handle, 30, 40); }, 1},
      {"a move to where it is", [&] { MoveWindow(handle, 30, 40); }, 0},
      {"a new size", [&] { MoveWindow(handle, 30, 40, 320, 240); }, 1},
      {"full screen", [&] { SetWindowFullScreen(handle, true); }, 1},
      {"full screen again, over the desktop", [&] { SetWindowFullScreen(handle, true); }, 0},
      {"moved by the desktop",
       [&] {
         // The desktop moving the window: SDL's position changes first, then the matching event is
         // queued as SDL would deliver it.
         SDL_SetWindowPosition(sdl, 50, 60);
         PushWindowEvent(handle, SDL_WINDOWEVENT_MOVED);
       },
       1},
      {"full screen again, put back over it", [&] { SetWindowFullScreen(handle, true); }, 1},
      {"back to a window", [&] { SetWindowFullScreen(handle, false); }, 1},
      {"sized by the desktop",
       [&] {
         SDL_SetWindowSize(sdl, 200, 100);
         PushWindowEvent(handle, SDL_WINDOWEVENT_SIZE_CHANGED);
       },
       1},
      {"an event that changed nothing", [&] { PushWindowEvent(handle, SDL_WINDOWEVENT_MOVED); }, 0},
  };
  // Each step is dispatched and counted alone, then forgotten: a repeated move or full-screen call
  // that leaves the window where it is tells nothing, while asking for full screen after the
  // desktop moved it away tells once.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    DispatchAll();
    EXPECT_EQ(window.Seen(WM_WINDOWPOSCHANGED).size(), step.told);
    window.Forget();
  }
  const DisplayMode desktop = GetDesktopMode();
  // Moving a full-screen window through SDL and asking for full screen again puts it back over the
  // whole desktop from (0, 0).
  SetWindowFullScreen(handle, true);
  SDL_SetWindowPosition(sdl, 50, 60);
  SetWindowFullScreen(handle, true);
  const Rect shown = GetWindowScreenRect(handle);
  EXPECT_EQ(std::vector<int32_t>({shown.left, shown.top, shown.right, shown.bottom}),
            std::vector<int32_t>({0, 0, desktop.width, desktop.height}));
}

TEST_F(WindowTest, TheDisplayOffersModesAndModeChangesChangeNothing) {
  // Mode 0 must exist and be at least 640x480 at 16 bits; indices before 0 or past the list give
  // nothing.
  const std::optional<DisplayMode> first = EnumDisplayMode(0);
  ASSERT_TRUE(first.has_value());
  EXPECT_GE(first->width, 640);
  EXPECT_GE(first->height, 480);
  EXPECT_GE(first->bitsPerPixel, 16);
  EXPECT_FALSE(EnumDisplayMode(-1).has_value());
  EXPECT_FALSE(EnumDisplayMode(100000).has_value());

  const DisplayMode before = GetDesktopMode();
  // Changing to 640x480 at 32 bits and restoring both report success, yet the desktop mode is the
  // same afterwards.
  EXPECT_TRUE(ChangeDisplayMode(640, 480, 32));
  EXPECT_TRUE(RestoreDisplayMode());
  const DisplayMode after = GetDesktopMode();
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  EXPECT_EQ(after.bitsPerPixel, before.bitsPerPixel);
}

TEST_F(WindowTest, TheOffscreenDisplayIs1024By768At24Bits) {
  const char* driver = SDL_GetCurrentVideoDriver();
  // Only SDL's offscreen video driver gives this fixed mode, so any other driver skips the test.
  if (driver == nullptr || std::string(driver) != "offscreen") GTEST_SKIP() << "not offscreen";
  const std::optional<DisplayMode> first = EnumDisplayMode(0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->width, 1024);
  EXPECT_EQ(first->height, 768);
  EXPECT_EQ(first->bitsPerPixel, 24);
  const DisplayMode desktop = GetDesktopMode();
  EXPECT_EQ(desktop.width, 1024);
  EXPECT_EQ(desktop.height, 768);
  EXPECT_EQ(desktop.bitsPerPixel, 24);
}

TEST_F(WindowTest, CursorShowsWhileItsCountIsNotNegative) {
  // The count starts at 0 and each call returns it after the change: hiding twice gives -1 then
  // -2.
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(ShowCursor(false), -2);
  // Showing once brings it only to -1, so SDL still hides the cursor; the next show reaches 0 and
  // enables it.
  EXPECT_EQ(ShowCursor(true), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(ShowCursor(true), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// A box asked on another thread must not use a window the UI thread may destroy.
TEST_F(WindowTest, TheSdlWindowIsGivenOnlyOnTheUiThread) {
  RecordingWindow window;
  EXPECT_NE(SdlWindowOf(window.handle()), nullptr);
  std::thread([&] { EXPECT_EQ(SdlWindowOf(window.handle()), nullptr); }).join();
}

}  // namespace
