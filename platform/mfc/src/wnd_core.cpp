// CWnd's binding to windows: the handle maps, attaching and subclassing, the framework's window
// procedure, creation through the CBT hook and the end of a window.
#include "afx_state.h"

AFX_BEGIN_NAMESPACE

using afx_detail::Thread;
using afx_detail::WindowMap;

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP, 0);
const CWnd CWnd::wndBottom(HWND_BOTTOM, 0);
const CWnd CWnd::wndTopMost(HWND_TOPMOST, 0);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST, 0);

CWnd::~CWnd() {
    const INT_PTR handle = reinterpret_cast<INT_PTR>(m_hWnd);
    if (handle >= -3 && handle <= 1) return;  // no window, or one of the z-order places
    if (WindowMap().LookupPermanent(m_hWnd) == this) {
        afx_detail::Trace(_T("Warning: a CWnd destroyed its window in its destructor; ")
                          _T("OnDestroy and PostNcDestroy of derived classes do not run then.\n"));
        DestroyWindow();
    }
}

CWnd* CWnd::FromHandle(HWND hWnd) { return WindowMap().FromHandle(hWnd); }

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? WindowMap().LookupPermanent(hWnd) : nullptr; }

void CWnd::DeleteTempMap() { WindowMap().DeleteTemporaries(); }

BOOL CWnd::Attach(HWND hWndNew) {
    if (!hWndNew || m_hWnd) return FALSE;
    WindowMap().SetPermanent(hWndNew, this);
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    if (hWnd) {
        if (WindowMap().LookupPermanent(hWnd) == this) WindowMap().RemoveHandle(hWnd);
        m_hWnd = nullptr;
    }
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
    PreSubclassWindow();
    const WNDPROC old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxGetAfxWndProc())));
    if (old != AfxGetAfxWndProc()) m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND hWndControl = ::GetDlgItem(AfxGetSafeHwnd(pParent), int(nID));
    return hWndControl && SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow() {
    if (!m_hWnd) return nullptr;
    if (m_pfnSuper) ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

void CWnd::PreSubclassWindow() {}

void CWnd::PostNcDestroy() {}

// ---- The framework's window procedure ----

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    afx_detail::ThreadState& state = Thread();
    const MSG outer = state.lastSentMsg;
    state.lastSentMsg = MSG{hWnd, nMsg, wParam, lParam, 0, {}};
    LRESULT result = 0;
    try {
        result = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException* e) {
        CWinThread* thread = AfxGetThread();
        result = thread ? thread->ProcessWndProcException(e, &state.lastSentMsg) : 0;
        if (!thread) e->Delete();
    }
    state.lastSentMsg = outer;
    return result;
}

LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // A window whose object is gone (detached or deleted without unsubclassing) gets the window
    // system's default, as the framework documents.
    if (!pWnd || pWnd->m_hWnd != hWnd) return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

WNDPROC AfxGetAfxWndProc() { return &AfxWndProc; }

namespace {

LRESULT CbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    afx_detail::ThreadState& state = Thread();
    if (code == HCBT_CREATEWND && state.pWndInit) {
        CWnd* pWnd = state.pWndInit;
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        state.pWndInit = nullptr;
        pWnd->Attach(hWnd);
        pWnd->PreSubclassWindow();
        const WNDPROC old = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxGetAfxWndProc())));
        if (old != AfxGetAfxWndProc()) pWnd->m_pfnSuper = old;
    }
    return ::CallNextHookEx(state.hHookCbt, code, wParam, lParam);
}

}  // namespace

// The hook is installed while a creation is under way (creations may nest: a window made in
// another's WM_CREATE), so it never outlives the thread's window system.
void AfxHookWindowCreate(CWnd* pWnd) {
    afx_detail::ThreadState& state = Thread();
    if (state.nCreating++ == 0) state.hHookCbt = ::SetWindowsHookEx(WH_CBT, &CbtFilterHook, nullptr, ::GetCurrentThreadId());
    state.pWndInit = pWnd;
}

BOOL AfxUnhookWindowCreate() {
    afx_detail::ThreadState& state = Thread();
    if (state.nCreating > 0 && --state.nCreating == 0 && state.hHookCbt) {
        ::UnhookWindowsHookEx(state.hHookCbt);
        state.hHookCbt = nullptr;
    }
    if (state.pWndInit) {
        state.pWndInit = nullptr;
        return FALSE;
    }
    return TRUE;
}

// ---- Creation ----

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) cs.lpszClass = afx_detail::DefaultWindowClass();
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    if (m_hWnd) return FALSE;  // already bound to a window
    CREATESTRUCT cs{lpParam,  AfxGetInstanceHandle(), nIDorHMenu, hWndParent, nHeight, nWidth, y, x, LONG(dwStyle),
                    lpszWindowName, lpszClassName, dwExStyle};
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                 cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    if (!AfxUnhookWindowCreate()) PostNcDestroy();  // the window never came to be
    return hWnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    // Widths in unsigned arithmetic: a default rectangle's CW_USEDEFAULT must not overflow.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    int(unsigned(rect.right) - unsigned(rect.left)), int(unsigned(rect.bottom) - unsigned(rect.top)),
                    AfxGetSafeHwnd(pParentWnd), reinterpret_cast<HMENU>(UINT_PTR(nID)), lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void* pContext) {
    if (!pParentWnd || (dwStyle & WS_POPUP)) return FALSE;  // a child window needs its parent
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    HWND hWnd = m_hWnd;
    const bool permanent = WindowMap().LookupPermanent(hWnd) == this;
    const BOOL destroyed = ::DestroyWindow(hWnd);
    // A window destroyed behind the framework's back (its procedure no longer ours) leaves its
    // object bound: detach it now. When the map no longer holds it, OnNcDestroy ran and the object
    // may already be gone.
    if (permanent && WindowMap().LookupPermanent(hWnd) == this) Detach();
    return destroyed;
}

void CWnd::OnNcDestroy() {
    if (CWinThread* thread = AfxGetThread()) {
        if (thread->m_pMainWnd == this) {
            if (thread == AfxGetApp()) AfxPostQuitMessage(0);
            thread->m_pMainWnd = nullptr;
        }
        if (thread->m_pActiveWnd == this) thread->m_pActiveWnd = nullptr;
    }
    const LONG_PTR procBefore = ::GetWindowLongPtr(m_hWnd, GWLP_WNDPROC);
    Default();
    if (::GetWindowLongPtr(m_hWnd, GWLP_WNDPROC) == procBefore && m_pfnSuper)
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    Detach();
    PostNcDestroy();
}

AFX_END_NAMESPACE
