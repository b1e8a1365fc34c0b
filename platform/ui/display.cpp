/*
 * Answers display queries from SDL's display 0, keeping only the modes with a positive size and
 * depth. When SDL reports no modes and the offscreen driver runs, a single fixed mode is reported.
 * The mode-change calls do nothing and report success.
 */
#include "platform/ui/display.h"

#include <SDL.h>

#include <vector>

#include "platform/ui/window_internal.h"

namespace platform {
namespace {

// The offscreen driver reports its desktop but no list of modes; the game still needs
// one to accept.
constexpr DisplayMode kOffscreenMode = {1024, 768, 24, 60};

DisplayMode ModeOf(const SDL_DisplayMode& mode) {
  return {mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format)), mode.refresh_rate};
}

bool Usable(const DisplayMode& mode) {
  return mode.width > 0 && mode.height > 0 && mode.bitsPerPixel > 0;
}

// The list is enumerated again on each call. Skipped unusable modes mean SDL's index i can differ
// from the index returned.
std::vector<DisplayMode> ReportedModes() {
  std::vector<DisplayMode> modes;
  for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) == 0 && Usable(ModeOf(mode))) modes.push_back(ModeOf(mode));
  }
  return modes;
}

}  // namespace

std::optional<DisplayMode> EnumDisplayMode(int index) {
  // A negative index, or a UI that fails to start, gives nothing.
  if (index < 0 || !ui::Start()) return std::nullopt;
  const std::vector<DisplayMode> modes = ReportedModes();
  if (!modes.empty()) {
    if (static_cast<size_t>(index) >= modes.size()) return std::nullopt;
    return modes[index];
  }
  // The fixed mode appears only at index 0, so an enumeration stops after one mode.
  if (index == 0 && ui::OffscreenDriver()) return kOffscreenMode;
  return std::nullopt;
}

DisplayMode GetDesktopMode() {
  if (!ui::Start()) return {0, 0, 0, 0};
  SDL_DisplayMode mode;
  // SDL's desktop mode is used when it is usable; otherwise the fixed mode under the offscreen
  // driver, and zeros elsewhere.
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && Usable(ModeOf(mode))) return ModeOf(mode);
  return ui::OffscreenDriver() ? kOffscreenMode : DisplayMode{0, 0, 0, 0};
}

bool ChangeDisplayMode(int, int, int) { return true; }
bool RestoreDisplayMode() { return true; }

}  // namespace platform
