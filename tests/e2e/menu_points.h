#pragma once

// Where the game's pop-up menu, opened at a point of the picture, puts the items a play
// reaches with the pointer: laid out as the game lays it out, with the ten load slots
// attached.

#include <cstdint>
#include <string>

#include "platform/ui/window_messages.h"

namespace e2e {

struct MenuPoints {
  platform::Point load;       // the load item
  platform::Point loadSlot1;  // the first slot of its sub-menu, near its left end
  platform::Point title;      // the return to the title
};

// All zero when the menu does not lay out as two levels.
MenuPoints PointsOfTheMenu(platform::Point at, int32_t gameWidth, int32_t gameHeight);

// "kind X Y" and a line end: a step of the steps file.
std::string PointStep(const char* kind, platform::Point at);

}  // namespace e2e
