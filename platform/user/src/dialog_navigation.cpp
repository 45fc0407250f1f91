// The dialog's keyboard interface: IsDialogMessage moves the focus with Tab and Shift+Tab across
// WS_TABSTOP controls and with the arrows inside WS_GROUP groups (checking auto radio buttons),
// presses the default button (or IDOK) on Enter and IDCANCEL on Esc, and finds controls by their
// mnemonics; a control keeps the keys its WM_GETDLGCODE asks for. The default push button's look
// follows the focus.
#include <algorithm>

#include "dialog_internal.h"

namespace pf::user {

namespace {

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

bool CanTakeFocus(HWND hwnd) {
    const DWORD style = StyleOf(hwnd);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

LRESULT DialogCode(HWND control, const MSG* msg = nullptr) {
    return Send(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// The dialog's controls in tab order: its children in z-order, the controls of a child that is a
// control parent (a page inside a sheet) in its place.
void CollectControls(HWND parent, std::vector<HWND>& out) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && CanTakeFocus(child))
            CollectControls(child, out);
        else
            out.push_back(child);
    }
}

// The first window of `list` after (or before) `from` in a cycle that `accept` takes; `from`
// itself when no other does, null for an empty choice.
template <typename Accept>
HWND Cycle(const std::vector<HWND>& list, HWND from, bool previous, Accept accept) {
    if (list.empty()) return nullptr;
    const int n = int(list.size());
    int start = int(std::find(list.begin(), list.end(), from) - list.begin());
    if (start == n) start = previous ? 0 : n - 1;  // no control yet: begin at the first (or last)
    for (int step = 1; step <= n; ++step) {
        HWND candidate = list[size_t(((previous ? start - step : start + step) % n + n) % n)];
        if (candidate != from && accept(candidate)) return candidate;
    }
    return from;
}

// The character a window's text marks with "&" ("&&" is a plain ampersand); 0 for none.
char16_t MnemonicOf(HWND hwnd) {
    WCHAR text[256];
    const int n = int(Send(hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text)));
    for (int i = 0; i + 1 < n; ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] != u'&') return Upper(std::u16string(1, text[i + 1]))[0];
        ++i;
    }
    return 0;
}

