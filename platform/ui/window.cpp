/*
 * Keeps every window as a heap record in a locked registry and treats an HWND as a pointer into
 * it. Live accepts a handle only when the registry holds it and it is still alive; a destroyed
 * window stays behind as a husk rather than being freed. A top-level window gets an SDL window,
 * renderer, streaming texture and Presenter. A child is only a rectangle in its parent's game
 * pixels, with an edit control when its class is EDIT. Creation, destruction, focus and the SDL
 * calls run on the UI thread that Start records. Frames reach a window's Presenter through
 * Present, which checks only liveness, and Wake brings the UI loop round to draw them.
 */
#include "platform/ui/window.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "platform/core/codepage.h"
#include "platform/ui/cursor.h"
#include "platform/ui/edit_control_internal.h"
#include "platform/ui/message_box_internal.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/text_input.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

// The mutex guards the set because Live and LiveWindows can be called from any thread.
struct Registry {
  std::mutex mutex;
  std::unordered_set<Window*> windows;  // every window ever made, husks included
};

// Never destroyed, so that husks stay reachable to the end.
Registry& Windows() {
  static Registry* registry = new Registry;
  return *registry;
}

// Start sets uiThread to the first caller's thread. A wakeEventType of 0 means no SDL event type
// could be registered. wakePending keeps at most one wake event queued until IsWakeEvent sees it.
std::once_flag started;
bool videoAvailable = false;
std::atomic<std::thread::id> uiThread{};
std::atomic<uint32_t> wakeEventType{0};
std::atomic<bool> wakePending{false};
// UI thread: the child control that has the keyboard focus.
Window* focusedChild = nullptr;

// alive is set under the lock, so a Live on another thread never sees the window in the set but
// not yet alive.
void Register(Window* window) {
  std::lock_guard lock(Windows().mutex);
  window->alive = true;
  Windows().windows.insert(window);
}

// The texture goes before its renderer, and the renderer before the SDL window; message boxes over
// the window close before it does. The pointers are nulled, so a second call does nothing and
// OnScreen then rejects the window.
void ReleaseSdl(Window& window) {
  ui::CloseOverlay(window);
  if (window.texture) SDL_DestroyTexture(window.texture);
  if (window.renderer) SDL_DestroyRenderer(window.renderer);
  if (window.sdl) {
    ui::CloseMessageBoxesOver(window.sdl);
    SDL_DestroyWindow(window.sdl);
  }
  window.texture = nullptr;
  window.renderer = nullptr;
  window.sdl = nullptr;
}

// Clearing focusedChild keeps GetFocus and FocusedChildOf from returning a detached child. The
// edit control is owned here and deleted with it.
void DetachChild(Window& window) {
  if (focusedChild == &window) focusedChild = nullptr;
  delete window.edit;
  window.edit = nullptr;
  std::erase(window.parent->children, &window);
  window.parent = nullptr;
}

// Ends the window without telling its procedure.
void TearDown(Window& window) {
  // Only the flag and the SDL objects go; the Window record itself stays in the registry, so a
  // stale handle fails Live instead of touching freed memory.
  if (window.parent) DetachChild(window);
  window.alive = false;
  ui::ForgetWindow(&window);
  if (window.presenter) window.presenter->Close();
  ReleaseSdl(window);
}

// Both sides must be between 1 and kMaxWindowSide.
bool ValidGameSize(const WindowSpec& spec) {
  return spec.width > 0 && spec.height > 0 && spec.width <= kMaxWindowSide &&
         spec.height <= kMaxWindowSide;
}

// This rounds the frame time up. At 144 Hz it gives (1000 + 143) / 144 = 7 ms. An unknown or
// failing rate gives 17.
uint32_t RefreshMsOf(SDL_Window* sdl) {
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(sdl, &mode) != 0 || mode.refresh_rate <= 0) return 17;
  return static_cast<uint32_t>((1000 + mode.refresh_rate - 1) / mode.refresh_rate);
}

constexpr unsigned kGlRendererName = 0x1F01;  // GL_RENDERER

