#pragma once

// What the window, queue and input code share; not for use outside platform/ui.

#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/event_injection.h"
#include "platform/ui/icon.h"
#include "platform/ui/presenter.h"
#include "platform/ui/window.h"

namespace platform {

class OverlayItem;

namespace ui {
struct OverlayState;
class EditControl;
}  // namespace ui

// Never freed: a destroyed window stays as a husk, so that a handle another thread still
// holds is always safe to look up, post to or present to.
struct Window {
  bool messageOnly = false;
  int gameWidth = 0;
  int gameHeight = 0;
  uint32_t refreshMs = 17;  // one refresh of the display the window was made on
  std::atomic<bool> alive{false};
  std::atomic<bool> paintPending{false};
  // Set before the window is registered and never replaced: other threads present here.
  std::unique_ptr<Presenter> presenter;

  // UI thread only.
  bool destroying = false;
  bool fullScreen = false;
  // Where the window was before full screen.
  Rect windowedRect{0, 0, 0, 0};
  WindowProcedure procedure;
  void* userData = nullptr;
  std::string title;
  WindowOverlay overlay;
  Icon* icon = nullptr;
  SDL_Window* sdl = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  uint32_t sdlId = 0;
  int wheelRemainder = 0;  // in 1/120 notches
  // The ImGui drawn over the picture; null until something is put there.
  ui::OverlayState* overlayState = nullptr;
  // The rectangle and full-screen state the procedure was last told of.
  Rect placement{0, 0, 0, 0};
  bool placementFullScreen = false;
  // While RunModal runs: the panel that takes the window's input, and the panels it
  // was shown over (a message box over a menu or a dialog), innermost last.
  OverlayItem* modal = nullptr;
  std::vector<OverlayItem*> modalsBelow;
  // Message boxes shown over the window now: its close box does nothing meanwhile.
  int boxesOver = 0;

  // A child control has no SDL window of its own: it lies at rect, in its parent's game
  // coordinates, and is drawn by the parent's overlay.
  Window* parent = nullptr;
  std::vector<Window*> children;
  Rect rect{0, 0, 0, 0};
  ui::EditControl* edit = nullptr;  // the control's state, for the class "EDIT"
};

namespace ui {

// Brings SDL up once, on the calling thread, which becomes the UI thread. False when
// no video is available (messages still work).
bool Start();
bool OnUiThread();
bool OffscreenDriver();
// Whether SDL's software renderer draws a window better than the accelerated renderer
// made for it under this video driver, which draws through the OpenGL of that name
// (null when it is no OpenGL renderer).
bool SoftwareRendererServesBetter(const char* videoDriver, const char* glRenderer);
// Any thread: makes a waiting UI thread look at its queue and presenters.
void Wake();
// Once, when SDL's events start: what the message loop sleeps on where SDL itself
// cannot sleep until an event comes (the offscreen driver).
void StartLoopWake();
// Any thread, and signal handlers: wakes the loop sleeping there. Wake calls it.
void WakeWaitingLoop();
// Whether the event is one that Wake pushed; seeing it lets the next Wake push again.
bool IsWakeEvent(const SDL_Event& event);

// Any thread; null for a gone window.
Window* Live(HWND window);
// Null too for a window with nothing on screen (message-only, or no video).
Window* OnScreen(HWND window);
std::vector<Window*> LiveWindows();
Window* WindowOfSdlId(uint32_t id);

// UI thread.
void DrawWindow(Window& window, WindowPixels* readBack);
void DrawPresentedWindows();
// A point in window pixels to the game point it shows, and back.
Point WindowPointToGame(Window& window, int x, int y);
Point GamePointToWindow(Window& window, Point game);
Point WindowScreenPosition(Window& window);

// Sent by ReadShownFrame to the UI thread, lParam the PresentedFrame to fill; taken
// before the window's procedure.
constexpr UINT WM_READSHOWNFRAME = 0x03F3;
// UI thread: draws the window and keeps the picture's part of it at the game size.
void ReadShownFrameHere(Window& window, PresentedFrame& frame);

// Frees the window's ImGui context (before its renderer goes).
void CloseOverlay(Window& window);

// The child control of the window that has the keyboard focus; null when none has.
Window* FocusedChildOf(const Window& window);
// The child of the window under the game point, null when none.
Window* ChildAt(const Window& window, Point game);

// Input for a window's modal panel: given to its overlay, which runs a frame for it.
// False when the window has no panel.
bool FeedModalKey(Window& window, int virtualKey, bool down);
// A held key's repeat, which ImGui would not take for a press.
bool FeedModalKeyRepeat(Window& window, int virtualKey);
bool FeedModalPointer(Window& window, int x, int y, int button, bool down);
bool FeedModalText(Window& window, const char* utf8);
// Notches, positive away from the player.
bool FeedModalWheel(Window& window, float notches);

// The window's place and size on the screen.
Rect ScreenRectOf(Window& window);
// Sends WM_WINDOWPOSCHANGED when the window's rectangle or full-screen state differs from
// what its procedure was last told (at first, what it was created with).
void NotePlacement(Window& window);

// Turns one SDL event into window messages (UI thread).
void TranslateEvent(const SDL_Event& event);
// The pointer's last screen position seen by TranslateEvent.
Point LastCursorPosition();
// The pointer was put at the window point: GetCursorPos tells it at once, not only once
// the desktop reports the move (which some never do).
void NotePointerWarped(Window& window, int x, int y);

// Answers the window's waiting sends with 0 and drops its queued messages and timers.
void ForgetWindow(HWND window);
// Before the window goes: it is no box's parent any more, and the boxes other threads
// show over it are closed.
void CloseMessageBoxesOver(SDL_Window* window);

}  // namespace ui
}  // namespace platform
