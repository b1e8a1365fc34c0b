#pragma once

// Windows with a window procedure. Every call here belongs to the UI thread, the
// thread that first uses the window layer, except Present, WaitVerticalBlank and
// IsWindow, which any thread may call. Client coordinates are game coordinates: a
// window keeps the size it was created with as its game size, and whatever size it
// is shown at, the picture is scaled into it with its aspect kept, between black bars.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/presenter.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

struct SDL_Renderer;
struct SDL_Window;

namespace platform {

using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// The largest game width or height a window takes.
constexpr int kMaxWindowSide = 8192;

struct WindowSpec {
  const char* title = "";  // Shift-JIS
  uint32_t style = WS_POPUP;
  uint32_t exStyle = 0;
  int x = 0;  // screen position of the window
  int y = 0;
  int width = 640;  // client size, which is also the game size
  int height = 480;
  // No on-screen window at all: only a target for messages, of any size.
  bool messageOnly = false;
  // With a parent: a child control at (x, y) of the parent's game area, drawn by the
  // parent's overlay, with no window of its own. "EDIT" makes an edit control
  // (platform/ui/edit_control.h), whose procedure is the control's unless one is given.
  HWND parent = nullptr;
  const char* className = "";
  WindowProcedure procedure;
  void* createParam = nullptr;
};

// What WM_NCCREATE and WM_CREATE carry in lParam.
struct CreateStruct {
  void* createParam;
  const WindowSpec* spec;
};

// Sends WM_NCCREATE (0 refuses the window) and WM_CREATE (-1 refuses it) before it
// returns. Null when the window could not be made: a size of 0, below 0 or above
// kMaxWindowSide, no display, or a refusal.
HWND CreateWindow(const WindowSpec& spec);

// Sends WM_DESTROY, then the window is gone: its timers and queued messages go with it,
// sends waiting for it get 0, and the handle stays safe to pass (calls fail).
bool DestroyWindow(HWND window);
// Any thread.
bool IsWindow(HWND window);

// Destroys the window on WM_CLOSE and paints it on WM_PAINT; 1 for WM_NCCREATE, else 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Calls the window's procedure at once; 0 for a gone window.
LRESULT CallWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Subclassing: the procedure in use, and a new one in its place (the old one returned).
WindowProcedure GetWindowProcedure(HWND window);
WindowProcedure SetWindowProcedure(HWND window, WindowProcedure procedure);

// The keyboard focus among child controls: WM_KILLFOCUS goes to the child that loses it
// and WM_SETFOCUS to the one that gains it, at once. A top-level window takes it from
// every child. Returns the child that had it (null: none).
HWND SetFocus(HWND window);
HWND GetFocus();

// The window's user data, where a procedure keeps its object.
void SetWindowUserData(HWND window, void* data);
void* GetWindowUserData(HWND window);

bool SetWindowTitle(HWND window, const char* sjisTitle);
// Shift-JIS, as last set.
std::string GetWindowTitle(HWND window);

bool SetWindowVisible(HWND window, bool visible);
bool IsWindowVisible(HWND window);
bool SetForegroundWindow(HWND window);
bool MinimizeWindow(HWND window);
// A window whose place, size or full-screen state changed, by these calls or by the
// desktop, is sent WM_WINDOWPOSCHANGED (lParam 0: it asks for its rectangle), once a
// change.
bool MoveWindow(HWND window, int x, int y);
bool MoveWindow(HWND window, int x, int y, int width, int height);
// The window's screen position and its size on the screen.
Rect GetWindowScreenRect(HWND window);

// On: the desktop's own full-screen state, the window over the whole display and the
// picture scaled and centred in it (asked again when the desktop took the window out of
// it). Off: back to the size and position it had.
bool SetWindowFullScreen(HWND window, bool on);
bool IsWindowFullScreen(HWND window);

// Game point to screen point and back, through the picture's scale and bars.
bool ClientToScreen(HWND window, Point* point);
bool ScreenToClient(HWND window, Point* point);
// The pointer's screen position as last seen over one of the windows.
bool GetCursorPos(Point* point);

// Queues a WM_PAINT for the window, once however often it is asked.
bool InvalidateWindow(HWND window);
// Draws the latest picture and the overlay now.
bool PaintWindow(HWND window);

// The pointer is shown while the count is 0 or more; returns the new count.
int ShowCursor(bool show);

// Any thread, never waits for the UI thread: copies the rectangle (null: the whole
// picture) of the frame into the window's front buffer and has the UI thread draw it.
bool Present(HWND window, const FrameView& frame, const Rect* rect);
// Any thread, as Present: fill writes the whole front buffer in place (Presenter::Draw).
bool PresentDrawn(HWND window, const Presenter::Fill& fill);

// Any thread: returns once the UI thread has drawn every frame presented before the
// call, or after one refresh of the display at most. With vsync the drawing keeps step
// with the display, so a thread that waits before each present does too.
void WaitVerticalBlank(HWND window);
bool SetVSync(HWND window, bool on);

// Drawn after the picture, each time the window is drawn; picture is where the picture
// went, in output pixels.
using WindowOverlay = std::function<void(SDL_Renderer* renderer, const Rect& picture)>;
bool SetWindowOverlay(HWND window, WindowOverlay overlay);

// The front buffer, top-down, game size; empty for a gone or message-only window.
std::vector<uint32_t> PresentedPixels(HWND window);
// Draws the window and reads back what was drawn, top-down 0x00RRGGBB, with its size.
struct WindowPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
WindowPixels ReadWindowPixels(HWND window);

// The SDL window behind a window; null off the UI thread, for a gone or message-only
// window.
SDL_Window* SdlWindowOf(HWND window);

}  // namespace platform
