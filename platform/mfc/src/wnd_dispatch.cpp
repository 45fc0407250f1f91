// CWnd's message handling: WindowProc, the message maps, commands and notifications with their
// reflection to the control that sent them, and the default handlers.
#include "afx_state.h"

AFX_BEGIN_NAMESPACE

using afx_detail::Thread;

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Only messages that the map declines reach DefWindowProc, which goes to the previous
    // procedure of a subclassed window.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Returns TRUE when the message was handled, storing the result through pResult if one is given.
// FALSE leaves *pResult untouched, so WindowProc runs the default.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT result = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        // A handled command reports 1.
        result = 1;
    } else if (message == WM_NOTIFY) {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        // A notification without a header or without a sender counts as unhandled and goes to the
        // default procedure.
        if (!header || !header->hwndFrom || !OnNotify(wParam, lParam, &result)) return FALSE;
    } else {
        // Every colour request reaches the map as WM_CTLCOLOR with its record.
        AFX_CTLCOLOR ctl{};
        // The colour messages form a contiguous range, so the offset from WM_CTLCOLORMSGBOX equals
        // the matching CTLCOLOR_ constant; for example, WM_CTLCOLORSTATIC gives CTLCOLOR_STATIC.
        // The record lives in this frame, so lParam points to it only during this call.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
            ctl = {reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
            message = WM_CTLCOLOR;
            wParam = 0;
            lParam = reinterpret_cast<LPARAM>(&ctl);
        }
        const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), message);
        if (!entry) return FALSE;
        AFX_CALL call{message, wParam, lParam, 0, nullptr, 0};
        // A handler that returns FALSE also counts as unhandled, and the default then runs;
        // otherwise its call.result becomes the result.
        if (!entry->pfn(this, call)) return FALSE;
        result = call.result;
    }
    if (pResult) *pResult = result;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // For a subclassed window, CallWindowProc passes the message to the procedure that was
    // replaced; otherwise the window system's default handles it.
    if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    // Replays the message now being handled, as AfxCallWndProc stored it in the thread state. It
    // therefore only means something inside a handler, and it uses the original arguments rather
    // than any the handler changed.
    const MSG& current = Thread().lastSentMsg;
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

// The record belongs to the thread and changes while nested messages are handled.
const MSG* CWnd::GetCurrentMessage() { return &Thread().lastSentMsg; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    // Offers the message to each window with a permanent object, from the target upward, stopping
    // after hWndStop. Because GetParent yields the owner for a window that is not a child, a walk
    // that never meets hWndStop (or has none) goes on through owners.
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        if (CWnd* pWnd = FromHandlePermanent(hWnd); pWnd && pWnd->PreTranslateMessage(pMsg)) return TRUE;
        if (hWnd == hWndStop) break;
    }
    return FALSE;
}

// ---- Commands, notifications and reflection ----

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    // Without a control, the message came from a menu or an accelerator; id 0 from there is
    // ignored.
    if (!hWndCtrl) {
        if (nID == 0) return FALSE;
        nCode = CN_COMMAND;  // a menu item or an accelerator
    } else {
        // The control's own reflected handler gets the first chance, and the parent does not see a
        // notification that the control took.
        if (ReflectLastMsg(hWndCtrl)) return TRUE;  // the control took its own notification
        if (nID == 0) return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (ReflectLastMsg(header->hwndFrom, pResult)) return TRUE;
    // The sender's id is cut to 16 bits, like command ids in WM_COMMAND.
    const UINT nID = UINT(WORD(::GetDlgCtrlID(header->hwndFrom)));
    AFX_NOTIFY notify{pResult, header};
    // The code is packed with the notification code in the low word and WM_NOTIFY in the high
    // word, so the command tables keep notifications apart from plain commands.
    return OnCmdMsg(nID, int(MAKELONG(WORD(header->code), WM_NOTIFY)), &notify, nullptr);
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    // Only a control with a permanent object can take a reflected message.
    CWnd* child = FromHandlePermanent(hWndChild);
    return child && child->SendChildNotifyLastMsg(pResult);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
    const MSG current = Thread().lastSentMsg;
    return OnChildNotify(current.message, current.wParam, current.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT ignored = 0;
    // A null pResult is pointed at a local, so every branch can write through it.
    if (!pResult) pResult = &ignored;
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        // The explicit CWnd:: call skips any override of OnWndMsg; the map is searched under the
        // message number offset by WM_REFLECT_BASE.
        return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_COMMAND:
        // The reflected command goes with id 0 and the notification code in the low word; success
        // reports 1, as an unreflected command does.
        if (DispatchCmdMsg(0, int(MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND)), nullptr, nullptr)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
        AFX_NOTIFY notify{pResult, header};
        // Packed like OnNotify's code but with the reflected WM_NOTIFY; the handler writes its
        // result through the notify record's pResult.
        return DispatchCmdMsg(0, int(MAKELONG(WORD(header->code), WM_REFLECT_BASE + WM_NOTIFY)), &notify, nullptr);
    }
    default:
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
            AFX_CTLCOLOR ctl{reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
            const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + WM_CTLCOLOR);
            // Colour reflection needs a map entry for the reflected WM_CTLCOLOR and a nonzero
            // brush from it.
            if (!entry) return FALSE;
            AFX_CALL call{WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl), 0, nullptr, 0};
            if (!entry->pfn(this, call) || !call.result) return FALSE;  // no brush: the parent decides
            *pResult = call.result;
            return TRUE;
        }
        return FALSE;
    }
}

