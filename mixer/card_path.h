// Whether a device path names one of the product's cards: the edition-plus-vendor part of the
// card's PCI hardware id ("5A231D6E" for the 5.1 edition, "5A211D6E" for the 7.1), in any case.
#pragma once

#include "afxwin.h"

inline BOOL QVK7IsCardDevicePath(LPCWSTR pszPath) {
    if (!pszPath) return FALSE;
    CString upper(pszPath);
    upper.MakeUpper();
    return upper.Find(u"5A231D6E") >= 0 || upper.Find(u"5A211D6E") >= 0;
}
