// The stock combo box ("ComboBox"): a selection field (or an "Edit" child for CBS_SIMPLE and
// CBS_DROPDOWN) over a list that keeps the items ("ComboLBox": a child for CBS_SIMPLE, else a
// WS_POPUP list owned by the combo box, opened by a click, F4 or Alt+Down). Item messages go on to
// the list; the list's LBN_SELCHANGE comes back and becomes CBN_SELCHANGE. The closed control
// paints itself in the classic look at once when its focus or selection changes.
#include <algorithm>
#include <string>

#include "combo_link.h"
#include "control_support.h"
#include "list_items.h"
#include "../classes.h"

namespace pf::user {

namespace {

// Child id of the edit; the list's id is kComboListId.
constexpr int kComboEditId = 1001;
// The edit child's notifications.
constexpr WORD kEditSetFocus = 0x0100, kEditKillFocus = 0x0200, kEditChange = 0x0300, kEditUpdate = 0x0400;
constexpr UINT kEditGetSel = 0x00B0, kEditSetSel = 0x00B1, kEditLimitText = 0x00C5;

// Per-window state of one combo box, held through AttachState/StateOf and reached by the window
// procedure and by the ComboNote/ComboCancel/ComboButtonReleased calls.
struct Combo {
    // The scroll-bar styles are the list's: the combo box itself has no scroll bar.
    Combo(HWND hwnd, const CREATESTRUCTW& cs) : self(hwnd), style(DWORD(cs.style)), droppedHeight(cs.cy) {
        // Only the window loses the scroll-bar styles; `style` keeps them, and MakeChildren passes
        // WS_VSCROLL on to the list.
        SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(style & ~(WS_VSCROLL | WS_HSCROLL)));
    }

    HWND self;
    DWORD style;
    // Updated by WM_WINDOWPOSCHANGING whenever a caller sizes a non-simple combo box to anything
    // other than the field height.
    int droppedHeight;  // the height the window was given: the field and the open list
    HWND list = nullptr;
    HWND edit = nullptr;
    HFONT font = nullptr;
    // Replaced by MeasureField, WM_SETFONT (when not owner-drawn) and CB_SETITEMHEIGHT with index
    // -1.
    int fieldHeight = 15;  // the selection field's item height
    int droppedWidth = 0;
    bool dropped = false;
    bool focused = false;
    bool pressed = false;  // the drop button is held down
    bool pick = false;     // the list's next LBN_SELCHANGE is a pick by the mouse
    bool extendedUI = false;
    bool settingEdit = false;  // the edit's text changes from the list, not from the user
    // The list's selection when the list opened, or after the last change the combo box accepted;
    // a cancelled close restores it.
    int selAtDrop = -1;
    // Stored by CB_LIMITTEXT and also passed on to the edit, if there is one.
    UINT limit = 0;

