/*
 * Starts and stops the platform layer: it fixes the environment's locale, starts the UI, and later
 * destroys the remaining windows and shuts SDL down.
 */
#include "platform/ui/platform_start.h"

#include <SDL.h>
#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/ui/window_internal.h"

namespace platform {
namespace {

bool EnvironmentLocaleIsUtf8() {
  // Reads the environment's codeset by switching LC_CTYPE to it briefly and then restoring the
  // previous setting.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) utf8 = strcasecmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

}  // namespace

void EnsureUtf8Locale() {
  if (EnvironmentLocaleIsUtf8()) return;
  // LC_ALL, when set, overrides every category.
  const char* all = std::getenv("LC_ALL");
  // Overwrites LC_ALL when it is set and non-empty, and LC_CTYPE otherwise.
  setenv(all != nullptr && *all != '\0' ? "LC_ALL" : "LC_CTYPE", "C.UTF-8", 1);
}

void StartPlatform() {
  EnsureUtf8Locale();
  ui::Start();
}

void StopPlatform() {
  for (Window* window : ui::LiveWindows()) {
    // Only windows with an SDL window are destroyed.
    if (window->sdl) DestroyWindow(window);
  }
  SDL_Quit();
}

}  // namespace platform
