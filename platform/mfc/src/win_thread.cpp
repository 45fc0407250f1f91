// CWinThread: the message loop with its idle time, and the walk of PreTranslateMessage.
#include "afx_state.h"

AFX_BEGIN_NAMESPACE

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

// Built before WinMain (the application) and so before there may be a machine: the thread's id
// comes with AfxWinInit.
CWinThread::CWinThread() { afx_detail::Thread().pThread = this; }

CWinThread::~CWinThread() {
    afx_detail::ThreadState& state = afx_detail::Thread();
    if (state.pThread == this) state.pThread = nullptr;
}

CWnd* CWinThread::GetMainWnd() { return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd; }

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
    BOOL idle = TRUE;
    LONG idleCount = 0;
    for (;;) {
        MSG peek;
        while (idle && !::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE))
            if (!OnIdle(idleCount++)) idle = FALSE;
        do {
            if (!PumpMessage()) return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = TRUE;
                idleCount = 0;
            }
        } while (::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage() {
    if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    CWnd* main = AfxGetMainWnd();
    if (CWnd::WalkPreTranslateTree(AfxGetSafeHwnd(main), pMsg)) return TRUE;
    // A modeless window of the program outside the main window: the main window has the last word.
    if (main && pMsg->hwnd) {
        CWnd* target = CWnd::FromHandle(pMsg->hwnd);
        if (target->GetTopLevelParent() != main) return main->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        // Command user interfaces of the main window and its descendants.
        if (CWnd* main = m_pMainWnd; main && main->m_hWnd && main->IsWindowVisible()) {
            AfxCallWndProc(main, main->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    } else if (afx_detail::Thread().nTempMapLock == 0) {
        AfxLockTempMaps();
        AfxUnlockTempMaps();
    }
    return lCount < 0;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        // A mouse move that did not move does not count.
        if (m_nMsgLast == pMsg->message && m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y)
            return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118 /* the caret's WM_SYSTIMER */;
}

int CWinThread::ExitInstance() { return int(m_msgCur.wParam); }

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG* pMsg) {
    // What the framework does with an exception a handler let through: a message for the user,
    // and for creation a refusal.
    LRESULT result = 0;
    if (pMsg && pMsg->message == WM_CREATE) result = -1;
    e->ReportError();
    e->Delete();
    return result;
}

BOOL CWinThread::ProcessMessageFilter(int, LPMSG lpMsg) {
    return lpMsg && PreTranslateMessage(lpMsg);
}

CWinThread* AfxGetThread() {
    if (CWinThread* thread = afx_detail::Thread().pThread) return thread;
    return AfxGetApp();
}

CWnd* AfxGetMainWnd() {
    CWinThread* thread = AfxGetThread();
    return thread ? thread->GetMainWnd() : nullptr;
}

void AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }

AFX_END_NAMESPACE
