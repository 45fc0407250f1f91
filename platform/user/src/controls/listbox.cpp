// The stock list box ("ListBox") and the combo box's drop-down list ("ComboLBox"): items with
// text or data, sorted or not, owner-drawn in fixed or variable heights, single, multiple or
// extended selection, the vertical scroll bar, the wheel, keys with type-ahead, and the classic
// look in the colours the parent gives with WM_CTLCOLORLISTBOX.
#include <algorithm>
#include <new>

#include "combo_link.h"
#include "control_support.h"
#include "list_items.h"
#include "../classes.h"

namespace pf::user {

namespace {

constexpr DWORD kTypeAheadMs = 1000;  // keys typed closer than this extend the searched prefix
// One WHEEL_DELTA notch moves the top by this many items.
constexpr int kWheelLines = 3;

// Per-window state kept by AttachState. A combo box's list receives its combo box through
// lpCreateParams when created with LBS_COMBOBOX.
struct ListBox {
    ListBox(HWND hwnd, const CREATESTRUCTW& cs)
        : self(hwnd), style(DWORD(cs.style)), wantsScroll((cs.style & WS_VSCROLL) != 0) {
        if (style & LBS_COMBOBOX) combo = static_cast<HWND>(cs.lpCreateParams);
    }

    HWND self;
    HWND combo = nullptr;  // the combo box this list belongs to
    DWORD style;
    bool wantsScroll;
    HFONT font = nullptr;
    ListItems items;
    int itemHeight = 13;
    int top = 0;
    // cursel serves single-selection lists; caret and anchor serve multiple and extended ones, the
    // anchor being the fixed end of a Shift range.
    int cursel = -1;  // single selection
    int caret = 0;
    int anchor = 0;
    bool focused = false;
    bool tracking = false;  // the button is held: the selection follows the mouse
    bool buttonFromCombo = false;  // ... and it went down on the combo box, which opened the list
    // cursel when the button went down, compared on release to decide whether LBN_SELCHANGE is
    // due.
    int selAtPress = -1;
    std::u16string typed;
    DWORD typedAt = 0;
    // Guards against re-entering UpdateScrollBar, since showing or hiding the bar resizes the
    // client area and WM_SIZE leads back through Relayout.
    bool updatingScroll = false;

