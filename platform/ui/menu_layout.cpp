#include <algorithm>

#include "platform/ui/menu.h"
#include "platform/ui/menu_internal.h"

namespace platform {
namespace {

struct LevelSize {
  int columns;
  int rows;
  int columnWidth;

  int Width() const { return 2 * kMenuBorder + columns * columnWidth; }
  int Height() const { return 2 * kMenuBorder + rows * kMenuRowHeight; }
};

LevelSize MeasureLevel(const Menu& menu, int pictureWidth, int pictureHeight) {
  size_t cells = 0;
  for (const MenuItem& item : menu.items) cells = std::max(cells, item.text.size());
  const int count = static_cast<int>(menu.items.size());
  const int rowsThatFit = std::max(1, (pictureHeight - 2 * kMenuBorder) / kMenuRowHeight);
  const int columns = std::max(1, (count + rowsThatFit - 1) / rowsThatFit);
  const int widest = kMenuCheckColumn + static_cast<int>(std::min<size_t>(cells, 1024)) * kMenuCellWidth + kMenuArrowColumn;
  // A label too long for the picture is cut where the picture ends.
  const int columnWidth = std::max(1, std::min(widest, (pictureWidth - 2 * kMenuBorder) / columns));
  return {columns, std::min(count, rowsThatFit), columnWidth};
}

// The preferred start unless the level would leave [0, limit) from there; then the
// other side; then whatever keeps it inside.
int Place(int preferred, int flipped, int size, int limit) {
  const int start = preferred >= 0 && preferred + size <= limit ? preferred : flipped;
  return std::clamp(start, 0, std::max(0, limit - size));
}

struct Sides {
  int preferred;
  int flipped;
};

// The point at the level's near edge, far edge or middle, as the flags ask; a centred
// level has no other side to go to.
Sides SidesOf(int at, int size, bool far, bool centre) {
  if (far) return {at - size, at};
  if (centre) return {at - size / 2, at - size / 2};
  return {at, at - size};
}

Rect FirstFrame(Point at, UINT flags, const LevelSize& size, int pictureWidth, int pictureHeight) {
  const int width = size.Width();
  const int height = size.Height();
  const Sides across = SidesOf(at.x, width, (flags & TPM_RIGHTALIGN) != 0, (flags & TPM_CENTERALIGN) != 0);
  const Sides down = SidesOf(at.y, height, (flags & TPM_BOTTOMALIGN) != 0, (flags & TPM_VCENTERALIGN) != 0);
  const int x = Place(across.preferred, across.flipped, width, pictureWidth);
  const int y = Place(down.preferred, down.flipped, height, pictureHeight);
  return {x, y, x + width, y + height};
}

// Beside the item that opens it, its first row level with the item, on the right of
// the parent unless only the left has room; upwards from the item where the picture
// ends below.
Rect FrameBeside(const Rect& parent, const Rect& item, const LevelSize& size, int pictureWidth, int pictureHeight) {
  const int width = size.Width();
  const int height = size.Height();
  const int x = Place(parent.right, parent.left - width, width, pictureWidth);
  const int y = Place(item.top - kMenuBorder, item.bottom + kMenuBorder - height, height, pictureHeight);
  return {x, y, x + width, y + height};
}

MenuLevelLayout LayOutLevel(HMENU menu, const Rect& frame, const LevelSize& size) {
  MenuLevelLayout level;
  level.menu = menu;
  level.frame = frame;
  for (int index = 0; index < static_cast<int>(menu->items.size()); ++index) {
    const int column = index / std::max(1, size.rows);
    const int row = index % std::max(1, size.rows);
    const int left = frame.left + kMenuBorder + column * size.columnWidth;
    const int top = frame.top + kMenuBorder + row * kMenuRowHeight;
    level.items.push_back({left, top, left + size.columnWidth, top + kMenuRowHeight});
  }
  return level;
}

bool Inside(const Rect& rect, Point point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

}  // namespace

std::vector<MenuLevelLayout> LayoutMenu(HMENU menu, Point at, UINT flags, const std::vector<int>& openItems,
                                        int pictureWidth, int pictureHeight) {
  std::vector<MenuLevelLayout> levels;
  const Menu* first = ui::Live(menu);
  if (!first || pictureWidth <= 0 || pictureHeight <= 0) return levels;
  LevelSize size = MeasureLevel(*first, pictureWidth, pictureHeight);
  levels.push_back(LayOutLevel(menu, FirstFrame(at, flags, size, pictureWidth, pictureHeight), size));
  for (const int position : openItems) {
    const MenuLevelLayout& parent = levels.back();
    const HMENU subMenu = SubMenuAt(parent.menu, position);
    if (!subMenu) break;
    size = MeasureLevel(*subMenu, pictureWidth, pictureHeight);
    const Rect frame = FrameBeside(parent.frame, parent.items[static_cast<size_t>(position)], size, pictureWidth,
                                   pictureHeight);
    levels.push_back(LayOutLevel(subMenu, frame, size));
  }
  return levels;
}

// Deeper levels lie over the ones that opened them.
MenuHit HitTestMenu(const std::vector<MenuLevelLayout>& levels, Point game) {
  for (int level = static_cast<int>(levels.size()) - 1; level >= 0; --level) {
    const MenuLevelLayout& layout = levels[static_cast<size_t>(level)];
    if (!Inside(layout.frame, game)) continue;
    const auto found = std::ranges::find_if(layout.items, [game](const Rect& row) { return Inside(row, game); });
    return {level, found == layout.items.end() ? -1 : static_cast<int>(found - layout.items.begin())};
  }
  return {};
}

}  // namespace platform
