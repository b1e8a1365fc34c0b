/*
 * Gives each on-screen window its own Dear ImGui context and runs one ImGui frame over the
 * window's picture each time the window is drawn. That context is created when the first item is
 * added, and the window's overlay callback runs the frame. Fonts are located through fontconfig
 * and their file bytes are cached. The atlas is rebuilt between prepare and draw whenever
 * OverlayFont recorded a new size or character. Input functions only write into the context's IO
 * state. The modal feed functions write input and then run two undrawn frames, so panels react
 * without waiting for a redraw. Every ImGui call runs inside a ContextScope so that the right
 * window's context is current.
 */
#include "platform/ui/overlay.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/ui/fontconfig_start.h"
#include "platform/ui/held_keys.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/window_internal.h"

namespace platform {

// AddFont asks fontconfig for this family when the requested family yields no readable file.
const char kOverlayFallbackFamily[] = "IPAGothic";

namespace ui {

// One entry per distinct (family, pixels) pair asked for through OverlayFont. The atlas keeps a
// pointer to `ranges`, so the entry must outlive each build. `font` is null until the first
// rebuild, and stays null if no file loads.
struct OverlayFontEntry {
  std::string family;
  float pixels = 0;
  std::set<ImWchar> extra;  // beyond the Japanese ranges
  ImVector<ImWchar> ranges;
  ImFont* font = nullptr;
};

// `fontsChanged` is set by OverlayFont and cleared by RebuildFonts. `inFrame` makes a nested
// RunFrame return at once. `lastFrameMs` feeds DeltaTime.
struct OverlayState {
  ImGuiContext* context = nullptr;
  std::vector<OverlayItem*> items;
  std::vector<std::unique_ptr<OverlayFontEntry>> fonts;
  // Font files by path, kept while the atlas points into them.
  std::map<std::string, std::vector<char>> files;
  bool fontsChanged = false;
  bool inFrame = false;
  uint64_t lastFrameMs = 0;
};

}  // namespace ui

namespace {

using ui::OverlayFontEntry;
using ui::OverlayState;

// Restores the context that was current, so overlays of several windows never mix.
class ContextScope {
 public:
  explicit ContextScope(OverlayState& state) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(state.context);
  }
  ~ContextScope() { ImGui::SetCurrentContext(previous_); }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  ImGuiContext* previous_;
};

// Holds a copy so the pointer handed to ImGui stays valid after SDL's buffer is freed, until the
// next call.
std::string clipboardText;

const char* ClipboardText(void*) {
  char* text = SDL_GetClipboardText();
  clipboardText = text ? text : "";
  SDL_free(text);
  return clipboardText.c_str();
}

void SetClipboard(void*, const char* text) { SDL_SetClipboardText(text); }

// OverlayKey indexes KeysDown by virtual key code, so KeyMap points ImGui's named keys at those
// same indices. Both Enter keys share VK_RETURN. The letters serve ImGui's Ctrl shortcuts.
void MapKeys(ImGuiIO& io) {
  const std::pair<ImGuiKey, int> keys[] = {
      {ImGuiKey_Tab, VK_TAB},       {ImGuiKey_LeftArrow, VK_LEFT}, {ImGuiKey_RightArrow, VK_RIGHT},
      {ImGuiKey_UpArrow, VK_UP},    {ImGuiKey_DownArrow, VK_DOWN}, {ImGuiKey_PageUp, VK_PRIOR},
      {ImGuiKey_PageDown, VK_NEXT}, {ImGuiKey_Home, VK_HOME},      {ImGuiKey_End, VK_END},
      {ImGuiKey_Insert, VK_INSERT}, {ImGuiKey_Delete, VK_DELETE},  {ImGuiKey_Backspace, VK_BACK},
      {ImGuiKey_Space, VK_SPACE},   {ImGuiKey_Enter, VK_RETURN},   {ImGuiKey_Escape, VK_ESCAPE},
      {ImGuiKey_KeyPadEnter, VK_RETURN}, {ImGuiKey_A, 'A'},        {ImGuiKey_C, 'C'},
      {ImGuiKey_V, 'V'},            {ImGuiKey_X, 'X'},             {ImGuiKey_Y, 'Y'},
      {ImGuiKey_Z, 'Z'},
  };
  for (const auto& [key, code] : keys) io.KeyMap[key] = code;
}

// The caller owns the result; CloseOverlay frees it. The scope makes the new context current
// before its IO is set up.
OverlayState* MakeOverlay(Window& window) {
  auto* state = new OverlayState;
  state->context = ImGui::CreateContext();
  ContextScope scope(*state);
  ImGuiIO& io = ImGui::GetIO();
  // Nothing is written into the game's folder.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The window's class cursor stays.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.GetClipboardTextFn = ClipboardText;
  io.SetClipboardTextFn = SetClipboard;
  // No pointer position is known until OverlayMouseMove or FeedModalPointer sets one.
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  // Full hinting squeezes IPA Gothic's underscore to no height at the sizes text is
  // drawn at (12 and 18 pixels); light hinting keeps it.
  io.Fonts->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  MapKeys(io);
  ImGui_ImplSDLRenderer_Init(window.renderer);
  // Seeds the clock so the first frame's DeltaTime counts from creation.
  state->lastFrameMs = CurrentTimeSource().NowMs();
  return state;
}

OverlayState* StateOf(HWND handle) {
  Window* window = ui::OnScreen(handle);
  return window ? window->overlayState : nullptr;
}

// The scale is the picture's width over the game's width; for example, a picture 1280 wide showing
// a 640-wide game gives 2.
OverlayView ViewOf(Window& window) {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(window.renderer, &width, &height);
  OverlayView view;
  view.picture = PictureRect(window.gameWidth, window.gameHeight, width, height);
  view.scale = static_cast<float>(view.picture.right - view.picture.left) / static_cast<float>(window.gameWidth);
  return view;
}

// Returns fontconfig's best match for the family, which may be another family's file. It is empty
// only when nothing matched or the match names no file.
std::string FontFileOf(const std::string& family) {
  StartFontconfig();
  std::string path;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return path;
}

// The file's bytes, read once; null when it cannot be read.
const std::vector<char>* FontData(OverlayState& state, const std::string& family) {
  // Files are keyed by path, so two families resolving to the same file share one copy. Map nodes
  // never move, so returned pointers stay valid as more files are added.
  const std::string path = FontFileOf(family);
  if (path.empty()) return nullptr;
  auto found = state.files.find(path);
  if (found == state.files.end()) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty or unreadable file is not cached, so it is tried again on the next rebuild.
    if (bytes.empty()) return nullptr;
    found = state.files.emplace(path, std::move(bytes)).first;
  }
  return &found->second;
}