bool IsPushButton(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// The control whose mnemonic is `key` acts: a button is pressed (a check box or radio button
// takes the focus first), a label gives the focus to the control after it.
bool PressMnemonic(HWND dialog, char16_t key) {
    key = Upper(std::u16string(1, key))[0];
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    HWND focus = GetFocus();
    auto matches = [&](HWND c) {
        if (!CanTakeFocus(c)) return false;
        const LRESULT code = DialogCode(c);
        if (!(code & (DLGC_BUTTON | DLGC_STATIC))) return false;
        if (!(code & DLGC_BUTTON) && (StyleOf(c) & SS_NOPREFIX)) return false;
        return MnemonicOf(c) == key;
    };
    HWND found = Cycle(controls, focus, false, matches);
    if (!found || (found == focus && !matches(found))) return false;
    const LRESULT code = DialogCode(found);
    if (code & DLGC_BUTTON) {
        if (!IsPushButton(code)) SetDialogFocus(dialog, found);
        Send(found, BM_CLICK, 0, 0);
    } else if (HWND next = GetNextDlgTabItem(dialog, found, FALSE); next && next != found) {
        SetDialogFocus(dialog, next);
    }
    return true;
}

// Enter and Esc: the button's command reaches the dialog, unless the button is disabled.
void PressButtonCommand(HWND dialog, UINT id) {
    HWND button = GetDlgItem(dialog, int(id));
    if (button && !IsWindowEnabled(button)) return;
    Send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

UINT EnterCommand(HWND dialog, HWND focus, LRESULT focusCode) {
    if (IsPushButton(focusCode)) return UINT(GetDlgCtrlID(focus));
    LRESULT def = Send(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
}

bool HandleKeyDown(HWND dialog, const MSG* msg, LRESULT code) {
    switch (msg->wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB) return false;
        Send(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (code & DLGC_WANTARROWS) return false;
        HWND next = GetNextDlgGroupItem(dialog, msg->hwnd, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
        if (!next || next == msg->hwnd) return true;
        SetDialogFocus(dialog, next);
        if ((DialogCode(next) & DLGC_RADIOBUTTON) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            Send(next, BM_CLICK, 0, 0);
        return true;
    }
    case VK_RETURN: PressButtonCommand(dialog, EnterCommand(dialog, msg->hwnd, code)); return true;
    case VK_ESCAPE: PressButtonCommand(dialog, IDCANCEL); return true;
    }
    return false;
}

bool HandleChar(HWND dialog, const MSG* msg, LRESULT code) {
    const WPARAM c = msg->wParam;
    if (code & DLGC_WANTCHARS) return false;
    if (c == u'\t' && (code & DLGC_WANTTAB)) return false;
    if (c == u'\t' || c == u'\r' || c == 0x1B) return true;  // their keys were handled as keys
    return PressMnemonic(dialog, char16_t(c));
}

void SetButtonStyle(HWND button, DWORD type) { Send(button, BM_SETSTYLE, type, TRUE); }

}  // namespace

// The focus moves to a control: the default push button's look goes to a focused push button,
// and back to the dialog's default button when the focus leaves the push buttons.
void SetDialogFocus(HWND dialog, HWND control) {
    const LRESULT code = DialogCode(control);
    if (code & DLGC_HASSETSEL) Send(control, EM_SETSEL, 0, -1);
    HWND defaultButton = nullptr;
    if (UINT id = DefaultButtonId(dialog)) defaultButton = GetDlgItem(dialog, int(id));
    HWND keeps = IsPushButton(code) ? control : defaultButton;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (child != keeps && (DialogCode(child) & DLGC_DEFPUSHBUTTON)) SetButtonStyle(child, BS_PUSHBUTTON);
    if (keeps && (DialogCode(keeps) & DLGC_UNDEFPUSHBUTTON)) SetButtonStyle(keeps, BS_DEFPUSHBUTTON);
    SetFocus(control);
}

}  // namespace pf::user

using namespace pf::user;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    HWND from = control && IsChild(dialog, control) ? control : nullptr;
    HWND found = Cycle(controls, from, previous != FALSE,
                       [](HWND c) { return (StyleOf(c) & WS_TABSTOP) && CanTakeFocus(c); });
    return found;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog) || !control || !IsChild(dialog, control)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The group: from the control with WS_GROUP at or before `control` up to the next one.
    std::vector<HWND> siblings;
    for (HWND c = GetWindow(control, GW_HWNDFIRST); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
    const size_t at = size_t(std::find(siblings.begin(), siblings.end(), control) - siblings.begin());
    size_t first = at;
    while (first > 0 && !(StyleOf(siblings[first]) & WS_GROUP)) --first;
    size_t last = at + 1;
    while (last < siblings.size() && !(StyleOf(siblings[last]) & WS_GROUP)) ++last;
    std::vector<HWND> group(siblings.begin() + long(first), siblings.begin() + long(last));
    return Cycle(group, control, previous != FALSE, CanTakeFocus);
}

namespace {

BOOL DialogMessage(HWND dialog, LPMSG msg, bool ansi) {
    if (!msg || !IsWindow(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR || msg->message == WM_SYSCHAR) {
        const LRESULT code = DialogCode(msg->hwnd, msg);
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
            if (msg->message == WM_KEYDOWN && HandleKeyDown(dialog, msg, code)) return TRUE;
            if (msg->message == WM_CHAR && HandleChar(dialog, msg, code)) return TRUE;
        }
        if (msg->message == WM_SYSCHAR && PressMnemonic(dialog, char16_t(msg->wParam))) return TRUE;
    }
    TranslateMessage(msg);
    if (ansi) DispatchMessageA(msg);
    else DispatchMessageW(msg);
    return TRUE;
}

}  // namespace

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) { return DialogMessage(dialog, msg, false); }
BOOL IsDialogMessageA(HWND dialog, LPMSG msg) { return DialogMessage(dialog, msg, true); }
