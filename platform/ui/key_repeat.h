#pragma once

// Auto-repeats for the keys the desktop does not repeat (Shift and Ctrl), and for every
// key of a window whose modal panel runs: while one is held, key-downs with the was-down
// bit follow (for a panel, repeats fed to it), the first after kKeyRepeatDelayMs and then
// every kKeyRepeatIntervalMs on the time source, as a held key repeats on Windows. Only
// the key pressed last repeats. Not for use outside platform/ui.

#include <SDL_events.h>

#include <cstdint>
#include <optional>

namespace platform {

constexpr uint32_t kKeyRepeatDelayMs = 500;
constexpr uint32_t kKeyRepeatIntervalMs = 33;

namespace ui {

// UI thread: sees every event before it is translated.
void NoteKeyRepeatEvent(const SDL_Event& event);
// UI thread: posts the repeat that is due, if any.
void PostDueKeyRepeat();
// UI thread: when on the time source the next repeat is due; none without a held key.
std::optional<uint64_t> NextKeyRepeatDueMs();

}  // namespace ui
}  // namespace platform
