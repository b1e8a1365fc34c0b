#pragma once

// Where the chooser puts its parts, in game coordinates of the owner window, so that
// input made up for it can aim; not for use outside platform/ui and its tests.

#include "platform/ui/window_messages.h"

namespace platform::ui {

struct SaveFileLayout {
  Rect panel{0, 0, 0, 0};
  Rect list{0, 0, 0, 0};  // the folder list; its rows are rowHeight high from its top
  int rowHeight = 0;
  Rect name{0, 0, 0, 0};  // the name field
  Rect save{0, 0, 0, 0};
  Rect cancel{0, 0, 0, 0};
  // The question whether to replace an existing file.
  Rect question{0, 0, 0, 0};
  Rect yes{0, 0, 0, 0};
  Rect no{0, 0, 0, 0};

  // The middle of the list's row, the list scrolled to its top.
  Point Row(int index) const { return {list.left + (list.right - list.left) / 2, list.top + index * rowHeight + rowHeight / 2}; }
};

// Centred over a game picture of that size.
SaveFileLayout SaveFileLayoutFor(int gameWidth, int gameHeight);

inline Point Middle(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace platform::ui
