// Where a popup menu's items lie in its window, and the window ("#32768") that shows it.
#pragma once

#include "window_system.h"

namespace pf::user {

Menu* MenuLocked(HMENU menu);
// Item rectangles in the menu window's client coordinates; the item under a point, or -1.
RECT MenuItemRectLocked(const Menu& menu, int index);
int MenuItemAtLocked(const Menu& menu, POINT client);
// Lays the menu out, places it by the TPM_ alignment within the screen and shows it, owned by
// `owner`, without activating it. Lock not held.
HWND CreateMenuWindow(HMENU menu, UINT flags, int x, int y, HWND owner);
void RegisterMenuClassLocked();


}  // namespace pf::user
