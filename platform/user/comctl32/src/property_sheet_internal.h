// The property sheet's own records of its pages, shared by the page and the sheet code.
#pragma once

#include <string>
#include <vector>

#include "pf/dialog_template.h"
#include "prsht.h"

// A page made by CreatePropertySheetPage (what an HPROPSHEETPAGE points to).
struct _PSP {
    bool ansi = false;         // made from a PROPSHEETPAGEA: its procedure and callback take 8-bit text
    std::vector<BYTE> record;  // the caller's record, copied whole; WM_INITDIALOG's lParam points here
    DWORD flags = 0;
    HINSTANCE instance = nullptr;
    DLGPROC proc = nullptr;
    const void* resource = nullptr;  // PSP_DLGINDIRECT
    WORD templateId = 0;             // or a template resource by number
    std::u16string templateName;     // or by name
    std::u16string title;
    bool hasTitle = false;  // PSP_USETITLE: `title` replaces the template's caption on the tab
    LPFNPSPCALLBACKW callbackW = nullptr;
    LPFNPSPCALLBACKA callbackA = nullptr;
    UINT* refParent = nullptr;  // PSP_USEREFPARENT: counted up while the page exists
    HWND hwnd = nullptr;        // the page's window, once a sheet made it
    bool changed = false;       // PSM_CHANGED since the last apply

    LPARAM RecordAddress() { return reinterpret_cast<LPARAM>(record.data()); }
    // The page callback (PSP_USECALLBACK); 1 without one, as PSPCB_CREATE's "go ahead".
    UINT Callback(HWND hwnd, UINT msg) {
        if (callbackW) return callbackW(hwnd, msg, reinterpret_cast<PROPSHEETPAGEW*>(record.data()));
        if (callbackA) return callbackA(hwnd, msg, reinterpret_cast<PROPSHEETPAGEA*>(record.data()));
        return 1;
    }
};

namespace pf::comctl {

// The page's dialog template, read from its module or its memory.
bool DescribePage(const _PSP& page, DialogDescription* dialog);

}  // namespace pf::comctl