namespace {

// The message being handled, reflected to `control` if it takes it, else the default.
LRESULT ReflectOrDefault(CWnd* self, HWND control) {
    LRESULT result = 0;
    // The result is the control's reflected result when it takes the message, otherwise the
    // default procedure's result for the current message.
    if (control && CWnd::ReflectLastMsg(control, &result)) return result;
    return self->Default();
}

}  // namespace

// Each entry below first offers the message back to the control it names, then falls back to
// Default. WM_CTLCOLOR takes the control from the record built in OnWndMsg. Draw and measure
// requests use the id in wParam, where zero names no control. Parent notifications carry a window
// in lParam only for create and destroy events.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
    AFX_WM_ENTRY(WM_CTLCOLOR, call.result = ReflectOrDefault(self, reinterpret_cast<AFX_CTLCOLOR*>(call.lParam)->hWnd);
                 return TRUE;)
    AFX_WM_ENTRY(WM_DRAWITEM, call.result = ReflectOrDefault(self, call.wParam ? ::GetDlgItem(self->m_hWnd, int(call.wParam)) : nullptr);
                 return TRUE;)
    AFX_WM_ENTRY(WM_MEASUREITEM, call.result = ReflectOrDefault(self, call.wParam ? ::GetDlgItem(self->m_hWnd, int(call.wParam)) : nullptr);
                 return TRUE;)
    AFX_WM_ENTRY(WM_HSCROLL, call.result = ReflectOrDefault(self, reinterpret_cast<HWND>(call.lParam)); return TRUE;)
    AFX_WM_ENTRY(WM_VSCROLL, call.result = ReflectOrDefault(self, reinterpret_cast<HWND>(call.lParam)); return TRUE;)
    AFX_WM_ENTRY(WM_PARENTNOTIFY, {
        const WORD event = LOWORD(call.wParam);
        const bool childWindow = event == WM_CREATE || event == WM_DESTROY;
        call.result = ReflectOrDefault(self, childWindow ? reinterpret_cast<HWND>(call.lParam) : nullptr);
        return TRUE;
    })
    ON_MESSAGE(WM_DISPLAYCHANGE, &CWnd::OnDisplayChange)
END_MESSAGE_MAP()

LRESULT CWnd::OnDisplayChange(WPARAM wParam, LPARAM lParam) {
    // Only a top-level window forwards the change, to every descendant with a permanent object.
    // Children do not forward it again, so each descendant gets it once.
    if (!(GetStyle() & WS_CHILD)) SendMessageToDescendants(WM_DISPLAYCHANGE, wParam, lParam, TRUE, TRUE);
    return Default();
}

namespace {

void SendToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    // Depth first: each child is handled before its own children, which are visited only with
    // bDeep and when the child has any.
    for (HWND child = ::GetTopWindow(hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Without bOnlyPerm, every child gets the message through its window procedure, objects or
        // not.
        if (!bOnlyPerm) {
            ::SendMessage(child, message, wParam, lParam);
        } else if (CWnd* object = CWnd::FromHandlePermanent(child)) {
            // Straight to the object, as the framework does: no hooks, no procedure of the class.
            AfxCallWndProc(object, child, message, wParam, lParam);
        }
        if (bDeep && ::GetTopWindow(child)) SendToDescendants(child, message, wParam, lParam, bDeep, bOnlyPerm);
    }
}

}  // namespace

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    SendToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

// ---- Default handlers ----

#define AFX_DEFAULT_VOID(signature) \
    void CWnd::signature { Default(); }