void BuildRanges(OverlayFontEntry& entry, ImFontAtlas& atlas) {
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(atlas.GetGlyphRangesJapanese());
  for (const ImWchar c : entry.extra) builder.AddChar(c);
  entry.ranges.clear();
  builder.BuildRanges(&entry.ranges);
}

// The bytes belong to state.files, so the atlas must not free them when it is cleared. Returns
// null when neither the family nor the fallback can be read.
ImFont* AddFont(OverlayState& state, OverlayFontEntry& entry, ImFontAtlas& atlas) {
  const std::vector<char>* data = FontData(state, entry.family);
  if (!data) data = FontData(state, kOverlayFallbackFamily);
  if (!data) return nullptr;
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;
  BuildRanges(entry, atlas);
  return atlas.AddFontFromMemoryTTF(const_cast<char*>(data->data()), static_cast<int>(data->size()), entry.pixels,
                                    &config, entry.ranges.Data);
}

// Outside a frame only: every font pointer given out before is stale afterwards.
void RebuildFonts(OverlayState& state) {
  ImGuiIO& io = ImGui::GetIO();
  // Clear drops every font, so each entry is added again. The texture is then remade because the
  // glyph set has changed.
  io.Fonts->Clear();
  for (auto& entry : state.fonts) entry->font = AddFont(state, *entry, *io.Fonts);
  io.Fonts->Build();
  ImGui_ImplSDLRenderer_DestroyFontsTexture();
  ImGui_ImplSDLRenderer_CreateFontsTexture();
  state.fontsChanged = false;
}

