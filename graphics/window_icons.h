#pragma once

// The window icons of the resources, as the windows and the script commands use them.

#include <cstdint>

#include "platform/ui/icon.h"

// Any thread: the icon with that resource id, made once and kept for the run. An id
// without an icon gets the game's own (kGameIconId), so a window never loses its icon.
platform::HICON LoadIconResource(uint32_t id);