// The name of the OpenGL the renderer draws through; null when it draws otherwise. Its
// context is the current one once it is made.
const char* GlRendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  // Only renderers whose SDL name starts with "opengl" are asked, which includes names that go on
  // past those six letters.
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return nullptr;
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  // glGetString is usable only with a GL context current, so without one the name is not asked
  // for.
  if (!getString || !SDL_GL_GetCurrentContext()) return nullptr;
  return reinterpret_cast<const char*>(getString(kGlRendererName));
}

// The offscreen driver's GL surface keeps the size the window was made with, so there
// only the software renderer follows a resized or full-screen window. Elsewhere the
// accelerated renderer comes first, given up where the software one serves better; the
// answer holds for the windows after it.
SDL_Renderer* CreateRenderer(SDL_Window* sdl) {
  // Once a window gives up the accelerated renderer, every later window on this thread goes
  // straight to the software one.
  static bool softwareOnly = false;  // UI thread
  if (!ui::OffscreenDriver() && !softwareOnly) {
    if (SDL_Renderer* renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_ACCELERATED)) {
      if (!ui::SoftwareRendererServesBetter(SDL_GetCurrentVideoDriver(), GlRendererName(renderer))) return renderer;
      SDL_DestroyRenderer(renderer);
      // Its pixels are shown as they are, not drawn again through OpenGL.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      // The software renderer is also used when the accelerated one cannot be made, without
      // setting this flag.
      softwareOnly = true;
    }
  }
  return SDL_CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE);
}

// A maximum of 0 means the renderer reports no limit in that direction.
bool FitsRenderer(SDL_Renderer* renderer, int width, int height) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  return (info.max_texture_width == 0 || width <= info.max_texture_width) &&
         (info.max_texture_height == 0 || height <= info.max_texture_height);
}

bool OpenOnScreen(Window& window, const WindowSpec& spec) {
  // The window starts hidden. CreateWindow shows it only after WM_CREATE, and only when WS_VISIBLE
  // is set.
  uint32_t flags = SDL_WINDOW_HIDDEN;
  // A window keeps its border only when every bit of WS_CAPTION is present.
  if ((spec.style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
  if (spec.exStyle & WS_EX_TOOLWINDOW) flags |= SDL_WINDOW_SKIP_TASKBAR;
  // Titles are kept in Shift-JIS and converted to UTF-8 only for SDL.
  const std::string title = ShiftJisToUtf8(window.title);
  window.sdl = SDL_CreateWindow(title.c_str(), spec.x, spec.y, spec.width, spec.height, flags);
  if (!window.sdl) return false;
  window.renderer = CreateRenderer(window.sdl);
  // A failure here leaves the parts made so far; the caller releases them with ReleaseSdl.
  if (!window.renderer || !FitsRenderer(window.renderer, spec.width, spec.height)) return false;
  window.texture = SDL_CreateTexture(window.renderer, SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, spec.width, spec.height);
  if (!window.texture) return false;
  // Linear filtering, because the game picture is stretched to fit the window.
  SDL_SetTextureScaleMode(window.texture, SDL_ScaleModeLinear);
  window.sdlId = SDL_GetWindowID(window.sdl);
  window.refreshMs = RefreshMsOf(window.sdl);
  window.presenter = std::make_unique<Presenter>(spec.width, spec.height, ui::Wake);
  // Recording the opening rectangle lets the first NotePlacement send nothing when the window has
  // not moved.
  window.placement = ui::ScreenRectOf(window);
  return true;
}

// This uses the window size, whereas DrawWindow fits the picture to the renderer's output size.
Rect PictureInWindow(Window& window) {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window.sdl, &width, &height);
  return PictureRect(window.gameWidth, window.gameHeight, width, height);
}

}  // namespace

namespace ui {

// call_once makes the hints and SDL setup happen once. Every call still returns whether video came
// up.
bool Start() {
  std::call_once(started, [] {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Long compositions come whole rather than cut at 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // The click that brings the window to the front also acts, on a choice or a button,
    // as a click into a window that had the focus does.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) {
      const uint32_t type = SDL_RegisterEvents(1);
      // SDL_RegisterEvents returns (uint32_t)-1 when no event types are left. wakeEventType then
      // stays 0, and Wake only wakes the waiting loop.
      if (type != static_cast<uint32_t>(-1)) wakeEventType = type;
      StartLoopWake();
    }
    // Without video, only message-only windows can still be made (see CreateWindow).
    videoAvailable = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // Software windows there would otherwise be drawn through GL, slowly and with a
    // fixed-size surface.
    if (OffscreenDriver()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL starts with text input on; an active input method would take the game's keys.
    if (videoAvailable) ui::StopTextInput();
    // The first thread to call Start becomes the UI thread, so OnUiThread fails on every other
    // thread.
    uiThread = std::this_thread::get_id();
  });
  return videoAvailable;
}

bool OffscreenDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") == 0;
}

