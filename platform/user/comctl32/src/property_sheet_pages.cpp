// Property sheet pages: CreatePropertySheetPage keeps a copy of the caller's record (all dwSize
// bytes of it, so data a program appends to the record travels with the page), the page's title
// and template; the page callback hears of the page's making, window and end.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "pf/ansi.h"
#include "pf/user_dialog_build.h"
#include "property_sheet_internal.h"
#include "winbase.h"

namespace pf::comctl {

namespace {

std::u16string ResourceString(HINSTANCE instance, UINT id) {
    const char16_t* text = nullptr;
    const int length = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 && text ? std::u16string(text, size_t(length)) : std::u16string();
}

template <typename Record>
HPROPSHEETPAGE Make(const Record* record, bool ansi) {
    // A record must reach at least to pszHeaderTitle. A null or shorter record fails with
    // ERROR_INVALID_PARAMETER and makes no page.
    if (!record || record->dwSize < offsetof(Record, pszHeaderTitle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto page = new _PSP;
    page->ansi = ansi;
    // The buffer is at least sizeof(Record) and zero-filled, so fields past a short dwSize read as
    // zero. A larger dwSize also copies the bytes the program appended.
    page->record.assign(std::max<size_t>(record->dwSize, sizeof(Record)), 0);
    std::memcpy(page->record.data(), record, record->dwSize);
    const DWORD flags = record->dwFlags;
    page->flags = flags;
    page->instance = record->hInstance;
    page->proc = record->pfnDlgProc;
    if (flags & PSP_DLGINDIRECT) {
        page->resource = record->pResource;
    } else if (IS_INTRESOURCE(record->pszTemplate)) {
        // An integer resource carries the template number in its low word.
        page->templateId = WORD(reinterpret_cast<ULONG_PTR>(record->pszTemplate));
    } else if (record->pszTemplate) {
        if constexpr (std::is_same_v<Record, PROPSHEETPAGEA>) page->templateName = AnsiToWide(record->pszTemplate);
        else page->templateName = record->pszTemplate;
    }
    if (flags & PSP_USETITLE) {
        if (IS_INTRESOURCE(record->pszTitle)) {
            // A numbered title is loaded from hInstance. hasTitle is set even when that string is
            // missing and the title comes out empty.
            page->title = ResourceString(record->hInstance, UINT(reinterpret_cast<ULONG_PTR>(record->pszTitle)));
            page->hasTitle = true;
        } else if (record->pszTitle) {
            if constexpr (std::is_same_v<Record, PROPSHEETPAGEA>) page->title = AnsiToWide(record->pszTitle);
            else page->title = record->pszTitle;
            page->hasTitle = true;
        }
    }
    if (record->dwFlags & PSP_USECALLBACK) {
        if constexpr (std::is_same_v<Record, PROPSHEETPAGEA>)
            page->callbackA = record->pfnCallback;
        else
            page->callbackW = record->pfnCallback;
    }
    // The parent's count goes up only when a counter is given, and DestroyPropertySheetPage counts
    // it back down.
    if ((flags & PSP_USEREFPARENT) && record->pcRefParent) {
        page->refParent = record->pcRefParent;
        ++*page->refParent;
    }
    // The callback is stored before this call, so it hears PSPCB_ADDREF with no window. Its answer
    // is ignored.
    page->Callback(nullptr, PSPCB_ADDREF);
    return page;
}

}  // namespace

// A memory template wins over a name, and a name wins over a number. A template number of 0 counts
// as none.
bool DescribePage(const _PSP& page, DialogDescription* d) {
    if (page.resource) return pf::user::DescribeDialogTemplate(page.resource, d);
    if (!page.templateName.empty()) return LoadDialogDescription(page.instance, page.templateName.c_str(), d);
    if (page.templateId) return LoadDialogDescription(page.instance, MAKEINTRESOURCEW(page.templateId), d);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
}

}  // namespace pf::comctl

extern "C" {

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) { return pf::comctl::Make(page, false); }

HPROPSHEETPAGE CreatePropertySheetPageA(LPCPROPSHEETPAGEA page) { return pf::comctl::Make(page, true); }

// The page's window is destroyed first, then the callback hears PSPCB_RELEASE, then the parent
// count drops. The handle is freed and must not be used again.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    if (!page) return FALSE;
    if (page->hwnd && IsWindow(page->hwnd)) DestroyWindow(page->hwnd);
    page->Callback(nullptr, PSPCB_RELEASE);
    if (page->refParent) --*page->refParent;
    delete page;
    return TRUE;
}

}  // extern "C"
