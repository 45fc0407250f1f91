// A dialog template's bytes for the time of a creation: a resource of the program (or of the
// resource module), or a block of memory the caller gave as an HGLOBAL.
#pragma once

#include "afxwin.h"

AFX_BEGIN_NAMESPACE

namespace afx_detail {

struct DialogTemplateLock {
    const DLGTEMPLATE* bytes = nullptr;
    HINSTANCE instance = nullptr;  // the module holding the resource (its bitmaps, its menu)
    HGLOBAL global = nullptr;
    bool locked = false;

    DialogTemplateLock() = default;
    DialogTemplateLock(const DialogTemplateLock&) = delete;
    DialogTemplateLock& operator=(const DialogTemplateLock&) = delete;
    ~DialogTemplateLock();

    bool Lock(HGLOBAL handle);
    bool LockResourceNamed(LPCTSTR name);
};

}  // namespace afx_detail

AFX_END_NAMESPACE
