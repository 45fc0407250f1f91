// The button's behaviour. Every change of state travels as a message the button sends itself
// (BM_SETSTATE on the press, BM_SETSTATE, BM_SETCHECK and BN_CLICKED on the release), so a
// subclass sees each one, and the button paints at once in the handlers of its state changes.
#include "button.h"

#include <algorithm>

namespace pf::user::controls {

namespace {

// The type is the style bits under BS_TYPEMASK; the other style bits are ignored.
UINT TypeOf(DWORD style) { return style & BS_TYPEMASK; }

bool IsRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// The highest check state the type takes.
UINT MaxCheck(UINT type) {
    switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return BST_CHECKED;
    case BS_3STATE:
    case BS_AUTO3STATE: return BST_INDETERMINATE;
    }
    // Push buttons, group boxes and the other types clamp any check to unchecked.
    return BST_UNCHECKED;
}

void PaintNow(HWND hwnd, UINT msg = 0, WPARAM wParam = 0) {
    ButtonState* s = StateOf<ButtonState>(hwnd);
    ControlDC dc(hwnd, msg, wParam);
    // Drawing happens only when both the button state and a device context exist. WM_PAINT and
    // WM_PRINTCLIENT pass their message and wParam through to ControlDC; the other callers pass
    // zeros.
    if (s && dc) PaintButton(hwnd, *s, dc.get());
}

// The other auto radio buttons of the button's WS_GROUP group are unchecked.
void UncheckGroup(HWND hwnd) {
    HWND first = hwnd;
    // The walk goes back to the nearest sibling with WS_GROUP, or to the first sibling when none
    // has it.
    while (!(StyleOf(first) & WS_GROUP)) {
        HWND previous = GetWindow(first, GW_HWNDPREV);
        if (!previous) break;
        first = previous;
    }
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        // The next WS_GROUP after the first window starts another group, so the scan stops there.
        if (w != first && (StyleOf(w) & WS_GROUP)) break;
        if (w == hwnd) continue;
        // Only auto radio buttons of the BUTTON class are unchecked. The unchecking is sent as a
        // message, and because it unchecks, SetCheck does not call back into UncheckGroup.
        if (IsClass(w, u"BUTTON") && TypeOf(StyleOf(w)) == BS_AUTORADIOBUTTON)
            SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The press of the mouse (which also takes the focus) or of Space: the capture comes first, so
// the focus arriving is known to come from the press.
void Press(HWND hwnd, ButtonState& s, bool takeFocus) {
    s.tracking = true;
    SetCapture(hwnd);
    if (takeFocus) SetFocus(hwnd);
    // The state is looked up again because SetFocus and SetCapture can run other code on this
    // window first.
    if (StateOf<ButtonState>(hwnd)) SendMessageW(hwnd, BM_SETSTATE, TRUE, 0);
}

// The release of a press: a release inside the button clicks it.
void Release(HWND hwnd, POINT pt, bool byKey) {
    ButtonState* s = StateOf<ButtonState>(hwnd);
    // A release with no press before it does nothing.
    if (!s || !s->tracking) return;
    s->tracking = false;
    // If the pointer left the button, the pushed look is already gone, so the press ends with no
    // click.
    if (!(s->state & BST_PUSHED)) {
        ReleaseCapture();
        return;
    }
    SendMessageW(hwnd, BM_SETSTATE, FALSE, 0);
    RECT client = ClientOf(hwnd);
    if (!byKey && !PtInRect(&client, pt)) {
        ReleaseCapture();
        return;
    }
    // The state is looked up again after sending BM_SETSTATE, because a subclass handling it may
    // have changed the window.
    s = StateOf<ButtonState>(hwnd);
    // The low two bits of the state hold the check state.
    const UINT check = s ? (s->state & 3) : 0;
    switch (TypeOf(StyleOf(hwnd))) {
    case BS_AUTOCHECKBOX: SendMessageW(hwnd, BM_SETCHECK, check ? BST_UNCHECKED : BST_CHECKED, 0); break;
    case BS_AUTORADIOBUTTON: SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0); break;
    case BS_AUTO3STATE:
        // An auto three-state button cycles unchecked, then checked, then indeterminate, then back
        // to unchecked.
        SendMessageW(hwnd, BM_SETCHECK, check == BST_UNCHECKED ? BST_CHECKED
                                        : check == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED, 0);
        break;
    }
    // The capture is released before BN_CLICKED, so the parent's handler runs without the button
    // holding the capture.
    ReleaseCapture();
    NotifyParent(hwnd, BN_CLICKED);
}

LRESULT SetCheck(HWND hwnd, ButtonState& s, WPARAM wParam) {
    const DWORD style = StyleOf(hwnd);
    const UINT type = TypeOf(style);
    // The requested check is clamped to the type's maximum: BST_INDETERMINATE (2) sent to a plain
    // checkbox becomes BST_CHECKED (1).
    UINT check = std::min<UINT>(UINT(wParam), MaxCheck(type));
    if (IsRadio(type)) {
        // A radio button is a tab stop while it is checked.
        DWORD wanted = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (wanted != style) SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(wanted));
    }
    if ((s.state & 3) != check) {
        s.state = (s.state & ~3u) | check;
        PaintNow(hwnd);
    }
    // Only a child window has siblings forming a group.
    if (type == BS_AUTORADIOBUTTON && check == BST_CHECKED && (style & WS_CHILD)) UncheckGroup(hwnd);
    return 0;
}

