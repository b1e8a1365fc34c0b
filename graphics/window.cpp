/*
 * Manages the game's native window: it creates it with three screen planes, composes the layers'
 * dirty area into the current screen and presents it, and counts the presses of keys and buttons
 * for the game. Native work asked for from other threads is sent as messages to the application
 * window or the window itself, so it runs where those messages are handled. Create fills and swaps
 * in the screens before it publishes hwnd and clears destroyed, and WM_DESTROY ends running waits
 * and removes every hook before it sets destroyed. Hooks sit in fixed slots under hookMutex_, and
 * a list of running calls with a condition variable lets a remover wait for calls on other
 * threads.
 */
#include "graphics/window.h"

#include <cstdio>
#include <utility>

#include "graphics/direct3d.h"
#include "graphics/frame_thread.h"
#include "graphics/private_messages.h"
#include "graphics/render_mode.h"
#include "graphics/window_icons.h"
#include "platform/ui/cursor.h"
#include "platform/ui/display.h"
#include "platform/ui/icon.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/save_file_dialog.h"
#include "platform/ui/window.h"
#include "resources/icons.h"
#include "shell/default_ini.h"
#include "shell/system_data.h"

using platform::HMENU;
using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::Point;
using platform::Rect;
using platform::UINT;
using platform::WPARAM;

