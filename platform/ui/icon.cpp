/*
 * Loads a BMP from memory into an SDL surface held by an Icon, and sets or reads a window's icon.
 */
#include "platform/ui/icon.h"

#include <SDL.h>

#include "platform/ui/window_internal.h"

namespace platform {

HICON CreateIconFromBmp(const uint8_t* bytes, size_t size) {
  // The cap exists because SDL_RWFromConstMem takes an int size.
  if (bytes == nullptr || size == 0 || size > INT32_MAX) return nullptr;
  SDL_RWops* stream = SDL_RWFromConstMem(bytes, static_cast<int>(size));
  if (stream == nullptr) return nullptr;
  // The 1 makes SDL close the stream, on failure too.
  SDL_Surface* picture = SDL_LoadBMP_RW(stream, 1);
  if (picture == nullptr) return nullptr;
  return new Icon{picture};
}

bool SetWindowIcon(HWND handle, HICON icon) {
  Window* window = ui::OnScreen(handle);
  if (!window || !icon || !icon->picture) return false;
  SDL_SetWindowIcon(window->sdl, icon->picture);
  window->icon = icon;
  return true;
}

HICON GetWindowIcon(HWND handle) {
  // Reading needs only a live window, while setting one needs a window on screen.
  Window* window = ui::Live(handle);
  return window ? window->icon : nullptr;
}

}  // namespace platform