    // The low two style bits give the type: CBS_SIMPLE, CBS_DROPDOWN or CBS_DROPDOWNLIST.
    DWORD Type() const { return style & 3; }
    bool Simple() const { return Type() == CBS_SIMPLE; }
    bool OwnerDraw() const { return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
    // Owner-drawn combo boxes keep item strings only with CBS_HASSTRINGS; without it, ItemText
    // returns nothing.
    bool HasStrings() const { return !OwnerDraw() || (style & CBS_HASSTRINGS); }
    // Window height of the field: the item height plus the sunken edge above and below plus 2.
    // Example: 15 with a 2-pixel SM_CYEDGE gives 21.
    int FieldWindowHeight() const { return fieldHeight + 2 * GetSystemMetrics(SM_CYEDGE) + 2; }
    LRESULT ToList(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const { return SendMessageW(list, msg, wParam, lParam); }
    int CurSel() const { return int(ToList(LB_GETCURSEL)); }
};

// The state of a combo box window, or null for any other window.
Combo* ComboOf(HWND hwnd) {
    WCHAR cls[16] = {};
    // The class name is checked before the state is read, so handles of other windows passed to
    // the exported helpers are ignored.
    if (!hwnd || !GetClassNameW(hwnd, cls, 16) || CompareNoCase(cls, u"ComboBox") != 0) return nullptr;
    return StateOf<Combo>(hwnd);
}

RECT ClientOf(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

// The field inside the sunken edge, and the drop button at its right.
void Layout(const Combo& c, RECT* field, RECT* button) {
    RECT r = ClientOf(c.self);
    // A simple combo box's own frame covers only the field strip; its list child sits below.
    if (c.Simple()) r.bottom = std::min<LONG>(r.bottom, c.FieldWindowHeight());
    InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
    *button = r;
    // Simple combo boxes get a zero-width button at the right edge. The others take a scroll-bar
    // width from the right, but never start left of the field.
    button->left = c.Simple() ? r.right : std::max(r.left, r.right - GetSystemMetrics(SM_CXVSCROLL));
    *field = r;
    field->right = button->left;
}

std::u16string ItemText(const Combo& c, int index) {
    LRESULT n = c.ToList(LB_GETTEXTLEN, WPARAM(index));
    if (n == LB_ERR || !c.HasStrings()) return {};
    // One extra character gives room for the terminator LB_GETTEXT writes; the resize then drops
    // it.
    std::u16string text(size_t(n) + 1, u'\0');
    c.ToList(LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(n));
    return text;
}

void PaintField(Combo& c, HDC dc, RECT field) {
    const bool enabled = IsWindowEnabled(c.self) != FALSE;
    // The parent's edit colour is used while enabled and its static colour when disabled.
    HBRUSH back = AskControlColors(GetParent(c.self), enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, dc, c.self);
    FillRect(dc, &field, back);
    RECT item = field;
    InflateRect(&item, -1, -1);
    const int sel = c.CurSel();
    // Only a focused drop-down list whose list is closed shows its field as selected; with an
    // edit, the edit shows the text.
    const bool highlight = c.focused && !c.dropped && c.Type() == CBS_DROPDOWNLIST;
    if (c.OwnerDraw()) {
        // The field is drawn as item `sel` with ODS_COMBOBOXEDIT. With no selection, itemID
        // becomes UINT(-1) and itemData 0.
        DRAWITEMSTRUCT dis{ODT_COMBOBOX, UINT(GetDlgCtrlID(c.self)), UINT(sel), ODA_DRAWENTIRE, ODS_COMBOBOXEDIT,
                           c.self, dc, item, sel >= 0 ? ULONG_PTR(c.ToList(LB_GETITEMDATA, WPARAM(sel))) : 0};
        if (highlight) dis.itemState |= ODS_SELECTED | ODS_FOCUS;
        if (!enabled) dis.itemState |= ODS_DISABLED;
        SendMessageW(GetParent(c.self), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (highlight) {
        FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!enabled) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    SetBkMode(dc, TRANSPARENT);
    std::u16string text = sel >= 0 ? ItemText(c, sel) : std::u16string();
    RECT t{item.left + 1, item.top, item.right, item.bottom};
    DrawTextW(dc, text.c_str(), int(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (highlight) DrawFocusRect(dc, &item);
}

void Paint(Combo& c, HDC dc) {
    // SaveDC/RestoreDC undo the font, text colour and background mode that painting changes.
    int saved = SaveDC(dc);
    SelectControlFont(dc, c.font);
    RECT frame = ClientOf(c.self);
    // Same frame height as Layout uses, so the sunken edge surrounds the field exactly.
    if (c.Simple()) frame.bottom = std::min<LONG>(frame.bottom, c.FieldWindowHeight());
    DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
    RECT field, button;
    Layout(c, &field, &button);
    if (!c.Simple()) DrawArrowButton(dc, button, Arrow::Down, c.pressed, IsWindowEnabled(c.self) != FALSE);
    // With an edit child, the field is left to the edit, which draws its own text.
    if (!c.edit) PaintField(c, dc, field);
    RestoreDC(dc, saved);
}

void Redraw(Combo& c) {
    // Paints into the window at once rather than invalidating, so a focus or selection change
    // shows without waiting for WM_PAINT.
    PaintNow(c.self, [&](HDC dc) { Paint(c, dc); });
}

// The edit child shows the selected item's text.
void SyncEdit(Combo& c) {
    if (!c.edit) return;
    int sel = c.CurSel();
    std::u16string text = sel >= 0 ? ItemText(c, sel) : std::u16string();
    // While settingEdit is set, ChildCommand drops the edit's change and update notifications, so
    // the parent sees CBN_EDITCHANGE only for typing.
    c.settingEdit = true;
    SetWindowTextW(c.edit, text.c_str());
    c.settingEdit = false;
}

// Where the list opens, on the screen: under the combo box (over it where the screen ends), at
// least as wide as the combo box, as tall as its items need up to the height the combo box was
// given, in whole items.
RECT DroppedRect(const Combo& c) {
    RECT w{};
    GetWindowRect(c.self, &w);
    int width = std::max<int>(c.droppedWidth, w.right - w.left);
    int border = 2 * GetSystemMetrics(SM_CYBORDER);
    // Room for items: the height the window was given, minus the field and the list's border.
    // Example: 150 - 21 - 2 = 127.
    int room = std::max(0, c.droppedHeight - c.FieldWindowHeight()) - border;
    int count = int(c.ToList(LB_GETCOUNT));
    int fixed = int(c.ToList(LB_GETITEMHEIGHT, 0));
    int content = 0, rows = 0;
    // At least one row is sized even for an empty list, so the list never opens with no height.
    for (int i = 0; i < std::max(count, 1); ++i) {
        int h = (c.style & CBS_OWNERDRAWVARIABLE) && i < count ? int(c.ToList(LB_GETITEMHEIGHT, WPARAM(i))) : fixed;
        // Whole rows are added while they fit, and the first row always counts. Example: 16-pixel
        // rows in 127 pixels stop after 7 rows (112), since an eighth would reach 128.
        if (rows > 0 && content + h > room) break;
        content += h;
        ++rows;
        if (!(c.style & CBS_OWNERDRAWVARIABLE) && content >= room) break;
    }
    // With CBS_NOINTEGRALHEIGHT and more items than rows, the list fills the whole room instead of
    // stopping at a whole row.
    if ((c.style & CBS_NOINTEGRALHEIGHT) && count > rows) content = std::max(content, room);
    int height = content + border;
    RECT r{w.left, w.bottom, w.left + width, w.bottom + height};
    // A list that would pass the screen's bottom moves up by its own height plus the combo box's,
    // so it opens directly above the combo box.
    if (r.bottom > GetSystemMetrics(SM_CYSCREEN)) OffsetRect(&r, 0, -(height + (w.bottom - w.top)));
    return r;
}

void OpenDropDown(Combo& c, bool buttonHeld) {
    if (c.dropped || c.Simple() || !c.list) return;
    // CBN_DROPDOWN goes out before the size is worked out, so items the parent adds in response
    // count towards the list's height.
    NotifyParent(c.self, CBN_DROPDOWN);
    RECT r = DroppedRect(c);
    // The selection is recorded before the list shows, for CloseDropDown to restore on cancel.
    c.selAtDrop = c.CurSel();
    c.dropped = true;
    c.pressed = buttonHeld;
    // SWP_NOACTIVATE keeps activation, and so focus, with the combo box's window while the popup
    // list shows.
    SetWindowPos(c.list, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (c.selAtDrop >= 0) c.ToList(LB_SETCARETINDEX, WPARAM(c.selAtDrop));
    Redraw(c);
    UpdateWindow(c.list);
    ListStartTracking(c.list, buttonHeld);
}

// Closes the open list: `ok` keeps what the user chose (CBN_SELENDOK), otherwise the selection
// goes back to the one the list opened with (CBN_SELENDCANCEL); `notify` false for a program's
// CB_SHOWDROPDOWN.
void CloseDropDown(Combo& c, bool ok, bool notify = true) {
    if (!c.dropped) return;
    // The flags are cleared first, so a close that re-enters through the notifications below
    // returns at once.
    c.dropped = false;
    c.pressed = false;
    // On cancel, the selection and the edit's text go back to what they were when the list opened.
    if (!ok && c.CurSel() != c.selAtDrop) {
        c.ToList(LB_SETCURSEL, WPARAM(c.selAtDrop));
        SyncEdit(c);
    }
    if (notify) NotifyParent(c.self, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // Capture is released only if the list holds it, so capture taken by any other window is left
    // alone.
    if (GetCapture() == c.list) ReleaseCapture();
    ShowWindow(c.list, SW_HIDE);
    Redraw(c);
    NotifyParent(c.self, CBN_CLOSEUP);
}

void ToggleDropDown(Combo& c) {
    if (c.dropped) CloseDropDown(c, true);
    else OpenDropDown(c, false);
}

void MakeChildren(Combo& c, const CREATESTRUCTW& cs) {
    // The list inherits the combo box's vertical scroll bar and its sort, owner-draw and height
    // styles, as LBS_ equivalents.
    DWORD lbs = LBS_COMBOBOX | LBS_NOTIFY | (c.style & WS_VSCROLL);
    if (c.style & CBS_OWNERDRAWFIXED) lbs |= LBS_OWNERDRAWFIXED;
    if (c.style & CBS_OWNERDRAWVARIABLE) lbs |= LBS_OWNERDRAWVARIABLE;
    if (c.style & CBS_SORT) lbs |= LBS_SORT;
    if (c.style & CBS_HASSTRINGS) lbs |= LBS_HASSTRINGS;
    if (c.style & CBS_NOINTEGRALHEIGHT) lbs |= LBS_NOINTEGRALHEIGHT;
    if (c.style & CBS_DISABLENOSCROLL) lbs |= LBS_DISABLENOSCROLL;
    const int field = c.FieldWindowHeight();
    if (c.Simple()) {
        // The simple list is a visible child under the field, filling the rest of the window.
        c.list = CreateWindowExW(WS_EX_CLIENTEDGE, u"ComboLBox", nullptr, WS_CHILD | WS_VISIBLE | lbs, 0, field, cs.cx,
                                 std::max(0, cs.cy - field), c.self, reinterpret_cast<HMENU>(INT_PTR(kComboListId)),
                                 cs.hInstance, c.self);
    } else {
        // Every other type gets a hidden top-most popup list with zero height; OpenDropDown sizes
        // and shows it.
        c.list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ComboLBox", nullptr, WS_POPUP | WS_BORDER | lbs, 0, 0,
                                 cs.cx, 0, c.self, nullptr, cs.hInstance, c.self);
        // A popup's hMenu argument names a menu, not an id, so the id is set afterwards.
        if (c.list) SetWindowLongPtrW(c.list, GWLP_ID, kComboListId);
    }
    // CBS_SIMPLE and CBS_DROPDOWN get an edit, placed one pixel inside the field.
    if (c.Type() != CBS_DROPDOWNLIST) {
        RECT f, b;
        Layout(c, &f, &b);
        DWORD es = WS_CHILD | WS_VISIBLE | ((c.style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
        c.edit = CreateWindowExW(0, u"Edit", nullptr, es, f.left + 1, f.top + 1, std::max<LONG>(0, f.right - f.left - 2),
                                 std::max<LONG>(0, f.bottom - f.top - 2), c.self, reinterpret_cast<HMENU>(INT_PTR(kComboEditId)),
                                 cs.hInstance, nullptr);
    }
}

void MeasureField(Combo& c) {
    c.fieldHeight = FontHeight(c.font) + 2;
    if (!c.OwnerDraw()) return;
    // Owner-drawn combo boxes ask the parent for the field's height, with itemID -1 naming the
    // field. The answer is held to 1..255.
    MEASUREITEMSTRUCT mis{ODT_COMBOBOX, UINT(GetDlgCtrlID(c.self)), UINT(-1), 0, UINT(c.fieldHeight), 0};
    SendMessageW(GetParent(c.self), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    c.fieldHeight = std::clamp(int(mis.itemHeight), 1, 255);
}

void FitHeight(Combo& c) {
    if (c.Simple()) return;
    RECT w{};
    GetWindowRect(c.self, &w);
    // The window keeps the field's height; WM_WINDOWPOSCHANGING sees an equal cy here and leaves
    // droppedHeight as it is.
    SetWindowPos(c.self, nullptr, 0, 0, w.right - w.left, c.FieldWindowHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT GetText(Combo& c, WPARAM size, LPARAM out) {
    if (c.edit) return SendMessageW(c.edit, WM_GETTEXT, size, out);
    int sel = c.CurSel();
    std::u16string text = sel >= 0 ? ItemText(c, sel) : std::u16string();
    // A null buffer or zero size copies nothing and returns 0.
    if (!out || size == 0) return 0;
    // The text is cut to fit with its terminator. Example: size 4 and "Hello" store "Hel" and
    // return 3.
    size_t n = std::min(text.size(), size_t(size) - 1);
    std::copy_n(text.data(), n, reinterpret_cast<LPWSTR>(out));
    reinterpret_cast<LPWSTR>(out)[n] = 0;
    return LRESULT(n);
}

// After a program's change of the selection: the field shows it at once.
LRESULT SelectionSet(Combo& c, LRESULT result) {
    // The new selection becomes the one a later cancel returns to.
    c.selAtDrop = c.CurSel();
    SyncEdit(c);
    Redraw(c);
    return result;
}

LRESULT ComboMessage(Combo& c, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int index = int(wParam);
    switch (msg) {
    case CB_ADDSTRING: return c.ToList(LB_ADDSTRING, 0, lParam);
    case CB_INSERTSTRING: return c.ToList(LB_INSERTSTRING, wParam, lParam);
    // Deleting or resetting can change the selection, so the field and edit are refreshed.
    case CB_DELETESTRING: return SelectionSet(c, c.ToList(LB_DELETESTRING, wParam));
    case CB_RESETCONTENT:
        c.ToList(LB_RESETCONTENT);
        return SelectionSet(c, CB_OKAY);
    case CB_GETCOUNT: return c.ToList(LB_GETCOUNT);
    case CB_GETCURSEL: return c.ToList(LB_GETCURSEL);
    case CB_SETCURSEL: {
        // An index out of range clears the selection, as -1 does.
        LRESULT r = c.ToList(LB_SETCURSEL, index >= 0 && index < c.ToList(LB_GETCOUNT) ? wParam : WPARAM(-1));
        return SelectionSet(c, r);
    }
    case CB_SELECTSTRING: {
        LRESULT r = c.ToList(LB_SELECTSTRING, wParam, lParam);
        // A string not found returns CB_ERR and leaves the field alone.
        return r == LB_ERR ? CB_ERR : SelectionSet(c, r);
    }
    case CB_FINDSTRING: return c.ToList(LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return c.ToList(LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETLBTEXT: return c.ToList(LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return c.ToList(LB_GETTEXTLEN, wParam);
    case CB_GETITEMDATA: return c.ToList(LB_GETITEMDATA, wParam);
    case CB_SETITEMDATA: return c.ToList(LB_SETITEMDATA, wParam, lParam);
    case CB_GETTOPINDEX: return c.ToList(LB_GETTOPINDEX);
    case CB_SETTOPINDEX: return c.ToList(LB_SETTOPINDEX, wParam) == LB_ERR ? CB_ERR : CB_OKAY;
    case CB_SHOWDROPDOWN:
        if (wParam) OpenDropDown(c, false);
        else CloseDropDown(c, true, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return c.dropped;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lParam) return CB_ERR;
        RECT r{};
        if (c.Simple()) GetWindowRect(c.list, &r);
        else r = DroppedRect(c);
        *reinterpret_cast<RECT*>(lParam) = r;
        return TRUE;
    }
    case CB_SETITEMHEIGHT: {
        int h = int(lParam);
        // Heights outside 1..255 are refused. Index -1 sets the field's height; any other index
        // sets that list item's height.
        if (h <= 0 || h > 255) return CB_ERR;
        if (index != -1) return c.ToList(LB_SETITEMHEIGHT, wParam, MAKELPARAM(h, 0));
        c.fieldHeight = h;
        // The window is resized to the new field height and repainted whole.
        FitHeight(c);
        InvalidateRect(c.self, nullptr, TRUE);
        return CB_OKAY;
    }
    case CB_GETITEMHEIGHT: return index == -1 ? c.fieldHeight : c.ToList(LB_GETITEMHEIGHT, wParam);
    case CB_SETDROPPEDWIDTH:
        // A negative width is stored as 0. The fall-through returns the width in effect, which is
        // never less than the window's. Example: 50 on a 120-wide combo box returns 120.
        c.droppedWidth = std::max(0, index);
        [[fallthrough]];
    case CB_GETDROPPEDWIDTH: {
        RECT w{};
        GetWindowRect(c.self, &w);
        return std::max<LRESULT>(c.droppedWidth, w.right - w.left);
    }
    case CB_LIMITTEXT:
        c.limit = UINT(wParam);
        // The limit is passed to the edit if there is one; a drop-down list only stores it.
        if (c.edit) SendMessageW(c.edit, kEditLimitText, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL: return c.edit ? SendMessageW(c.edit, kEditGetSel, wParam, lParam) : CB_ERR;
    // lParam holds the start in its low word and the end in its high word.
    case CB_SETEDITSEL: return c.edit ? (SendMessageW(c.edit, kEditSetSel, LOWORD(lParam), HIWORD(lParam)), TRUE) : CB_ERR;
    case CB_SETEXTENDEDUI: c.extendedUI = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return c.extendedUI;
    }
    return 0;
}

// The list's and the edit's notifications.
LRESULT ChildCommand(Combo& c, WORD code, HWND from) {
    if (from == c.list) {
        if (code == LBN_SELCHANGE) {
            // `pick` is cleared for every selection change, so only the change right after
            // ComboNotePick closes the list.
            bool picked = c.pick;
            c.pick = false;
            SyncEdit(c);
            if (picked) CloseDropDown(c, true);
            Redraw(c);
            NotifyParent(c.self, CBN_SELCHANGE);
            // The accepted item becomes the one a later cancel returns to.
            c.selAtDrop = c.CurSel();
        } else if (code == LBN_DBLCLK) {
            NotifyParent(c.self, CBN_DBLCLK);
        } else if (code == WORD(LBN_ERRSPACE)) {
            NotifyParent(c.self, CBN_ERRSPACE);
        }
        return 0;
    }
    if (from == c.edit) {
        switch (code) {
        case kEditSetFocus:
            c.focused = true;
            NotifyParent(c.self, CBN_SETFOCUS);
            break;
        case kEditKillFocus:
            c.focused = false;
            // When the edit loses focus, an open list closes as a cancel.
            CloseDropDown(c, false);
            NotifyParent(c.self, CBN_KILLFOCUS);
            break;
        case kEditChange:
            if (!c.settingEdit) NotifyParent(c.self, CBN_EDITCHANGE);
            break;
        case kEditUpdate:
            if (!c.settingEdit) NotifyParent(c.self, CBN_EDITUPDATE);
            break;
        }
    }
    return 0;
}

LRESULT KeyDown(Combo& c, UINT vk) {
    // F4 toggles the list unless extended UI is on.
    if (vk == VK_F4 && !c.extendedUI) {
        ToggleDropDown(c);
        return 0;
    }
    // While the list is open, Enter commits, Escape cancels and any other key goes to the list.
    if (c.dropped) {
        if (vk == VK_RETURN) CloseDropDown(c, true);
        else if (vk == VK_ESCAPE) CloseDropDown(c, false);
        else c.ToList(WM_KEYDOWN, vk, 0);
        return 0;
    }
    // With extended UI, Down opens a closed list instead of moving the selection.
    if (vk == VK_DOWN && c.extendedUI) {
        OpenDropDown(c, false);
        return 0;
    }
    switch (vk) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    // Navigation keys go to the closed list, which handles the move itself.
    case VK_END: c.ToList(WM_KEYDOWN, vk, 0); break;
    }
    return 0;
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Combo* state = AttachState<Combo>(hwnd, msg, lParam);
    // Failing to attach state makes WM_NCCREATE return FALSE, which stops the window's creation.
    if (!state) return msg == WM_NCCREATE ? FALSE : DefWindowProcW(hwnd, msg, wParam, lParam);
    Combo& c = *state;
    // The whole CB_ message range goes to ComboMessage.
    if (msg >= CB_GETEDITSEL && msg <= CB_SETDROPPEDWIDTH) return ComboMessage(c, msg, wParam, lParam);
    if (msg >= 0x500 && msg <= 0x514) return 0;  // no stock message lies there
    switch (msg) {
    case WM_CREATE: {
        const auto& cs = *reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The field is measured first, because MakeChildren places the list and edit by
        // FieldWindowHeight.
        MeasureField(c);
        MakeChildren(c, cs);
        // Without a list the combo box cannot work, so -1 makes creation fail.
        if (!c.list) return -1;
        FitHeight(c);
        return 0;
    }
    case WM_DESTROY:
        c.dropped = false;
        // A popup list is not a child and must be destroyed here; a simple combo box's child list
        // goes with the window.
        if (c.list && !c.Simple() && IsWindow(c.list)) DestroyWindow(c.list);
        c.list = nullptr;
        return 0;
    case WM_WINDOWPOSCHANGING: {
        // A new height is the open list's; the window keeps the field's height.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // Example: SetWindowPos with cy 200 on a drop-down stores 200 as the open list's height,
        // and the window stays at the field height.
        if (!c.Simple() && !(pos->flags & SWP_NOSIZE) && pos->cy != c.FieldWindowHeight()) {
            c.droppedHeight = pos->cy;
            pos->cy = c.FieldWindowHeight();
        }
        return 0;
    }
    case WM_SIZE:
        if (c.Simple() && c.list) {
            int field = c.FieldWindowHeight();
            // The simple list follows the window's new size, filling it below the field.
            MoveWindow(c.list, 0, field, LOWORD(lParam), std::max(0, HIWORD(lParam) - field), TRUE);
        }
        return 0;
    case WM_SETFONT:
        c.font = reinterpret_cast<HFONT>(wParam);
        if (c.list) SendMessageW(c.list, WM_SETFONT, wParam, lParam);
        if (c.edit) SendMessageW(c.edit, WM_SETFONT, wParam, lParam);
        // Only non-owner-drawn combo boxes take the field height from the font; owner-drawn ones
        // keep the height measured at creation or set later.
        if (!c.OwnerDraw()) {
            c.fieldHeight = FontHeight(c.font) + 2;
            FitHeight(c);
        }
        // The low word of lParam asks for a repaint.
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
    case WM_GETTEXT: return GetText(c, wParam, lParam);
    case WM_GETTEXTLENGTH: {
        if (c.edit) return SendMessageW(c.edit, WM_GETTEXTLENGTH, 0, 0);
        int sel = c.CurSel();
        return sel >= 0 ? LRESULT(ItemText(c, sel).size()) : 0;
    }
    case WM_SETTEXT: {
        if (c.edit) return SendMessageW(c.edit, WM_SETTEXT, wParam, lParam);
        // Without an edit, the text must exactly match an item, which then becomes the selection;
        // otherwise the result is CB_ERR.
        LRESULT found = c.ToList(LB_FINDSTRINGEXACT, WPARAM(-1), lParam);
        if (found == LB_ERR) return CB_ERR;
        c.ToList(LB_SETCURSEL, WPARAM(found));
        SelectionSet(c, 0);
        return TRUE;
    }
    case WM_PAINT: PaintMessage(hwnd, wParam, [&](HDC dc) { Paint(c, dc); }); return 0;
    case WM_ERASEBKGND: return 1;  // the paint fills every pixel
    case WM_ENABLE:
        if (c.edit) EnableWindow(c.edit, wParam != 0);
        Redraw(c);
        return 0;
    case WM_SETFOCUS:
        if (c.edit) {
            SetFocus(c.edit);
            return 0;
        }
        c.focused = true;
        Redraw(c);
        NotifyParent(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS: {
        HWND to = reinterpret_cast<HWND>(wParam);
        // Focus moving to the combo box's own edit or list is not a loss of focus.
        if (to && (to == c.edit || to == c.list)) return 0;
        if (c.edit) return 0;  // the edit reports its own focus
        c.focused = false;
        CloseDropDown(c, false);
        Redraw(c);
        NotifyParent(hwnd, CBN_KILLFOCUS);
        return 0;
    }
    // DLGC_WANTMESSAGE while open keeps keys such as Enter and Escape from the dialog manager, so
    // they reach KeyDown.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (c.dropped ? DLGC_WANTMESSAGE : 0);
    case WM_KEYDOWN: return KeyDown(c, UINT(wParam));
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is set when Alt is held; Alt+Down and Alt+Up toggle the list.
        if ((wParam == VK_DOWN || wParam == VK_UP) && (lParam & (1 << 29))) {
            ToggleDropDown(c);
            return 0;
        }
        break;
    case WM_CHAR:
        // A closed drop-down list gets every character; an open list gets only printable ones.
        if (c.Type() == CBS_DROPDOWNLIST && !c.dropped) c.ToList(WM_CHAR, wParam, lParam);
        else if (c.dropped && wParam >= u' ') c.ToList(WM_CHAR, wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A click focuses the edit if there is one, otherwise the combo box itself.
        if (GetFocus() != hwnd && !(c.edit && GetFocus() == c.edit)) SetFocus(c.edit ? c.edit : hwnd);
        RECT field, button;
        Layout(c, &field, &button);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // In a drop-down list a click anywhere toggles the list; other types toggle only from the
        // button.
        if (c.Type() == CBS_DROPDOWNLIST || PtInRect(&button, p)) {
            if (c.dropped) CloseDropDown(c, true);
            else OpenDropDown(c, true);
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        // A positive wheel delta moves up one item, a negative one down, only in a closed
        // drop-down list.
        if (!c.dropped && c.Type() == CBS_DROPDOWNLIST)
            c.ToList(WM_KEYDOWN, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? VK_UP : VK_DOWN, 0);
        return 0;
    case WM_COMMAND: return ChildCommand(c, HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        // The list's and the edit's colours are the combo box's parent's to give.
        LRESULT r = SendMessageW(GetParent(hwnd), msg, wParam, lParam);
        return r ? r : DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void ComboNotePick(HWND combo) {
    // The next LBN_SELCHANGE from the list will then commit and close the list.
    if (Combo* c = ComboOf(combo)) c->pick = true;
}

void ComboCancelDropDown(HWND combo) {
    // Closes as a cancel, restoring the selection the list opened with.
    if (Combo* c = ComboOf(combo)) CloseDropDown(*c, false);
}

void ComboButtonReleased(HWND combo) {
    Combo* c = ComboOf(combo);
    // Nothing is repainted unless the button was shown held.
    if (!c || !c->pressed) return;
    c->pressed = false;
    Redraw(*c);
}


}  // namespace pf::user