void PrepareItems(OverlayState& state, const OverlayView& view) {
  // Iterates a copy, because PrepareOverlay may add or remove items.
  const std::vector<OverlayItem*> items = state.items;
  for (OverlayItem* item : items) item->PrepareOverlay(view);
}

void UpdateIo(OverlayState& state, Window& window) {
  ImGuiIO& io = ImGui::GetIO();
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(window.renderer, &width, &height);
  // Both sizes are kept at least 1 even when the renderer reports 0.
  io.DisplaySize = ImVec2(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
  const uint64_t now = CurrentTimeSource().NowMs();
  // Clamped to 1 ms so ImGui always gets a positive delta; two frames in the same millisecond give
  // 0.001.
  io.DeltaTime = static_cast<float>(std::max<uint64_t>(now - state.lastFrameMs, 1)) / 1000.0f;
  state.lastFrameMs = now;
  io.KeyCtrl = GetAsyncKeyState(VK_CONTROL) < 0;
  io.KeyShift = GetAsyncKeyState(VK_SHIFT) < 0;
  io.KeyAlt = GetAsyncKeyState(VK_MENU) < 0;
}

// The key whose repeat the frame running now takes; 0 outside such a frame. UI thread.
int repeatedKeyInFrame = 0;

// A modal panel under another one (a menu or a dialog under a message box) is drawn as
// it is but sees none of the frame's keys, buttons, pointer or text, which belong to the
// panel on top.
class InputWithheld {
 public:
  // Saves and clears the IO and the repeat marker on construction. The destructor restores both,
  // so items drawn afterwards see the input again.
  InputWithheld() : io_(ImGui::GetIO()), repeatedKey_(std::exchange(repeatedKeyInFrame, 0)) { Take(io_, saved_); }
  ~InputWithheld() {
    Put(io_, saved_);
    repeatedKeyInFrame = repeatedKey_;
  }
  InputWithheld(const InputWithheld&) = delete;
  InputWithheld& operator=(const InputWithheld&) = delete;

 private:
  struct Input {
    std::array<bool, IM_ARRAYSIZE(ImGuiIO::KeysDown)> keysDown;
    std::array<float, IM_ARRAYSIZE(ImGuiIO::KeysDownDuration)> keysDownDuration;
    std::array<bool, IM_ARRAYSIZE(ImGuiIO::MouseDown)> mouseDown;
    std::array<bool, IM_ARRAYSIZE(ImGuiIO::MouseClicked)> mouseClicked;
    std::array<bool, IM_ARRAYSIZE(ImGuiIO::MouseDoubleClicked)> mouseDoubleClicked;
    std::array<ImU16, IM_ARRAYSIZE(ImGuiIO::MouseClickedCount)> mouseClickedCount;
    std::array<bool, IM_ARRAYSIZE(ImGuiIO::MouseReleased)> mouseReleased;
    std::array<float, IM_ARRAYSIZE(ImGuiIO::MouseDownDuration)> mouseDownDuration;
    ImVec2 mousePos;
    float mouseWheel;
    float mouseWheelH;
    ImVector<ImWchar> characters;
  };

  // Leaves the IO as with no input at all.
  static void Take(ImGuiIO& io, Input& input) {
    std::ranges::copy(io.KeysDown, input.keysDown.begin());
    std::ranges::copy(io.KeysDownDuration, input.keysDownDuration.begin());
    std::ranges::copy(io.MouseDown, input.mouseDown.begin());
    std::ranges::copy(io.MouseClicked, input.mouseClicked.begin());
    std::ranges::copy(io.MouseDoubleClicked, input.mouseDoubleClicked.begin());
    std::ranges::copy(io.MouseClickedCount, input.mouseClickedCount.begin());
    std::ranges::copy(io.MouseReleased, input.mouseReleased.begin());
    std::ranges::copy(io.MouseDownDuration, input.mouseDownDuration.begin());
    input.mousePos = io.MousePos;
    input.mouseWheel = io.MouseWheel;
    input.mouseWheelH = io.MouseWheelH;
    // Swapping with the empty saved vector leaves the IO's queued text empty without copying it.
    // Put swaps it back.
    input.characters.swap(io.InputQueueCharacters);
    std::ranges::fill(io.KeysDown, false);
    // A duration of -1 is ImGui's value for a key that is not down, so no press or hold shows.
    std::ranges::fill(io.KeysDownDuration, -1.0f);
    std::ranges::fill(io.MouseDown, false);
    std::ranges::fill(io.MouseClicked, false);
    std::ranges::fill(io.MouseDoubleClicked, false);
    std::ranges::fill(io.MouseClickedCount, ImU16{0});
    std::ranges::fill(io.MouseReleased, false);
    std::ranges::fill(io.MouseDownDuration, -1.0f);
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    io.MouseWheel = 0;
    io.MouseWheelH = 0;
  }

  static void Put(ImGuiIO& io, Input& input) {
    std::ranges::copy(input.keysDown, io.KeysDown);
    std::ranges::copy(input.keysDownDuration, io.KeysDownDuration);
    std::ranges::copy(input.mouseDown, io.MouseDown);
    std::ranges::copy(input.mouseClicked, io.MouseClicked);
    std::ranges::copy(input.mouseDoubleClicked, io.MouseDoubleClicked);
    std::ranges::copy(input.mouseClickedCount, io.MouseClickedCount);
    std::ranges::copy(input.mouseReleased, io.MouseReleased);
    std::ranges::copy(input.mouseDownDuration, io.MouseDownDuration);
    io.MousePos = input.mousePos;
    io.MouseWheel = input.mouseWheel;
    io.MouseWheelH = input.mouseWheelH;
    io.InputQueueCharacters.swap(input.characters);
  }

  ImGuiIO& io_;
  Input saved_;
  int repeatedKey_;
};

void DrawItem(const Window& window, OverlayItem& item, const OverlayView& view) {
  // The destructor of `withheld` runs after DrawOverlay returns, so only this item misses the
  // input.
  std::optional<InputWithheld> withheld;
  if (std::ranges::find(window.modalsBelow, &item) != window.modalsBelow.end()) withheld.emplace();
  item.DrawOverlay(view);
}

void RunFrame(Window& window, bool render) {
  OverlayState* state = window.overlayState;
  // Also stops re-entry when an item's prepare or draw leads back into a frame.
  if (!state || state->inFrame) return;
  ContextScope scope(*state);
  const OverlayView view = ViewOf(window);
  // Twice when fonts changed: the first pass may have been given fonts now rebuilt.
  PrepareItems(*state, view);
  if (state->fontsChanged) {
    RebuildFonts(*state);
    PrepareItems(*state, view);
  }
  // Runs after any rebuild, just before NewFrame, so the delta measures frame to frame.
  UpdateIo(*state, window);
  state->inFrame = true;
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui::NewFrame();
  const std::vector<OverlayItem*> items = state->items;
  for (OverlayItem* item : items) DrawItem(window, *item, view);
  // Without rendering, EndFrame still lets ImGui take in the input and update focus and widget
  // state.
  if (render) {
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  } else {
    ImGui::EndFrame();
  }
  state->inFrame = false;
}

// Always advances at least one byte, so malformed or truncated UTF-8 still ends the loop. Code
// points above 0xFFFF become the invalid code point. For example, "あ" uses 3 bytes and yields
// 0x3042.
ImWchar NextCodepoint(std::string_view& utf8) {
  unsigned int c = 0;
  const char* begin = utf8.data();
  const int used = ImTextCharFromUtf8(&c, begin, begin + utf8.size());
  utf8.remove_prefix(static_cast<size_t>(std::max(used, 1)));
  return static_cast<ImWchar>(c <= 0xFFFF ? c : IM_UNICODE_CODEPOINT_INVALID);
}

// The frame that takes the input, then one that lets what it started settle: a focus
// asked for takes effect a frame later, and the next input must find it in place.
void RunModalFrames(Window& window, int repeatedKey = 0) {
  // The repeat marker is visible only in the first frame; the settling frame must not repeat the
  // key again.
  repeatedKeyInFrame = repeatedKey;
  RunFrame(window, false);
  repeatedKeyInFrame = 0;
  RunFrame(window, false);
  // The window is redrawn to show what the two frames changed.
  InvalidateWindow(&window);
}

}  // namespace

