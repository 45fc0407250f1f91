// CFile and CStdioFile over the Win32 file calls.
#include <string>

#include "afx_state.h"
#include "pf/ansi.h"

AFX_BEGIN_NAMESPACE

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {

// The build's character set chooses between CreateFileW and CreateFileA. The handle is opened with
// normal attributes, default security and no template file.
HANDLE OpenHandle(LPCTSTR name, DWORD access, DWORD share, DWORD disposition) {
#ifdef _UNICODE
    return ::CreateFileW(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
    return ::CreateFileA(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
#endif
}

// GetLastError is read first, before any other call can overwrite it. This function never returns.
[[noreturn]] void ThrowOsError(const CString& name) {
    const LONG error = LONG(::GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(error), error, name);
}

}  // namespace

// A failed Open becomes a thrown CFileException that carries the same cause, OS error and file
// name.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

// Abort is used instead of Close so that destruction never throws.
CFile::~CFile() {
    if (m_hFile != INVALID_HANDLE_VALUE) Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    // Opening again silently drops any handle that is already open.
    if (m_hFile != INVALID_HANDLE_VALUE) Abort();
    m_strFileName = lpszFileName;
    DWORD access = GENERIC_READ;
    // The low two bits choose access. Any value other than modeWrite or modeReadWrite keeps
    // read-only access.
    switch (nOpenFlags & 3) {
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    }
    DWORD share = 0;
    // shareCompat and shareDenyWrite both let others read. A share value not listed here leaves
    // sharing at 0, which is exclusive.
    switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareExclusive: share = 0; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    }
    DWORD disposition = OPEN_EXISTING;
    // modeCreate alone gives CREATE_ALWAYS, which truncates. Adding modeNoTruncate gives
    // OPEN_ALWAYS, which keeps existing contents. Without modeCreate the file must already exist.
    if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    m_hFile = OpenHandle(lpszFileName, access, share, disposition);
    if (m_hFile != INVALID_HANDLE_VALUE) return TRUE;
    if (pError) {
        pError->m_lOsError = LONG(::GetLastError());
        pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
        pError->m_strFileName = lpszFileName;
    }
    return FALSE;
}

void CFile::Close() {
    // The handle is marked invalid before the throw, so a later Close or the destructor never
    // closes it twice.
    const BOOL closed = m_hFile == INVALID_HANDLE_VALUE || ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    if (!closed) ThrowOsError(m_strFileName);
}

void CFile::Abort() {
    if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    // A zero count returns without any system call. A short count (0 at end of file) is not an
    // error.
    if (nCount == 0) return 0;
    DWORD read = 0;
    if (!::ReadFile(m_hFile, lpBuf, nCount, &read, nullptr)) ThrowOsError(m_strFileName);
    return UINT(read);
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return;
    DWORD written = 0;
    if (!::WriteFile(m_hFile, lpBuf, nCount, &written, nullptr)) ThrowOsError(m_strFileName);
    // A write that reports success but is short is treated as diskFull, with OS error -1.
    if (written != nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    // The 64-bit offset is split into halves and rejoined from the returned halves. Example:
    // 0x100000010 gives high 1 and low 0x10.
    LONG high = LONG(lOff >> 32);
    const DWORD low = ::SetFilePointer(m_hFile, LONG(lOff & 0xFFFFFFFF), &high, nFrom);
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != 0) ThrowOsError(m_strFileName);
    return (ULONGLONG(DWORD(high)) << 32) | low;
}

// Seeking 0 from current reports the position. const_cast is needed because Seek is not const.
ULONGLONG CFile::GetPosition() const { return const_cast<CFile*>(this)->Seek(0, current); }

ULONGLONG CFile::GetLength() const {
    DWORD high = 0;
    const DWORD low = ::GetFileSize(m_hFile, &high);
    return (ULONGLONG(high) << 32) | low;
}

// When there is no backslash, ReverseFind gives -1, so Mid(0) returns the whole name. Example:
// "C:\\d\\b.txt" gives "b.txt".
CString CFile::GetFileName() const {
    const int slash = m_strFileName.ReverseFind(_T('\\'));
    return m_strFileName.Mid(slash + 1);
}

// ---- Text files ----

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    // Text mode is the default unless typeBinary is given. The pushed-back byte of any earlier
    // file is discarded.
    m_bText = !(nOpenFlags & typeBinary);
    m_nPushed = -1;
    return CFile::Open(lpszFileName, nOpenFlags, pError);
}

// In Unicode builds the text is first converted to ANSI bytes. Text mode then puts "\r" before
// every "\n", so "a\nb" is written as "a\r\nb" and an existing "\r\n" becomes "\r\r\n".
void CStdioFile::WriteString(LPCTSTR lpsz) {
#ifdef _UNICODE
    std::string bytes = pf::WideToAnsi(lpsz);
#else
    std::string bytes = lpsz;
#endif
    if (m_bText) {
        std::string text;
        for (char c : bytes) {
            if (c == '\n') text += '\r';
            text += c;
        }
        bytes.swap(text);
    }
    Write(bytes.data(), UINT(bytes.size()));
}

// Returns one byte, or -1 at end of file. In text mode "\r\n" becomes "\n". A lone "\r" is
// returned as is, and the byte after it is kept in m_nPushed (-1 means empty) for the next call.
int CStdioFile::NextByte() {
    int c = m_nPushed;
    m_nPushed = -1;
    if (c < 0) {
        unsigned char byte;
        if (Read(&byte, 1) == 0) return -1;
        c = byte;
    }
    if (m_bText && c == '\r') {
        unsigned char next;
        if (Read(&next, 1) == 0) return c;
        if (next == '\n') return '\n';
        m_nPushed = next;
    }
    return c;
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
    if (!lpsz || nMax == 0) return nullptr;
    std::string bytes;
    // Stops after nMax - 1 bytes or just after a newline, which is kept in the result.
    for (int c; bytes.size() + 1 < nMax && (c = NextByte()) >= 0;) {
        bytes += char(c);
        if (c == '\n') break;
    }
    if (bytes.empty()) {
        lpsz[0] = 0;
        return nullptr;
    }
#ifdef _UNICODE
    const std::u16string text = pf::AnsiToWide(bytes);
#else
    const std::string& text = bytes;
#endif
    // Converting to wide characters can change the length, so the copy is clamped again to leave
    // room for the terminator.
    const std::size_t n = text.size() < nMax ? text.size() : nMax - 1;
    text.copy(lpsz, n);
    lpsz[n] = 0;
    return lpsz;
}

// Unlike the buffer overload, this one drops the newline. It returns FALSE only at end of file
// with nothing read, so an unterminated last line or an empty line still gives TRUE.
BOOL CStdioFile::ReadString(CString& rString) {
    rString.Empty();
    std::string bytes;
    int c = 0;
    while ((c = NextByte()) >= 0 && c != '\n') bytes += char(c);
    if (c < 0 && bytes.empty()) return FALSE;
#ifdef _UNICODE
    rString = pf::AnsiToWide(bytes).c_str();
#else
    rString = bytes.c_str();
#endif
    return TRUE;
}

AFX_END_NAMESPACE
