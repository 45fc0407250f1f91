// The framework's exceptions and their texts.
#include "afx_state.h"

AFX_BEGIN_NAMESPACE

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

namespace {

// Copies at most max - 1 characters and always ends the result with a terminator. It returns FALSE
// only when there is no buffer or its size is zero. Example: copying "Out of memory." with max 5
// leaves "Out " and then 0.
BOOL CopyText(LPCTSTR text, LPTSTR out, UINT max) {
    if (!out || max == 0) return FALSE;
    UINT i = 0;
    for (; text[i] && i + 1 < max; ++i) out[i] = text[i];
    out[i] = 0;
    return TRUE;
}

}  // namespace

void CException::Delete() {
    if (m_bAutoDelete) delete this;
}

// The base class has no text. It clears the help context, empties the buffer and returns FALSE,
// which makes ReportError fall back to nMessageID or to its fixed text.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    if (lpszError && nMaxError) lpszError[0] = 0;
    return FALSE;
}

// Text is chosen in this order: the exception's own message, then the string resource nMessageID,
// then a fixed sentence. A CUserException reported with nMessageID 0 therefore shows the
// unsupported-operation sentence.
int CException::ReportError(UINT nType, UINT nMessageID) {
    TCHAR text[512];
    if (GetErrorMessage(text, 512)) return AfxMessageBox(text, nType);
    if (nMessageID) return AfxMessageBox(nMessageID, nType);
    return AfxMessageBox(_T("An unsupported operation was attempted."), nType);
}

BOOL CMemoryException::GetErrorMessage(LPTSTR out, UINT max, UINT* help) const {
    if (help) *help = 0;
    return CopyText(_T("Out of memory."), out, max);
}
BOOL CResourceException::GetErrorMessage(LPTSTR out, UINT max, UINT* help) const {
    if (help) *help = 0;
    return CopyText(_T("A required resource was unavailable."), out, max);
}
BOOL CNotSupportedException::GetErrorMessage(LPTSTR out, UINT max, UINT* help) const {
    if (help) *help = 0;
    return CopyText(_T("An unsupported operation was attempted."), out, max);
}
// The user was told already: there is nothing to say.
BOOL CUserException::GetErrorMessage(LPTSTR out, UINT max, UINT* help) const {
    return CException::GetErrorMessage(out, max, help);
}

BOOL CFileException::GetErrorMessage(LPTSTR out, UINT max, UINT* help) const {
    if (help) *help = 0;
    static const LPCTSTR kCauses[] = {
        _T("No error occurred."), _T("An unspecified error occurred while accessing %s."),
        _T("%s was not found."), _T("%s contains an invalid path."),
        _T("%s could not be opened because there are too many open files."), _T("Access to %s was denied."),
        _T("An invalid file handle was associated with %s."), _T("%s could not be removed because it is the current directory."),
        _T("%s could not be created because the directory is full."), _T("Seek failed on %s"),
        _T("A hardware I/O error was reported while accessing %s."), _T("A sharing violation occurred while accessing %s."),
        _T("A locking violation occurred while accessing %s."), _T("Disk full while accessing %s."),
        _T("An attempt was made to access %s past its end.")};
    // m_cause indexes kCauses directly, so the table's order must follow the cause values. A cause
    // outside 0..endOfFile falls back to the genericException entry.
    const int cause = m_cause >= 0 && m_cause <= endOfFile ? m_cause : genericException;
    CString text;
    // Entries without "%s", such as the no-error one, simply ignore the name argument.
    text.Format(kCauses[cause], m_strFileName.IsEmpty() ? _T("an unnamed file") : LPCTSTR(m_strFileName));
    return CopyText(text, out, max);
}

// Both ERROR_PATH_NOT_FOUND and ERROR_INVALID_NAME give badPath, and 0 gives none. Any code not
// listed, for example a disk-full code, gives genericException.
int CFileException::OsErrorToException(LONG lOsError) {
    switch (lOsError) {
    case 0: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

// Every call throws the address of one static object, so reporting a memory shortage never
// allocates.
void AfxThrowMemoryException() {
    static CMemoryException always(FALSE);  // memory is short: nothing is allocated to report it
    throw &always;
}
// These throw heap objects, so the catcher ends them with Delete, as CDialog::DoModal does.
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
    throw new CFileException(cause, lOsError, lpszFileName);
}

AFX_END_NAMESPACE