// Each default handler ignores its arguments and replays the current message through Default, so
// the window gets the message as it arrived.
AFX_DEFAULT_VOID(OnDestroy())
AFX_DEFAULT_VOID(OnPaint())
AFX_DEFAULT_VOID(OnNcPaint())
AFX_DEFAULT_VOID(OnIconEraseBkgnd(CDC*))
AFX_DEFAULT_VOID(OnClose())
AFX_DEFAULT_VOID(OnSize(UINT, int, int))
AFX_DEFAULT_VOID(OnMove(int, int))
AFX_DEFAULT_VOID(OnEnable(BOOL))
AFX_DEFAULT_VOID(OnSetFocus(CWnd*))
AFX_DEFAULT_VOID(OnKillFocus(CWnd*))
AFX_DEFAULT_VOID(OnCaptureChanged(CWnd*))
AFX_DEFAULT_VOID(OnMouseMove(UINT, CPoint))
AFX_DEFAULT_VOID(OnLButtonDown(UINT, CPoint))
AFX_DEFAULT_VOID(OnLButtonUp(UINT, CPoint))
AFX_DEFAULT_VOID(OnLButtonDblClk(UINT, CPoint))
AFX_DEFAULT_VOID(OnRButtonDown(UINT, CPoint))
AFX_DEFAULT_VOID(OnRButtonUp(UINT, CPoint))
AFX_DEFAULT_VOID(OnRButtonDblClk(UINT, CPoint))
AFX_DEFAULT_VOID(OnMButtonDown(UINT, CPoint))
AFX_DEFAULT_VOID(OnMButtonUp(UINT, CPoint))
AFX_DEFAULT_VOID(OnMouseLeave())
AFX_DEFAULT_VOID(OnNcMouseMove(UINT, CPoint))
AFX_DEFAULT_VOID(OnNcLButtonDown(UINT, CPoint))
AFX_DEFAULT_VOID(OnNcLButtonUp(UINT, CPoint))
AFX_DEFAULT_VOID(OnNcLButtonDblClk(UINT, CPoint))
AFX_DEFAULT_VOID(OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*))
AFX_DEFAULT_VOID(OnKeyDown(UINT, UINT, UINT))
AFX_DEFAULT_VOID(OnKeyUp(UINT, UINT, UINT))
AFX_DEFAULT_VOID(OnChar(UINT, UINT, UINT))
AFX_DEFAULT_VOID(OnSysKeyDown(UINT, UINT, UINT))
AFX_DEFAULT_VOID(OnSysKeyUp(UINT, UINT, UINT))
AFX_DEFAULT_VOID(OnSysChar(UINT, UINT, UINT))
AFX_DEFAULT_VOID(OnTimer(UINT_PTR))
AFX_DEFAULT_VOID(OnShowWindow(BOOL, UINT))
AFX_DEFAULT_VOID(OnSysCommand(UINT, LPARAM))
AFX_DEFAULT_VOID(OnContextMenu(CWnd*, CPoint))
AFX_DEFAULT_VOID(OnActivate(UINT, CWnd*, BOOL))
AFX_DEFAULT_VOID(OnActivateApp(BOOL, DWORD))
AFX_DEFAULT_VOID(OnGetMinMaxInfo(MINMAXINFO*))
AFX_DEFAULT_VOID(OnWindowPosChanging(WINDOWPOS*))
AFX_DEFAULT_VOID(OnWindowPosChanged(WINDOWPOS*))
AFX_DEFAULT_VOID(OnInitMenuPopup(CMenu*, UINT, BOOL))
AFX_DEFAULT_VOID(OnMenuSelect(UINT, UINT, HMENU))
AFX_DEFAULT_VOID(OnCancelMode())
AFX_DEFAULT_VOID(OnSysColorChange())
#undef AFX_DEFAULT_VOID

int CWnd::OnCreate(LPCREATESTRUCT) { return int(Default()); }
// The default procedure's result is cast to the handler's return type.
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return BOOL(Default()); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return BOOL(Default()); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return BOOL(Default()); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return BOOL(Default()); }
UINT CWnd::OnGetDlgCode() { return UINT(Default()); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return BOOL(Default()); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return int(Default()); }
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR) { return BOOL(Default()); }

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
    // The brush comes from the control's reflected handler when it supplies one, else from the
    // default procedure.
    return reinterpret_cast<HBRUSH>(ReflectOrDefault(this, AfxGetSafeHwnd(pWnd)));
}
// The scroll bar is taken from the current message's lParam, not from the pointer argument. A
// window's own scroll bars have no handle there, so they go straight to the default.
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { ReflectOrDefault(this, reinterpret_cast<HWND>(Thread().lastSentMsg.lParam)); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { ReflectOrDefault(this, reinterpret_cast<HWND>(Thread().lastSentMsg.lParam)); }
void CWnd::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT) {
    // An id of zero names no control, so the request goes straight to the default.
    ReflectOrDefault(this, nIDCtl ? ::GetDlgItem(m_hWnd, nIDCtl) : nullptr);
}
void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT) {
    ReflectOrDefault(this, nIDCtl ? ::GetDlgItem(m_hWnd, nIDCtl) : nullptr);
}
void CWnd::OnParentNotify(UINT message, LPARAM lParam) {
    // Only create and destroy events carry the child's handle in lParam; for other events, lParam
    // is not treated as a window.
    const bool childWindow = LOWORD(message) == WM_CREATE || LOWORD(message) == WM_DESTROY;
    ReflectOrDefault(this, childWindow ? reinterpret_cast<HWND>(lParam) : nullptr);
}

AFX_END_NAMESPACE
