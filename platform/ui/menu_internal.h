#pragma once

// What the menu code shares; not for use outside platform/ui.

#include <vector>

#include "platform/ui/menu.h"

namespace platform {

struct Menu {
  std::vector<MenuItem> items;
};

// The menu's measures, in game pixels. The font is fixed-pitch: a half-width cell for
// each Shift-JIS byte.
constexpr int kMenuFontPixels = 12;
constexpr int kMenuCellWidth = kMenuFontPixels / 2;
constexpr int kMenuRowHeight = 18;
constexpr int kMenuBorder = 3;
constexpr int kMenuCheckColumn = 18;  // before the label: the check mark
constexpr int kMenuArrowColumn = 18;  // after it: the sub-menu arrow

namespace ui {

// Null for a menu destroyed or never made.
Menu* Live(HMENU menu);

// While a menu loop runs, the menus destroyed meanwhile keep their memory, since the
// loop may still hold them; they go when the last loop ends.
class MenuLoopScope {
 public:
  MenuLoopScope();
  ~MenuLoopScope();
  MenuLoopScope(const MenuLoopScope&) = delete;
  MenuLoopScope& operator=(const MenuLoopScope&) = delete;

  static std::vector<Menu*>& ToFree();
  static void FreeDestroyed();

 private:
  static int& OpenLoops();
};

}  // namespace ui
}  // namespace platform
