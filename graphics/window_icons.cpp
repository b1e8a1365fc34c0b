#include "graphics/window_icons.h"

#include <map>
#include <mutex>
#include <span>

#include "resources/icons.h"

platform::HICON LoadIconResource(uint32_t id) {
  static std::mutex mutex;
  // Never destroyed: windows may show their icons until the very end of the run.
  static auto& loaded = *new std::map<uint32_t, platform::HICON>;
  const std::span<const uint8_t> bytes = IconResource(id);
  if (bytes.empty() && id != kGameIconId) return LoadIconResource(kGameIconId);
  std::lock_guard lock(mutex);
  platform::HICON& icon = loaded[id];
  if (icon == nullptr) icon = platform::CreateIconFromBmp(bytes.data(), bytes.size());
  return icon;
}