// Where OpenGL itself runs on the CPU (Mesa's rasterisers: Xvfb, a desktop without a
// GPU driver), every present through it has the rasteriser's threads draw the whole
// frame again, even for a key-wait icon's few pixels; SDL's software renderer copies the
// frame itself and SDL's X11 driver shows the window's pixels through shared memory, for
// a fraction of that. SDL's Wayland driver has no window pixels of its own: its software
// renderer would be drawn through OpenGL once more, so there the GL renderer stays.
bool SoftwareRendererServesBetter(const char* videoDriver, const char* glRenderer) {
  static constexpr std::string_view kCpuRasterisers[] = {"llvmpipe", "softpipe", "Software Rasterizer"};
  // Only SDL's x11 driver qualifies; any other driver, or an unknown GL name, keeps the
  // accelerated renderer.
  if (videoDriver == nullptr || glRenderer == nullptr || std::strcmp(videoDriver, "x11") != 0) return false;
  const std::string_view name(glRenderer);
  // The match is on a substring, so a renderer name that contains "llvmpipe" anywhere counts.
  return std::ranges::any_of(kCpuRasterisers, [&](std::string_view r) { return name.find(r) != name.npos; });
}

bool OnUiThread() { return uiThread.load() == std::this_thread::get_id(); }

// The waiting loop is always woken. An SDL event is pushed only when none is pending, and a failed
// push clears the flag so the next Wake tries again.
void Wake() {
  WakeWaitingLoop();
  const uint32_t type = wakeEventType.load();
  if (type == 0 || wakePending.exchange(true)) return;
  SDL_Event event{};
  event.type = type;
  if (SDL_PushEvent(&event) != 1) wakePending = false;
}

bool IsWakeEvent(const SDL_Event& event) {
  // The check for 0 keeps events of type 0 from matching when no type was registered. Clearing the
  // flag lets the next Wake push again.
  if (event.type == 0 || event.type != wakeEventType.load()) return false;
  wakePending = false;
  return true;
}

// Membership is checked before the handle is dereferenced, and husks return null.
Window* Live(HWND handle) {
  std::lock_guard lock(Windows().mutex);
  if (!Windows().windows.contains(handle)) return nullptr;
  return handle->alive ? handle : nullptr;
}

// Only windows made here are looked at; any other pointer is never touched.
Window* OnScreen(HWND handle) {
  Window* window = Live(handle);
  return window && window->sdl ? window : nullptr;
}

// This returns a snapshot taken under the lock, so callers can iterate and call back into the
// registry without holding it.
std::vector<Window*> LiveWindows() {
  std::lock_guard lock(Windows().mutex);
  std::vector<Window*> live;
  for (Window* window : Windows().windows) {
    if (window->alive) live.push_back(window);
  }
  return live;
}

Window* FocusedChildOf(const Window& window) {
  return focusedChild && focusedChild->parent == &window && focusedChild->alive ? focusedChild : nullptr;
}

// Right and bottom edges are exclusive: for a child spanning 10..20, x = 20 misses it. Where
// children overlap, the first in the list wins.
Window* ChildAt(const Window& window, Point game) {
  for (Window* child : window.children) {
    const Rect& r = child->rect;
    if (game.x >= r.left && game.x < r.right && game.y >= r.top && game.y < r.bottom) return child;
  }
  return nullptr;
}

// A linear search over a live snapshot; windows without an SDL window are skipped.
Window* WindowOfSdlId(uint32_t id) {
  for (Window* window : LiveWindows()) {
    if (window->sdl && window->sdlId == id) return window;
  }
  return nullptr;
}

