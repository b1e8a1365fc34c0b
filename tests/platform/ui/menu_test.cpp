/*
 * Checks the parts of the menu code that need no window. LayoutMenu places each open level of a
 * menu within a picture of a given size, flipping or pushing levels to keep them inside it.
 * HitTestMenu maps a point back to a level and an item. The item functions build, search, change
 * and destroy menus and their sub-menus by handle. Rows are 18 pixels high inside a 3-pixel
 * border, and the widths in these cases fit 6 pixels a cell plus 42, so 7 cells give 84 and 11
 * give 108.
 */
#include "platform/ui/menu.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace platform {
namespace {

using Box = std::array<int32_t, 4>;
// Turns a Rect into left, top, right, bottom, so that a whole frame compares and prints as one
// value.
Box BoxOf(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Ids run up from firstId in label order: Menus' top holds 100 to 102, twoRows 200 and 201,
// tenRows 300 to 309.
HMENU MenuOf(const std::vector<std::string>& labels, int firstId = 100) {
  HMENU menu = CreatePopupMenu();
  for (const std::string& label : labels) AppendMenuItem(menu, {firstId++, label});
  return menu;
}

// Three rows of at most 7 cells: 84 x 60 with the border. Item 1 opens a sub-menu of
// 11 cells and two rows (108 x 42), item 2 one of ten rows (186 high).
struct Menus {
  HMENU top = MenuOf({"Open", "Save as", "\x8f\x49\x97\xb9"});  // the last: 終了, 4 bytes
  HMENU twoRows = MenuOf({"A", "Longer name"}, 200);
  HMENU tenRows = MenuOf({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 300);
  // Items 101 and 102 are at positions 1 and 2 of the top menu, which is why the layout cases open
  // them as {1} and {2}.
  Menus() {
    SetMenuItemSubMenu(top, 101, twoRows);
    SetMenuItemSubMenu(top, 102, tenRows);
  }
  // Destroying top is enough, since destroying a menu also destroys its sub-menus, as the loop
  // test below checks.
  ~Menus() { DestroyMenu(top); }
};

struct LayoutCase {
  const char* name;
  Point at;
  UINT flags;
  // The position opened at each level, from the top down; the layout stops at the first position
  // with no sub-menu or past the items.
  std::vector<int> openItems;
  // One frame for each level laid out, top level first.
  std::vector<Box> frames;
};

TEST(MenuLayout, LevelsLieAtTheirPointOrItemAndFlipToStayInsideThePicture) {
  // At x 600 a left-aligned level 84 wide would end at 684, past 640, so it ends at 600 instead;
  // right-aligned at x 40 it would start at -44, so it starts at 40. Centred at x 10 it would
  // start at -32 and is moved to 0 rather than flipped. Item 1's sub-menu starts at the parent's
  // right edge, 184, and at 68, the border above item 1's top of 71. At the bottom edge, the
  // ten-row level of 186 ends at 360, item 2's bottom plus the border.
  const LayoutCase cases[] = {
      {"left, top", {100, 50}, TPM_LEFTALIGN | TPM_TOPALIGN, {}, {{100, 50, 184, 110}}},
      {"right", {100, 50}, TPM_RIGHTALIGN, {}, {{16, 50, 100, 110}}},
      {"centred both ways", {100, 50}, TPM_CENTERALIGN | TPM_VCENTERALIGN, {}, {{58, 20, 142, 80}}},
      {"bottom", {100, 100}, TPM_BOTTOMALIGN, {}, {{100, 40, 184, 100}}},
      {"left at the right edge flips left", {600, 50}, 0, {}, {{516, 50, 600, 110}}},
      {"top at the bottom edge flips up", {100, 450}, 0, {}, {{100, 390, 184, 450}}},
      {"right at the left edge flips right", {40, 50}, TPM_RIGHTALIGN, {}, {{40, 50, 124, 110}}},
      {"bottom at the top edge flips down", {100, 30}, TPM_BOTTOMALIGN, {}, {{100, 30, 184, 90}}},
      {"centred at the corner is pushed in", {10, 10}, TPM_CENTERALIGN, {}, {{0, 10, 84, 70}}},
      {"sub-menu right of its item, first row level with it", {100, 50}, 0, {1}, {{100, 50, 184, 110}, {184, 68, 292, 110}}},
      {"sub-menu at the right edge goes left", {540, 50}, 0, {1}, {{540, 50, 624, 110}, {432, 68, 540, 110}}},
      {"sub-menu at the bottom edge ends level with its item", {100, 300}, 0, {2}, {{100, 300, 184, 360}, {184, 174, 238, 360}}},
      {"the path ends at an item without a sub-menu", {100, 50}, 0, {0, 1}, {{100, 50, 184, 110}}},
      {"and at a position past the items", {100, 50}, 0, {7}, {{100, 50, 184, 110}}},
  };
  Menus menus;
  for (const LayoutCase& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<MenuLevelLayout> levels = LayoutMenu(menus.top, test.at, test.flags, test.openItems, 640, 480);
    ASSERT_EQ(levels.size(), test.frames.size());
    for (size_t level = 0; level < levels.size(); ++level) {
      EXPECT_EQ(BoxOf(levels[level].frame), test.frames[level]) << "level " << level;
      const Rect& frame = levels[level].frame;
      const Rect& first = levels[level].items.front();
      // The first row sits inside the 3-pixel border and is 18 high, and the last row ends at the
      // border, so the rows fill the level exactly.
      EXPECT_EQ(BoxOf(first), (Box{frame.left + 3, frame.top + 3, frame.right - 3, frame.top + 21}));
      EXPECT_EQ(levels[level].items.back().bottom, frame.bottom - 3);
    }
  }
}

TEST(MenuLayout, ALevelTallerThanThePictureRunsInColumnsAndALongLabelIsCut) {
  std::vector<std::string> labels;
  for (int i = 0; i < 30; ++i) labels.push_back("Item " + std::to_string(10 + i));
  HMENU tall = MenuOf(labels);
  // 194 high inside the border: ten rows a column.
  const std::vector<MenuLevelLayout> columns = LayoutMenu(tall, {0, 0}, 0, {}, 640, 200);
  // Ten 18-pixel rows fit in 194, so 30 items make three columns 78 wide: 3 * 78 + 6 = 240 across
  // and 10 * 18 + 6 = 186 down.
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(BoxOf(columns[0].frame), (Box{0, 0, 240, 186}));
  // Item 10 heads the second column, x 81 to 159; item 29 is the tenth row of the third, at y 3 +
  // 9 * 18 = 165.
  EXPECT_EQ(BoxOf(columns[0].items[10]), (Box{81, 3, 159, 21}));
  EXPECT_EQ(BoxOf(columns[0].items[29]), (Box{159, 165, 237, 183}));

  HMENU wide = MenuOf({std::string(300, 'x')});
  const std::vector<MenuLevelLayout> cut = LayoutMenu(wide, {100, 50}, 0, {}, 640, 480);
  // A label of 300 cells is far wider than 640, so the level is cut to the picture's width and
  // moved to x 0, keeping its one-row height of 24.
  EXPECT_EQ(BoxOf(cut[0].frame), (Box{0, 50, 640, 74}));
  DestroyMenu(tall);
  DestroyMenu(wide);
}

TEST(MenuLayout, HitsFindTheLevelAndItemUnderThePoint) {
  Menus menus;
  // Level 0 spans 100..184 by 50..110 and level 1 spans 184..292 by 68..110. A point on a border
  // gives its level with item -1, as 101, 51 does. The point 184, 68, on level 0's right edge and
  // at level 1's corner, goes to level 1. A point outside every frame gives -1 for both.
  const std::vector<MenuLevelLayout> levels = LayoutMenu(menus.top, {100, 50}, 0, {1}, 640, 480);
  const struct {
    Point at;
    int level;
    int item;
  } cases[] = {
      {{103, 53}, 0, 0}, {{180, 88}, 0, 1}, {{150, 100}, 0, 2}, {{101, 51}, 0, -1}, {{99, 60}, -1, -1},
      {{184, 68}, 1, -1}, {{190, 75}, 1, 0}, {{288, 100}, 1, 1}, {{250, 111}, -1, -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.at.x << ", " << test.at.y);
    const MenuHit hit = HitTestMenu(levels, test.at);
    EXPECT_EQ(hit.level, test.level);
    EXPECT_EQ(hit.item, test.item);
  }
}

TEST(MenuItems, ItemsByIdAreFoundInSubMenusToo) {
  Menus menus;
  // Item 201 lives in twoRows and 305 in tenRows; the setters reach them through the top menu's
  // sub-menus.
  EXPECT_TRUE(SetMenuItemChecked(menus.top, 201, true));
  EXPECT_TRUE(SetMenuItemGreyed(menus.top, 305, true));
  EXPECT_TRUE(SetMenuItemText(menus.top, 102, "\x83\x8d\x81\x5b\x83\x68"));
  // An id found in no level gives false.
  EXPECT_FALSE(SetMenuItemText(menus.top, 999, "x"));
  EXPECT_TRUE(FindMenuItem(menus.twoRows, 201)->checked);
  EXPECT_TRUE(MenuItemAt(menus.tenRows, 5)->greyed);
  EXPECT_EQ(FindMenuItem(menus.top, 102)->text, "\x83\x8d\x81\x5b\x83\x68");
  // Positions count from 0 within one level: item 102 is position 2 of top, and position 3 is past
  // its three items.
  EXPECT_EQ(SubMenuAt(menus.top, 2), menus.tenRows);
  EXPECT_EQ(SubMenuAt(menus.top, 0), nullptr);
  EXPECT_FALSE(MenuItemAt(menus.top, 3));

  // Inserted where asked; past the end or -1 appends.
  EXPECT_TRUE(InsertMenuItem(menus.twoRows, 0, {199, "first"}));
  // Position 50 is past the end of twoRows, so 203 goes last and the order is 199, 200, 201, 203.
  EXPECT_TRUE(InsertMenuItem(menus.twoRows, 50, {203, "last"}));
  std::vector<int> ids;
  for (int i = 0; i < MenuItemCount(menus.twoRows); ++i) ids.push_back(MenuItemAt(menus.twoRows, i)->id);
  EXPECT_EQ(ids, (std::vector<int>{199, 200, 201, 203}));
}

TEST(MenuItems, LoopsAreRefusedAndDestroyingTakesTheSubMenusAlong) {
  HMENU top = MenuOf({"a"});
  HMENU sub = MenuOf({"b"}, 200);
  HMENU other = MenuOf({"c"}, 300);
  ASSERT_TRUE(SetMenuItemSubMenu(top, 100, sub));
  EXPECT_FALSE(SetMenuItemSubMenu(sub, 200, top)) << "the sub-menu would hold its parent";
  EXPECT_FALSE(SetMenuItemSubMenu(top, 200, sub)) << "the item found in the sub-menu would open it";
  // A new item that would open the very menu it is inserted into is refused in the same way.
  EXPECT_FALSE(InsertMenuItem(sub, -1, {201, "x", sub}));
  // Two menus may share one sub-menu; only loops are refused.
  EXPECT_TRUE(SetMenuItemSubMenu(other, 300, sub));
  ASSERT_TRUE(DestroyMenu(top));
  EXPECT_FALSE(IsMenu(top));
  EXPECT_FALSE(IsMenu(sub));
  // Once top is destroyed, the sub-menu it shared is gone too: other's item no longer opens it,
  // and calls on the dead handle give false, or -1 for the count.
  EXPECT_EQ(SubMenuAt(other, 0), nullptr) << "no item keeps a destroyed sub-menu";
  EXPECT_FALSE(DestroyMenu(sub));
  EXPECT_EQ(MenuItemCount(sub), -1);
  EXPECT_FALSE(SetMenuItemChecked(sub, 200, true));
  DestroyMenu(other);
}

TEST(MenuItems, ATemplateLoadsWithShiftJisLabels) {
  // Labels are given in UTF-8 and stored as Shift-JIS. The top entry becomes the bar's pop-up at
  // position 0, and its second child is a further sub-menu holding 40005, which FindMenuItem
  // reaches from the bar.
  const MenuTemplate good{5, {{0, "", {{40010, "終了", {}}, {0, "画面", {{40005, "全", {}}}}}}}};
  HMENU bar = LoadMenu(good);
  HMENU popup = SubMenuAt(bar, 0);
  ASSERT_EQ(MenuItemCount(popup), 2);
  // The same bytes the top menu above uses for 終了.
  EXPECT_EQ(MenuItemAt(popup, 0)->text, "\x8f\x49\x97\xb9");
  EXPECT_EQ(MenuItemAt(popup, 0)->id, 40010);
  EXPECT_TRUE(FindMenuItem(bar, 40005));
  DestroyMenu(bar);
  const MenuTemplate bad{6, {{1, "\xe2\x82\xac\xf0\x9f\x98\x80", {}}}};
  // One label that cannot be converted fails the whole template.
  EXPECT_EQ(LoadMenu(bad), nullptr) << "a label without a Shift-JIS form";
}

}  // namespace
}  // namespace platform