namespace ui {

void CloseOverlay(Window& window) {
  OverlayState* state = window.overlayState;
  if (!state) return;
  {
    ContextScope scope(*state);
    // The renderer backend's state lives in this context, so it must be current while shutting
    // down.
    ImGui_ImplSDLRenderer_Shutdown();
  }
  ImGui::DestroyContext(state->context);
  // Keeps ImGui from holding a destroyed context as current when this was also the previous one.
  if (ImGui::GetCurrentContext() == state->context) ImGui::SetCurrentContext(nullptr);
  delete state;
  window.overlayState = nullptr;
}

bool FeedModalKey(Window& window, int virtualKey, bool down) {
  // False tells the caller the window shows no modal panel, so the input goes elsewhere.
  if (!window.modal) return false;
  OverlayKey(&window, virtualKey, down);
  RunModalFrames(window);
  return true;
}

bool FeedModalKeyRepeat(Window& window, int virtualKey) {
  if (!window.modal) return false;
  // No IO changes; the key's repeat is seen only through ModalKeyRepeated.
  RunModalFrames(window, virtualKey);
  return true;
}

bool FeedModalPointer(Window& window, int x, int y, int button, bool down) {
  if (!window.modal || !window.overlayState) return false;
  {
    ContextScope scope(*window.overlayState);
    // x and y go into MousePos as given, without the game-to-output mapping that OverlayMouseMove
    // applies.
    ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
  }
  OverlayMouseButton(&window, button, down);
  RunModalFrames(window);
  return true;
}

bool FeedModalText(Window& window, const char* utf8) {
  if (!window.modal) return false;
  OverlayText(&window, utf8);
  RunModalFrames(window);
  return true;
}

bool FeedModalWheel(Window& window, float notches) {
  if (!window.modal || !window.overlayState) return false;
  {
    ContextScope scope(*window.overlayState);
    // Adds to any wheel movement not yet consumed by a frame.
    ImGui::GetIO().MouseWheel += notches;
  }
  RunModalFrames(window);
  return true;
}

}  // namespace ui

