// CWnd's calls that are more than one window-system call: styles, relations, centring, text.
#include "afx_state.h"

AFX_BEGIN_NAMESPACE

namespace {

// Reads the style word at index, clears the dwRemove bits and then sets the dwAdd bits, so a bit
// named in both ends up set. For example, style 0x0F with remove 0x03 and add 0x01 gives 0x0D.
// When the result equals the current word, nothing is written and FALSE comes back.
BOOL ModifyWord(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    const DWORD style = DWORD(::GetWindowLong(hWnd, index));
    const DWORD changed = (style & ~dwRemove) | dwAdd;
    if (style == changed) return FALSE;
    ::SetWindowLong(hWnd, index, LONG(changed));
    // Nonzero nFlags, such as SWP_FRAMECHANGED, are joined to flags that keep size, place, z-order
    // and activation, so the call only makes the window system act on the new style; zero skips
    // the call.
    if (nFlags) ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyWord(hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyWord(hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) { return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags); }
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
}

CWnd* CWnd::GetDescendantWindow(HWND hWnd, int nID, BOOL bOnlyPerm) {
    // A child with the id first (or a descendant of it with the same id), then each child's
    // descendants in turn.
    if (HWND child = ::GetDlgItem(hWnd, nID)) {
        // A deeper window with the same id, found under the direct child, is preferred over the
        // child itself.
        if (::GetTopWindow(child))
            if (CWnd* deeper = GetDescendantWindow(child, nID, bOnlyPerm)) return deeper;
        if (!bOnlyPerm) return FromHandle(child);
        // With bOnlyPerm, a matching child that has no permanent object is not returned, and the
        // search goes on through the sweep of every child below.
        if (CWnd* object = FromHandlePermanent(child)) return object;
    }
    for (HWND child = ::GetTopWindow(hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (CWnd* found = GetDescendantWindow(child, nID, bOnlyPerm)) return found;
    return nullptr;
}

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const { return GetDescendantWindow(m_hWnd, nID, bOnlyPerm); }

// Climbs while WS_CHILD is set, so the result is the first window up the chain that is not a
// child. An object bound to no window gives nullptr.
CWnd* CWnd::GetTopLevelParent() const {
    if (!m_hWnd) return nullptr;
    HWND top = m_hWnd;
    while (::GetWindowLong(top, GWL_STYLE) & WS_CHILD) top = ::GetParent(top);
    return FromHandle(top);
}

CWnd* CWnd::GetParentOwner() const {
    if (!m_hWnd) return nullptr;
    HWND parent = m_hWnd;
    while (parent && (::GetWindowLong(parent, GWL_STYLE) & WS_CHILD)) parent = ::GetParent(parent);
    return FromHandle(parent);
}

CWnd* CWnd::GetTopLevelOwner() const {
    if (!m_hWnd) return nullptr;
    HWND owner = m_hWnd;
    // Follows owner links rather than parent links, until a window has no owner.
    for (HWND next; (next = ::GetWindow(owner, GW_OWNER)) != nullptr;) owner = next;
    return FromHandle(owner);
}

HWND CWnd::GetSafeOwner_(HWND hParent, HWND* pWndTop) {
    HWND hWnd = hParent;
    // With no parent given, the main window (possibly none) is the starting point.
    if (!hWnd) hWnd = AfxGetSafeHwnd(AfxGetMainWnd());
    // A popup is never owned by a child window.
    while (hWnd && (::GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
    // The top of its chain of parents and owners, which a modal window disables as well.
    HWND top = hWnd;
    // For a window that is not a child, GetParent yields its owner, so this walk climbs owners too
    // and ends on the root of the chain.
    for (HWND next = top; next; next = ::GetParent(top)) top = next;
    // Without a parent the owner is the last active popup of the main window.
    if (!hParent && hWnd) hWnd = ::GetLastActivePopup(hWnd);
    if (pWndTop) {
        // *pWndTop names the window this call disabled, or nullptr if it disabled none; the root
        // is left alone when it is already disabled or is the owner itself.
        if (top && ::IsWindowEnabled(top) && top != hWnd) {
            *pWndTop = top;
            ::EnableWindow(top, FALSE);
        } else {
            *pWndTop = nullptr;
        }
    }
    // May be null when no parent was given and there is no main window.
    return hWnd;
}

CWnd* CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop) {
    return FromHandle(GetSafeOwner_(AfxGetSafeHwnd(pParent), pWndTop));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    const DWORD style = GetStyle();
    HWND center = AfxGetSafeHwnd(pAlternateOwner);
    // Without an alternate, a child centres on its parent and a popup on its owner; an ownerless
    // popup then falls back to the main window, unless that is this window.
    if (!center) center = (style & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    if (!center && !(style & WS_CHILD)) {
        CWnd* main = AfxGetMainWnd();
        if (main && main->m_hWnd != m_hWnd) center = main->m_hWnd;
    }
    CRect window;
    GetWindowRect(&window);
    CRect area, bounds;
    // For a child, all rectangles are in the parent's client coordinates, and the parent's client
    // area is the bound. MapWindowPoints treats each RECT as its two corner points.
    if (style & WS_CHILD) {
        HWND parent = ::GetParent(m_hWnd);
        ::GetClientRect(parent, &bounds);
        if (center) {
            ::GetClientRect(center, &area);
            ::MapWindowPoints(center, parent, reinterpret_cast<LPPOINT>(&area), 2);
        } else {
            area = bounds;
        }
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&window), 2);
    } else {
        // For a top-level window, the bound is the primary screen. The centring window counts only
        // when visible and not minimized; otherwise the whole screen is the area.
        bounds = CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
        const bool usable = center && ::IsWindowVisible(center) && !::IsIconic(center);
        if (usable) ::GetWindowRect(center, &area);
        else area = bounds;
    }
    // Example: area left 100 and right 500, window width 200, gives left = 300 - 100 = 200.
    int left = (area.left + area.right) / 2 - window.Width() / 2;
    int top = (area.top + area.bottom) / 2 - window.Height() / 2;
    // Kept inside the bounds.
    if (left + window.Width() > bounds.right) left = bounds.right - window.Width();
    // The far edge is clamped first and the near edge last, so a window larger than the bound
    // keeps its left and top edges visible. For example, bounds 0..1024 and width 1200 give -176
    // first, then 0.
    if (left < bounds.left) left = bounds.left;
    if (top + window.Height() > bounds.bottom) top = bounds.bottom - window.Height();
    if (top < bounds.top) top = bounds.top;
    ::SetWindowPos(m_hWnd, nullptr, left, top, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::ClientToScreen(LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2); }

void CWnd::ScreenToClient(LPRECT lpRect) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2); }

void CWnd::GetWindowText(CString& rString) const {
    const int length = ::GetWindowTextLength(m_hWnd);
    ::GetWindowText(m_hWnd, rString.GetBufferSetLength(length), length + 1);
    rString.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    rString.Empty();
    // No item with nID leaves the string empty and returns 0.
    if (CWnd* item = GetDlgItem(nID)) item->GetWindowText(rString);
    return rString.GetLength();
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }

// A null pMenu removes the window's menu.
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) {
    // Fills in cbSize and fMask, so the caller supplies only the bar and the mask.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    // A null caption is replaced by the application's name.
    if (!lpszCaption) lpszCaption = AfxGetAppName();
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

AFX_END_NAMESPACE
