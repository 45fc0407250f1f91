// ChooseColor: a modal dialog with 48 basic colours and the 16 custom colours of the caller, and
// (open from the start with CC_FULLOPEN, or after "Define Custom Colors >>") the colour being mixed
// with its red, green and blue edits and "Add to Custom Colors". OK answers TRUE with rgbResult and
// the custom colours as the person left them; Cancel answers FALSE with no extended error.
#include <algorithm>
#include <string>

#include "comdlg_common.h"
#include "dlgs.h"
#include <mutex>
#include <vector>

#include "pf/ansi.h"
#include "pf/comdlg_log.h"
#include "pf/user_dialog_build.h"
#include "wingdi.h"

namespace pf::comdlg {

namespace {

// Swatch i has the id kBasicFirst + i (0x1000 to 0x102F) or kCustomFirst + i (0x1100 to 0x110F).
// Neither range meets the COLOR_ ids or IDOK and IDCANCEL, so WM_COMMAND can tell the controls
// apart by range.
constexpr WORD kBasicFirst = 0x1000;   // the 48 basic swatches
constexpr WORD kCustomFirst = 0x1100;  // the 16 custom swatches
// In dialog units. The compact width holds only the left half, whose controls end by x = 148; the
// full width also holds the mixing half at x = 156 to 292.
constexpr SHORT kCompactWidth = 150, kFullWidth = 300, kHeight = 180;

// Six rows of eight: each hue from light to dark, then the greys.
constexpr COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// Guards g_log, which Choose appends to and ChooseColorCalls and ClearChooseColorCalls read or
// empty.
std::mutex g_logLock;
std::vector<ChooseColorCall> g_log;

// The state of one open chooser. It lives on Choose's stack for as long as the dialog runs, and
// the dialog reaches it through DWLP_USER.
struct Chooser {
    DWORD flags = 0;
    COLORREF current = 0;
    COLORREF custom[16]{};
    // Clicking a custom swatch sets it; each add advances it modulo 16, so after slot 15 it
    // returns to 0.
    int nextCustom = 0;  // where "Add to Custom Colors" puts the colour
    bool full = false;
    // SetDlgItemInt makes the edits send EN_CHANGE. Without this guard, the red edit's
    // notification would rebuild the colour from a new red and the old green and blue, and
    // overwrite it.
    bool updating = false;  // the edits are being set from the colour, not typed
};

// Null until WM_INITDIALOG stores the pointer, so messages that arrive earlier see no chooser.
Chooser* ChooserOf(HWND dialog) { return reinterpret_cast<Chooser*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// Marks the swatch with this id as selected and every other swatch of the 64 as not selected; an
// id outside both ranges clears them all.
void Select(HWND dialog, WORD id) {
    for (WORD i = 0; i < 48; ++i) SendDlgItemMessageW(dialog, kBasicFirst + i, SWM_SETSELECTED, kBasicFirst + i == id, 0);
    for (WORD i = 0; i < 16; ++i) SendDlgItemMessageW(dialog, kCustomFirst + i, SWM_SETSELECTED, kCustomFirst + i == id, 0);
}

// Paints the sample and writes the three channels into the edits, with the guard raised so those
// writes do not feed back into the colour.
void ShowCurrent(HWND dialog, Chooser& c) {
    SendDlgItemMessageW(dialog, COLOR_CURRENT, SWM_SETCOLOR, 0, LPARAM(c.current));
    c.updating = true;
    SetDlgItemInt(dialog, COLOR_RED, GetRValue(c.current), FALSE);
    SetDlgItemInt(dialog, COLOR_GREEN, GetGValue(c.current), FALSE);
    SetDlgItemInt(dialog, COLOR_BLUE, GetBValue(c.current), FALSE);
    c.updating = false;
}

// The right half (the colour being mixed) shown, and the dialog widened to hold it.
void OpenFull(HWND dialog, Chooser& c) {
    c.full = true;
    // The ids 100 above the edits are their labels.
    for (int id : {COLOR_CURRENT, COLOR_RED, COLOR_GREEN, COLOR_BLUE, COLOR_ADD, COLOR_RED + 100, COLOR_GREEN + 100,
                   COLOR_BLUE + 100})
        ShowWindow(GetDlgItem(dialog, id), SW_SHOWNA);
    // The button that opened the mixing half goes out of use; the focus moves on to the red edit.
    HWND mix = GetDlgItem(dialog, COLOR_MIX);
    // Moves the focus off the mixing button before disabling it, so the focus does not stay on a
    // disabled control.
    if (GetFocus() == mix) SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, COLOR_RED)), TRUE);
    EnableWindow(mix, FALSE);
    // Converts the client size from dialog units to pixels, then adds the frame the window's
    // styles need, so the client area holds 300 by 180 units.
    RECT r{0, 0, kFullWidth, kHeight};
    MapDialogRect(dialog, &r);
    AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE, DWORD(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Hides the mixing half and shrinks the dialog to the compact width. It neither clears full nor
// enables the mixing button; it runs only while the dialog starts up.
void CloseFull(HWND dialog) {
    for (int id : {COLOR_CURRENT, COLOR_RED, COLOR_GREEN, COLOR_BLUE, COLOR_ADD, COLOR_RED + 100, COLOR_GREEN + 100,
                   COLOR_BLUE + 100})
        ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    RECT r{0, 0, kCompactWidth, kHeight};
    MapDialogRect(dialog, &r);
    AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE, DWORD(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The dialog procedure: sets the swatches and the mixing half up on WM_INITDIALOG, and on
// WM_COMMAND applies swatch clicks, typed channels and the buttons to the chooser.
INT_PTR CALLBACK ChooserProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Chooser* c = ChooserOf(dialog);
    switch (msg) {
    case WM_INITDIALOG: {
        // ChooserOf still gives null here; the chooser comes from the creation parameter, which
        // Choose passes as &chooser.
        c = reinterpret_cast<Chooser*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        for (WORD i = 0; i < 48; ++i) SendDlgItemMessageW(dialog, kBasicFirst + i, SWM_SETCOLOR, 0, LPARAM(kBasic[i]));
        for (WORD i = 0; i < 16; ++i) SendDlgItemMessageW(dialog, kCustomFirst + i, SWM_SETCOLOR, 0, LPARAM(c->custom[i]));
        // Selects the basic swatch that matches the starting colour. If the colour appears more
        // than once in kBasic, the last match stays selected, because each Select clears the
        // others.
        for (WORD i = 0; i < 48; ++i)
            if (kBasic[i] == c->current) Select(dialog, kBasicFirst + i);
        ShowCurrent(dialog, *c);
        // CC_PREVENTFULLOPEN disables the mixing button and overrides CC_FULLOPEN.
        if (c->flags & CC_PREVENTFULLOPEN) EnableWindow(GetDlgItem(dialog, COLOR_MIX), FALSE);
        if ((c->flags & CC_FULLOPEN) && !(c->flags & CC_PREVENTFULLOPEN)) OpenFull(dialog, *c);
        else CloseFull(dialog);
        return TRUE;
    }
    case WM_COMMAND: {
        // Commands that arrive before WM_INITDIALOG are left to the default handling.
        if (!c) return FALSE;
        const WORD id = LOWORD(wParam), code = HIWORD(wParam);
        if (id >= kBasicFirst && id < kBasicFirst + 48) {
            c->current = kBasic[id - kBasicFirst];
            Select(dialog, id);
            ShowCurrent(dialog, *c);
        } else if (id >= kCustomFirst && id < kCustomFirst + 16) {
            // A custom swatch click also chooses the slot that the next "Add to Custom Colors"
            // overwrites.
            c->nextCustom = id - kCustomFirst;
            c->current = c->custom[c->nextCustom];
            Select(dialog, id);
            ShowCurrent(dialog, *c);
        } else if ((id == COLOR_RED || id == COLOR_GREEN || id == COLOR_BLUE) && code == EN_CHANGE && !c->updating) {
            auto channel = [&](int edit) { return BYTE(std::min<UINT>(GetDlgItemInt(dialog, edit, nullptr, FALSE), 255)); };
            c->current = RGB(channel(COLOR_RED), channel(COLOR_GREEN), channel(COLOR_BLUE));
            SendDlgItemMessageW(dialog, COLOR_CURRENT, SWM_SETCOLOR, 0, LPARAM(c->current));
        } else if (id == COLOR_ADD && code == BN_CLICKED) {
            // Stores the colour in the chosen slot, repaints that swatch, and moves on to the next
            // slot.
            c->custom[c->nextCustom] = c->current;
            SendDlgItemMessageW(dialog, kCustomFirst + c->nextCustom, SWM_SETCOLOR, 0, LPARAM(c->current));
            c->nextCustom = (c->nextCustom + 1) % 16;
        } else if (id == COLOR_MIX && code == BN_CLICKED) {
            OpenFull(dialog, *c);
        } else if (id == IDOK || id == IDCANCEL) {
            EndDialog(dialog, id);
        }
        return TRUE;
    }
    }
    return FALSE;
}

// Lays the dialog out at the full width; CloseFull shrinks it when it starts compact. The class
// numbers 0x80, 0x81 and 0x82 are the template atoms for a button, an edit and a static, and
// 0xFFFF is the id the labels share.
DialogDescription ChooserTemplate() {
    DialogDescription d = DialogFrame(u"Color", kFullWidth, kHeight);
    AddControl(d, 0x82, nullptr, SS_LEFT, 4, 4, 140, 9, 0xFFFF, u"&Basic colors:");
    // Swatches are 14 by 11 on an 18 by 14 grid, eight to a row. Only the first swatch of each
    // group carries WS_GROUP and WS_TABSTOP, so Tab enters each group once.
    for (WORD i = 0; i < 48; ++i)
        AddControl(d, 0, kSwatchClass, (i == 0 ? WS_GROUP | WS_TABSTOP : 0), SHORT(4 + (i % 8) * 18), SHORT(14 + (i / 8) * 14),
                   14, 11, WORD(kBasicFirst + i));
    AddControl(d, 0x82, nullptr, SS_LEFT, 4, 100, 140, 9, 0xFFFF, u"&Custom colors:");
    for (WORD i = 0; i < 16; ++i)
        AddControl(d, 0, kSwatchClass, (i == 0 ? WS_GROUP | WS_TABSTOP : 0), SHORT(4 + (i % 8) * 18), SHORT(110 + (i / 8) * 14),
                   14, 11, WORD(kCustomFirst + i));
    AddControl(d, 0x80, nullptr, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 140, 140, 14, COLOR_MIX, u"&Define Custom Colors >>");
    AddControl(d, 0x80, nullptr, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 160, 44, 14, IDOK, u"OK");
    AddControl(d, 0x80, nullptr, BS_PUSHBUTTON | WS_TABSTOP, 52, 160, 44, 14, IDCANCEL, u"Cancel");
    AddControl(d, 0, kSwatchClass, 0, 156, 14, 136, 40, COLOR_CURRENT);
    const char16_t* labels[] = {u"&Red:", u"&Green:", u"Bl&ue:"};
    const WORD edits[] = {COLOR_RED, COLOR_GREEN, COLOR_BLUE};
    for (int i = 0; i < 3; ++i) {
        AddControl(d, 0x82, nullptr, SS_RIGHT, 200, SHORT(62 + i * 16), 40, 9, WORD(edits[i] + 100), labels[i]);
        // Each edit sits 2 units above its label's top, and only the red edit starts a group.
        AddControl(d, 0x81, nullptr, WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL | (i == 0 ? WS_GROUP : 0), 244,
                   SHORT(60 + i * 16), 30, 12, edits[i]);
    }
    AddControl(d, 0x80, nullptr, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 156, 140, 136, 14, COLOR_ADD, u"&Add to Custom Colors");
    return d;
}

// The chooser on a record of either character set (they differ only in the template name).
template <typename Record>
BOOL Choose(Record* cc) {
    // Clears the extended error first, so a cancel leaves it at 0.
    SetExtendedError(0);
    // The size must equal this record's own size exactly.
    if (!cc || cc->lStructSize != sizeof(Record)) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!cc->lpCustColors) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    // A null owner is allowed; a non-null one must be a window.
    if (cc->hwndOwner && !IsWindow(cc->hwndOwner)) {
        SetExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    {
        // Every call that passes these checks is logged before the dialog is built, so the log
        // includes calls whose dialog then fails. The lock is held only for the append.
        ChooseColorCall call;
        call.owner = cc->hwndOwner;
        call.flags = cc->Flags;
        call.initial = cc->rgbResult;
        std::copy_n(cc->lpCustColors, 16, call.custom);
        std::lock_guard lk(g_logLock);
        g_log.push_back(call);
    }
    RegisterSwatchClass();
    Chooser chooser;
    chooser.flags = cc->Flags;
    // Without CC_RGBINIT the colour starts as black; the mask keeps only the red, green and blue
    // bytes.
    chooser.current = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : 0;
    std::copy_n(cc->lpCustColors, 16, chooser.custom);
    HWND dialog = pf::user::CreateDialogFromTemplate(nullptr, ChooserTemplate(), cc->hwndOwner, ChooserProc,
                                                     reinterpret_cast<LPARAM>(&chooser), false);
    if (!dialog) {
        SetExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    // Runs until EndDialog. Any result other than IDOK returns FALSE and leaves the caller's
    // record unchanged.
    if (pf::user::RunDialogModalLoop(dialog, pf::user::ModalKind::Color) != IDOK) return FALSE;
    // The colour and all 16 custom colours, changed or not, are written back only after OK.
    cc->rgbResult = chooser.current;
    std::copy_n(chooser.custom, 16, cc->lpCustColors);
    return TRUE;
}

}  // namespace

// Returns a copy taken under the lock.
std::vector<ChooseColorCall> ChooseColorCalls() {
    std::lock_guard lk(g_logLock);
    return g_log;
}

void ClearChooseColorCalls() {
    std::lock_guard lk(g_logLock);
    g_log.clear();
}

}  // namespace pf::comdlg

extern "C" {

// The template takes its record type from the argument, so each character set checks lStructSize
// against the size of its own record.
BOOL ChooseColorW(LPCHOOSECOLORW cc) { return pf::comdlg::Choose(cc); }

BOOL ChooseColorA(LPCHOOSECOLORA cc) { return pf::comdlg::Choose(cc); }

}  // extern "C"
