#pragma once

// The engine's window: its native window, the screens the layers are composed into,
// the player's presses counted for the game thread, and up to 16 message hooks.
// Windows are made and destroyed on the UI thread; an object that lives on the game
// thread has the application window do it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "graphics/screen_plane.h"
#include "platform/core/sync.h"
#include "platform/ui/cursor_handle.h"
#include "platform/ui/menu.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

// Leaves out the particle layers.
constexpr uint32_t kComposeSkipParticles = 2;

// What a window needs of the layers drawn into it. The dirty rectangle is written
// without ScreenLock; Tick and Compose run under it.
class WindowLayers {
 public:
  virtual ~WindowLayers() = default;
  // The area to redraw: empty for nothing, (0, 0, 9999, 9999) for everything.
  virtual platform::Rect Dirty() = 0;
  virtual void ClearDirty() = 0;
  virtual void InvalidateAll() = 0;
  // Advances every animation; true when something moved.
  virtual bool Tick(uint32_t elapsedMs) = 0;
  // Draws the scene over the clip of target on opaque black, as the device's frames are:
  // a layer that is not opaque must not blend with the frame before, which would run its
  // fade ahead. The rest of target stays.
  virtual bool Compose(ScreenPlane& target, const platform::Rect& clip, uint32_t flags) = 0;
  virtual bool ParticleEffectOn() = 0;
};

// Called on the UI thread for every message of the window it is hooked into.
class classWindowMessageHook {
 public:
  static constexpr int32_t kBusy = 1;

  virtual ~classWindowMessageHook() = default;
  // The result is not used by the window.
  virtual bool OnMessage(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                         platform::LPARAM lParam) = 0;

  // kBusy while the hook must not be disturbed, for example by a full-screen switch.
  std::atomic<int32_t> state{0};
};

// down and presses are written by the UI thread; acknowledged only by the game thread,
// which compares it with presses to see whether a press came since it last looked.
struct PressCounter {
  std::atomic<uint8_t> down{0};
  std::atomic<uint32_t> presses{0};
  std::atomic<uint32_t> acknowledged{0};

  // A press came since the game thread last took them.
  bool Pending() const { return presses != acknowledged; }
  // Game thread: the presses so far count as seen.
  void Take() { acknowledged = presses.load(); }
};

// Loads NormalCursor from NormalCursorFile, or from NormalCursorSetting while no file is
// named, and SelectCursor likewise. A name that loads nothing keeps the cursor there
// was; with neither name the cursor is the system's (null). Any thread; the names are
// read under SystemDataLock.
void LoadConfiguredCursors();

class classWindow {
 public:
  static constexpr int kMaxHooks = 16;
  // x and y until Create places the window in the middle of the screen.
  static constexpr int32_t kCentred = INT32_MIN;

  classWindow();
  // Destroys the native window through the application window.
  virtual ~classWindow();
  classWindow(const classWindow&) = delete;
  classWindow& operator=(const classWindow&) = delete;

  virtual platform::LRESULT WindowProc(platform::HWND hwnd, platform::UINT message,
                                       platform::WPARAM wParam, platform::LPARAM lParam);
  // UI thread. False, with nothing made, for a size of 0, below 0 or above
  // platform::kMaxWindowSide, or when no native window could be made.
  virtual bool Create();
  virtual bool Destroy();

  // Any thread: has the application window call Create or Destroy. Before the
  // application window exists they are called here, which only works on the UI thread.
  bool CreateOnUiThread();
  bool DestroyOnUiThread();

  // The procedure of every native window of this class: the object comes in with
  // WM_NCCREATE and is kept in the window's user data.
  static platform::LRESULT StaticWindowProc(platform::HWND hwnd, platform::UINT message,
                                            platform::WPARAM wParam, platform::LPARAM lParam);

  // UI thread.
  bool SetFullScreen(bool on);
  bool SetVisible(bool on);

  // Any thread: the UI thread keeps the Shift-JIS title, which the saves read, and
  // shows it. False when the native window does not exist (yet or any more).
  bool SetTitle(const char* sjisTitle);
  // Shift-JIS, as last set.
  std::string Title() const;

  // Any thread, through the UI thread. Moves the pointer to the game point
  // (platform::WarpPointer: only while the window has the keyboard focus); false when
  // it did not move.
  bool MovePointerTo(platform::Point game);
  // The pointer's last screen position in game coordinates (ScreenPointToGame), not
  // held to the picture; {0, 0} while the window does not exist.
  platform::Point PointerPosition();

  bool IsSkipRequested() const;
  // Frame thread, under ScreenLock. False before the native window exists and after it
  // was destroyed.
  bool TickLayers(uint32_t elapsedMs);
  // Any thread: shows that part (null: all) of currentScreen.
  void PresentRect(const platform::Rect* rect);

  // Game thread. False for a hook already in a slot and when all 16 are taken.
  bool AddMessageHook(classWindowMessageHook* hook);
  // Returns once no call of the hook runs on another thread, so the hook may be freed;
  // a hook may remove itself from within OnMessage. Never with ScreenLock held: the
  // running call may be waiting for it, so then the slot is emptied without waiting and
  // the mistake is written to standard error. Posts MsgHookRemoved when the hook was in
  // a slot.
  void RemoveMessageHook(classWindowMessageHook* hook);
  // The serial that the latest MsgHookRemoved of this window carried; 0 before any. A
  // hook that keeps it when it is added can tell the notices of later removals.
  uint32_t HookRemovalSerial() const { return hookRemovalSerial_.load(); }
  // How often the running waits were ended so far (a mode or request changed). A wait
  // that read it before deciding and finds it changed once hooked missed that end.
  uint32_t RunningWaitsEnded() const { return runningWaitsEnded_.load(); }

