/*
 * Menus are Menu trees whose handles are pointers, looked up in a registry that is never freed, so
 * a destroyed or unknown handle makes each call fail. Lookups by id search a menu's own items,
 * then its sub-menus depth first. DestroyMenu unregisters a whole sub-tree at once and unhooks it
 * from the other menus. The delete waits while any MenuLoopScope is open, so a running menu loop
 * still holding a pointer does not see it freed.
 */
#include "platform/ui/menu.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/codepage.h"
#include "platform/ui/menu_internal.h"

namespace platform {
namespace {

// Never destroyed: menus outlive the objects that free them at exit.
std::unordered_set<const Menu*>& LiveMenus() {
  static auto* live = new std::unordered_set<const Menu*>;
  return *live;
}


// Whether `target` is `from` or lies among the sub-menus below it.
bool Reaches(const Menu& from, const Menu* target) {
  // This recursion ends because MayCarry refuses loops, so the tree stays acyclic.
  if (&from == target) return true;
  return std::ranges::any_of(from.items, [target](const MenuItem& item) {
    return item.subMenu && Reaches(*item.subMenu, target);
  });
}

// A sub-menu that would reach the menu holding the item again is refused: it would
// make the tree a loop.
bool MayCarry(const Menu& holder, HMENU subMenu) {
  // Null means a plain item. For example, hanging A under B when B already lies below A is
  // refused, because Reaches(A, B) holds.
  return !subMenu || (ui::Live(subMenu) && !Reaches(*subMenu, &holder));
}

struct FoundItem {
  Menu* holder = nullptr;
  MenuItem* item = nullptr;
};

// Own items come before any sub-menu, so for a repeated id the shallowest first match wins. holder
// is the menu that owns the item.
FoundItem FindItem(Menu& menu, int id) {
  for (MenuItem& item : menu.items) {
    if (item.id == id) return {&menu, &item};
  }
  for (MenuItem& item : menu.items) {
    if (!item.subMenu) continue;
    if (const FoundItem found = FindItem(*item.subMenu, id); found.item) return found;
  }
  return {};
}

FoundItem FindLiveItem(HMENU menu, int id) {
  Menu* live = ui::Live(menu);
  return live ? FindItem(*live, id) : FoundItem{};
}

void CollectTree(Menu& menu, std::vector<Menu*>& tree) {
  // A menu hung under two items is listed once, so it is also freed once.
  if (std::ranges::find(tree, &menu) != tree.end()) return;
  tree.push_back(&menu);
  for (const MenuItem& item : menu.items) {
    if (item.subMenu) CollectTree(*item.subMenu, tree);
  }
}

HMENU BuildMenu(const std::vector<MenuTemplateItem>& entries) {
  HMENU menu = CreatePopupMenu();
  for (const MenuTemplateItem& entry : entries) {
    const std::optional<std::string> text = Utf8ToShiftJis(entry.text);
    HMENU subMenu = entry.subMenu.empty() ? nullptr : BuildMenu(entry.subMenu);
    // A failed text or sub-menu destroys everything built so far and gives null; DestroyMenu on a
    // null sub-menu just returns false.
    if (!text || (!entry.subMenu.empty() && !subMenu)) {
      DestroyMenu(subMenu);
      DestroyMenu(menu);
      return nullptr;
    }
    menu->items.push_back({entry.id, *text, subMenu, false, false});
  }
  return menu;
}

}  // namespace

namespace ui {

// Freed or unknown pointers give null.
Menu* Live(HMENU menu) { return menu && LiveMenus().contains(menu) ? menu : nullptr; }

MenuLoopScope::MenuLoopScope() { ++OpenLoops(); }

MenuLoopScope::~MenuLoopScope() {
  // Only the outermost scope frees, so nested loops keep destroyed menus in memory until all have
  // ended.
  if (--OpenLoops() == 0) FreeDestroyed();
}

int& MenuLoopScope::OpenLoops() {
  static int loops = 0;
  return loops;
}

std::vector<Menu*>& MenuLoopScope::ToFree() {
  static auto* menus = new std::vector<Menu*>;
  return *menus;
}

void MenuLoopScope::FreeDestroyed() {
  // DestroyMenu calls this too; while a loop is open the menus wait in ToFree.
  if (OpenLoops() > 0) return;
  for (Menu* menu : ToFree()) delete menu;
  ToFree().clear();
}

}  // namespace ui

HMENU CreatePopupMenu() {
  auto* menu = new Menu;
  LiveMenus().insert(menu);
  return menu;
}

HMENU LoadMenu(const MenuTemplate& menuTemplate) { return BuildMenu(menuTemplate.items); }

bool DestroyMenu(HMENU menu) {
  Menu* live = ui::Live(menu);
  if (!live) return false;
  std::vector<Menu*> tree;
  CollectTree(*live, tree);
  // Unregistered at once, so Live treats them as gone even while the delete waits.
  for (Menu* gone : tree) LiveMenus().erase(gone);
  // No item anywhere keeps a sub-menu that is gone.
  for (const Menu* other : LiveMenus()) {
    for (MenuItem& item : const_cast<Menu*>(other)->items) {
      if (std::ranges::find(tree, item.subMenu) != tree.end()) item.subMenu = nullptr;
    }
  }
  ui::MenuLoopScope::ToFree().insert(ui::MenuLoopScope::ToFree().end(), tree.begin(), tree.end());
  ui::MenuLoopScope::FreeDestroyed();
  return true;
}

bool IsMenu(HMENU menu) { return ui::Live(menu) != nullptr; }

int MenuItemCount(HMENU menu) {
  const Menu* live = ui::Live(menu);
  // -1 tells a dead handle apart from an empty menu's 0.
  return live ? static_cast<int>(live->items.size()) : -1;
}

std::optional<MenuItem> MenuItemAt(HMENU menu, int position) {
  const Menu* live = ui::Live(menu);
  if (!live || position < 0 || position >= static_cast<int>(live->items.size())) return std::nullopt;
  // A copy: changes go through the Set functions by id.
  return live->items[static_cast<size_t>(position)];
}

HMENU SubMenuAt(HMENU menu, int position) {
  const std::optional<MenuItem> item = MenuItemAt(menu, position);
  return item ? item->subMenu : nullptr;
}

std::optional<MenuItem> FindMenuItem(HMENU menu, int id) {
  const FoundItem found = FindLiveItem(menu, id);
  if (!found.item) return std::nullopt;
  return *found.item;
}

bool InsertMenuItem(HMENU menu, int position, const MenuItem& item) {
  Menu* live = ui::Live(menu);
  if (!live || !MayCarry(*live, item.subMenu)) return false;
  const size_t count = live->items.size();
  // A negative position appends; a larger one is clamped: with 3 items, position 7 inserts at 3.
  const size_t at = position < 0 ? count : std::min(static_cast<size_t>(position), count);
  live->items.insert(live->items.begin() + static_cast<ptrdiff_t>(at), item);
  return true;
}

bool AppendMenuItem(HMENU menu, const MenuItem& item) { return InsertMenuItem(menu, -1, item); }

bool SetMenuItemText(HMENU menu, int id, std::string_view sjisText) {
  // The search reaches nested items too, so an id inside a sub-menu changes that item.
  const FoundItem found = FindLiveItem(menu, id);
  if (found.item) found.item->text = sjisText;
  return found.item != nullptr;
}

bool SetMenuItemChecked(HMENU menu, int id, bool checked) {
  const FoundItem found = FindLiveItem(menu, id);
  if (found.item) found.item->checked = checked;
  return found.item != nullptr;
}

bool SetMenuItemGreyed(HMENU menu, int id, bool greyed) {
  const FoundItem found = FindLiveItem(menu, id);
  if (found.item) found.item->greyed = greyed;
  return found.item != nullptr;
}

bool SetMenuItemSubMenu(HMENU menu, int id, HMENU subMenu) {
  const FoundItem found = FindLiveItem(menu, id);
  // The loop check uses the menu that actually holds the item, which may be a sub-menu of menu.
  if (!found.item || !MayCarry(*found.holder, subMenu)) return false;
  found.item->subMenu = subMenu;
  return true;
}

}  // namespace platform
