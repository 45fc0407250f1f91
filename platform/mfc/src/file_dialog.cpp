// CFileDialog: GetOpenFileName / GetSaveFileName over the framework's record, the filter taken in
// the framework's "|" form, and the parts of the chosen path.
#include <algorithm>

#include "afx_state.h"
#include "afxdlgs.h"

AFX_BEGIN_NAMESPACE

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD dwSize)
    : m_bOpenFileDialog(bOpenFileDialog) {
    m_pParentWnd = pParentWnd;
    m_ofn = {};
    // A dwSize of 0 means the full record size. OFN_EXPLORER is always added to the caller's
    // flags.
    m_ofn.lStructSize = dwSize ? dwSize : sizeof(m_ofn);
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    m_ofn.hInstance = AfxGetResourceHandle();
    std::fill(std::begin(m_szFileName), std::end(m_szFileName), TCHAR(0));
    std::fill(std::begin(m_szFileTitle), std::end(m_szFileTitle), TCHAR(0));
    if (lpszFileName) {
        const CString name(lpszFileName);
        // The initial name is cut to leave the last element of the zero-filled buffer as its
        // terminator.
        const int n = std::min(name.GetLength(), int(std::size(m_szFileName)) - 1);
        std::copy_n(LPCTSTR(name), n, m_szFileName);
    }
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = DWORD(std::size(m_szFileName));
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = DWORD(std::size(m_szFileTitle));
    if (lpszDefExt) {
        // The member string keeps lpstrDefExt pointing at live storage after the argument is gone.
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFilter) {
        // "a|b|c|d||": each "|" ends a string, the last two end the list.
        for (const TCHAR* p = lpszFilter; *p; ++p) m_filter.push_back(*p == TCHAR('|') ? TCHAR(0) : *p);
        m_filter.push_back(0);
        m_filter.push_back(0);
        m_ofn.lpstrFilter = m_filter.data();
        m_ofn.nFilterIndex = 1;
    }
}

INT_PTR CFileDialog::DoModal() {
    // PostModal re-enables the window PreModal noted in m_hWndTop. Any failure of the common
    // dialog reads as IDCANCEL.
    m_ofn.hwndOwner = PreModal();
    const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileName(&m_ofn) : ::GetSaveFileName(&m_ofn);
    PostModal();
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile); }

CString CFileDialog::GetFileName() const {
    const CString path = GetPathName();
    const int slash = path.ReverseFind(TCHAR('\\'));
    // Example: "C:\\d\\a.b.txt" gives file name "a.b.txt", extension "txt" (after the last dot)
    // and title "a.b". A name with no dot has an empty extension and a title equal to the name.
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind(TCHAR('.'));
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind(TCHAR('.'));
    return dot < 0 ? name : name.Left(dot);
}

AFX_END_NAMESPACE
