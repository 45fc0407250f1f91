// The dialog class "#32770" and DefDlgProc: the dialog procedure answers first; what it leaves
// (FALSE) gets the dialog manager's default processing (background, focus kept across activation,
// WM_CLOSE as IDCANCEL, the default button), and what it handles answers DWLP_MSGRESULT.
#include <map>
#include <mutex>

#include "classes.h"
#include "dialog_internal.h"
#include "pf/machine_hooks.h"
#include "pf/user_dialog.h"
#include "wingdi.h"

namespace pf::user {

namespace {

// Dialog state is kept outside the window, in g_states keyed by HWND under g_stateLock.
// DialogStateOf creates a state on demand, FindDialogState only looks, and WM_NCDESTROY deletes
// the state's images, icons and font and erases it. DialogProcedure calls the procedure stored at
// DWLP_DLGPROC in its own character set. A nonzero result answers with that value or with
// DWLP_MSGRESULT, and zero falls through to DefaultProcessing and then DefWindowProcA or W. Focus
// is saved on deactivation and hiding and restored on activation and WM_SETFOCUS.
std::mutex g_stateLock;
// shared_ptr values let a caller keep using a state after ForgetDialogState erases its entry.
std::map<HWND, std::shared_ptr<DialogState>> g_states;
// Copied into each new state. It stays default-constructed until SetSystemDialogBaseUnits is
// called.
DialogBaseUnits g_systemUnits;

// The machine stopped: its windows went without a message.
void ForgetAllDialogs() {
    std::lock_guard lk(g_stateLock);
    g_states.clear();
}

// The messages whose dialog-procedure result is the answer itself rather than DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg) {
    // WM_CTLCOLORMSGBOX through WM_CTLCOLORSTATIC form one contiguous range.
    return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_INITDIALOG || msg == WM_COMPAREITEM ||
           msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON;
}

bool IsOwnControl(HWND dialog, HWND control) { return control && IsChild(dialog, control); }

void SaveFocus(HWND dialog) {
    HWND focus = GetFocus();
    // A focus outside the dialog is not saved, and the earlier saved control is kept.
    if (IsOwnControl(dialog, focus))
        if (auto state = FindDialogState(dialog)) state->savedFocus = focus;
}

void RestoreFocus(HWND dialog) {
    auto state = FindDialogState(dialog);
    HWND target = state ? state->savedFocus : nullptr;
    // If the saved control is gone, not a child or disabled, focus goes to the first tab stop
    // instead.
    if (!IsOwnControl(dialog, target) || !IsWindowEnabled(target)) target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (target) SetDialogFocus(dialog, target);
}

void FreeDialogObjects(HWND dialog) {
    auto state = FindDialogState(dialog);
    if (!state) return;
    for (HGDIOBJ image : state->images) DeleteObject(image);
    for (HICON icon : state->icons) DestroyIcon(icon);
    if (state->font) DeleteObject(state->font);
    ForgetDialogState(dialog);
}

// The focus moves to the next or previous tab stop, or to the control given.
void NextControl(HWND dialog, WPARAM wParam, LPARAM lParam) {
    HWND target;
    // A nonzero LOWORD(lParam) means wParam is the control's HWND. Otherwise a nonzero wParam
    // means the previous tab stop.
    if (LOWORD(lParam)) {
        target = reinterpret_cast<HWND>(wParam);
    } else {
        HWND focus = GetFocus();
        if (!IsOwnControl(dialog, focus)) focus = nullptr;
        target = GetNextDlgTabItem(dialog, focus, wParam != 0);
    }
    // A target outside the dialog is ignored.
    if (IsOwnControl(dialog, target)) SetDialogFocus(dialog, target);
}

// DM_SETDEFID: the id is kept, and the buttons' look follows.
void SetDefaultId(HWND dialog, UINT id) {
    auto state = DialogStateOf(dialog);
    if (!state) return;
    // DefaultButtonId can find the old default by scanning the children even before any id was
    // stored.
    UINT old = DefaultButtonId(dialog);
    state->defaultId = id;
    // The old button is demoted only if it currently reports itself as the default, and the new
    // one is promoted only if it reports itself as a non-default push button.
    if (old && old != id)
        if (HWND button = GetDlgItem(dialog, int(old)); button && (Send(button, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            Send(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (HWND button = GetDlgItem(dialog, int(id)); button && (Send(button, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
        Send(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

LRESULT DefaultProcessing(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
    switch (msg) {
    case WM_ERASEBKGND: {
        // The brush comes from a WM_CTLCOLORDLG sent to the dialog itself. A null brush leaves the
        // background alone, and TRUE is returned either way.
        auto brush = reinterpret_cast<HBRUSH>(Send(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        if (brush) {
            RECT r;
            GetClientRect(dialog, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        }
        return TRUE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) RestoreFocus(dialog);
        else SaveFocus(dialog);
        return 0;
    case WM_SETFOCUS: RestoreFocus(dialog); return 0;
    case WM_SHOWWINDOW:
        if (!wParam) SaveFocus(dialog);
        // The break lets DefWindowProc handle the message as well.
        break;
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // A disabled Cancel button makes WM_CLOSE do nothing. Without one, IDCANCEL is still
        // posted, with a null lParam.
        if (cancel && !IsWindowEnabled(cancel)) return 0;
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    // The objects are freed and the state erased, then the message goes on to DefWindowProc.
    case WM_NCDESTROY: FreeDialogObjects(dialog); break;
    case WM_GETFONT: {
        auto state = FindDialogState(dialog);
        return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    }
    case WM_NEXTDLGCTL: NextControl(dialog, wParam, lParam); return 0;
    case DM_GETDEFID: {
        UINT id = DefaultButtonId(dialog);
        // DC_HASDEFID sits in the high word; 0 means no default button.
        return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: SetDefaultId(dialog, UINT(wParam)); return TRUE;
    }
    return ansi ? DefWindowProcA(dialog, msg, wParam, lParam) : DefWindowProcW(dialog, msg, wParam, lParam);
}

LRESULT DialogProcedure(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
    auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (proc) {
        auto state = FindDialogState(dialog);
        // Without a state, the procedure is called in the caller's character set.
        const bool procUnicode = state ? state->unicode : !ansi;
        LRESULT handled = CallProc(proc, procUnicode, dialog, msg, wParam, lParam, ansi);
        if (handled) {
            if (AnswersDirectly(msg)) return handled;
            // A dialog destroyed by its own procedure answers 0.
            return IsWindow(dialog) ? GetWindowLongPtrW(dialog, DWLP_MSGRESULT) : 0;
        }
        if (!IsWindow(dialog)) return 0;
        // For a zero answer to WM_INITDIALOG, FALSE is returned at once and default processing is
        // skipped.
        if (msg == WM_INITDIALOG) return FALSE;
    }
    return DefaultProcessing(dialog, msg, wParam, lParam, ansi);
}

}  // namespace

std::shared_ptr<DialogState> FindDialogState(HWND dialog) {
    std::lock_guard lk(g_stateLock);
    auto it = g_states.find(dialog);
    return it == g_states.end() ? nullptr : it->second;
}

std::shared_ptr<DialogState> DialogStateOf(HWND dialog) {
    if (!IsWindow(dialog)) return nullptr;
    // The hook is registered before the map is touched, so a state created here is cleared when
    // the machine stops.
    RegisterMachineStopHook(ForgetAllDialogs);
    std::lock_guard lk(g_stateLock);
    // operator[] inserts a null entry, which is filled in just below on first use.
    std::shared_ptr<DialogState>& state = g_states[dialog];
    if (!state) {
        state = std::make_shared<DialogState>();
        state->units = g_systemUnits;
        // The character set is recorded once, when the state is created.
        state->unicode = IsWindowUnicode(dialog) != FALSE;
    }
    return state;
}

void ForgetDialogState(HWND dialog) {
    std::lock_guard lk(g_stateLock);
    g_states.erase(dialog);
}

void RegisterDialogClassLocked() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProcW;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"#32770";
    if (RegisterClassLocked(wc, true, u""))
        FindClassLocked(u"#32770")->atom = ATOM(reinterpret_cast<ULONG_PTR>(WC_DIALOG));
}

UINT DefaultButtonId(HWND dialog) {
    // A stored id wins. Otherwise the answer is the first child, in z order, that reports
    // DLGC_DEFPUSHBUTTON, and 0 if there is none.
    if (auto state = FindDialogState(dialog); state && state->defaultId) return state->defaultId;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (Send(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return UINT(GetDlgCtrlID(child));
    return 0;
}

void SetSystemDialogBaseUnits(DialogBaseUnits units) {
    std::lock_guard lk(g_stateLock);
    g_systemUnits = units;
}

DialogBaseUnits SystemDialogBaseUnits() {
    std::lock_guard lk(g_stateLock);
    return g_systemUnits;
}

DialogBaseUnits DialogBaseUnitsOf(HWND dialog) {
    auto state = FindDialogState(dialog);
    return state ? state->units : SystemDialogBaseUnits();
}

}  // namespace pf::user

using namespace pf::user;

LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DialogProcedure(dialog, msg, wParam, lParam, false);
}

LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DialogProcedure(dialog, msg, wParam, lParam, true);
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    auto state = FindDialogState(dialog);
    // A window without dialog state, or a null rect, fails with ERROR_INVALID_WINDOW_HANDLE.
    if (!state || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The rectangle is converted in place with that dialog's own base units.
    pf::MapDialogUnits(rect, state->units);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    pf::DialogBaseUnits units = SystemDialogBaseUnits();
    // cx goes in the low word and cy in the high word.
    return LONG(MAKELONG(units.cx, units.cy));
}
