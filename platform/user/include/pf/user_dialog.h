// What tests and the machine see of the dialog manager: the base units dialogs are laid out with.
#pragma once

#include "pf/dialog_template.h"
#include "windef.h"

namespace pf::user {

// The system font's base units, which dialogs without DS_SETFONT use (8 by 16 by default).
void SetSystemDialogBaseUnits(DialogBaseUnits units);
DialogBaseUnits SystemDialogBaseUnits();
// The base units a dialog was laid out with (its font's, or the system's); the system's for a
// window that is not a dialog.
DialogBaseUnits DialogBaseUnitsOf(HWND dialog);

}  // namespace pf::user
