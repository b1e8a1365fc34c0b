/*
 * Lays out the game's pop-up menu at a given point, with ten slot items attached under the item
 * with id 40047, and reads three pointer targets off the layout. PointStep turns such a point into
 * one step line.
 */
#include "menu_points.h"

#include <vector>

#include "platform/ui/menu.h"
#include "resources/menus.h"

namespace e2e {
namespace {

// Integer division rounds down, so left 10 and right 15 give 12.
platform::Point Centre(const platform::Rect& rect) {
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

}  // namespace

MenuPoints PointsOfTheMenu(platform::Point at, int32_t gameWidth, int32_t gameHeight) {
  const platform::HMENU resource = platform::LoadMenu(PopupMenuTemplate());
  const platform::HMENU popup = platform::SubMenuAt(resource, 0);
  const platform::HMENU slots = platform::CreatePopupMenu();
  for (int slot = 1; slot <= 10; ++slot) {
    platform::MenuItem item;
    item.id = 49000 + slot;
    item.text = "01: ---------------------------------------- ";
    platform::AppendMenuItem(slots, item);
  }
  platform::SetMenuItemSubMenu(popup, 40047, slots);
  const std::vector<platform::MenuLevelLayout> levels = platform::LayoutMenu(popup, at, 0, {0}, gameWidth, gameHeight);
  MenuPoints points{};
  // Any other number of levels leaves all three points at zero.
  if (levels.size() == 2) {
    points.load = Centre(levels[0].items[0]);
    // Near its left end: the slot's label is as long as the saved comment makes it.
    points.loadSlot1 = {levels[1].items[0].left + 8, Centre(levels[1].items[0]).y};
    points.title = Centre(levels[0].items[9]);
  }
  platform::DestroyMenu(resource);
  return points;
}

std::string PointStep(const char* kind, platform::Point at) {
  // PointStep("click", {300, 182}) gives "click 300 182" and a line end.
  return std::string(kind) + " " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
}

}  // namespace e2e