// A key of 0 never matches, so this is false outside the first modal frame.
bool ModalKeyRepeated(int virtualKey) { return virtualKey != 0 && virtualKey == repeatedKeyInFrame; }

bool AddOverlayItem(HWND handle, OverlayItem* item) {
  Window* window = ui::OnScreen(handle);
  if (!window || !item) return false;
  if (!window->overlayState) {
    window->overlayState = MakeOverlay(*window);
    // The callback keeps a raw Window pointer and draws a rendered frame each time the window is
    // drawn.
    SetWindowOverlay(handle, [window](SDL_Renderer*, const Rect&) { RunFrame(*window, true); });
  }
  std::vector<OverlayItem*>& items = window->overlayState->items;
  // A repeated add is ignored, so an item is drawn once per frame.
  if (std::ranges::find(items, item) == items.end()) items.push_back(item);
  InvalidateWindow(handle);
  return true;
}

void RemoveOverlayItem(HWND handle, OverlayItem* item) {
  OverlayState* state = StateOf(handle);
  if (!state) return;
  // Removes every occurrence. The context remains even when no items are left.
  std::erase(state->items, item);
  InvalidateWindow(handle);
}

void OverlayMouseMove(HWND handle, Point game) {
  Window* window = ui::OnScreen(handle);
  if (!window || !window->overlayState) return;
  ContextScope scope(*window->overlayState);
  const OverlayView view = ViewOf(*window);
  // Maps game to output pixels; for example, with the picture's left edge at 80 and scale 2, game
  // x 100 becomes 280.
  ImGui::GetIO().MousePos = ImVec2(view.X(static_cast<float>(game.x)), view.Y(static_cast<float>(game.y)));
}

