/*
 * Drives TrackPopupMenu from a second thread while the test's thread runs the menu loop. Keys,
 * clicks and moves are injected, Settle waits until the UI thread has handled them, and MenuOwner
 * records every message the owner window gets. Run returns once the menu has closed and the
 * driving thread has ended, then dispatches the command the menu posted, so Commands() can be
 * read. Layout repeats the menu's geometry with LayoutMenu at the same point, which gives the rows
 * that the pointer tests click and the pixels the drawing test reads. The driving thread reads
 * only MenuOwner's atomics.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/key_repeat.h"
#include "platform/ui/menu.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/window_internal.h"
#include "ui_fixture.h"

namespace platform {
namespace {

constexpr int kAlpha = 101;
constexpr int kBeta = 102;  // greyed
constexpr int kDelta = 104;
constexpr int kOne = 201;
constexpr int kTwo = 202;
// Positions in the top menu are Alpha 0, Beta 1, Gamma 2 and Delta 3.
constexpr int kGammaPosition = 2;
// In client coordinates: Run converts it to screen coordinates for TrackPopupMenu, while Layout
// and the injected pointer use it as it stands.
constexpr Point kAt{100, 50};

// A window that records what it is given and lets a test answer some of it.
class MenuOwner {
 public:
  MenuOwner() {
    WindowSpec spec;
    spec.procedure = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      seen.push_back({window, message, wParam, lParam});
      // menuOpen follows the loop messages, so another thread can tell whether a menu is up.
      if (message == WM_ENTERMENULOOP || message == WM_EXITMENULOOP) menuOpen = message == WM_ENTERMENULOOP;
      if (message == WM_INITMENUPOPUP) ++menusOpened;
      if (message == kPing) ++pings;
      // A reaction that returns a value answers the message in place of DefWindowProc;
      // std::nullopt lets it fall through.
      if (react) {
        if (const std::optional<LRESULT> answer = react(message, wParam, lParam)) return *answer;
      }
      return DefWindowProc(window, message, wParam, lParam);
    };
    handle = CreateWindow(spec);
  }
  ~MenuOwner() { DestroyWindow(handle); }

  std::vector<MSG> Seen(UINT message) const {
    std::vector<MSG> found;
    for (const MSG& msg : seen) {
      if (msg.message == message) found.push_back(msg);
    }
    return found;
  }
  // Only the messages that mark the menu's life and its result, in the order they came, so tests
  // can check that order.
  std::vector<UINT> MenuMessages() const {
    std::vector<UINT> found;
    for (const MSG& msg : seen) {
      const UINT m = msg.message;
      if (m == WM_ENTERMENULOOP || m == WM_INITMENUPOPUP || m == WM_EXITMENULOOP || m == WM_COMMAND) found.push_back(m);
    }
    return found;
  }
  std::vector<int> Commands() const {
    std::vector<int> ids;
    // The wParam of a menu's WM_COMMAND is the id of the item picked.
    for (const MSG& msg : Seen(WM_COMMAND)) ids.push_back(static_cast<int>(msg.wParam));
    return ids;
  }

  HWND handle = nullptr;
  std::vector<MSG> seen;
  std::atomic<bool> menuOpen{false};
  std::atomic<size_t> menusOpened{0};  // for other threads, which may not read `seen`
  std::atomic<int> pings{0};
  std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> react;
};

// Alpha, Beta (greyed), Gamma (opens One, Two), Delta.
struct TestMenu {
  HMENU top = CreatePopupMenu();
  HMENU gamma = CreatePopupMenu();
  TestMenu() {
    AppendMenuItem(gamma, {kOne, "One"});
    AppendMenuItem(gamma, {kTwo, "Two__"});
    AppendMenuItem(top, {kAlpha, "Alpha"});
    // Beta is the only item built greyed.
    AppendMenuItem(top, {kBeta, "Beta", nullptr, false, true});
    AppendMenuItem(top, {103, "Gamma", gamma});
    AppendMenuItem(top, {kDelta, "Delta"});
  }
  // Destroying top destroys gamma along with it.
  ~TestMenu() { DestroyMenu(top); }
};

// Integer halves: a row from 71 to 89 gives 80.
Point Middle(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// UI thread: SDL's window ids are asked for there.
SDL_Event ButtonEvent(HWND window, Point game, uint8_t button, bool down) {
  // The SDL event carries window coordinates, so the game point is mapped through the window's
  // place on screen first.
  const Point at = ui::GamePointToWindow(*ui::OnScreen(window), game);
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = SDL_GetWindowID(SdlWindowOf(window));
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = at.x;
  event.button.y = at.y;
  return event;
}

// Any thread: polls until the condition holds, for as long as a loaded machine may need,
// so that a fault fails the test instead of hanging it. True when it held.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Any thread.
void Push(SDL_Event& event) {
  SDL_PushEvent(&event);
  ui::Wake();
}

class MenuTrackTest : public UiTest {
 protected:
  // Waits until the UI thread has taken every event injected so far.
  void Settle() {
    while (InjectedEventsPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A send to the owner is served by the UI thread, so its return shows that thread has handled
    // the injected events taken before it.
    SendMessage(owner_.handle, WM_NULL, 0, 0);
  }

  // A full press and release, settled before the next step, so that no two keys overlap.
  void Press(int key) {
    InjectKey(owner_.handle, key, true);
    InjectKey(owner_.handle, key, false);
    Settle();
  }

  // Runs the menu at kAt while `drive` runs on another thread, then serves the thread
  // until it ends (its last steps may come after the menu closed) and dispatches what
  // the menu posted.
  bool Run(const std::function<void()>& drive) {
    // TrackPopupMenu takes screen coordinates.
    Point screen = kAt;
    ClientToScreen(owner_.handle, &screen);
    std::atomic<bool> driven{false};
    std::atomic<bool> leftOpen{false};
    std::thread other([&] {
      drive();
      // A menu the steps should have closed is closed here, so that a fault fails the
      // test rather than hanging it. The loop ends soon after its last step.
      WaitFor([&] { return !owner_.menuOpen; });
      // Each Escape closes one level; up to three are pressed, and leftOpen makes the test fail.
      for (int level = 0; level < 3 && owner_.menuOpen; ++level) {
        leftOpen = true;
        Press(VK_ESCAPE);
      }
      // Set only after the last Settle, so RunUntil keeps serving the sends this thread's final
      // steps need after the menu closed.
      driven = true;
      ui::Wake();
    });
    // Runs the menu loop on this thread until the menu closes, while the other thread drives it.
    const bool shown = TrackPopupMenu(menu_.top, 0, screen.x, screen.y, owner_.handle);
    RunUntil([&] { return driven.load(); });
    other.join();
    // The command comes after WM_EXITMENULOOP, posted rather than sent, so it reaches the owner
    // only in this dispatch.
    DispatchAll();
    EXPECT_FALSE(leftOpen) << "the menu was still open after the steps";
    return shown;
  }

  // The same point, flags and 640 x 480 picture as the menu itself uses, so the rows are where the
  // menu put them; openItems names the open levels.
  std::vector<MenuLevelLayout> Layout(const std::vector<int>& openItems) const {
    return LayoutMenu(menu_.top, kAt, 0, openItems, 640, 480);
  }

  MenuOwner owner_;
  TestMenu menu_;
};

struct MenuKeyCase {
  const char* name;
  std::vector<int> keys;
  std::vector<int> commands;
  size_t menusOpened;
};

TEST_F(MenuTrackTest, KeysMoveOpenCloseAndPick) {
  // Nothing is selected at first: Down goes to Alpha and Up to Delta, and five Downs go Alpha,
  // Beta, Gamma, Delta and round to Alpha. Up, Up stops on Gamma, whose level Right or Return
  // opens on One. Greyed Beta can be selected, but Return on it picks nothing. The last column
  // counts WM_INITMENUPOPUP: 1 for the top level, 2 once Gamma's level has opened.
  const MenuKeyCase cases[] = {
      {"nothing is selected at first", {VK_RETURN, VK_ESCAPE}, {}, 1},
      {"down selects the first", {VK_DOWN, VK_RETURN}, {kAlpha}, 1},
      {"up selects the last", {VK_UP, VK_RETURN}, {kDelta}, 1},
      {"down goes round", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, {kAlpha}, 1},
      {"a greyed item is not picked", {VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, {}, 1},
      {"right opens on the first item", {VK_UP, VK_UP, VK_RIGHT, VK_RETURN}, {kOne}, 2},
      {"return opens on the first item", {VK_UP, VK_UP, VK_RETURN, VK_DOWN, VK_RETURN}, {kTwo}, 2},
      {"left closes the sub-menu only", {VK_UP, VK_UP, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, {kDelta}, 2},
      {"left does nothing at the top", {VK_DOWN, VK_LEFT, VK_RETURN}, {kAlpha}, 1},
      {"escape closes one level, then the menu", {VK_UP, VK_UP, VK_RIGHT, VK_ESCAPE, VK_ESCAPE}, {}, 2},
      {"right on a plain item does nothing", {VK_DOWN, VK_RIGHT, VK_RETURN}, {kAlpha}, 1},
  };
  for (const MenuKeyCase& test : cases) {
    SCOPED_TRACE(test.name);
    // The owner and the menu serve every case, so each case starts with an empty record.
    owner_.seen.clear();
    EXPECT_TRUE(Run([&] {
      for (const int key : test.keys) Press(key);
    }));
    // Read after Run has dispatched the posted command.
    EXPECT_EQ(owner_.Commands(), test.commands);
    EXPECT_EQ(owner_.Seen(WM_INITMENUPOPUP).size(), test.menusOpened);
  }
}

TEST_F(MenuTrackTest, TheOwnerHearsOfTheLoopAndEachMenuBeforeThePickedCommand) {
  EXPECT_TRUE(Run([&] {
    Press(VK_UP);
    Press(VK_UP);
    Press(VK_RIGHT);
    Press(VK_RETURN);
  }));
  // The loop ends before the command arrives, which is why Run dispatches after TrackPopupMenu
  // returns.
  EXPECT_EQ(owner_.MenuMessages(),
            (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND}));
  const std::vector<MSG> opened = owner_.Seen(WM_INITMENUPOPUP);
  // Each WM_INITMENUPOPUP names its level's menu in wParam and, for a sub-menu, its opener's
  // position in lParam: 2 for Gamma.
  EXPECT_EQ(opened[0].wParam, reinterpret_cast<WPARAM>(menu_.top));
  EXPECT_EQ(opened[1].wParam, reinterpret_cast<WPARAM>(menu_.gamma));
  EXPECT_EQ(opened[1].lParam, kGammaPosition);
  EXPECT_EQ(owner_.Seen(WM_ENTERMENULOOP)[0].wParam, 1u);
  // A lParam of 0 marks the command as coming from a menu rather than from a control.
  EXPECT_EQ(owner_.Seen(WM_COMMAND)[0].lParam, 0);
}

TEST_F(MenuTrackTest, ChangesMadeOnInitAreInPlaceBeforeTheMenuTakesInput) {
  // As a game window does: the state of each item is set when its menu opens.
  owner_.react = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    // Only the top level's init changes the items, and that happens before its first key is taken.
    if (message == WM_INITMENUPOPUP && wParam == reinterpret_cast<WPARAM>(menu_.top)) {
      SetMenuItemGreyed(menu_.top, kAlpha, true);
      SetMenuItemGreyed(menu_.top, kBeta, false);
    }
    return std::nullopt;
  };
  // Down selects Alpha, now greyed, so the first Return picks nothing; the second Down selects
  // Beta, now enabled, and Return picks it.
  EXPECT_TRUE(Run([&] {
    Press(VK_DOWN);
    Press(VK_RETURN);
    Press(VK_DOWN);
    Press(VK_RETURN);
  }));
  EXPECT_EQ(owner_.Commands(), (std::vector<int>{kBeta}));
}

TEST_F(MenuTrackTest, ThePointerOpensSubMenusAndPicksOnlyPickableItems) {
  const std::vector<MenuLevelLayout> top = Layout({});
  // Both levels, with Gamma open, for the row of Two inside its sub-menu.
  const std::vector<MenuLevelLayout> open = Layout({kGammaPosition});
  std::atomic<size_t> openedOnHover{0};
  EXPECT_TRUE(Run([&] {
    // A click on a greyed row picks nothing and leaves the menu open for the hover that follows.
    InjectClick(owner_.handle, Middle(top[0].items[1]), InjectedButton::Left);  // Beta: greyed
    InjectMove(owner_.handle, Middle(top[0].items[kGammaPosition]));
    // A level opened by the pointer is told to its owner a frame after the move, and
    // only then takes the pointer; a click sooner would merge with the move.
    WaitFor([&] { return owner_.menusOpened >= 2; });
    // Read before the click, so the count shows that the hover alone opened Gamma's level.
    openedOnHover = owner_.menusOpened.load();
    // open[1].items[1] is Two's row.
    InjectClick(owner_.handle, Middle(open[1].items[1]), InjectedButton::Left);
    Settle();
  }));
  EXPECT_EQ(openedOnHover, 2u) << "the hover opened Gamma's menu";
  EXPECT_EQ(owner_.Commands(), (std::vector<int>{kTwo}));
  // The pointer's presses and releases go to the menu, and none reaches the owner as a button
  // message.
  EXPECT_TRUE(owner_.Seen(WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(owner_.Seen(WM_LBUTTONUP).empty());
}

TEST_F(MenuTrackTest, AHeldArrowRepeatsOnTheTimeSource) {
  // Starts at 1000 ms; the steps below move it, deciding when each repeat comes due.
  ScopedVirtualClock clock(1000);
  EXPECT_TRUE(Run([&] {
    // A post is taken only after the events were pumped, which is when repeats come
    // due: once a second post made after the clock moved is handled, the UI thread has
    // looked at the new time.
    const auto advance = [&](uint64_t ms) {
      clock.Advance(ms);
      for (int post = 0; post < 2; ++post) {
        const int before = owner_.pings;
        PostMessage(owner_.handle, kPing, 0, 0);
        while (owner_.pings == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    InjectKey(owner_.handle, VK_DOWN, true);  // Alpha
    Settle();
    advance(kKeyRepeatDelayMs - 1);
    advance(1);  // Beta
    advance(kKeyRepeatIntervalMs - 1);
    advance(1);  // Gamma
    advance(kKeyRepeatIntervalMs);  // Delta
    InjectKey(owner_.handle, VK_DOWN, false);
    Settle();
    // A whole delay after the release brings no further repeat, so Delta is still selected for the
    // Return.
    advance(kKeyRepeatDelayMs);
    Press(VK_RETURN);
  }));
  EXPECT_EQ(owner_.Commands(), (std::vector<int>{kDelta})) << "the press and three repeats, none after the release";
}

TEST_F(MenuTrackTest, AGreyedSubMenuItemOpensNothing) {
  // 103 is Gamma's id; greyed, its level opens neither on the hover nor on Right or Return.
  SetMenuItemGreyed(menu_.top, 103, true);
  const std::vector<MenuLevelLayout> top = Layout({});
  EXPECT_TRUE(Run([&] {
    InjectMove(owner_.handle, Middle(top[0].items[kGammaPosition]));
    Settle();
    Press(VK_RIGHT);
    Press(VK_RETURN);
    Press(VK_ESCAPE);
  }));
  // Only the top level's init: Gamma's level never opened.
  EXPECT_EQ(owner_.Seen(WM_INITMENUPOPUP).size(), 1u);
  EXPECT_TRUE(owner_.Commands().empty());
}

TEST_F(MenuTrackTest, AClickOutsideClosesTheMenuAndReachesNothing) {
  // The press and the release come apart, as a player's do.
  const Point outside{500, 400};
  // Built here, before Run, since SDL's window id is asked for on the UI thread.
  SDL_Event press = ButtonEvent(owner_.handle, outside, SDL_BUTTON_LEFT, true);
  SDL_Event release = ButtonEvent(owner_.handle, outside, SDL_BUTTON_LEFT, false);
  EXPECT_TRUE(Run([&] {
    InjectMove(owner_.handle, outside);
    // Pushed as raw SDL events, so the press and the release are separate steps with a Settle
    // between them.
    Push(press);
    Settle();
    Push(release);
    Settle();
  }));
  EXPECT_TRUE(owner_.Commands().empty());
  EXPECT_EQ(owner_.Seen(WM_EXITMENULOOP).size(), 1u);
  // Every button and double-click message from WM_LBUTTONDOWN to WM_MBUTTONDBLCLK; moves may reach
  // the owner and are let pass.
  for (UINT message = WM_MOUSEMOVE; message <= WM_MBUTTONDBLCLK; ++message) {
    if (message != WM_MOUSEMOVE) {
      EXPECT_TRUE(owner_.Seen(message).empty()) << std::hex << message;
    }
  }
}

TEST_F(MenuTrackTest, AMenuOpenedByARightPressTakesItsReleaseToo) {
  std::atomic<bool> open{false};
  // The menu opens from inside the owner's handler for the right press, so TrackPopupMenu runs
  // nested in that dispatch and the handler returns 0 once the menu is done.
  owner_.react = [&](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_ENTERMENULOOP) open = true;
    if (message != WM_RBUTTONDOWN) return std::nullopt;
    Point screen{XFromLParam(lParam), YFromLParam(lParam)};
    ClientToScreen(owner_.handle, &screen);
    TrackPopupMenu(menu_.top, 0, screen.x, screen.y, owner_.handle);
    return 0;
  };
  // The release comes once the menu is open, as a player's does; the press lands on the
  // menu's corner.
  PushMotionEvent(owner_.handle, kAt.x, kAt.y);
  // The press is pushed now and handled inside RunUntil; the release waits on the other thread
  // until the menu is up.
  SDL_Event press = ButtonEvent(owner_.handle, kAt, SDL_BUTTON_RIGHT, true);
  SDL_Event release = ButtonEvent(owner_.handle, kAt, SDL_BUTTON_RIGHT, false);
  ASSERT_EQ(SDL_PushEvent(&press), 1);
  std::atomic<bool> driven{false};
  // open is set on WM_ENTERMENULOOP, so the release comes only after the menu has taken the input.
  std::thread other([&] {
    while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Push(release);
    Settle();
    // The release at the menu's corner lands on its border and picks nothing, so Escape closes the
    // menu.
    Press(VK_ESCAPE);
    driven = true;
    ui::Wake();
  });
  // RunUntil dispatches the right press, and with it the whole nested menu loop, until the other
  // thread is done.
  RunUntil([&] { return driven.load(); });
  other.join();
  DispatchAll();
  EXPECT_EQ(owner_.Seen(WM_RBUTTONDOWN).size(), 1u);
  // The release went to the menu that the press opened, not to the owner.
  EXPECT_TRUE(owner_.Seen(WM_RBUTTONUP).empty());
  EXPECT_TRUE(owner_.Commands().empty());
}

TEST_F(MenuTrackTest, SendsAreServedAndAMenuDestroyedMeanwhileCloses) {
  std::atomic<LRESULT> answer{0};
  owner_.react = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // WM_USER answers a send made while the menu is up; WM_USER + 1 and WM_USER + 2 destroy the
    // open sub-menu and then the whole menu beneath it.
    if (message == WM_USER) return 42;
    if (message == WM_USER + 1) DestroyMenu(menu_.gamma);
    if (message == WM_USER + 2) DestroyMenu(menu_.top);
    return std::nullopt;
  };
  // Up, Up and Right open Gamma's level, the second init; destroying gamma and then top, while the
  // loop runs, ends it with nothing picked.
  const bool shown = Run([&] {
    answer = SendMessage(owner_.handle, WM_USER, 0, 0);
    Press(VK_UP);
    Press(VK_UP);
    Press(VK_RIGHT);
    SendMessage(owner_.handle, WM_USER + 1, 0, 0);
    Press(VK_DOWN);
    SendMessage(owner_.handle, WM_USER + 2, 0, 0);
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(owner_.Seen(WM_INITMENUPOPUP).size(), 2u);
  EXPECT_TRUE(owner_.Commands().empty());
  // The loop still ends with exactly one WM_EXITMENULOOP even though its menu was destroyed.
  EXPECT_EQ(owner_.Seen(WM_EXITMENULOOP).size(), 1u);
}

TEST_F(MenuTrackTest, TheMenuIsDrawnWhereItsLayoutPutsIt) {
  // A scene of one colour, so any pixel still of that colour was not covered by the menu.
  std::vector<uint32_t> scene(640 * 480, 0x204060);
  ASSERT_TRUE(Present(owner_.handle, {scene.data(), 640, 480}, nullptr));
  // Delta is checked, so its row draws a check mark.
  SetMenuItemChecked(menu_.top, kDelta, true);
  const std::vector<MenuLevelLayout> open = Layout({kGammaPosition});
  PresentedFrame shown;
  EXPECT_TRUE(Run([&] {
    Press(VK_UP);
    Press(VK_UP);
    Press(VK_RIGHT);
    // Read while both levels are up, with Gamma and then One selected.
    shown = ReadShownFrame(owner_.handle);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
  }));
  ASSERT_EQ(shown.width, 640);
  const auto at = [&](Point p) { return shown.pixels[static_cast<size_t>(p.y) * 640 + p.x]; };
  // One pixel left of the top level's frame still shows the scene.
  EXPECT_EQ(at({open[0].frame.left - 1, open[0].frame.top}), 0x204060u) << "the scene beside the menu";
  // Just inside the border lies the menu's face colour.
  EXPECT_EQ(at({open[0].frame.left + 1, open[0].frame.top + 1}), 0xF0F0F0u);
  const Rect gammaRow = open[0].items[kGammaPosition];
  EXPECT_EQ(at({gammaRow.left + 2, gammaRow.top + 1}), 0x3366CCu) << "the opener stays selected";
  const Rect oneRow = open[1].items[0];
  EXPECT_EQ(at({oneRow.left + 2, oneRow.top + 1}), 0x3366CCu) << "its menu opened on its first item";
  // frame.right lies just past the sub-menu, so the scene shows there.
  EXPECT_EQ(at({open[1].frame.right, oneRow.top}), 0x204060u);
  // Pixels darker than the face: the label and the check mark, each in its own row.
  const auto inked = [&](const Rect& row, int from, int to) {
    for (int y = row.top; y < row.bottom; ++y) {
      for (int x = row.left + from; x < row.left + to; ++x) {
        // Only the low byte is compared: the face's is 0xF0 and the selection colour's 0xCC, so
        // neither counts as ink, only something darker.
        if ((at({x, y}) & 0xFF) < 0xC0) return true;
      }
    }
    return false;
  };
  const Rect alphaRow = open[0].items[0];
  const Rect deltaRow = open[0].items[3];
  // Labels start 18 pixels into the row at 6 pixels a cell, so Alpha's five cells span 18..48 and
  // the first 18 pixels are left for a check mark.
  EXPECT_TRUE(inked(alphaRow, 18, 18 + 5 * 6)) << "Alpha's label";
  EXPECT_FALSE(inked(alphaRow, 0, 18)) << "Alpha has no check mark";
  EXPECT_TRUE(inked(deltaRow, 0, 18)) << "Delta's check mark";
  // The fourth and fifth cells of Two__, 36..48, hold only the underscores, which must be drawn.
  EXPECT_TRUE(inked(open[1].items[1], 18 + 3 * 6, 18 + 5 * 6)) << "the underscores of Two__";
}

TEST_F(MenuTrackTest, AKeyReleasedAfterTheMenuClosedCountsAgainInTheNext) {
  EXPECT_TRUE(Run([&] {
    // Down, then a Return press, picks Alpha; the Return is still held when the menu closes.
    Press(VK_DOWN);
    InjectKey(owner_.handle, VK_RETURN, true);
    Settle();
  }));
  // Released only after the loop ended, outside any menu.
  InjectKey(owner_.handle, VK_RETURN, false);
  DispatchAll();
  // The next menu takes a fresh Return as a press: Up selects Delta and Return picks it.
  EXPECT_TRUE(Run([&] {
    Press(VK_UP);
    Press(VK_RETURN);
  }));
  EXPECT_EQ(owner_.Commands(), (std::vector<int>{kAlpha, kDelta}));
}

TEST_F(MenuTrackTest, EmptyMenusAndBusyOwnersShowNothing) {
  HMENU empty = CreatePopupMenu();
  // An empty menu, a null menu and a message-only owner each refuse to show, returning false.
  EXPECT_FALSE(TrackPopupMenu(empty, 0, 0, 0, owner_.handle));
  EXPECT_FALSE(TrackPopupMenu(nullptr, 0, 0, 0, owner_.handle));
  RecordingWindow messageOnly(640, 480, true);
  EXPECT_FALSE(TrackPopupMenu(menu_.top, 0, 0, 0, messageOnly.handle()));
  // Refusing sends the owner nothing, not even WM_ENTERMENULOOP.
  EXPECT_TRUE(owner_.MenuMessages().empty());
  DestroyMenu(empty);
}

}  // namespace
}  // namespace platform
