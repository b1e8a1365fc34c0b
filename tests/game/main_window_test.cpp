/*
 * Tests for the game's main window, driven through the platform message layer: closing,
 * full-screen commands, window placement and the pop-up menu. MainWindowClose builds a
 * classMainWindow at the test size with FakeLayers, and clears the global QuitRequested around
 * each test. Tests either push SDL events and drain the queue with DispatchSeeingQuit, or call
 * SendMessage, which runs the handler before returning. Message boxes are answered by scoped
 * responders and recorded, so their Shift JIS text, caption and flags can be checked.
 * MainWindowMenu attaches a ScriptEngine and restores the settings its tests change; each hook a
 * test adds is removed before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/main_window.h"
#include "graphics/private_messages.h"
#include "graphics/window_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "platform/ui/display.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"
#include "script/script_engine.h"

namespace window_test {
namespace {

class MainWindowClose : public WindowTest {
 protected:
  void SetUp() override {
    // QuitRequested is global, so it is cleared both before the window exists and after teardown;
    // a quit from one test then never reaches the next.
    theSystemData.QuitRequested = 0;
    WindowTest::SetUp();
  }
  void TearDown() override {
    theSystemData.QuitRequested = 0;
    WindowTest::TearDown();
  }

  // WindowTest::SetUp calls this factory, so every test in these fixtures gets a main window
  // rather than a plain one.
  std::unique_ptr<classWindow> MakeWindow() override {
    auto window = std::make_unique<classMainWindow>();
    window->width = kWidth;
    window->height = kHeight;
    window->layers = std::make_unique<FakeLayers>();
    return window;
  }

  // Dispatches what is queued; true when the loop was told to end.
  static bool DispatchSeeingQuit() {
    bool quit = false;
    platform::MSG msg;
    // Messages after WM_QUIT are still dispatched, so the queue is always empty on return and no
    // event carries over to the next step of a test.
    while (platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
      if (msg.message == platform::WM_QUIT) quit = true;
      platform::DispatchMessage(&msg);
    }
    return quit;
  }
};

// Escape and the close box each raise the same confirm box. Cancel must answer both, leave the
// window alive, post no WM_QUIT and leave QuitRequested at 0.
TEST_F(MainWindowClose, EscapeAndTheCloseBoxAskAndCancelKeepsPlaying) {
  const platform::ScopedMessageBoxResponder cancel([](const platform::MessageBoxRequest&) {
    return platform::IDCANCEL;
  });
  const platform::MessageBoxRecorder boxes;
  // Escape goes in as a press and a release, then a close event follows, so exactly two boxes are
  // expected: one per request.
  PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
  PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_FALSE(DispatchSeeingQuit());

  ASSERT_EQ(boxes.Boxes().size(), 2u);
  for (const platform::RecordedMessageBox& box : boxes.Boxes()) {
    // Box strings are held in Shift JIS and are converted to UTF-8 before they are compared with
    // the literals.
    EXPECT_EQ(platform::ShiftJisToUtf8(box.request.text), "終了します。よろしいですか？");
    EXPECT_EQ(platform::ShiftJisToUtf8(box.request.caption), "確認");
    EXPECT_EQ(box.request.flags, platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
  }
  EXPECT_TRUE(platform::IsWindow(hwnd()));
  EXPECT_EQ(theSystemData.QuitRequested, 0);
}

TEST_F(MainWindowClose, OkEndsTheGameAndTheMessageLoop) {
  const platform::ScopedMessageBoxResponder ok([](const platform::MessageBoxRequest&) { return platform::IDOK; });
  // The handle is read before the close, because afterwards it must no longer name a window.
  const HWND closed = hwnd();
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(DispatchSeeingQuit());
  EXPECT_FALSE(platform::IsWindow(closed));
  EXPECT_EQ(theSystemData.QuitRequested, 1);
  // destroyed must be exactly 1, so the close tears the window down once and not again while the
  // quit drains.
  EXPECT_EQ(window_->destroyed, 1);
}

using MainWindowCommands = MainWindowClose;

// Each command switches only from the other mode, then gives the display half a second
// before the window is painted again. The game thread sends them; so does the menu.
TEST_F(MainWindowCommands, FullScreenCommandsSwitchFromTheOtherModeAndLetTheDisplaySettle) {
  struct Step {
    int command;
    bool fullScreen;
    // Virtual clock reading, in milliseconds, once the command has returned.
    uint64_t clockAfter;
  };
  // Trace: the window starts in window mode, so the first window command changes nothing and
  // leaves the clock at 0. The first full-screen command switches and waits 500, and repeating it
  // adds nothing. Switching back adds another 500, reaching 1000, and the last repeat again adds
  // nothing.
  const Step steps[] = {{kMenuWindowMode, false, 0},
                        {kMenuFullScreenMode, true, 500},
                        {kMenuFullScreenMode, true, 500},
                        {kMenuWindowMode, false, 1000},
                        {kMenuWindowMode, false, 1000}};
  // The virtual clock lets the half-second settle be measured without real waiting.
  platform::ScopedVirtualClock clock(0, 0, true);
  for (const Step& step : steps) {
    EXPECT_EQ(platform::SendMessage(hwnd(), platform::WM_COMMAND, step.command, 0), 0);
    EXPECT_EQ(theSystemData.FullScreen, step.fullScreen ? 1 : 0) << step.command;
    EXPECT_EQ(platform::IsWindowFullScreen(hwnd()), step.fullScreen) << step.command;
    EXPECT_EQ(clock.NowMs(), step.clockAfter) << step.command;
  }
  // Draining afterwards checks that the queued repaint neither quits nor hides the window.
  EXPECT_FALSE(DispatchSeeingQuit());
  EXPECT_TRUE(platform::IsWindowVisible(hwnd()));
}

// Flattens a rectangle to left, top, right and bottom, so whole rectangles compare with EXPECT_EQ
// and print on failure.
std::vector<int32_t> Sides(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Where the desktop moves or sizes the window wrongly it is put back: in a window at the
// game's size, centred, once it is smaller; in full screen over the whole desktop. A
// switch back to a window is not taken for such a move.
TEST_F(MainWindowCommands, AWindowMovedOrSizedWronglyIsPutBack) {
  platform::ScopedVirtualClock clock(0, 0, true);
  const platform::DisplayMode desktop = platform::GetDesktopMode();
  // Centred origin. For example, a 1920-wide desktop with a 640-wide game gives left = (1920 -
  // 640) / 2 = 640.
  const int32_t left = (desktop.width - kWidth) / 2;
  const int32_t top = (desktop.height - kHeight) / 2;
  const std::vector<int32_t> centred = {left, top, left + kWidth, top + kHeight};
  SDL_Window* sdl = platform::SdlWindowOf(hwnd());
  // Changes the SDL window directly, as the desktop would, then pushes the matching event, drains
  // the queue and returns where the window ended up.
  const auto byTheDesktop = [&](const std::function<void()>& change, SDL_WindowEventID event) {
    change();
    PushWindowEvent(event);
    EXPECT_FALSE(DispatchSeeingQuit());
    return Sides(platform::GetWindowScreenRect(hwnd()));
  };

  // Half the game's width is smaller, so the window is restored to the game's size and also
  // centred.
  EXPECT_EQ(byTheDesktop([&] { SDL_SetWindowSize(sdl, kWidth / 2, kHeight); }, SDL_WINDOWEVENT_SIZE_CHANGED), centred)
      << "narrower than the game";
  // A move that keeps the size is accepted: the window stays at 5,6 with its width and height
  // unchanged.
  EXPECT_EQ(byTheDesktop([&] { SDL_SetWindowPosition(sdl, 5, 6); }, SDL_WINDOWEVENT_MOVED),
            (std::vector<int32_t>{5, 6, 5 + kWidth, 6 + kHeight}))
      << "moved at its size: left there";

  EXPECT_EQ(platform::SendMessage(hwnd(), platform::WM_COMMAND, kMenuFullScreenMode, 0), 0);
  const std::vector<int32_t> wholeDesktop = {0, 0, desktop.width, desktop.height};
  // In full screen, both a move and a resize are undone to cover the whole desktop.
  EXPECT_EQ(byTheDesktop([&] { SDL_SetWindowPosition(sdl, 50, 60); }, SDL_WINDOWEVENT_MOVED), wholeDesktop);
  EXPECT_EQ(byTheDesktop([&] { SDL_SetWindowSize(sdl, 300, 200); }, SDL_WINDOWEVENT_SIZE_CHANGED), wholeDesktop);

  EXPECT_EQ(platform::SendMessage(hwnd(), platform::WM_COMMAND, kMenuWindowMode, 0), 0);
  EXPECT_FALSE(DispatchSeeingQuit());
  EXPECT_FALSE(platform::IsWindowFullScreen(hwnd()));
  // The expected rectangle is the centred one, not 5,6. Coming back from full screen therefore
  // re-centres the window and does not restore the position the desktop gave it earlier.
  EXPECT_EQ(Sides(platform::GetWindowScreenRect(hwnd())), centred);
}

// The pop-up menu of a game window with a running engine, whose states and commands
// the tests drive through the window's own messages.
class MainWindowMenu : public MainWindowClose {
 protected:
  // The engine can only be attached after the base SetUp has created the window. The settings
  // saved here are the ones TearDown writes back.
  void SetUp() override {
    MainWindowClose::SetUp();
    main()->engine = engine_.get();
    saved_ = {theSystemData.TextSpeed, theSystemData.TransitionSkip, theSystemData.SaveEnable,
              theSystemData.LoadEnable, theSystemData.AlreadySkipMode, theSystemData.DesktopBitsPerPixel};
    ClearRequests();
  }
  void TearDown() override {
    main()->engine = nullptr;
    theSystemData.TextSpeed = saved_.textSpeed;
    theSystemData.TransitionSkip = saved_.transitionSkip;
    theSystemData.SaveEnable = saved_.saveEnable;
    theSystemData.LoadEnable = saved_.loadEnable;
    theSystemData.AlreadySkipMode = saved_.alreadySkip;
    theSystemData.DesktopBitsPerPixel = saved_.desktopBits;
    ClearRequests();
    MainWindowClose::TearDown();
  }

  // The overridden factory always makes a classMainWindow, so this downcast matches the object's
  // real type.
  classMainWindow* main() const { return static_cast<classMainWindow*>(window_.get()); }

  // The states the window gives its items when a menu opens.
  platform::MenuItem ItemAfterOpening(int id) {
    // Sends WM_INITMENUPOPUP for the window's own popup menu, so the window sets checks and greys
    // as it does when the menu opens. An id not found in the menu comes back as an item with id
    // -1.
    platform::SendMessage(hwnd(), platform::WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(window_->popupMenu.load()), 0);
    platform::MenuItem missing;
    missing.id = -1;
    return platform::FindMenuItem(window_->popupMenu, id).value_or(missing);
  }

  // lParam defaults to 0. The return-to-title test passes 1 to act as a script sending a value.
  void Command(int id, LPARAM lParam = 0) { platform::SendMessage(hwnd(), platform::WM_COMMAND, id, lParam); }

  struct Saved {
    int32_t textSpeed;
    uint8_t transitionSkip, saveEnable, loadEnable, alreadySkip;
    int32_t desktopBits;
  } saved_{};
  std::unique_ptr<ScriptEngine> engine_ = std::make_unique<ScriptEngine>();
};

// A recording hook that reports itself busy from construction. While it is added, the window greys
// some items and ignores Alt+Enter.
class BusyHook : public RecordingHook {
 public:
  BusyHook() { state = kBusy; }
};

TEST_F(MainWindowMenu, EveryRangeEdgeChecksItsOneItem) {
  const struct {
    int32_t textSpeed;
    int checked;
  } speeds[] = {{100, 40012}, {60, 40012}, {59, 40013}, {10, 40013}, {9, 40014},
                {1, 40014},   {0, 40015},  {-1, 40015}, {45, 40013}, {5, 40014}};
  for (const auto& c : speeds) {
    theSystemData.TextSpeed = c.textSpeed;
    for (const int id : {40012, 40013, 40014, 40015}) {
      EXPECT_EQ(ItemAfterOpening(id).checked, id == c.checked) << "TextSpeed " << c.textSpeed << ", item " << id;
    }
  }
  const struct {
    int32_t mode;
    int checked;  // 0: none
  } qualities[] = {{-1, 0}, {0, 40021}, {1, 40020}, {2, 40019}};
  for (const auto& c : qualities) {
    theSystemData.TransitionMode = c.mode;
    for (const int id : {40021, 40020, 40019}) {
      EXPECT_EQ(ItemAfterOpening(id).checked, id == c.checked) << "TransitionMode " << c.mode << ", item " << id;
    }
  }
}

TEST_F(MainWindowMenu, GreysFollowTheWindowTheSettingsAndTheRunningFrame) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::vector<int> greyed;
  };
  BusyHook busy;
  const std::vector<int> watched = {40005, 40006, 40046, 40047, 40016, 40024, 40044};
  // Each case changes one thing from the baseline and lists the watched items that must turn grey.
  // All other watched items must stay offered.
  const Case cases[] = {
      {"all offered", [] {}, {}},
      {"a busy hook", [&] { ASSERT_TRUE(window_->AddMessageHook(&busy)); }, {40005, 40006}},
      {"an 8-bit desktop", [] { theSystemData.DesktopBitsPerPixel = 8; }, {40006}},
      {"saving off", [] { theSystemData.SaveEnable = 0; }, {40046}},
      {"loading off", [] { theSystemData.LoadEnable = 0; }, {40047}},
      {"a frame that is never cut short", [&] { engine_->topSkipMode = 0; }, {40016, 40024}},
      {"no engine", [&] { main()->engine = nullptr; }, {40016, 40024}},
  };
  for (const Case& c : cases) {
    // The baseline is rebuilt before every case, so a change made by the previous case (an 8-bit
    // desktop, a detached engine) does not carry over.
    theSystemData.DesktopBitsPerPixel = 24;
    theSystemData.SaveEnable = 1;
    theSystemData.LoadEnable = 1;
    engine_->topSkipMode = 1;
    main()->engine = engine_.get();
    c.set();
    for (const int id : watched) {
      const bool greyed = std::find(c.greyed.begin(), c.greyed.end(), id) != c.greyed.end();
      EXPECT_EQ(ItemAfterOpening(id).greyed, greyed) << c.name << ", item " << id;
    }
    // The busy hook is removed after each case, so only the case that added it sees its effect.
    window_->RemoveMessageHook(&busy);
  }
  // With skip and auto on, already-skip off and the window not full screen, the opened menu checks
  // 40016, 40044 and 40006, and leaves 40024 and 40005 unchecked.
  theSystemData.SkipMode = 1;
  theSystemData.AlreadySkipMode = 0;
  theSystemData.AutoMode = 1;
  theSystemData.FullScreen = 0;
  EXPECT_TRUE(ItemAfterOpening(40016).checked);
  EXPECT_FALSE(ItemAfterOpening(40024).checked);
  EXPECT_TRUE(ItemAfterOpening(40044).checked);
  EXPECT_FALSE(ItemAfterOpening(40005).checked);
  EXPECT_TRUE(ItemAfterOpening(40006).checked);
}

TEST_F(MainWindowMenu, SettingItemsSetTheirValue) {
  const struct {
    int id;
    std::function<int32_t()> field;
    int32_t value;
  } cases[] = {
      {40012, [] { return theSystemData.TextSpeed.load(); }, 60},
      {40013, [] { return theSystemData.TextSpeed.load(); }, 30},
      {40014, [] { return theSystemData.TextSpeed.load(); }, 1},
      {40015, [] { return theSystemData.TextSpeed.load(); }, 0},
      {40021, [] { return theSystemData.TransitionMode.load(); }, 0},
      {40020, [] { return theSystemData.TransitionMode.load(); }, 1},
      {40019, [] { return theSystemData.TransitionMode.load(); }, 2},
      {40049, [] { return int32_t{theSystemData.TransitionSkip.load()}; }, 1},
      {40048, [] { return int32_t{theSystemData.TransitionSkip.load()}; }, 0},
  };
  // These starting values match none of the targets, so every check shows that its command
  // actually wrote the value.
  theSystemData.TextSpeed = 77;
  theSystemData.TransitionMode = -1;
  theSystemData.TransitionSkip = 7;
  for (const auto& c : cases) {
    Command(c.id);
    EXPECT_EQ(c.field(), c.value) << c.id;
  }
}

// A mode the player switches from the menu ends the running wait, which then sees it.
TEST_F(MainWindowMenu, ModeTogglesEndTheRunningWait) {
  const struct {
    int id;
    std::atomic<uint8_t>* mode;
  } cases[] = {{40016, &theSystemData.SkipMode},
               {40024, &theSystemData.AlreadySkipMode},
               {40044, &theSystemData.AutoMode}};
  RecordingHook wait;
  ASSERT_TRUE(window_->AddMessageHook(&wait));
  for (const auto& c : cases) {
    *c.mode = 0;
    // Each item is sent twice from 0: the first send turns the mode on and the second turns it
    // off. Each send alone must end the wait once, seen by the hook as one WM_DESTROY.
    for (const uint8_t expected : {1, 0}) {
      // Clearing per send makes each count cover a single command.
      wait.seen.clear();
      Command(c.id);
      EXPECT_EQ(*c.mode, expected) << c.id;
      EXPECT_EQ(wait.Seen(platform::WM_DESTROY).size(), 1u) << c.id;
    }
  }
  window_->RemoveMessageHook(&wait);
}

TEST_F(MainWindowMenu, EraseAndQuitItemsPostTheirMessages) {
  const platform::ScopedMessageBoxResponder cancel([](const platform::MessageBoxRequest&) {
    return platform::IDCANCEL;
  });
  const platform::MessageBoxRecorder boxes;
  RecordingHook hook;
  ASSERT_TRUE(window_->AddMessageHook(&hook));
  // 40050 leads to the erase message and 40010 to the quit box. The erase is only seen after
  // draining, and the quit box is answered Cancel, so no WM_QUIT appears.
  Command(40050);
  Command(40010);
  EXPECT_TRUE(hook.Seen(MsgWindowErase).empty()) << "posted, not handled at once";
  EXPECT_FALSE(DispatchSeeingQuit());
  EXPECT_EQ(hook.Seen(MsgWindowErase).size(), 1u);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(platform::ShiftJisToUtf8(boxes.Boxes()[0].request.text), "終了します。よろしいですか？");
  window_->RemoveMessageHook(&hook);
}

// 0 asks first; what a script sends with a value does not.
TEST_F(MainWindowMenu, ReturnToTitleAsksUnlessTheScriptSaysNot) {
  const struct {
    LPARAM lParam;
    int answer;
    size_t boxes;
    uint8_t requested;
  } cases[] = {{0, platform::IDCANCEL, 1, 0}, {0, platform::IDOK, 1, 1}, {1, platform::IDCANCEL, 0, 1}};
  RecordingHook wait;
  ASSERT_TRUE(window_->AddMessageHook(&wait));
  for (const auto& c : cases) {
    const platform::ScopedMessageBoxResponder answer([&](const platform::MessageBoxRequest&) { return c.answer; });
    const platform::MessageBoxRecorder boxes;
    // Request flag and hook record are reset per case, so each expectation covers only that case.
    theSystemData.TitleRequested = 0;
    wait.seen.clear();
    Command(kMenuReturnToTitle, c.lParam);
    ASSERT_EQ(boxes.Boxes().size(), c.boxes) << c.lParam;
    if (c.boxes == 1) {
      EXPECT_EQ(platform::ShiftJisToUtf8(boxes.Boxes()[0].request.text), "タイトルへ戻りますか？");
      EXPECT_EQ(platform::ShiftJisToUtf8(boxes.Boxes()[0].request.caption), "確認");
      EXPECT_EQ(boxes.Boxes()[0].request.flags, platform::MB_OKCANCEL);
    }
    EXPECT_EQ(theSystemData.TitleRequested, c.requested);
    EXPECT_EQ(wait.Seen(platform::WM_DESTROY).size(), c.requested) << "the running wait ends with the request";
  }
  window_->RemoveMessageHook(&wait);
}

// Alt+Enter as the test input gives it: Alt held by its own step.
TEST_F(MainWindowMenu, AltEnterTogglesFullScreenUnlessAHookIsBusy) {
  // Alt, then Return down and up, then Alt up, each injected separately. An ASSERT failing here
  // only returns from the lambda, and the queue is drained once after all four keys.
  const auto altEnter = [&] {
    ASSERT_TRUE(platform::InjectKey(hwnd(), platform::VK_MENU, true));
    ASSERT_TRUE(platform::InjectKey(hwnd(), platform::VK_RETURN, true));
    ASSERT_TRUE(platform::InjectKey(hwnd(), platform::VK_RETURN, false));
    ASSERT_TRUE(platform::InjectKey(hwnd(), platform::VK_MENU, false));
    DispatchSeeingQuit();
  };
  theSystemData.FullScreen = 0;
  altEnter();
  EXPECT_EQ(theSystemData.FullScreen, 1);
  EXPECT_TRUE(platform::IsWindowFullScreen(hwnd()));
  // With a busy hook added, Alt+Enter must leave FullScreen as it was. Once the hook is removed,
  // the next Alt+Enter switches back to window mode.
  BusyHook movie;
  ASSERT_TRUE(window_->AddMessageHook(&movie));
  altEnter();
  EXPECT_EQ(theSystemData.FullScreen, 1) << "no switch while a movie plays";
  window_->RemoveMessageHook(&movie);
  altEnter();
  EXPECT_EQ(theSystemData.FullScreen, 0);
  EXPECT_FALSE(platform::IsWindowFullScreen(hwnd()));
}

// With the menu the right click is counted and opens it, and no hook sees the click;
// the menu key opens it too. Without a menu the click goes to the hooks.
TEST_F(MainWindowMenu, RightClickAndMenuKeyOpenThePopupMenu) {
  RecordingHook hook;
  ASSERT_TRUE(window_->AddMessageHook(&hook));
  // The menu is drawn over the picture on screen.
  layers_->InvalidateAll();
  ASSERT_TRUE(window_->UpdateScreen());
  // Escape, pressed once the menu is open, closes it.
  hook.react = [&](UINT message) {
    if (message != platform::WM_ENTERMENULOOP) return;
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
  };
  const auto rightClick = [&] {
    PushButton(SDL_BUTTON_RIGHT, true);
    PushButton(SDL_BUTTON_RIGHT, false);
    DispatchSeeingQuit();
  };
  rightClick();
  // presses counts the right button even though the menu takes the click, and the hook gets no
  // WM_RBUTTONDOWN.
  EXPECT_EQ(window_->rightButton.presses, 1u);
  EXPECT_TRUE(hook.Seen(platform::WM_RBUTTONDOWN).empty());
  EXPECT_EQ(hook.Seen(platform::WM_ENTERMENULOOP).size(), 1u);
  EXPECT_EQ(hook.Seen(platform::WM_EXITMENULOOP).size(), 1u);
  // WM_INITMENUPOPUP is checked only for presence, not for a count.
  EXPECT_FALSE(hook.Seen(platform::WM_INITMENUPOPUP).empty());

  hook.seen.clear();
  // An lParam of -1 on WM_CONTEXTMENU is the Windows form for a menu asked for from the keyboard
  // rather than at a mouse point.
  platform::PostMessage(hwnd(), platform::WM_CONTEXTMENU, 0, -1);
  DispatchSeeingQuit();
  EXPECT_EQ(hook.Seen(platform::WM_ENTERMENULOOP).size(), 1u);

  // Exchanging the handle for null leaves the window without a menu. The click then reaches the
  // hook and no menu loop starts, and the handle is put back afterwards.
  const platform::HMENU menu = window_->popupMenu.exchange(nullptr);
  hook.seen.clear();
  rightClick();
  EXPECT_EQ(window_->rightButton.presses, 2u);
  EXPECT_EQ(hook.Seen(platform::WM_RBUTTONDOWN).size(), 1u);
  EXPECT_TRUE(hook.Seen(platform::WM_ENTERMENULOOP).empty());
  window_->popupMenu = menu;
  window_->RemoveMessageHook(&hook);
}

}  // namespace
}  // namespace window_test