namespace {

// The colour that the current and new screens start with, so nothing undefined shows before the
// first composition.
constexpr uint32_t kWhite = 0xFFFFFF;

// One update at a time in the whole program: the frame thread, the game thread and,
// after a menu, the UI thread all update.
std::atomic<bool> updateRunning{false};

// Create refuses a window unless both sides are between 1 and kMaxWindowSide.
bool ValidSize(int width, int height) {
  return width > 0 && height > 0 && width <= platform::kMaxWindowSide &&
         height <= platform::kMaxWindowSide;
}

// Example: 800 wide on a 1920 desktop starts at 560; a window larger than the screen gets a
// negative start.
int32_t CentredOnScreen(int32_t size, int32_t screenSize) { return (screenSize - size) / 2; }

// Auto-repeats never reach here, so a key held down counts once.
void PressKey(PressCounter& counter) {
  // exchange returns the old state, so a second down without an up between them adds nothing.
  if (counter.down.exchange(1) == 0) ++counter.presses;
}

// Unlike keys, every button-down adds a press, even while the button is already marked down.
void PressButton(PressCounter& counter) {
  ++counter.presses;
  counter.down = 1;
}

bool IsKeyRepeat(LPARAM lParam) { return (lParam & platform::kKeyWasDown) != 0; }

// The caption pointer comes in wParam and the text in lParam; the return value is the button the
// player chose.
int AskPlayer(HWND owner, WPARAM caption, LPARAM text, uint32_t buttons) {
  return platform::MessageBox(owner, reinterpret_cast<const char*>(text),
                              reinterpret_cast<const char*>(caption),
                              buttons | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
}

// Brings the display count to exactly 0 (shown) or -1 (hidden), so that the shows the
// game window posts on every pointer move do not pile up against the next hide.
void ShowPointer(bool show) {
  const int target = show ? 0 : -1;
  // The platform returns the new count, and each further call moves it one step: a count of 2
  // after a show takes two hides to reach 0.
  int count = platform::ShowCursor(show);
  while (count != target) count = platform::ShowCursor(count < target);
}

// The file names a cursor, else the setting; a name that loads nothing changes nothing.
void LoadConfiguredCursor(const char* file, const char* setting, std::atomic<platform::HCURSOR>& cursor) {
  // A file name overrides the setting; when both are empty the cursor becomes null.
  const char* name = file[0] != '\0' ? file : setting;
  if (name[0] == '\0') {
    cursor = nullptr;
  } else if (const platform::HCURSOR loaded = LoadCursorFile(name)) {
    cursor = loaded;
  }
}

}  // namespace

void LoadConfiguredCursors() {
  // Held for both reads so the file and setting names are read together with the cursors they set.
  std::lock_guard lock(SystemDataLock);
  LoadConfiguredCursor(theSystemData.NormalCursorFile, theSystemData.NormalCursorSetting, theSystemData.NormalCursor);
  LoadConfiguredCursor(theSystemData.SelectCursorFile, theSystemData.SelectCursorSetting, theSystemData.SelectCursor);
}

// Windows start as borderless popups that stay off the taskbar list of tool windows.
classWindow::classWindow() : style(platform::WS_POPUP), exStyle(platform::WS_EX_TOOLWINDOW) {}

classWindow::~classWindow() {
  // The native window goes first, on the UI thread, while the layers and child window it may still
  // use are alive.
  DestroyOnUiThread();
  layers.reset();
  childWindow.reset();
}

bool classWindow::Create() {
  if (!ValidSize(width, height)) return false;
  // An EDIT control is made as a child control and takes none of the screen set-up below.
  const bool control = className == "EDIT";
  if (!control) cursor = theSystemData.NormalCursor.load();
  if (x == kCentred || y == kCentred) {
    const platform::DisplayMode desktop = platform::GetDesktopMode();
    if (x == kCentred) x = CentredOnScreen(width, desktop.width);
    if (y == kCentred) y = CentredOnScreen(height, desktop.height);
  }
  // A copy of the title under its lock; shownTitle must outlive CreateWindow because spec only
  // points into it.
  const std::string shownTitle = Title();
  platform::WindowSpec spec;
  spec.title = shownTitle.c_str();
  spec.style = style;
  spec.exStyle = exStyle;
  spec.x = x;
  spec.y = y;
  spec.width = width;
  spec.height = height;
  // StaticWindowProc picks this pointer up on WM_NCCREATE to route messages to this object.
  spec.createParam = this;
  if (control) {
    // The control's own procedure until it is subclassed.
    spec.parent = parent;
    spec.className = "EDIT";
  } else {
    spec.procedure = &classWindow::StaticWindowProc;
  }
  const HWND created = platform::CreateWindow(spec);
  // On failure hwnd and destroyed stay as they were.
  if (!created) return false;
  if (control) {
    // Drawn by its parent's overlay: no screens of its own.
    destroyed = 0;
    hwnd = created;
    return true;
  }
  platform::SetClassCursor(created, cursor);
  platform::SetWindowIcon(created, LoadIconResource(kGameIconId));

  // The planes are built and filled outside ScreenLock, which is held only for the moves; the work
  // screen is left unfilled.
  ScreenPlane current;
  ScreenPlane next;
  ScreenPlane work;
  current.Create(width, height);
  current.Fill(kWhite);
  next.Create(width, height);
  next.Fill(kWhite);
  work.Create(width, height);
  {
    std::lock_guard lock(ScreenLock);
    currentScreen = std::move(current);
    newScreen = std::move(next);
    workScreen = std::move(work);
  }
  // Published last: updates and ticks look at it before they touch the screens. A window
  // made again after its earlier one went draws like the first.
  destroyed = 0;
  hwnd = created;
  return true;
}

bool classWindow::Destroy() {
  // hwnd is cleared only if the platform destroys the window; destroyed itself is set by the
  // WM_DESTROY handler.
  if (!platform::DestroyWindow(hwnd)) return false;
  hwnd = nullptr;
  return true;
}

void classWindow::CallOnUiThread(UINT message, bool (classWindow::*call)()) {
  // With an application window the request goes to it as a message carrying this in lParam;
  // without one the member runs right here on the calling thread.
  if (const HWND application = theSystemData.ApplicationWindow) {
    platform::SendMessage(application, message, 0, reinterpret_cast<LPARAM>(this));
  } else {
    (this->*call)();
  }
}

bool classWindow::CreateOnUiThread() {
  CallOnUiThread(MsgWindowCreate, &classWindow::Create);
  return true;
}

// Fails without a window; a null title is sent as an empty string, and the result is whether the
// handler stored it.
bool classWindow::SetTitle(const char* sjisTitle) {
  const HWND native = hwnd.load();
  if (native == nullptr) return false;
  return platform::SendMessage(native, kMsgSetTitle, 0, reinterpret_cast<LPARAM>(sjisTitle ? sjisTitle : "")) != 0;
}

std::string classWindow::Title() const {
  std::lock_guard lock(titleMutex_);
  return title;
}

bool classWindow::RunOnUiThread(const std::function<void()>& work) {
  const HWND native = hwnd.load();
  // Passes the address of the caller's function, which the kMsgRunOnUiThread handler calls before
  // returning 1.
  return native != nullptr && platform::SendMessage(native, kMsgRunOnUiThread, 0, reinterpret_cast<LPARAM>(&work)) != 0;
}

bool classWindow::MovePointerTo(platform::Point game) {
  // Stays false when there is no window, since the function is then never run.
  bool moved = false;
  RunOnUiThread([&] { moved = platform::WarpPointer(hwnd, game); });
  return moved;
}

platform::Point classWindow::PointerPosition() {
  // Without a window the result stays {0, 0}.
  platform::Point game{0, 0};
  RunOnUiThread([&] {
    platform::Point screen{0, 0};
    platform::GetCursorPos(&screen);
    game = ScreenPointToGame(this, screen);
  });
  return game;
}

bool classWindow::DestroyOnUiThread() {
  CallOnUiThread(MsgWindowDestroy, &classWindow::Destroy);
  return true;
}

LRESULT classWindow::StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages before WM_NCCREATE find no object and go to the default procedure.
  if (message == platform::WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const platform::CreateStruct*>(lParam);
    platform::SetWindowUserData(hwnd, creation->createParam);
  }
  auto* window = static_cast<classWindow*>(platform::GetWindowUserData(hwnd));
  if (!window) return platform::DefWindowProc(hwnd, message, wParam, lParam);
  return window->WindowProc(hwnd, message, wParam, lParam);
}