void DrawWindow(Window& window, WindowPixels* readBack) {
  if (!window.renderer) return;
  // Only the changed rectangle is uploaded. With stride 640 and a change at left 8, top 2, the
  // source starts 2 * 640 + 8 = 1288 pixels in, with a pitch of 2560 bytes.
  const uint64_t change = window.presenter->TakeChanges(
      [&](const uint32_t* pixels, int stride, const Rect& changed) {
        const SDL_Rect area = {changed.left, changed.top, changed.right - changed.left,
                               changed.bottom - changed.top};
        SDL_UpdateTexture(window.texture, &area, pixels + changed.top * stride + changed.left,
                          stride * static_cast<int>(sizeof(uint32_t)));
      });
  int width = 0;
  int height = 0;
  // The output size can differ from the window size, so the picture is fitted to the output.
  SDL_GetRendererOutputSize(window.renderer, &width, &height);
  const Rect picture = PictureRect(window.gameWidth, window.gameHeight, width, height);
  const SDL_Rect target = {picture.left, picture.top, picture.right - picture.left,
                           picture.bottom - picture.top};
  // Clearing to black gives black bars around the fitted picture.
  SDL_SetRenderDrawColor(window.renderer, 0, 0, 0, 255);
  SDL_RenderClear(window.renderer);
  SDL_RenderCopy(window.renderer, window.texture, nullptr, &target);
  // The overlay is drawn after the picture in output pixels, so a read-back includes it.
  if (window.overlay) window.overlay(window.renderer, picture);
  if (readBack) {
    readBack->width = width;
    readBack->height = height;
    // The pixels are read before SDL_RenderPresent, since the back buffer is not kept after
    // presenting.
    readBack->pixels.assign(static_cast<size_t>(width) * height, 0);
    SDL_RenderReadPixels(window.renderer, nullptr, SDL_PIXELFORMAT_RGB888,
                         readBack->pixels.data(), width * static_cast<int>(sizeof(uint32_t)));
    // The top byte is cleared, so the read pixels carry only RGB.
    for (uint32_t& pixel : readBack->pixels) pixel &= 0x00FFFFFF;
  }
  SDL_RenderPresent(window.renderer);
  // This passes the value TakeChanges returned, tying the mark to what this draw copied.
  window.presenter->MarkShown(change);
}

// Windows without a renderer, or with nothing new, are skipped.
void DrawPresentedWindows() {
  for (Window* window : LiveWindows()) {
    if (window->renderer && window->presenter->HasUnshownChanges()) DrawWindow(*window, nullptr);
  }
}

Point WindowPointToGame(Window& window, int x, int y) {
  return OutputToGame(PictureInWindow(window), window.gameWidth, window.gameHeight, {x, y});
}

Point GamePointToWindow(Window& window, Point game) {
  return GameToOutput(PictureInWindow(window), window.gameWidth, window.gameHeight, game);
}

Point WindowScreenPosition(Window& window) {
  Point position{0, 0};
  SDL_GetWindowPosition(window.sdl, &position.x, &position.y);
  return position;
}

Rect ScreenRectOf(Window& window) {
  const Point position = WindowScreenPosition(window);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window.sdl, &width, &height);
  return {position.x, position.y, position.x + width, position.y + height};
}

void NotePlacement(Window& window) {
  // Full-screen state counts as a placement change even when the rectangle is the same.
  const Rect now = ScreenRectOf(window);
  const bool unchanged = now.left == window.placement.left && now.top == window.placement.top &&
                         now.right == window.placement.right && now.bottom == window.placement.bottom &&
                         window.fullScreen == window.placementFullScreen;
  if (unchanged) return;
  // Noted before the send: a procedure that moves the window again is told once more
  // only when that changed something, so a move the desktop refuses ends there.
  window.placement = now;
  window.placementFullScreen = window.fullScreen;
  SendMessage(&window, WM_WINDOWPOSCHANGED, 0, 0);
}

}  // namespace ui

