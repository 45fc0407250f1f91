// What the common dialogs share: the thread's extended error, the dialog description they are
// built from, and the colour swatch control of the colour chooser.
#pragma once

#include <string>

#include "commdlg.h"
#include "pf/dialog_template.h"

namespace pf::comdlg {

void SetExtendedError(DWORD error);

// A dialog in "MS Shell Dlg" 8 with a caption and a system menu, sized in dialog units.
DialogDescription DialogFrame(const std::u16string& title, SHORT cx, SHORT cy);
// A control of a stock class (0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x85 combo box)
// or of a class named `className` (stockClass 0).
void AddControl(DialogDescription& d, WORD stockClass, const char16_t* className, DWORD style, SHORT x, SHORT y,
                SHORT cx, SHORT cy, WORD id, const std::u16string& title = u"");

// "ComDlgSwatch": a box painted in the colour it holds (SWM_SETCOLOR), framed when selected
// (SWM_SETSELECTED); a click tells the parent as BN_CLICKED.
constexpr const char16_t* kSwatchClass = u"ComDlgSwatch";
constexpr UINT SWM_SETCOLOR = WM_USER + 1;  // lParam: the colour
constexpr UINT SWM_GETCOLOR = WM_USER + 2;
constexpr UINT SWM_SETSELECTED = WM_USER + 3;  // wParam: TRUE or FALSE
void RegisterSwatchClass();

}  // namespace pf::comdlg
