#pragma once

// Dear ImGui over a window's picture: one context per on-screen window, made when the
// first item is added and drawn after the picture each time the window is drawn. Items
// are placed in game coordinates; the view maps them into the window's output pixels,
// and fonts are built at the scale the picture is shown at. UI thread only.

#include <string>
#include <string_view>

#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

struct ImFont;

namespace platform {

// Where the picture lies in the window's output pixels.
struct OverlayView {
  Rect picture{0, 0, 0, 0};
  float scale = 1.0f;  // output pixels per game pixel

  float X(float gameX) const { return static_cast<float>(picture.left) + gameX * scale; }
  float Y(float gameY) const { return static_cast<float>(picture.top) + gameY * scale; }
};

// Drawn with ImGui calls in every frame of the window's overlay, its context current.
class OverlayItem {
 public:
  virtual ~OverlayItem() = default;
  // Before the frame starts, outside it: the moment to ask for fonts.
  virtual void PrepareOverlay(const OverlayView&) {}
  virtual void DrawOverlay(const OverlayView& view) = 0;
};

// False for a window with nothing on screen. An item is drawn once however often added.
bool AddOverlayItem(HWND window, OverlayItem* item);
void RemoveOverlayItem(HWND window, OverlayItem* item);

// Input for the window's overlay. The position is in game coordinates.
void OverlayMouseMove(HWND window, Point game);
// 0 left, 1 right, 2 middle.
void OverlayMouseButton(HWND window, int button, bool down);
void OverlayKey(HWND window, int virtualKey, bool down);
void OverlayText(HWND window, std::string_view utf8);

// Every key and button of the window's overlay up: one released after a panel ended
// went to the window, and would leave ImGui taking the next press of it for a hold.
void ReleaseOverlayInput(HWND window);

// Within DrawOverlay of a window's modal panel: in this frame the held key's repeat
// came due (it went down before, and ImGui sees no new press). Repeats run on the time
// source; each panel chooses the keys it takes them for.
bool ModalKeyRepeated(int virtualKey);

// One ImGui frame now with the input given so far, without drawing it: ImGui keeps keys
// and buttons as state, so each change needs a frame of its own to be seen.
void RunOverlayFrame(HWND window);

// From within PrepareOverlay: a font of the family (fontconfig's name, UTF-8; one it
// cannot open falls back to IPA Gothic) whose glyphs are `pixels` high in output
// pixels, holding the Japanese ranges and every character of `utf8`. Characters new to
// the font rebuild the atlas before the frame; null when no font could be loaded.
ImFont* OverlayFont(HWND window, const std::string& family, float pixels, std::string_view utf8);

// The family IPA Gothic, which every overlay falls back to.
extern const char kOverlayFallbackFamily[];

}  // namespace platform
