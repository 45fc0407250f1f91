// CDialog's modal side: the owner, the framework's modal loop with its idle messages, and the end.
#include "afx_state.h"
#include "dialog_template_lock.h"
#include "pf/user_modal.h"

AFX_BEGIN_NAMESPACE

namespace {

// The top of a window's chain of parents and owners.
HWND TopLevelOwner(HWND hWnd) {
    while (hWnd && (::GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
    for (HWND next; hWnd && (next = ::GetWindow(hWnd, GW_OWNER)) != nullptr;) hWnd = next;
    return hWnd;
}

// One message of the modal loop through the thread's PreTranslateMessage (the dialog's keyboard
// interface among them); FALSE with the exit code for WM_QUIT.
BOOL PumpOneMessage(MSG& msg) {
    if (CWinThread* thread = AfxGetThread()) {
        const BOOL more = thread->PumpMessage();
        msg = thread->m_msgCur;
        return more;
    }
    if (!::GetMessage(&msg, nullptr, 0, 0)) return FALSE;
    if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    return TRUE;
}

BOOL IsIdleMessage(MSG& msg) {
    if (CWinThread* thread = AfxGetThread()) return thread->IsIdleMessage(&msg);
    return msg.message != WM_PAINT && msg.message != 0x0118 /* the caret's WM_SYSTIMER */ &&
           msg.message != WM_MOUSEMOVE && msg.message != WM_NCMOUSEMOVE;
}

}  // namespace

HWND CDialog::PreModal() {
    HWND parent = AfxGetSafeHwnd(m_pParentWnd);
    HWND owner = CWnd::GetSafeOwner_(parent, &m_hWndTop);
    if (!owner && !parent) {
        // No main window (or the dialog itself is the main window, not made yet): the active
        // window's top-level owner.
        owner = TopLevelOwner(::GetActiveWindow());
        m_hWndTop = nullptr;
    }
    return owner;
}

void CDialog::PostModal() {
    if (m_hWndTop && ::IsWindow(m_hWndTop)) ::EnableWindow(m_hWndTop, TRUE);
    m_hWndTop = nullptr;
}

INT_PTR CDialog::DoModal() {
    afx_detail::DialogTemplateLock lock;
    bool found = false;
    if (m_lpszTemplateName) found = lock.LockResourceNamed(m_lpszTemplateName);
    else if (m_hDialogTemplate) found = lock.Lock(m_hDialogTemplate);
    else if ((lock.bytes = m_lpDialogTemplate) != nullptr) found = true;
    if (!found) return -1;

    HWND owner = PreModal();
    bool enableOwner = false;
    if (owner && owner != ::GetDesktopWindow() && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        enableOwner = true;
    }
    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;
    try {
        if (CreateDlgIndirect(lock.bytes, CWnd::FromHandle(owner), lock.instance)) {
            if (m_nFlags & WF_CONTINUEMODAL) RunModalLoop(MLF_SHOWONIDLE | ((GetStyle() & DS_NOIDLEMSG) ? MLF_NOIDLEMSG : 0));
            if (m_hWnd)
                SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
    } catch (CException* e) {
        e->Delete();
        m_nModalResult = -1;
    }
    m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
    // The owner comes back before the dialog goes, so that it takes the activation.
    if (enableOwner && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
    if (owner && m_hWnd && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
    DestroyWindow();
    PostModal();
    return m_nModalResult;
}

int CDialog::RunModalLoop(DWORD dwFlags) {
    m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
    HWND owner = ::GetParent(m_hWnd);
    if ((dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE)) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
    }
    // What tests see of every modal loop: the dialog is up.
    if (ContinueModal() && ::IsWindow(m_hWnd)) pf::user::RunModalHook(m_hWnd, pf::user::ModalKind::Dialog);
    BOOL idle = TRUE;
    LONG idleCount = 0;
    MSG msg{};
    while (ContinueModal() && ::IsWindow(m_hWnd)) {
        // Idle time: the owner hears of it once, the dialog until it has nothing more to do.
        while (idle && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!(dwFlags & MLF_NOIDLEMSG) && owner && idleCount == 0)
                ::SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
            if ((dwFlags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) idle = FALSE;
            if (!ContinueModal() || !::IsWindow(m_hWnd)) break;
        }
        if (!ContinueModal() || !::IsWindow(m_hWnd)) break;
        if (!PumpOneMessage(msg)) {
            // WM_QUIT ends the loop and stays for the loop outside it.
            AfxPostQuitMessage(int(msg.wParam));
            m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
            return -1;
        }
        if (IsIdleMessage(msg)) {
            idle = TRUE;
            idleCount = 0;
        }
    }
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

BOOL CDialog::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

void CDialog::EndModalLoop(int nResult) {
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        if (m_hWnd) PostMessage(WM_NULL);  // wakes the loop
    }
}

AFX_END_NAMESPACE
