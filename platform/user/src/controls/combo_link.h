// How a combo box and its list ("ComboLBox") reach each other beyond the messages they send:
// the list tells the combo box when the user picked, cancelled or let the button go.
#pragma once

#include "winuser.h"

namespace pf::user {

// The combo box's list has this id, as Windows gives it.
constexpr int kComboListId = 1000;

// The list's item was picked by the mouse: the LBN_SELCHANGE that follows closes the list.
void ComboNotePick(HWND combo);
// A click outside the dropped list: the list closes without a pick.
void ComboCancelDropDown(HWND combo);
// The mouse button that opened the list came up outside it: the drop button is drawn up again.
void ComboButtonReleased(HWND combo);
// The drop-down list has the capture while it is open.
void ListStartTracking(HWND list, bool buttonHeld);

}  // namespace pf::user
