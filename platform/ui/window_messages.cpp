/*
 * Packs and unpacks the signed 16-bit point and wheel words carried in message parameters,
 * clamping values that do not fit rather than letting them wrap.
 */
#include "platform/ui/window_messages.h"

#include <algorithm>

namespace platform {
namespace {

// Clamping before the casts keeps the sign: 40000 packs as 0x7FFF rather than a wrapped negative,
// and -1 as 0xFFFF.
uint16_t Word(int value) { return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(value, -32768, 32767))); }

}  // namespace

LPARAM PointToLParam(int x, int y) {
  return static_cast<LPARAM>(static_cast<uint32_t>(Word(x)) | (static_cast<uint32_t>(Word(y)) << 16));
}

// The int16_t cast sign-extends, so a word of 0xFFFF reads back as -1.
int XFromLParam(LPARAM lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
int YFromLParam(LPARAM lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }
int WheelDeltaFromWParam(WPARAM wParam) { return static_cast<int16_t>((wParam >> 16) & 0xFFFF); }

}  // namespace platform