// Message-only windows skip the size check and do not need video, but every window must be created
// on the UI thread.
HWND CreateWindow(const WindowSpec& spec) {
  if (!spec.messageOnly && !ValidGameSize(spec)) return nullptr;
  if (!ui::Start() && !spec.messageOnly) return nullptr;
  // Start ran just above, so on the very first call the caller becomes the UI thread and passes.
  if (!ui::OnUiThread()) return nullptr;
  Window* parent = spec.parent ? ui::OnScreen(spec.parent) : nullptr;
  // A parent must be live and have an SDL window, so a child cannot itself be a parent.
  if (spec.parent && !parent) return nullptr;

  auto* window = new Window;
  window->messageOnly = spec.messageOnly;
  window->procedure = spec.procedure;
  window->title = spec.title ? spec.title : "";
  if (parent) {
    window->parent = parent;
    // A child has no SDL window; its rectangle is in the parent's game pixels.
    window->rect = {spec.x, spec.y, spec.x + spec.width, spec.y + spec.height};
    window->gameWidth = spec.width;
    window->gameHeight = spec.height;
    parent->children.push_back(window);
    // The class name is compared exactly and case-sensitively against "EDIT".
    if (spec.className && std::strcmp(spec.className, "EDIT") == 0) {
      window->edit = new ui::EditControl(*window);
      // A procedure given in the spec is kept, and the edit control's procedure is used only when
      // none was given.
      if (!window->procedure) window->procedure = EditControlProcedure;
    }
  } else if (!spec.messageOnly) {
    window->gameWidth = spec.width;
    window->gameHeight = spec.height;
    // The window was never registered, so it is freed outright.
    if (!OpenOnScreen(*window, spec)) {
      ReleaseSdl(*window);
      delete window;
      return nullptr;
    }
  }
  // Registering before WM_NCCREATE lets the procedure use the handle with calls that check Live.
  Register(window);

  CreateStruct creation{spec.createParam, &spec};
  const LPARAM creationParam = reinterpret_cast<LPARAM>(&creation);
  // A 0 from WM_NCCREATE ends the window without WM_DESTROY, while a -1 from WM_CREATE goes
  // through DestroyWindow and does send it.
  if (CallWindowProcedure(window, WM_NCCREATE, 0, creationParam) == 0) {
    TearDown(*window);
    return nullptr;
  }
  if (CallWindowProcedure(window, WM_CREATE, 0, creationParam) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  if (spec.style & WS_VISIBLE) SetWindowVisible(window, true);
  return window;
}

bool DestroyWindow(HWND handle) {
  Window* window = ui::Live(handle);
  // The destroying flag makes a nested DestroyWindow from inside WM_DESTROY return false instead
  // of running twice.
  if (!window || !ui::OnUiThread() || window->destroying) return false;
  window->destroying = true;
  // Children go with their parent, before it.
  for (Window* child : std::vector<Window*>(window->children)) DestroyWindow(child);
  CallWindowProcedure(window, WM_DESTROY, 0, 0);
  TearDown(*window);
  return true;
}

bool IsWindow(HWND window) { return ui::Live(window) != nullptr; }

// Returning 1 for WM_NCCREATE lets a window with no procedure be created; every other message
// returns 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      return 1;
    case WM_SETCURSOR:
      // HTCLIENT is compared against the low word of lParam only.
      if ((lParam & 0xFFFF) == HTCLIENT) ui::ShowClassCursor(window);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT:
      PaintWindow(window);
      return 0;
    default:
      return 0;
  }
}

LRESULT CallWindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = ui::Live(handle);
  if (!window) return 0;
  // The internal messages are handled before the procedure, so replacing the procedure cannot
  // swallow them.
  if (message == ui::WM_READSHOWNFRAME) {
    if (ui::OnScreen(window)) ui::ReadShownFrameHere(*window, *reinterpret_cast<PresentedFrame*>(lParam));
    return 0;
  }
  if (message == ui::WM_SHOWMESSAGEBOX) {
    return ui::RunMessageBoxOver(window, *reinterpret_cast<const ShownMessageBox*>(lParam));
  }
  if (!window->procedure) return DefWindowProc(window, message, wParam, lParam);
  return window->procedure(window, message, wParam, lParam);
}

WindowProcedure GetWindowProcedure(HWND handle) {
  Window* window = ui::Live(handle);
  return window ? window->procedure : WindowProcedure();
}

