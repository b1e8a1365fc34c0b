/*
 * Starts the platform, runs the game's WinMain, stops the platform, and returns WinMain's result.
 */
#include "platform/ui/platform_start.h"
#include "game/win_main.h"

int main() {
  platform::StartPlatform();
  const int result = WinMain(nullptr, nullptr, "", 0);
  platform::StopPlatform();
  return result;
}