bool classWindow::SetFullScreen(bool on) {
  const HWND window = hwnd;
  // Full screen is kept only if the display mode and the window both switch; any failure, like a
  // request to turn it off, goes through LeaveFullScreen.
  if (on && DisplayModeFullScreen(window, width, height) &&
      platform::SetWindowFullScreen(window, true)) {
    style |= platform::WS_VISIBLE;
    platform::SetWindowVisible(window, true);
    theSystemData.FullScreen = 1;
  } else {
    LeaveFullScreen();
  }
  // The layers are invalidated so the next update composes the whole picture, and cursors are
  // reloaded after the mode change; the result is true either way.
  if (layers) layers->InvalidateAll();
  LoadConfiguredCursors();
  return true;
}

// The display's mode never really changes, so there is nothing to wait for, and the
// picture shows in a window on a desktop of any depth.
bool classWindow::LeaveFullScreen() {
  const HWND window = hwnd;
  if (!DisplayModeRestore(window) || !platform::SetWindowFullScreen(window, false)) {
    return false;
  }
  const platform::DisplayMode desktop = platform::GetDesktopMode();
  // Back in a window, it is recentred on the desktop.
  platform::MoveWindow(window, CentredOnScreen(width, desktop.width),
                       CentredOnScreen(height, desktop.height));
  platform::SetWindowVisible(window, true);
  theSystemData.FullScreen = 0;
  return true;
}

bool classWindow::SetVisible(bool on) {
  const HWND window = hwnd;
  if (!on) return platform::SetWindowVisible(window, false);
  if (!platform::SetWindowVisible(window, true)) return false;
  // A shown window is also brought to the front; hiding does not.
  platform::SetForegroundWindow(window);
  return true;
}

bool classWindow::IsSkipRequested() const {
  // Only a window marked skippable with 1 answers skip requests.
  if (skippable != 1) return false;
  if (theSystemData.KeyInSkip.AnyHeld() || theSystemData.SkipMode) return true;
  // In auto mode pending presses do not skip; a held skip key or skip mode still does.
  if (theSystemData.AutoMode) return false;
  return decide.Pending() || leftButton.Pending();
}

bool classWindow::TickLayers(uint32_t elapsedMs) {
  if (destroyed || !hwnd.load() || !layers) return false;
  const bool moved = layers->Tick(elapsedMs);
  // True when the layers moved or left something dirty, so the caller knows an update is needed.
  return moved || !IsRectEmpty(layers->Dirty());
}

void classWindow::PresentRect(const Rect* rect) {
  const HWND window = hwnd;
  if (destroyed || !window) return;
  // A rectangle empty along both axes presents nothing.
  if (rect && rect->right <= rect->left && rect->bottom <= rect->top) return;
  platform::Present(window, currentScreen.View(), rect);
}

