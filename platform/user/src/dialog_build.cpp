// The dialog manager's entry points for the modules that build their own dialogs.
#include "dialog_internal.h"
#include "pf/user_dialog.h"
#include "pf/user_dialog_build.h"
#include "wingdi.h"

namespace pf::user {

// Thin entry points that let other modules describe, measure, create and run dialogs through the
// dialog manager's own functions. DescribeDialogTemplate refuses a null template before parsing.
// BaseUnitsOfTemplate starts from the system base units and lets CreateDialogFont overwrite them
// for a template with a font, deleting the font it made only to measure. The other two forward
// their arguments unchanged.
bool DescribeTemplateInMemory(const void* bytes, DialogDescription* d);  // dialog_create.cpp

bool DescribeDialogTemplate(const void* dialogTemplate, DialogDescription* dialog) {
    return dialogTemplate && DescribeTemplateInMemory(dialogTemplate, dialog);
}

DialogBaseUnits BaseUnitsOfTemplate(const DialogDescription& dialog) {
    DialogBaseUnits units = SystemDialogBaseUnits();
    if (dialog.hasFont)
        if (HFONT font = CreateDialogFont(dialog, &units)) DeleteObject(font);
    return units;
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogDescription& dialog, HWND parent, DLGPROC proc,
                              LPARAM initParam, bool ansi) {
    return CreateDialogFromDescription(instance, dialog, parent, proc, initParam, ansi);
}

INT_PTR RunDialogModalLoop(HWND dialog, ModalKind kind, const std::function<bool(MSG&)>& filter) {
    return RunModalDialog(dialog, kind, filter);
}

}  // namespace pf::user