    bool OwnerDraw() const { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
    bool Variable() const { return (style & LBS_OWNERDRAWVARIABLE) != 0; }
    bool HasStrings() const { return !OwnerDraw() || (style & LBS_HASSTRINGS); }
    bool Multi() const { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
    bool Notifies() const { return combo || (style & LBS_NOTIFY); }
    int Count() const { return items.Count(); }
    // A variable owner-drawn item uses its own height once measured; anything else uses
    // itemHeight.
    int HeightOf(int i) const { return Variable() && items.At(i).height ? items.At(i).height : itemHeight; }
    bool IsSelected(int i) const { return Multi() ? items.At(i).selected : i == cursel; }
    // Owner-draw and colour messages go to the combo box's parent for a combo box's list.
    HWND Owner() const { return combo ? GetParent(combo) : GetParent(self); }
    HWND ColorTarget() const { return combo ? combo : GetParent(self); }
    HWND NotifyTarget() const { return combo ? combo : GetParent(self); }
    UINT CtlType() const { return combo ? ODT_COMBOBOX : ODT_LISTBOX; }
    UINT CtlId() const { return UINT(GetDlgCtrlID(combo ? combo : self)); }
};

RECT ClientOf(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

// Rows that fit from `from` down.
int RowsFrom(const ListBox& lb, int from) {
    // Counts items that fit wholly. With fixed heights the count is replaced by client height over
    // itemHeight, even past the last item: 100 pixels at 16 gives 6. The result is never below 1.
    int height = ClientOf(lb.self).bottom, y = 0, rows = 0;
    for (int i = from; i < lb.Count() && y + lb.HeightOf(i) <= height; ++i, ++rows) y += lb.HeightOf(i);
    if (!lb.Variable()) rows = std::max(1, height / std::max(1, lb.itemHeight));
    return std::max(rows, 1);
}

// The largest top index that still fills the window.
int MaxTop(const ListBox& lb) {
    int n = lb.Count();
    if (n == 0) return 0;
    // Fixed heights: 20 items with 6 rows give a top of at most 14.
    if (!lb.Variable()) return std::max(0, n - RowsFrom(lb, 0));
    int height = ClientOf(lb.self).bottom, y = 0, i = n - 1;
    // Walks up from the last item while items still fit. i + 1 is the first item shown at the
    // bottom; the min covers a last item taller than the window, which leaves i at n - 1.
    for (; i >= 0 && y + lb.HeightOf(i) <= height; --i) y += lb.HeightOf(i);
    return std::min(n - 1, i + 1);
}

// y is measured from the top item, so items scrolled above get negative rectangles.
RECT ItemRect(const ListBox& lb, int index) {
    int y = 0;
    if (index >= lb.top)
        for (int i = lb.top; i < index; ++i) y += lb.HeightOf(i);
    else
        for (int i = index; i < lb.top; ++i) y -= lb.HeightOf(i);
    return RECT{0, y, ClientOf(lb.self).right, y + lb.HeightOf(index)};
}

// The item at a client point (the nearest one when the point is outside); -1 for an empty list.
int ItemAt(const ListBox& lb, int y, bool* outside = nullptr) {
    // outside stays true for a point above the window or below the last item; for a hit it tells
    // whether the point lies below the client bottom.
    if (outside) *outside = true;
    if (lb.Count() == 0) return -1;
    if (y < 0) return lb.top;
    int top = 0;
    for (int i = lb.top; i < lb.Count(); ++i) {
        int h = lb.HeightOf(i);
        if (y < top + h) {
            if (outside) *outside = y >= ClientOf(lb.self).bottom;
            return i;
        }
        top += h;
    }
    return lb.Count() - 1;
}

void DrawItem(ListBox& lb, HDC dc, int i, RECT r, HBRUSH back, COLORREF text, COLORREF bk) {
    const bool selected = lb.IsSelected(i);
    // The focus rectangle goes only on the caret of a focused list that is not a combo box's.
    const bool focus = lb.focused && !lb.combo && i == lb.caret;
    if (lb.OwnerDraw()) {
        // Owner-drawn items are drawn by the owner in full, with the selected, focus and disabled
        // states set in itemState.
        DRAWITEMSTRUCT dis{lb.CtlType(), lb.CtlId(), UINT(i), ODA_DRAWENTIRE, 0, lb.combo ? lb.combo : lb.self, dc, r,
                           lb.items.At(i).data};
        if (selected) dis.itemState |= ODS_SELECTED;
        if (focus) dis.itemState |= ODS_FOCUS;
        if (!IsWindowEnabled(lb.self)) dis.itemState |= ODS_DISABLED;
        SendMessageW(lb.Owner(), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    FillRect(dc, &r, selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : back);
    SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : bk);
    SetBkMode(dc, TRANSPARENT);
    // Plain text is inset 2 pixels and centred vertically in a single line, with '&' shown as is.
    RECT t{r.left + 2, r.top, r.right, r.bottom};
    const std::u16string& s = lb.items.At(i).text;
    DrawTextW(dc, s.c_str(), int(s.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (focus) DrawFocusRect(dc, &r);
}

void Paint(ListBox& lb, HDC dc) {
    int saved = SaveDC(dc);
    SelectControlFont(dc, lb.font);
    // The parent's brush and the colours it sets in the DC are read once, before DrawItem changes
    // the DC's colours for selected items.
    HBRUSH back = AskControlColors(lb.ColorTarget(), WM_CTLCOLORLISTBOX, dc, lb.self);
    COLORREF text = GetTextColor(dc), bk = GetBkColor(dc);
    RECT client = ClientOf(lb.self);
    int y = 0;
    for (int i = lb.top; i < lb.Count() && y < client.bottom; ++i) {
        RECT r{0, y, client.right, y + lb.HeightOf(i)};
        DrawItem(lb, dc, i, r, back, text, bk);
        y = r.bottom;
    }
    RECT rest{0, y, client.right, client.bottom};
    // The strip below the last item gets the parent's brush, since WM_ERASEBKGND does not erase.
    if (rest.top < rest.bottom) FillRect(dc, &rest, back);
    RestoreDC(dc, saved);
}

void Redraw(ListBox& lb) {
    PaintNow(lb.self, [&](HDC dc) { Paint(lb, dc); });
}

void UpdateScrollBar(ListBox& lb) {
    if (!lb.wantsScroll || lb.updatingScroll) return;
    lb.updatingScroll = true;
    int rows = RowsFrom(lb, lb.top);
    // The bar is needed when more items exist than rows fit, or when the list is scrolled.
    // LBS_DISABLENOSCROLL keeps it shown regardless, with a range of 0..Count-1, a page of rows
    // and the top as position.
    bool needed = lb.Count() > rows || lb.top > 0;
    if (needed || (lb.style & LBS_DISABLENOSCROLL)) {
        ShowScrollBar(lb.self, SB_VERT, TRUE);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, lb.Count() - 1), UINT(rows), lb.top, 0};
        SetScrollInfo(lb.self, SB_VERT, &si, TRUE);
    } else {
        ShowScrollBar(lb.self, SB_VERT, FALSE);
    }
    lb.updatingScroll = false;
}

void SetTop(ListBox& lb, int top) {
    // Clamped to 0..MaxTop; an unchanged top costs no redraw.
    top = std::clamp(top, 0, MaxTop(lb));
    if (top == lb.top) return;
    lb.top = top;
    UpdateScrollBar(lb);
    Redraw(lb);
}

void EnsureVisible(ListBox& lb, int index) {
    if (!lb.items.Valid(index)) return;
    if (index < lb.top) {
        SetTop(lb, index);
        return;
    }
    int top = lb.top;
    while (top < index && index >= top + RowsFrom(lb, top)) ++top;
    SetTop(lb, top);
}

void Notify(ListBox& lb, int code) {
    // Focus and out-of-memory notices are always sent; every other code needs LBS_NOTIFY or a
    // combo box.
    if (lb.Notifies() || code == LBN_SETFOCUS || code == LBN_KILLFOCUS || code == LBN_ERRSPACE)
        NotifyParent(lb.self, code, lb.NotifyTarget());
}

// Single selection: moves the selection and the caret. Returns whether anything changed.
bool SelectSingle(ListBox& lb, int index) {
    // An invalid index clears the selection and leaves the caret where it was.
    if (!lb.items.Valid(index)) index = -1;
    bool changed = lb.cursel != index;
    lb.cursel = index;
    if (index >= 0) lb.caret = index;
    return changed;
}

bool SelectRange(ListBox& lb, int from, int to, bool only) {
    bool changed = false;
    if (from > to) std::swap(from, to);
    for (int i = 0; i < lb.Count(); ++i) {
        // Items in from..to become selected. With `only` the rest are cleared; otherwise they keep
        // their state.
        bool want = i >= from && i <= to ? true : only ? false : lb.items.At(i).selected;
        changed |= lb.items.At(i).selected != want;
        lb.items.At(i).selected = want;
    }
    return changed;
}

int MeasureItem(ListBox& lb, int index, ULONG_PTR data) {
    MEASUREITEMSTRUCT mis{lb.CtlType(), lb.CtlId(), UINT(index), UINT(ClientOf(lb.self).right), UINT(lb.itemHeight), data};
    SendMessageW(lb.Owner(), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    // The owner's answer is held to 1..255. The width offered is the client width and the starting
    // height is itemHeight.
    return std::clamp(int(mis.itemHeight), 1, 255);
}

void Relayout(ListBox& lb) {
    lb.top = std::clamp(lb.top, 0, MaxTop(lb));
    UpdateScrollBar(lb);
    Redraw(lb);
}

LRESULT InsertItem(ListBox& lb, int index, LPARAM lParam, bool add) {
    ListItem item;
    if (lb.HasStrings()) {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        // A null string is stored as an empty one. A failed copy reports LBN_ERRSPACE and returns
        // LB_ERRSPACE.
        if (!text) text = u"";
        try {
            item.text = text;
        } catch (const std::bad_alloc&) {
            Notify(lb, LBN_ERRSPACE);
            return LB_ERRSPACE;
        }
    } else {
        item.data = ULONG_PTR(lParam);
    }
    // LB_ADDSTRING uses the sorted position only for sorted lists with strings; otherwise -1,
    // which Insert appends. LB_INSERTSTRING accepts -1 but rejects any other index outside
    // 0..Count.
    if (add) index = (lb.style & LBS_SORT) && lb.HasStrings() ? lb.items.SortedPosition(item.text) : -1;
    else if (index < -1 || index > lb.Count()) return LB_ERR;
    try {
        index = lb.items.Insert(index, std::move(item));
    } catch (const std::bad_alloc&) {
        Notify(lb, LBN_ERRSPACE);
        return LB_ERRSPACE;
    }
    // Items at or after the new one shift down by one. A caret on the only item stays at 0.
    if (lb.cursel >= index) ++lb.cursel;
    if (lb.caret >= index && lb.Count() > 1) ++lb.caret;
    if (lb.Variable()) lb.items.At(index).height = MeasureItem(lb, index, lb.items.At(index).data);
    // An item added below the shown rows changes only the scroll bar.
    if (index >= lb.top + RowsFrom(lb, lb.top)) UpdateScrollBar(lb);
    else Relayout(lb);
    return index;
}

// The owner hears WM_DELETEITEM before the erase, while the item's data is still there. The return
// is the number of items left.
LRESULT DeleteItem(ListBox& lb, int index) {
    if (!lb.items.Valid(index)) return LB_ERR;
    if (lb.OwnerDraw() || !lb.HasStrings()) {
        DELETEITEMSTRUCT del{lb.CtlType(), lb.CtlId(), UINT(index), lb.combo ? lb.combo : lb.self, lb.items.At(index).data};
        SendMessageW(lb.Owner(), WM_DELETEITEM, del.CtlID, reinterpret_cast<LPARAM>(&del));
    }
    lb.items.Erase(index);
    if (lb.cursel == index) lb.cursel = -1;
    else if (lb.cursel > index) --lb.cursel;
    // A caret after the removed item, or now past the end, moves up one and never goes below 0.
    if (lb.caret > index || lb.caret >= lb.Count()) lb.caret = std::max(0, lb.caret - 1);
    Relayout(lb);
    return lb.Count();
}

void ResetContent(ListBox& lb) {
    while (lb.Count() > 0 && (lb.OwnerDraw() || !lb.HasStrings())) DeleteItem(lb, lb.Count() - 1);
    lb.items.Clear();
    lb.cursel = -1;
    lb.caret = lb.anchor = lb.top = 0;
    Relayout(lb);
}

int FindItem(const ListBox& lb, int start, LPARAM lParam, bool exact) {
    if (!lb.HasStrings()) return lb.items.FindData(start, ULONG_PTR(lParam));
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    // A null text searches for an empty string, which as a prefix matches any item, and exactly
    // matches only empty items.
    return lb.items.Find(start, text ? std::u16string(text) : std::u16string(), exact);
}

// A user's move of the caret by keys or the mouse: selects there (extending with Shift in an
// extended list) and reports the change.
void UserSelect(ListBox& lb, int index, bool extend, bool toggle) {
    if (!lb.items.Valid(index)) return;
    bool changed;
    // Single lists select the item. LBS_MULTIPLESEL flips it only on toggle and otherwise just
    // moves the caret. An extended list toggles with Ctrl and resets the anchor there. Without
    // Ctrl, it selects only anchor..index, and the anchor follows the index unless Shift extends.
    if (!lb.Multi()) {
        changed = SelectSingle(lb, index);
    } else if (lb.style & LBS_MULTIPLESEL) {
        changed = toggle;
        if (toggle) lb.items.At(index).selected = !lb.items.At(index).selected;
        lb.caret = index;
    } else if (toggle) {
        lb.items.At(index).selected = !lb.items.At(index).selected;
        lb.caret = lb.anchor = index;
        changed = true;
    } else {
        if (!extend) lb.anchor = index;
        changed = SelectRange(lb, lb.anchor, index, true);
        lb.caret = index;
    }
    EnsureVisible(lb, index);
    Redraw(lb);
    if (changed) Notify(lb, LBN_SELCHANGE);
}

LRESULT KeyDown(ListBox& lb, UINT vk) {
    int n = lb.Count();
    if (n == 0) return 0;
    // Keys start from the caret in multi-selection lists and from cursel otherwise; with nothing
    // selected (-1), Up and Down go to item 0.
    int at = lb.Multi() ? lb.caret : lb.cursel, page = RowsFrom(lb, lb.top);
    int to;
    switch (vk) {
    case VK_UP: to = at < 0 ? 0 : at - 1; break;
    case VK_DOWN: to = at < 0 ? 0 : at + 1; break;
    // Page keys move one row less than a page, at least one: 10 rows move 9.
    case VK_PRIOR: to = at - std::max(1, page - 1); break;
    case VK_NEXT: to = at + std::max(1, page - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
        if (lb.style & LBS_MULTIPLESEL) UserSelect(lb, lb.caret, false, true);
        return 0;
    default: return 0;
    }
    to = std::clamp(to, 0, n - 1);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    // In LBS_MULTIPLESEL, movement keys move only the caret; the space bar does the selecting.
    if (lb.style & LBS_MULTIPLESEL) {
        lb.caret = to;
        EnsureVisible(lb, to);
        Redraw(lb);
        return 0;
    }
    // A single list that did not move sends nothing. An extended list always reselects, so Shift
    // ranges follow the caret.
    if (to != at || lb.Multi()) UserSelect(lb, to, shift, false);
    return 0;
}

// Type-ahead: characters typed in quick succession make a prefix; a new prefix starts after the
// current item, so typing one letter again steps through the items that begin with it.
LRESULT Char(ListBox& lb, WCHAR c) {
    if (!lb.HasStrings() || c < u' ') return 0;
    DWORD now = NowMs();
    // DWORD subtraction keeps the gap right across the tick counter wrapping.
    bool extend = !lb.typed.empty() && now - lb.typedAt <= kTypeAheadMs;
    lb.typed = extend ? lb.typed + c : std::u16string(1, c);
    lb.typedAt = now;
    int from = lb.Multi() ? lb.caret : lb.cursel;
    // An extended prefix searches from the item before, so the current item is checked first and
    // kept if it still matches. With Apple, Avocado, Banana: "a" moves from Apple to Avocado, and
    // a quick "av" then finds Avocado itself and stays.
    int found = lb.items.Find(extend ? from - 1 : from, lb.typed, false);
    if (found >= 0 && found != from) UserSelect(lb, found, false, false);
    return 0;
}

void Scroll(ListBox& lb, WORD code) {
    int page = std::max(1, RowsFrom(lb, lb.top) - 1);
    switch (code) {
    case SB_LINEUP: SetTop(lb, lb.top - 1); break;
    case SB_LINEDOWN: SetTop(lb, lb.top + 1); break;
    case SB_PAGEUP: SetTop(lb, lb.top - page); break;
    case SB_PAGEDOWN: SetTop(lb, lb.top + page); break;
    case SB_TOP: SetTop(lb, 0); break;
    // Count is past any valid top; SetTop clamps it to MaxTop.
    case SB_BOTTOM: SetTop(lb, lb.Count()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(lb.self, SB_VERT, &si);
        SetTop(lb, si.nTrackPos);
        break;
    }
    }
}

// The mouse in a combo box's open list: the highlight follows it; a release on an item picks it.
void ComboMouse(ListBox& lb, UINT msg, POINT p) {
    RECT client = ClientOf(lb.self);
    const bool inside = PtInRect(&client, p) != FALSE;
    switch (msg) {
    case WM_MOUSEMOVE:
        if (inside && SelectSingle(lb, ItemAt(lb, p.y))) Redraw(lb);
        break;
    case WM_LBUTTONDOWN:
        // A press outside an open combo list closes it without picking.
        if (!inside) {
            ComboCancelDropDown(lb.combo);
            return;
        }
        lb.tracking = true;
        if (SelectSingle(lb, ItemAt(lb, p.y))) Redraw(lb);
        break;
    case WM_LBUTTONUP:
        if (inside && lb.Count() > 0) {
            lb.tracking = lb.buttonFromCombo = false;
            SelectSingle(lb, ItemAt(lb, p.y));
            ComboNotePick(lb.combo);
            Notify(lb, LBN_SELCHANGE);
            return;
        }
        // A release outside after the press began on the combo box is passed back to it; a release
        // inside a non-empty list picks the item under it.
        if (lb.buttonFromCombo) ComboButtonReleased(lb.combo);
        lb.tracking = lb.buttonFromCombo = false;
        break;
    }
}

void Mouse(ListBox& lb, UINT msg, WPARAM keys, POINT p) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The capture keeps moves and the release coming after the mouse leaves the list.
        if (!lb.combo && GetFocus() != lb.self) SetFocus(lb.self);  // a combo box's list leaves the focus in the combo box
        int index = ItemAt(lb, p.y);
        if (index < 0) return;
        lb.selAtPress = lb.cursel;
        if (lb.Multi()) {
            UserSelect(lb, index, (keys & MK_SHIFT) != 0, (lb.style & LBS_MULTIPLESEL) || (keys & MK_CONTROL));
        } else {
            SelectSingle(lb, index);
            Redraw(lb);
        }
        lb.tracking = true;
        SetCapture(lb.self);
        if (msg == WM_LBUTTONDBLCLK) Notify(lb, LBN_DBLCLK);
        break;
    }
    case WM_MOUSEMOVE:
        if (!lb.tracking || lb.Multi()) return;
        // Dragging above or below the window scrolls a row per move message.
        if (p.y < 0) SetTop(lb, lb.top - 1);
        else if (p.y >= ClientOf(lb.self).bottom) SetTop(lb, lb.top + 1);
        if (SelectSingle(lb, ItemAt(lb, p.y))) {
            EnsureVisible(lb, lb.cursel);
            Redraw(lb);
        }
        break;
    case WM_LBUTTONUP:
        if (!lb.tracking) return;
        lb.tracking = false;
        if (GetCapture() == lb.self) ReleaseCapture();
        // LBN_SELCHANGE for a dragged single selection is sent once on release, and only if the
        // item differs from the one at the press.
        if (!lb.Multi() && lb.cursel != lb.selAtPress) Notify(lb, LBN_SELCHANGE);
        break;
    }
}

LRESULT GetText(const ListBox& lb, int index, LPARAM out) {
    if (!lb.items.Valid(index) || !out) return LB_ERR;
    // Data lists write the item data as a ULONG_PTR and return its size.
    if (!lb.HasStrings()) {
        *reinterpret_cast<ULONG_PTR*>(out) = lb.items.At(index).data;
        return sizeof(ULONG_PTR);
    }
    const std::u16string& s = lb.items.At(index).text;
    // The caller's buffer must hold the text plus its terminator; the return is the length without
    // it.
    std::copy(s.begin(), s.end(), reinterpret_cast<LPWSTR>(out));
    reinterpret_cast<LPWSTR>(out)[s.size()] = 0;
    return LRESULT(s.size());
}

LRESULT SetFont(ListBox& lb, HFONT font, bool redraw) {
    lb.font = font;
    // Only lists that are not owner-drawn take the font's height as their item height.
    if (!(lb.style & LBS_OWNERDRAWFIXED) && !lb.Variable()) lb.itemHeight = FontHeight(font);
    lb.top = std::clamp(lb.top, 0, MaxTop(lb));
    UpdateScrollBar(lb);
    if (redraw) InvalidateRect(lb.self, nullptr, TRUE);
    return 0;
}

LRESULT ListMessage(ListBox& lb, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int index = int(wParam);
    switch (msg) {
    case LB_ADDSTRING: return InsertItem(lb, -1, lParam, true);
    case LB_INSERTSTRING: return InsertItem(lb, index, lParam, false);
    case LB_DELETESTRING: return DeleteItem(lb, index);
    case LB_RESETCONTENT: ResetContent(lb); return 0;
    case LB_GETCOUNT: return lb.Count();
    // Multi-selection lists report the caret here.
    case LB_GETCURSEL: return lb.Multi() ? lb.caret : lb.cursel;
    case LB_SETCURSEL:
        if (lb.Multi()) return LB_ERR;
        if (index != -1 && !lb.items.Valid(index)) return LB_ERR;
        SelectSingle(lb, index);
        EnsureVisible(lb, index);
        Redraw(lb);
        // Selecting -1 clears the selection and still returns LB_ERR.
        return index == -1 ? LB_ERR : index;
    case LB_GETTEXT: return GetText(lb, index, lParam);
    case LB_GETTEXTLEN:
        if (!lb.items.Valid(index)) return LB_ERR;
        return lb.HasStrings() ? LRESULT(lb.items.At(index).text.size()) : LRESULT(sizeof(ULONG_PTR));
    case LB_GETITEMDATA: return lb.items.Valid(index) ? LRESULT(lb.items.At(index).data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!lb.items.Valid(index)) return LB_ERR;
        lb.items.At(index).data = ULONG_PTR(lParam);
        return TRUE;
    case LB_FINDSTRING: return FindItem(lb, index, lParam, false);
    case LB_FINDSTRINGEXACT: return FindItem(lb, index, lParam, true);
    case LB_SELECTSTRING: {
        int found = FindItem(lb, index, lParam, false);
        if (found < 0) return LB_ERR;
        // Adds the found item to the selection, keeping the others, and moves the caret to it.
        if (lb.Multi()) SelectRange(lb, found, found, false), lb.caret = found;
        else SelectSingle(lb, found);
        EnsureVisible(lb, found);
        Redraw(lb);
        return found;
    }
    case LB_GETTOPINDEX: return lb.top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted on an empty list.
        if (!lb.items.Valid(index) && !(index == 0 && lb.Count() == 0)) return LB_ERR;
        SetTop(lb, index);
        return LB_OKAY;
    case LB_GETITEMRECT:
        if (!lParam || (!lb.items.Valid(index) && !(index == 0 && lb.Count() == 0))) return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = lb.Count() ? ItemRect(lb, index) : RECT{0, 0, ClientOf(lb.self).right, lb.itemHeight};
        return 1;
    case LB_ITEMFROMPOINT: {
        bool outside = true;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int found = ItemAt(lb, p.y, &outside);
        RECT client = ClientOf(lb.self);
        outside = outside || !PtInRect(&client, p);
        // Low word: the item, or 0 for an empty list; high word: 1 when the point lies outside the
        // client area or below the last item.
        return MAKELONG(WORD(std::max(found, 0)), outside ? 1 : 0);
    }
    case LB_GETITEMHEIGHT:
        if (lb.Variable()) return lb.items.Valid(index) ? lb.HeightOf(index) : LB_ERR;
        return lb.itemHeight;
    case LB_SETITEMHEIGHT: {
        int h = LOWORD(lParam);
        if (h <= 0 || h > 255) return LB_ERR;
        if (lb.Variable()) {
            if (!lb.items.Valid(index)) return LB_ERR;
            lb.items.At(index).height = h;
        } else {
            lb.itemHeight = h;
        }
        Relayout(lb);
        return LB_OKAY;
    }
    case LB_GETSEL: return lb.items.Valid(index) ? (lb.IsSelected(index) ? 1 : 0) : LB_ERR;
    case LB_SETSEL: {
        int item = int(lParam);
        if (!lb.Multi() || (item != -1 && !lb.items.Valid(item))) return LB_ERR;
        // Item -1 sets or clears every item.
        for (int i = item == -1 ? 0 : item; i < (item == -1 ? lb.Count() : item + 1); ++i) lb.items.At(i).selected = wParam != 0;
        if (item >= 0) lb.caret = item;
        Redraw(lb);
        return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
        if (!lb.Multi()) return LB_ERR;
        int n = 0;
        for (int i = 0; i < lb.Count(); ++i) n += lb.items.At(i).selected;
        return n;
    }
    case LB_GETSELITEMS: {
        if (!lb.Multi() || !lParam) return LB_ERR;
        int* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        // wParam bounds how many indexes are written to the caller's array.
        for (int i = 0; i < lb.Count() && n < index; ++i)
            if (lb.items.At(i).selected) out[n++] = i;
        return n;
    }
    case LB_GETCARETINDEX: return lb.caret;
    case LB_SETCARETINDEX:
        if (!lb.items.Valid(index)) return LB_ERR;
        lb.caret = index;
        EnsureVisible(lb, index);
        Redraw(lb);
        return LB_OKAY;
    }
    return 0;
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListBox* state = AttachState<ListBox>(hwnd, msg, lParam);
    // Without state the window does nothing of its own; at WM_NCCREATE returning FALSE fails the
    // creation.
    if (!state) return msg == WM_NCCREATE ? FALSE : DefWindowProcW(hwnd, msg, wParam, lParam);
    ListBox& lb = *state;
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Every message in this range is answered by ListMessage, which returns 0 for those it does
    // not handle.
    if (msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT) return ListMessage(lb, msg, wParam, lParam);
    if (msg >= 0x500 && msg <= 0x514) return 0;  // no stock message lies there
    switch (msg) {
    case WM_CREATE:
        lb.itemHeight = FontHeight(nullptr);
        // A fixed owner-drawn list asks its owner once, with index 0, for the height all its items
        // share.
        if (lb.style & LBS_OWNERDRAWFIXED) lb.itemHeight = MeasureItem(lb, 0, 0);
        UpdateScrollBar(lb);
        return 0;
    case WM_SIZE: Relayout(lb); return 0;
    case WM_SETFONT: return SetFont(lb, reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(lb.font);
    case WM_PAINT: PaintMessage(hwnd, wParam, [&](HDC dc) { Paint(lb, dc); }); return 0;
    case WM_ERASEBKGND: return 1;  // the paint fills every pixel
    case WM_ENABLE: Redraw(lb); return 0;
    case WM_SETFOCUS:
        lb.focused = true;
        Redraw(lb);
        Notify(lb, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        lb.focused = false;
        Redraw(lb);
        Notify(lb, LBN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: return KeyDown(lb, UINT(wParam));
    case WM_CHAR: return Char(lb, WCHAR(wParam));
    case WM_VSCROLL: Scroll(lb, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL:
        // One notch up (+120) moves the top back three items; a negative delta scrolls down.
        SetTop(lb, lb.top - GET_WHEEL_DELTA_WPARAM(wParam) * kWheelLines / WHEEL_DELTA);
        return 0;
    case WM_MOUSEACTIVATE:
        if (lb.combo) return MA_NOACTIVATE;  // the open list never takes the activation from the dialog
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        // An open combo drop-down handles the mouse itself, treating a double click as a press.
        if (lb.combo && (lb.style & WS_POPUP)) ComboMouse(lb, msg == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : msg, p);
        else Mouse(lb, msg, wParam, p);
        return 0;
    case WM_CAPTURECHANGED:
        lb.tracking = lb.buttonFromCombo = false;
        if (lb.combo && (lb.style & WS_POPUP)) ComboCancelDropDown(lb.combo);  // an open list without the capture closes
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Sets the capture so the list gets the mouse. buttonHeld marks that the press began outside the
// list, so a release outside it is passed back to the combo box.
void ListStartTracking(HWND list, bool buttonHeld) {
    ListBox* lb = StateOf<ListBox>(list);
    if (!lb) return;
    lb->tracking = lb->buttonFromCombo = buttonHeld;
    SetCapture(list);
}


}  // namespace pf::user