bool classWindow::AddMessageHook(classWindowMessageHook* hook) {
  if (!hook) return false;
  std::lock_guard lock(hookMutex_);
  // A hook already registered is refused, so each hook is called at most once per message.
  for (const auto& slot : hooks) {
    if (slot == hook) return false;
  }
  for (auto& slot : hooks) {
    if (slot) continue;
    slot = hook;
    int32_t count = 0;
    // hookCount becomes one past the highest filled slot: with slots 0 and 2 filled it is 3, so
    // CallHooks walks slots 0 to 2.
    for (int i = 0; i < kMaxHooks; ++i) {
      if (hooks[i]) count = i + 1;
    }
    hookCount = count;
    return true;
  }
  return false;
}

void classWindow::RemoveMessageHook(classWindowMessageHook* hook) {
  if (!hook) return;
  // A running call may be waiting for the lock this thread holds.
  const bool mayWait = !ScreenLock.HeldByThisThread();
  if (!mayWait) std::fputs("window: message hook removed under ScreenLock; not waiting for its running call\n", stderr);
  uint32_t serial = 0;
  {
    std::unique_lock lock(hookMutex_);
    for (auto& slot : hooks) {
      if (slot != hook) continue;
      slot = nullptr;
      // Each removal gets a new serial; hookCount is left as it is, as CallHook skips empty slots.
      serial = ++hookRemovalSerial_;
    }
    if (mayWait) hookCallEnded_.wait(lock, [&] { return !HookCallRunningElsewhere(hook); });
  }
  const HWND window = hwnd;
  // The posted serial lets the window's thread learn of the removal after the slot is already
  // empty.
  if (serial != 0 && window) platform::PostMessage(window, MsgHookRemoved, serial, 0);
}

// Calls on this thread are further up its own stack and cannot end while it waits.
bool classWindow::HookCallRunningElsewhere(const classWindowMessageHook* hook) const {
  // Called with hookMutex_ held, from the wait in RemoveMessageHook.
  const std::thread::id self = std::this_thread::get_id();
  for (const RunningHookCall& call : runningHookCalls_) {
    if (call.hook == hook && call.thread != self) return true;
  }
  return false;
}

void classWindow::RemoveAllHooks() {
  for (auto& slot : hooks) {
    // Each hook goes through RemoveMessageHook, so every running call elsewhere is waited for in
    // turn.
    if (classWindowMessageHook* hook = slot) RemoveMessageHook(hook);
  }
}

void classWindow::CallHook(int slot, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::thread::id self = std::this_thread::get_id();
  classWindowMessageHook* hook = nullptr;
  {
    std::lock_guard lock(hookMutex_);
    hook = hooks[slot];
    if (!hook) return;
    // The call is recorded before the lock is dropped, so a remover that empties the slot next
    // still sees it running and waits.
    runningHookCalls_.push_back({hook, self});
  }
  // Called outside the lock so the hook may add or remove hooks itself.
  hook->OnMessage(window, message, wParam, lParam);
  {
    std::lock_guard lock(hookMutex_);
    for (auto it = runningHookCalls_.begin(); it != runningHookCalls_.end(); ++it) {
      // Only one entry is erased, so nested calls of the same hook on this thread each keep their
      // own record.
      if (it->hook == hook && it->thread == self) {
        runningHookCalls_.erase(it);
        break;
      }
    }
  }
  hookCallEnded_.notify_all();
}

void classWindow::CallHooks(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The count is read once; hooks added beyond it during the walk wait for the next message.
  const int32_t count = hookCount;
  for (int slot = 0; slot < count; ++slot) CallHook(slot, window, message, wParam, lParam);
}

// Every message passed to hooks still gets the default handling afterwards.
LRESULT classWindow::PassToHooks(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CallHooks(window, message, wParam, lParam);
  return platform::DefWindowProc(window, message, wParam, lParam);
}

bool classWindow::AnyHookBusy() {
  std::lock_guard lock(hookMutex_);
  for (const auto& slot : hooks) {
    // True while any registered hook reports kBusy.
    if (const classWindowMessageHook* hook = slot.load(); hook && hook->state == classWindowMessageHook::kBusy) {
      return true;
    }
  }
  return false;
}

// Counted before the walk: a wait that hooks too late to be walked still sees the count.
void classWindow::EndRunningWaits(HWND window) {
  ++runningWaitsEnded_;
  // Hooks see a WM_DESTROY with zero parameters, which ends their waits; the skip key uses this as
  // well.
  CallHooks(window, platform::WM_DESTROY, 0, 0);
}