WindowProcedure SetWindowProcedure(HWND handle, WindowProcedure procedure) {
  Window* window = ui::Live(handle);
  if (!window) return {};
  // The swap leaves the old procedure in the argument, which is returned.
  std::swap(window->procedure, procedure);
  return procedure;
}

HWND SetFocus(HWND handle) {
  Window* window = ui::Live(handle);
  if (!window || !ui::OnUiThread()) return nullptr;
  Window* before = focusedChild;
  // Focusing a top-level window clears the child focus, because next is null.
  Window* next = window->parent ? window : nullptr;
  if (before == next) return before;
  // focusedChild changes before either notification, so GetFocus inside the handlers already
  // reports the new child. WM_KILLFOCUS goes out before WM_SETFOCUS.
  focusedChild = next;
  if (before) CallWindowProcedure(before, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
  if (next) CallWindowProcedure(next, WM_SETFOCUS, reinterpret_cast<WPARAM>(before), 0);
  return before;
}

HWND GetFocus() { return focusedChild; }

void SetWindowUserData(HWND handle, void* data) {
  if (Window* window = ui::Live(handle)) window->userData = data;
}

void* GetWindowUserData(HWND handle) {
  Window* window = ui::Live(handle);
  return window ? window->userData : nullptr;
}

bool SetWindowTitle(HWND handle, const char* sjisTitle) {
  Window* window = ui::Live(handle);
  if (!window) return false;
  window->title = sjisTitle ? sjisTitle : "";
  if (window->sdl) SDL_SetWindowTitle(window->sdl, ShiftJisToUtf8(window->title).c_str());
  return true;
}

std::string GetWindowTitle(HWND handle) {
  Window* window = ui::Live(handle);
  return window ? window->title : std::string();
}

bool SetWindowVisible(HWND handle, bool visible) {
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  if (visible) {
    SDL_ShowWindow(window->sdl);
    InvalidateWindow(window);
  } else {
    SDL_HideWindow(window->sdl);
  }
  return true;
}

bool IsWindowVisible(HWND handle) {
  Window* window = ui::OnScreen(handle);
  return window && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
}

// A child control takes the focus in its raised parent.
bool SetForegroundWindow(HWND handle) {
  // The child takes the focus even when its parent is then not on screen.
  if (Window* child = ui::Live(handle); child && child->parent) {
    SetFocus(child);
    handle = child->parent;
  }
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  SDL_RaiseWindow(window->sdl);
  return true;
}

bool MinimizeWindow(HWND handle) {
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  SDL_MinimizeWindow(window->sdl);
  return true;
}

bool MoveWindow(HWND handle, int x, int y) {
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  SDL_SetWindowPosition(window->sdl, x, y);
  ui::NotePlacement(*window);
  return true;
}

// The size is set before the position.
bool MoveWindow(HWND handle, int x, int y, int width, int height) {
  Window* window = ui::OnScreen(handle);
  if (!window || width < 1 || height < 1) return false;
  SDL_SetWindowSize(window->sdl, width, height);
  SDL_SetWindowPosition(window->sdl, x, y);
  ui::NotePlacement(*window);
  return true;
}

Rect GetWindowScreenRect(HWND handle) {
  Window* window = ui::OnScreen(handle);
  return window ? ui::ScreenRectOf(*window) : Rect{0, 0, 0, 0};
}

// Through the desktop's own full-screen state: only the window manager or compositor
// can place a window over the whole display (a Wayland compositor ignores moves, and
// an X11 panel stays above a merely borderless window). Leaving it gives the window back
// the size and place it had.
bool SetWindowFullScreen(HWND handle, bool on) {
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  // The state is read back from SDL because the desktop can leave full screen without this code's
  // knowledge.
  const bool desktopFullScreen =
      (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Asked again when the desktop took the window out of it meanwhile.
  if (on ? window->fullScreen && desktopFullScreen : !window->fullScreen) return true;
  // The windowed rectangle is saved only when coming from windowed, so a repeated request while
  // full screen keeps the original.
  if (on && !window->fullScreen) window->windowedRect = GetWindowScreenRect(window);
  // If SDL refuses, fullScreen and the saved rectangle stay as they were.
  if (SDL_SetWindowFullscreen(window->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
  if (on) {
    SDL_RaiseWindow(window->sdl);
  } else {
    const Rect& before = window->windowedRect;
    // Leaving full screen restores the saved size first, then the position.
    SDL_SetWindowSize(window->sdl, before.right - before.left, before.bottom - before.top);
    SDL_SetWindowPosition(window->sdl, before.left, before.top);
  }
  window->fullScreen = on;
  InvalidateWindow(window);
  ui::NotePlacement(*window);
  return true;
}

bool IsWindowFullScreen(HWND handle) {
  Window* window = ui::OnScreen(handle);
  return window && window->fullScreen;
}

bool ClientToScreen(HWND handle, Point* point) {
  Window* window = ui::OnScreen(handle);
  if (!window || !point) return false;
  // For example, a game point that maps to output (100, 50) in a window at screen (300, 200)
  // becomes (400, 250).
  const Point output = ui::GamePointToWindow(*window, *point);
  const Point position = ui::WindowScreenPosition(*window);
  *point = {output.x + position.x, output.y + position.y};
  return true;
}

bool ScreenToClient(HWND handle, Point* point) {
  Window* window = ui::OnScreen(handle);
  if (!window || !point) return false;
  // This reverses ClientToScreen: the window's screen position is taken off before mapping back
  // into game pixels.
  const Point position = ui::WindowScreenPosition(*window);
  *point = ui::WindowPointToGame(*window, point->x - position.x, point->y - position.y);
  return true;
}

bool GetCursorPos(Point* point) {
  if (!point) return false;
  *point = ui::LastCursorPosition();
  return true;
}

bool InvalidateWindow(HWND handle) {
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  // Only the call that finds paintPending clear wakes the loop, so several invalidations before
  // PaintWindow clears it cost one wake.
  if (!window->paintPending.exchange(true)) ui::Wake();
  return true;
}

bool PaintWindow(HWND handle) {
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  // The flag is cleared before drawing, so an invalidation during the draw asks for another paint.
  window->paintPending = false;
  ui::DrawWindow(*window, nullptr);
  return true;
}

int ShowCursor(bool show) {
  static int count = 0;
  // The count starts at 0. One hide takes it to -1 and hides the cursor, and a matching show
  // brings it back to 0 and shows it. The count changes even when SDL cannot start.
  count += show ? 1 : -1;
  if (ui::Start()) SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return count;
}

bool Present(HWND handle, const FrameView& frame, const Rect* rect) {
  // Present, PresentDrawn and WaitVerticalBlank check only that the window is live and has a
  // Presenter, not which thread calls them.
  Window* window = ui::Live(handle);
  return window && window->presenter && window->presenter->Store(frame, rect);
}

bool PresentDrawn(HWND handle, const Presenter::Fill& fill) {
  Window* window = ui::Live(handle);
  return window && window->presenter && window->presenter->Draw(fill);
}

void WaitVerticalBlank(HWND handle) {
  Window* window = ui::Live(handle);
  // The wait is given the refresh interval that RefreshMsOf worked out when the window opened.
  if (window && window->presenter) window->presenter->WaitShown(window->refreshMs);
}

bool SetVSync(HWND handle, bool on) {
  Window* window = ui::OnScreen(handle);
  return window && SDL_RenderSetVSync(window->renderer, on ? 1 : 0) == 0;
}

bool SetWindowOverlay(HWND handle, WindowOverlay overlay) {
  Window* window = ui::OnScreen(handle);
  if (!window) return false;
  window->overlay = std::move(overlay);
  return true;
}

std::vector<uint32_t> PresentedPixels(HWND handle) {
  Window* window = ui::Live(handle);
  return window && window->presenter ? window->presenter->Pixels() : std::vector<uint32_t>();
}

WindowPixels ReadWindowPixels(HWND handle) {
  WindowPixels pixels;
  // The window is drawn and presented again to capture its pixels; a window not on screen gives an
  // empty result.
  if (Window* window = ui::OnScreen(handle)) ui::DrawWindow(*window, &pixels);
  return pixels;
}

SDL_Window* SdlWindowOf(HWND handle) {
  // Off the UI thread this returns null even for a live window.
  if (!ui::OnUiThread()) return nullptr;
  Window* window = ui::OnScreen(handle);
  return window ? window->sdl : nullptr;
}

}  // namespace platform