  // Composes the dirty part of the layers and shows it. False when the window does not
  // exist (yet or any more) and while transitionRunning or updatesPaused is set; true
  // at once, leaving the dirty rectangle, while another update runs anywhere.
  bool UpdateScreen();
  bool UpdateScreenLocked();

  std::atomic<platform::HWND> hwnd{nullptr};
  platform::HMENU menu = nullptr;  // none in this system
  // Shown on right click and with the menu key; the game thread may detach it while the
  // UI thread shows it.
  std::atomic<platform::HMENU> popupMenu{nullptr};
  uint32_t style;
  uint32_t exStyle;
  int32_t height = 480;
  int32_t width = 640;
  // Updated on WM_MOVE.
  int32_t x = kCentred;
  int32_t y = kCentred;
  platform::HWND parent = nullptr;
  std::string className = "QuonWindowClass";
  // Shift-JIS. The UI thread writes it once the window exists; read it through Title.
  std::string title;
  // The drawing freeze: UpdateScreen does nothing while it is set.
  std::atomic<uint8_t> transitionRunning{0};
  std::atomic<uint8_t> popupMenuOpen{0};
  std::atomic<platform::HCURSOR> cursor{nullptr};
  // Key and click presses may cut waits short.
  std::atomic<uint8_t> skippable{0};
  std::unique_ptr<classWindow> childWindow;
  std::atomic<uint8_t> cursorHidden{0};
  // Width x height once created: the picture on screen, which each software update
  // composes its dirty area into, and two work pictures.
  ScreenPlane currentScreen;
  ScreenPlane newScreen;
  ScreenPlane workScreen;
  std::unique_ptr<WindowLayers> layers;
  std::atomic<classWindowMessageHook*> hooks[kMaxHooks] = {};
  // One more than the highest slot that held a hook when last counted; dispatch stops there.
  std::atomic<int32_t> hookCount{0};
  PressCounter decide;
  PressCounter windowErase;
  PressCounter leftButton;
  PressCounter rightButton;
  PressCounter middleButton;
  // Positive away from the user.
  std::atomic<int32_t> wheelNotches{0};
  // No composing, painting or frame tick (a movie plays).
  std::atomic<uint8_t> updatesPaused{0};
  // WM_DESTROY has been seen.
  std::atomic<uint8_t> destroyed{0};

 protected:
  // Every hook's OnMessage, then the default handling.
  platform::LRESULT PassToHooks(platform::HWND hwnd, platform::UINT message,
                                platform::WPARAM wParam, platform::LPARAM lParam);
  // Gives every hook WM_DESTROY, which ends the running waits so that they look at
  // the modes and requests again.
  void EndRunningWaits(platform::HWND hwnd);
  // A hook must not be disturbed (a movie plays): no full-screen switch.
  bool AnyHookBusy();

 private:
  struct RunningHookCall {
    classWindowMessageHook* hook;
    std::thread::id thread;
  };

  // Sends the application window `message`, which makes it run `call` on this window;
  // runs it here while there is no application window.
  void CallOnUiThread(platform::UINT message, bool (classWindow::*call)());
  // Runs the work on the UI thread before it returns; false, with nothing run, while the
  // native window does not exist.
  bool RunOnUiThread(const std::function<void()>& work);
  void CallHooks(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                 platform::LPARAM lParam);
  void CallHook(int slot, platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                platform::LPARAM lParam);
  bool HookCallRunningElsewhere(const classWindowMessageHook* hook) const;
  void RemoveAllHooks();
  platform::LRESULT OnKeyDown(platform::HWND hwnd, platform::WPARAM key, platform::LPARAM lParam);
  platform::LRESULT OnKeyUp(platform::HWND hwnd, platform::WPARAM key, platform::LPARAM lParam);
  platform::LRESULT OnExitMenuLoop(platform::HWND hwnd, platform::WPARAM wParam,
                                   platform::LPARAM lParam);
  void ReleaseAllPresses();
  bool LeaveFullScreen();

  // The message by which SetTitle reaches the UI thread; lParam the Shift-JIS title.
  static constexpr platform::UINT kMsgSetTitle = 0x000C;
  // Work that must run on the UI thread; lParam a std::function<void()>. Handled here,
  // never passed to the hooks. The last number of the application range, which the
  // engine's own messages (from 0x8001) never reach.
  static constexpr platform::UINT kMsgRunOnUiThread = platform::WM_APP + 0x3FFF;

  // Guards title, which the UI thread writes while other threads read it.
  mutable std::mutex titleMutex_;
  // Guards the slots against a removal racing a dispatch, and the list of running calls.
  std::mutex hookMutex_;
  std::condition_variable hookCallEnded_;
  std::vector<RunningHookCall> runningHookCalls_;
  std::atomic<uint32_t> hookRemovalSerial_{0};
  std::atomic<uint32_t> runningWaitsEnded_{0};
};

// The movie player's set-up and release (sound/movie.h), which every window carries out
// for MsgMovieSystemInit and MsgMovieSystemRelease; bound where the globals are defined.
struct WindowMovieSystem {
  bool (*init)();
  bool (*release)(uint32_t serial);
};
extern const WindowMovieSystem theWindowMovieSystem;

// The game window, theMainWindow, as the engine under the application knows it: the
// window the scene is drawn into and the player's input is counted in.
extern classWindow& theGameWindow;

// Client and screen points of the window to game points, through the one mapping of the
// picture into the window that every render mode and full screen share.
platform::Point ClientPointToGame(classWindow* window, int32_t x, int32_t y);
platform::Point ScreenPointToGame(classWindow* window, platform::Point point);
