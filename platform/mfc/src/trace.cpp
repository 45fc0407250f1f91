// TRACE: formatted text to the machine's debug output.
#include "afx_state.h"

AFX_BEGIN_NAMESPACE

void AfxTrace(LPCTSTR lpszFormat, ...) {
    CString text;
    va_list args;
    va_start(args, lpszFormat);
    text.FormatV(lpszFormat, args);
    va_end(args);
    ::OutputDebugString(text);
}

namespace afx_detail {

void Trace(LPCTSTR text) { ::OutputDebugString(text); }

}  // namespace afx_detail

AFX_END_NAMESPACE
