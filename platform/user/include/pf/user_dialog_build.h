// The dialog manager's pieces for the modules that build their own dialogs (message boxes,
// property sheets, the common dialogs): a dialog made from a template description held in
// memory, and the modal loop of DialogBox run on a dialog made that way.
#pragma once

#include <functional>

#include "pf/dialog_template.h"
#include "pf/user_modal.h"
#include "windef.h"
#include "winuser.h"

namespace pf::user {

// Reads a template in memory (a pointer to it or an HGLOBAL holding it), as CreateDialogIndirect does.
bool DescribeDialogTemplate(const void* dialogTemplate, DialogDescription* dialog);
// The base units a dialog made from the description is laid out with: its font's, or the system's.
DialogBaseUnits BaseUnitsOfTemplate(const DialogDescription& dialog);
// CreateDialogIndirectParam from a description: the controls, WM_INITDIALOG with `initParam`, and
// the window shown when the style has WS_VISIBLE. `ansi`: the procedure takes 8-bit text.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogDescription& dialog, HWND parent, DLGPROC proc,
                              LPARAM initParam, bool ansi);
// DialogBox's loop on a created dialog, announced to the modal hook as `kind`: the owner disabled,
// the dialog shown, the messages run until EndDialog; then the owner enabled and the dialog
// destroyed. `filter` sees each message first and returns true for one it has handled (a property
// sheet's keyboard interface); without it IsDialogMessage runs. EndDialog's result.
INT_PTR RunDialogModalLoop(HWND dialog, ModalKind kind, const std::function<bool(MSG&)>& filter = {});

// Whether a test's modal hook is set: without one, a message box answers with its default button.
bool HasModalHook();

}  // namespace pf::user
