// The stock control classes as the window system registers them: UTF-16 procedures (a window
// procedure of an 8-bit caller gets its text converted on the way), and the extra bytes that hold
// each control's state.
#include "stock_classes.h"

#include "../classes.h"
#include "button.h"
#include "edit.h"
#include "static.h"

namespace pf::user {

namespace {

void RegisterSystemClassLocked(const char16_t* name, WNDPROC proc, UINT style, LPCWSTR cursor) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = controls::kStateBytes;
    wc.hCursor = LoadCursorW(nullptr, cursor);
    wc.lpszClassName = name;
    RegisterClassLocked(wc, true, u"");
}

}  // namespace

void RegisterButtonStaticEditClassesLocked() {
    RegisterSystemClassLocked(u"Button", controls::ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW,
                              IDC_ARROW);
    RegisterSystemClassLocked(u"Static", controls::StaticProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    RegisterSystemClassLocked(u"Edit", controls::EditProc, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM);
}

}  // namespace pf::user
