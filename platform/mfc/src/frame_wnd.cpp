// CFrameWnd: a top-level window of the framework's frame class, which lives on the heap and
// tracks the command whose text the status bar shows.
#include "afx_state.h"

AFX_BEGIN_NAMESPACE

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_MESSAGE(WM_SETMESSAGESTRING, &CFrameWnd::OnSetMessageString)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle, void* pContext) {
    HMENU menu = nullptr;
    // The menu is loaded first, and a failed load fails Create before any window exists. Detach
    // keeps the loaded handle alive after the CMenu goes out of scope.
    if (lpszMenuName) {
        CMenu loaded;
        if (!loaded.LoadMenu(lpszMenuName)) return FALSE;
        menu = loaded.Detach();
    }
    m_strTitle = lpszWindowName;
    // The subtraction is done unsigned so that it cannot overflow. With rectDefault, 0 -
    // CW_USEDEFAULT wraps back to CW_USEDEFAULT for both width and height.
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                  int(unsigned(rect.right) - unsigned(rect.left)), int(unsigned(rect.bottom) - unsigned(rect.top)),
                  AfxGetSafeHwnd(pParentWnd), menu, pContext)) {
        // No window took the menu, so it is destroyed here.
        if (menu) ::DestroyMenu(menu);
        return FALSE;
    }
    m_hMenuDefault = menu;
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // The framework's frame class is used only when the caller names none. The client edge is
    // always added.
    if (!cs.lpszClass) cs.lpszClass = afx_detail::FrameWindowClass();
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

// A frame deletes itself after its last message, so it must be allocated on the heap.
void CFrameWnd::PostNcDestroy() { delete this; }

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // A command goes first to the window's own map, then to the thread.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinThread* thread = AfxGetThread();
    return thread && thread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::OnClose() {
    // The main window's close ends the program (its destruction posts WM_QUIT).
    DestroyWindow();
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
    TCHAR text[256];
    // A missing string leaves the message empty. Otherwise only the part before the first newline
    // is kept: "Opens a file\nOpen" gives "Opens a file".
    if (AfxLoadString(nID, text, 256) == 0) {
        rMessage.Empty();
        return;
    }
    rMessage = text;
    const int newline = rMessage.Find(_T('\n'));
    if (newline >= 0) rMessage = rMessage.Left(newline);
}

CWnd* CFrameWnd::GetMessageBar() { return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE); }

// Text in lParam wins over the string ID in wParam. When both are zero the bar is cleared. The
// earlier ID is returned, and the new one is recorded even when there is no status bar.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    const UINT previous = m_nIDLastMessage;
    m_nFlags &= ~WF_NOPOPMSG;
    if (CWnd* bar = GetMessageBar()) {
        CString text;
        if (lParam) text = reinterpret_cast<LPCTSTR>(lParam);
        else if (wParam) GetMessageString(UINT(wParam), text);
        bar->SetWindowText(text);
    }
    m_nIDLastMessage = UINT(wParam);
    m_nIDTracking = UINT(wParam);
    return previous;
}

AFX_END_NAMESPACE
