#pragma once

// Pop-up menus, drawn over their owner window by its overlay. A menu is a list of items;
// an item has a command id and a Shift-JIS label, may carry a sub-menu, and may be
// checked or greyed (a greyed item is shown but cannot be picked, nor its sub-menu
// opened). Every call here belongs to the UI thread.
//
// Items named by id are looked up as Windows looks up commands: the first item with
// the id in the menu, else in the sub-menus its items carry, depth first.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

namespace platform {

struct Menu;
using HMENU = Menu*;

// TrackPopupMenu: where the point lies on the menu, across and down.
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;

struct MenuItem {
  int id = 0;
  std::string text;  // Shift-JIS
  HMENU subMenu = nullptr;
  bool checked = false;
  bool greyed = false;
};

// A menu as resources/ writes it: UTF-8 labels; an item with entries carries them as
// its sub-menu.
struct MenuTemplateItem {
  int id = 0;
  std::string text;
  std::vector<MenuTemplateItem> subMenu;
};

struct MenuTemplate {
  int id = 0;
  std::vector<MenuTemplateItem> items;
};

HMENU CreatePopupMenu();
// The menu with its labels in Shift-JIS; null when a label has no Shift-JIS form.
HMENU LoadMenu(const MenuTemplate& menuTemplate);
// Frees the menu and the sub-menus its items carry. A menu that is open on screen
// closes, and its memory goes once the menu loop ends. False for no menu.
bool DestroyMenu(HMENU menu);
// Whether the handle names a menu not yet destroyed.
bool IsMenu(HMENU menu);

// -1 for no menu.
int MenuItemCount(HMENU menu);
std::optional<MenuItem> MenuItemAt(HMENU menu, int position);
// The sub-menu the item at the position carries; null when none.
HMENU SubMenuAt(HMENU menu, int position);
std::optional<MenuItem> FindMenuItem(HMENU menu, int id);

// At the position (past the end, or -1: at the end). False for no menu, and for a
// sub-menu that is no menu or would hold the menu itself.
bool InsertMenuItem(HMENU menu, int position, const MenuItem& item);
bool AppendMenuItem(HMENU menu, const MenuItem& item);

// By id; false when no item has it.
bool SetMenuItemText(HMENU menu, int id, std::string_view sjisText);
bool SetMenuItemChecked(HMENU menu, int id, bool checked);
bool SetMenuItemGreyed(HMENU menu, int id, bool greyed);
// The item then opens `subMenu` (null: none); refused as InsertMenuItem refuses.
bool SetMenuItemSubMenu(HMENU menu, int id, HMENU subMenu);

// Where an open menu lies over a picture, in game coordinates. Level 0 is the menu
// itself; level i + 1 is the sub-menu of item openItems[i] of level i, beside that item.
struct MenuLevelLayout {
  HMENU menu = nullptr;
  Rect frame{0, 0, 0, 0};  // the whole level, its border included
  std::vector<Rect> items;  // each item's row, by position
};

// The menu opened at the game point with TrackPopupMenu's flags over a picture of the
// size: each level is kept inside the picture, flipped to the other side of its point
// or item where it would leave it, and a level taller than the picture runs in columns.
// The open path ends early at a position that carries no sub-menu. Items are measured
// in half-width cells (one a Shift-JIS byte), as the overlay's fixed-pitch font draws
// them.
std::vector<MenuLevelLayout> LayoutMenu(HMENU menu, Point at, UINT flags, const std::vector<int>& openItems,
                                        int pictureWidth, int pictureHeight);

struct MenuHit {
  int level = -1;  // -1: outside every level
  int item = -1;   // -1: on the level's border
};
MenuHit HitTestMenu(const std::vector<MenuLevelLayout>& levels, Point game);

// Shows the menu at the screen point and runs its loop until it closes; meanwhile the
// owner's input reaches only the menu, and sends, posts and timers are served. The
// owner gets, sent: WM_ENTERMENULOOP (wParam 1), WM_INITMENUPOPUP (wParam the menu,
// lParam the position of the item that opened it) each time a level opens, before it
// is shown, and WM_EXITMENULOOP (wParam 1) once it has closed; then, posted, WM_COMMAND
// with the picked item's id in wParam when one was picked.
// Nothing is selected at first. Up and Down move the selection (round), Right or
// Return on an item with a sub-menu opens it on its first item, Left closes the
// innermost sub-menu, Escape closes a level (the last one the menu), Return or a left
// click picks the selected item. The pointer selects the item under it and opens its
// sub-menu. A click outside every level closes the menu and reaches nothing: the whole
// click, release included, belongs to the menu.
// False when the menu could not be shown: no menu or an empty one, an owner with
// nothing on screen or one already running a modal panel; and when the owner went or
// WM_QUIT came while it was open (WM_QUIT stays queued for the outer loop).
bool TrackPopupMenu(HMENU menu, UINT flags, int screenX, int screenY, HWND owner);

}  // namespace platform
