#pragma once

// The icons of the programs, compiled in from resources/icons/<id>.bmp.

#include <cstdint>
#include <span>

// The icon of the game window and of its class.
constexpr uint32_t kGameIconId = 217;
// The icon of the updater's dialog.
constexpr uint32_t kUpdateIconId = 137;

// The BMP bytes of the icon with that resource id; empty when there is none.
std::span<const uint8_t> IconResource(uint32_t id);