void OverlayMouseButton(HWND handle, int button, bool down) {
  OverlayState* state = StateOf(handle);
  if (!state || button < 0 || button >= IM_ARRAYSIZE(ImGuiIO::MouseDown)) return;
  ContextScope scope(*state);
  ImGui::GetIO().MouseDown[button] = down;
}

void OverlayKey(HWND handle, int virtualKey, bool down) {
  OverlayState* state = StateOf(handle);
  // Rejects 0 and codes outside KeysDown.
  if (!state || virtualKey <= 0 || virtualKey >= IM_ARRAYSIZE(ImGuiIO::KeysDown)) return;
  ContextScope scope(*state);
  ImGui::GetIO().KeysDown[virtualKey] = down;
}

void OverlayText(HWND handle, std::string_view utf8) {
  OverlayState* state = StateOf(handle);
  if (!state) return;
  ContextScope scope(*state);
  // Copied into a std::string because ImGui takes a null-terminated string.
  ImGui::GetIO().AddInputCharactersUTF8(std::string(utf8).c_str());
}

void ReleaseOverlayInput(HWND handle) {
  OverlayState* state = StateOf(handle);
  if (!state) return;
  ContextScope scope(*state);
  ImGuiIO& io = ImGui::GetIO();
  // Only the down flags are cleared; the next frame sees every key and button released.
  std::ranges::fill(io.KeysDown, false);
  std::ranges::fill(io.MouseDown, false);
}

void RunOverlayFrame(HWND handle) {
  if (Window* window = ui::OnScreen(handle)) RunFrame(*window, false);
}

ImFont* OverlayFont(HWND handle, const std::string& family, float pixels, std::string_view utf8) {
  OverlayState* state = StateOf(handle);
  if (!state) return nullptr;
  ContextScope scope(*state);
  // Sizes under 1 pixel are raised to 1. Entries match on exact float equality with the family
  // name.
  pixels = std::max(pixels, 1.0f);
  auto found = std::ranges::find_if(state->fonts, [&](const auto& entry) {
    return entry->family == family && entry->pixels == pixels;
  });
  if (found == state->fonts.end()) {
    auto entry = std::make_unique<OverlayFontEntry>();
    entry->family = family;
    entry->pixels = pixels;
    state->fonts.push_back(std::move(entry));
    state->fontsChanged = true;
    found = std::prev(state->fonts.end());
  }
  OverlayFontEntry& entry = **found;
  // Characters the built font already has are skipped. A character marks the atlas as changed only
  // the first time it is recorded.
  while (!utf8.empty()) {
    const ImWchar c = NextCodepoint(utf8);
    if (entry.font && entry.font->FindGlyphNoFallback(c)) continue;
    if (entry.extra.insert(c).second) state->fontsChanged = true;
  }
  // Null on the first call for a new entry. RunFrame then rebuilds and calls PrepareOverlay again,
  // and that second call gets the font.
  return entry.font;
}

}  // namespace platform
