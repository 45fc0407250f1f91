// The dialog manager's own state of each dialog, shared by its parts (creation, the modal loop,
// DefDlgProc, the keyboard interface and message boxes).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "pf/dialog_template.h"
#include "pf/user_modal.h"
#include "window_system.h"

namespace pf::user {

struct DialogState {
    bool unicode = true;  // the dialog procedure's character set
    HINSTANCE instance = nullptr;
    HFONT font = nullptr;  // made from the template's font; the dialog deletes it
    DialogBaseUnits units;
    UINT defaultId = 0;  // DM_SETDEFID's; 0: the default push button among the controls
    HWND savedFocus = nullptr;  // the control that gets the focus back on activation
    std::vector<HGDIOBJ> images;  // bitmaps loaded for SS_BITMAP statics, deleted with the dialog
    std::vector<HICON> icons;     // icons loaded for SS_ICON statics
    // The modal loop.
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HWND disabledOwner = nullptr;  // the owner the loop disabled and enables again at the end
};

// The state of a dialog; made on first use for a window that uses DefDlgProc without the dialog
// manager having created it. Null for a window that does not exist.
std::shared_ptr<DialogState> DialogStateOf(HWND dialog);
std::shared_ptr<DialogState> FindDialogState(HWND dialog);  // null unless the window is a dialog
void ForgetDialogState(HWND dialog);

// The dialog font as the template describes it, and the base units it gives.
HFONT CreateDialogFont(const DialogDescription& dialog, DialogBaseUnits* units);

// The dialog class "#32770".
void RegisterDialogClassLocked();

// Creates a dialog and its controls from a template's description, sends WM_INITDIALOG and shows
// it when its style says so. Null (with the last error) when a window cannot be created.
HWND CreateDialogFromDescription(HINSTANCE instance, const DialogDescription& dialog, HWND parent, DLGPROC proc,
                                 LPARAM initParam, bool ansi);
// Runs a created dialog's modal loop: disables its owner, shows it, runs the modal hook and the
// messages until EndDialog, enables the owner again and destroys the dialog. EndDialog's result.
// `filter`, when given, takes the place of IsDialogMessage (true: the message was handled).
INT_PTR RunModalDialog(HWND dialog, ModalKind kind, const std::function<bool(MSG&)>& filter = {});

// A new control goes below its siblings, so that the dialog's z-order is its tab order: the
// order the controls were made in.
void PlaceLastInTabOrder(HWND control);
// Gives a control the focus as the dialog manager does: an edit's text is selected.
void SetDialogFocus(HWND dialog, HWND control);
// The control that DM_GETDEFID names (0: none).
UINT DefaultButtonId(HWND dialog);

}  // namespace pf::user