bool classWindow::UpdateScreen() {
  const HWND window = hwnd;
  if (destroyed || !window || !layers) return false;
  // In 3D mode the frame thread draws the whole scene every cycle.
  if (Direct3DMode()) return true;
  if (transitionRunning || updatesPaused) return false;
  // Another thread's update already in progress counts as done; updateRunning is cleared only
  // after presenting.
  if (updateRunning.exchange(true)) return true;

  const Rect rect = ClipRect(layers->Dirty(), currentScreen.width, currentScreen.height);
  // The dirty area is cleared before composing, so anything marked dirty during the compose waits
  // for the next update.
  layers->ClearDirty();
  if (!IsRectEmpty(rect)) {
    // Particles are left out of the composition while TransitionMode is -1 and an effect is on.
    const bool skipParticles = theSystemData.TransitionMode == -1 && layers->ParticleEffectOn();
    layers->Compose(currentScreen, rect, skipParticles ? kComposeSkipParticles : 0);
    // With VSync on, presenting waits for the vertical blank to avoid tearing.
    if (theSystemData.VSync) platform::WaitVerticalBlank(window);
    PresentRect(&rect);
  }
  updateRunning = false;
  return true;
}

bool classWindow::UpdateScreenLocked() {
  // Callers that do not already hold ScreenLock come here, so the screens do not change under the
  // compose.
  std::lock_guard lock(ScreenLock);
  return UpdateScreen();
}

// The releases that come while the window lacks the keyboard never reach it, so a
// key or button left down would swallow its next press.
void classWindow::ReleaseAllPresses() {
  for (PressCounter* counter : {&decide, &windowErase, &leftButton, &rightButton, &middleButton}) {
    counter->down = 0;
  }
}

LRESULT classWindow::OnKeyDown(HWND window, WPARAM key, LPARAM lParam) {
  if (!IsKeyRepeat(lParam)) {
    const auto code = static_cast<uint32_t>(key);
    if (theSystemData.DecideKeys.Contains(code)) PressKey(decide);
    if (theSystemData.WindowEraseKeys.Contains(code)) PressKey(windowErase);
    if (theSystemData.SkipKeys.Contains(code)) {
      // The skip key toggles skip mode, then ends running waits so they see the change at once.
      theSystemData.SkipMode = theSystemData.SkipMode ? 0 : 1;
      EndRunningWaits(window);
    }
  }
  // Repeats are not counted, but hooks still receive them.
  return PassToHooks(window, platform::WM_KEYDOWN, key, lParam);
}

LRESULT classWindow::OnKeyUp(HWND window, WPARAM key, LPARAM lParam) {
  const auto code = static_cast<uint32_t>(key);
  // Only decide and window-erase keys have a held state to clear; the skip key has none.
  if (theSystemData.DecideKeys.Contains(code)) decide.down = 0;
  if (theSystemData.WindowEraseKeys.Contains(code)) windowErase.down = 0;
  return PassToHooks(window, platform::WM_KEYUP, key, lParam);
}

// The click that closed the menu must not reach the game.
LRESULT classWindow::OnExitMenuLoop(HWND window, WPARAM wParam, LPARAM lParam) {
  platform::MSG click;
  // Removes the first pending mouse message, from move to middle double-click, leaving later ones
  // queued.
  platform::PeekMessage(&click, window, platform::WM_MOUSEMOVE, platform::WM_MBUTTONDBLCLK,
                        platform::PM_REMOVE);
  popupMenuOpen = 0;
  // The menu covered the picture, so everything is invalidated and redrawn at once.
  if (layers) layers->InvalidateAll();
  UpdateScreenLocked();
  return PassToHooks(window, platform::WM_EXITMENULOOP, wParam, lParam);
}