LRESULT DlgCode(DWORD style) {
    switch (TypeOf(style)) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    }
    return DLGC_BUTTON;
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The state is attached on WM_NCCREATE; any message before it, or after WM_NCDESTROY detaches
    // the state, goes to DefWindowProcW.
    if (msg == WM_NCCREATE) AttachState<ButtonState>(hwnd);
    ButtonState* s = StateOf<ButtonState>(hwnd);
    if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (HandleCommonMessage(hwnd, s->common, msg, wParam, lParam, &result)) {
        // A change of UI state can change the focus cues, so the button repaints.
        if (msg == WM_UPDATEUISTATE) PaintNow(hwnd);
        return result;
    }
    const UINT type = TypeOf(StyleOf(hwnd));
    switch (msg) {
    case WM_NCDESTROY:
        DetachState<ButtonState>(hwnd);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
        // A group box is transparent to hit testing, so clicks reach the windows beneath it.
        if (type == BS_GROUPBOX) return HTTRANSPARENT;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: return DlgCode(StyleOf(hwnd));
    // The background is not erased here; the paint draws the whole button.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: PaintNow(hwnd, msg, wParam); return 0;
    case WM_ENABLE: PaintNow(hwnd); return 0;
    case WM_SETTEXT:
        result = DefWindowProcW(hwnd, msg, wParam, lParam);
        PaintNow(hwnd);
        return result;
    case WM_SETFOCUS:
        s->state |= BST_FOCUS;
        PaintNow(hwnd);
        if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
        // An unchecked radio button reached by the keyboard tells its parent it was chosen.
        if (IsRadio(type) && GetCapture() != hwnd && !(SendMessageW(hwnd, BM_GETCHECK, 0, 0) & BST_CHECKED))
            NotifyParent(hwnd, BN_CLICKED);
        return 0;
    case WM_KILLFOCUS:
        s->state &= ~BST_FOCUS;
        if (s->tracking && GetCapture() == hwnd) ReleaseCapture();
        PaintNow(hwnd);
        if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDBLCLK:
        // A double click is reported for BS_NOTIFY, plain radio and owner-draw buttons; any other
        // button treats it as a second press.
        if ((StyleOf(hwnd) & BS_NOTIFY) || type == BS_RADIOBUTTON || type == BS_OWNERDRAW) {
            NotifyParent(hwnd, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX) return 0;
        Press(hwnd, *s, true);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking && GetCapture() == hwnd) {
            RECT client = ClientOf(hwnd);
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const bool inside = PtInRect(&client, pt);
            // While tracking, the pushed look follows the pointer in and out of the client area.
            if (inside != ((s->state & BST_PUSHED) != 0)) SendMessageW(hwnd, BM_SETSTATE, inside, 0);
        }
        return 0;
    case WM_LBUTTONUP: Release(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false); return 0;
    case WM_KEYDOWN:
        // The !tracking test ignores repeated key-downs while Space is held.
        if (wParam == VK_SPACE && type != BS_GROUPBOX && !s->tracking) Press(hwnd, *s, false);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE) Release(hwnd, POINT{0, 0}, true);
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken away by anything else cancels the press without a click.
        if (s->tracking) {
            s->tracking = false;
            if (s->state & BST_PUSHED) SendMessageW(hwnd, BM_SETSTATE, FALSE, 0);
        }
        return 0;
    case BM_GETCHECK: return s->state & 3;
    case BM_SETCHECK: return SetCheck(hwnd, *s, wParam);
    case BM_GETSTATE: return s->state & (3 | BST_PUSHED | BST_FOCUS);
    case BM_SETSTATE: {
        const UINT before = s->state;
        if (wParam) s->state |= BST_PUSHED;
        else s->state &= ~BST_PUSHED;
        if (before != s->state) PaintNow(hwnd);
        return 0;
    }
    case BM_SETSTYLE: {
        const DWORD style = StyleOf(hwnd);
        SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
        // The low word of lParam asks for a repaint.
        if (LOWORD(lParam)) PaintNow(hwnd);
        return 0;
    }
    case BM_CLICK:
        // The simulated press and release carry the point (0,0), which is inside any client area
        // that has both width and height, so the release clicks.
        SendMessageW(hwnd, WM_LBUTTONDOWN, 0, 0);
        SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETIMAGE:
        return (wParam == s->imageType) ? reinterpret_cast<LRESULT>(s->image) : 0;
    case BM_SETIMAGE: {
        // Other image types are ignored and return 0. A new image queues a repaint by invalidation
        // instead of drawing at once.
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON) return 0;
        HANDLE old = s->image;
        s->imageType = UINT(wParam);
        s->image = reinterpret_cast<HANDLE>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    }
    // The messages of other classes and the private range are not the button's.
    if (msg >= WM_USER) return 0;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace pf::user::controls
