#pragma once

// The menus of the game, by resource id.

#include "platform/ui/menu.h"

// The game window's menu: one item, whose sub-menu is the right-click pop-up.
constexpr int kPopupMenuId = 106;

const platform::MenuTemplate& PopupMenuTemplate();