LRESULT classWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace platform;
  switch (message) {
    case WM_DESTROY:
      // Waits end and hooks are removed before destroyed is set, so they never see a window marked
      // gone while they still run.
      EndRunningWaits(window);
      RemoveAllHooks();
      destroyed = 1;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_MOVE:
      x = XFromLParam(lParam);
      y = YFromLParam(lParam);
      return 0;
    case WM_PAINT:
      // While updates are paused, painting is left to the hooks and the default procedure.
      if (updatesPaused) break;
      PaintWindow(window);
      return 0;
    case WM_ACTIVATE:
      // The low word of wParam holds the activation state; losing activation releases every press.
      if ((wParam & 0xFFFF) == WA_INACTIVE) ReleaseAllPresses();
      break;
    case WM_CONTEXTMENU:
      // Only the menu key's form (-1); the menu opens where the pointer is.
      if (lParam != -1) return 0;
      if (const HMENU menu = popupMenu.load()) {
        platform::Point at{0, 0};
        platform::GetCursorPos(&at);
        platform::TrackPopupMenu(menu, 0, at.x, at.y, window);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      return OnKeyDown(window, wParam, lParam);
    case WM_KEYUP:
      return OnKeyUp(window, wParam, lParam);
    case WM_LBUTTONDOWN:
      // Button-downs are counted and still passed to the hooks below.
      PressButton(leftButton);
      break;
    case WM_MBUTTONDOWN:
      PressButton(middleButton);
      break;
    case WM_RBUTTONDOWN:
      PressButton(rightButton);
      // The click opens the menu and goes to no hook.
      if (const HMENU menu = popupMenu.load()) {
        platform::Point at{XFromLParam(lParam), YFromLParam(lParam)};
        platform::ClientToScreen(window, &at);
        platform::TrackPopupMenu(menu, 0, at.x, at.y, window);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      leftButton.down = 0;
      break;
    case WM_RBUTTONUP:
      rightButton.down = 0;
      break;
    case WM_MBUTTONUP:
      middleButton.down = 0;
      break;
    case WM_MOUSEWHEEL:
      // Whole notches only: a delta of 240 adds 2, while anything short of WHEEL_DELTA adds 0.
      wheelNotches += WheelDeltaFromWParam(wParam) / WHEEL_DELTA;
      break;
    case WM_ENTERMENULOOP:
      // Only a wParam of 1 marks the popup menu as open.
      if (wParam == 1) popupMenuOpen = 1;
      break;
    case WM_EXITMENULOOP:
      return OnExitMenuLoop(window, wParam, lParam);
    case MsgMovieSystemInit:
      theWindowMovieSystem.init();
      break;
    case MsgMovieSystemRelease:
      theWindowMovieSystem.release(static_cast<uint32_t>(wParam));
      break;
    case MsgAskOkCancel:
      return AskPlayer(window, wParam, lParam, MB_OKCANCEL) == IDOK ? 1 : 0;
    case MsgCursorShow:
      cursorHidden = 0;
      ShowPointer(true);
      return 0;
    case MsgCursorHide:
      cursorHidden = 1;
      ShowPointer(false);
      return 0;
    case MsgSaveFileDialog: {
      auto* request = reinterpret_cast<SaveFileName*>(wParam);
      // A null request or a cancelled dialog returns 0.
      return request != nullptr && GetSaveFileName(*request) ? 1 : 0;
    }
    case WM_SETICON: {
      // The previous icon is returned, the same value the default handling of this message would
      // give.
      const HICON previous = GetWindowIcon(window);
      SetWindowIcon(window, reinterpret_cast<HICON>(lParam));
      return reinterpret_cast<LRESULT>(previous);
    }
    case MsgNotice:
      AskPlayer(window, wParam, lParam, MB_OK);
      return 1;
    case MsgAskYesNo:
      return AskPlayer(window, wParam, lParam, MB_YESNO) == IDYES ? 1 : 0;
    case kMsgSetTitle: {
      const auto* text = reinterpret_cast<const char*>(lParam);
      {
        std::lock_guard lock(titleMutex_);
        // Stored under titleMutex_ before the native title changes, so Title() never lags behind
        // what is shown.
        title = text;
      }
      return SetWindowTitle(window, text) ? 1 : 0;
    }
    case kMsgRunOnUiThread:
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return 1;
    default:
      break;
  }
  return PassToHooks(window, message, wParam, lParam);
}

// The window layer already maps every pointer message into the game picture, the same
// way in a window and in full screen, so client points are game points.
Point ClientPointToGame(classWindow*, int32_t x, int32_t y) { return {x, y}; }

Point ScreenPointToGame(classWindow* window, Point point) {
  // A null window leaves the point in screen coordinates.
  if (window) platform::ScreenToClient(window->hwnd, &point);
  return point;
}
