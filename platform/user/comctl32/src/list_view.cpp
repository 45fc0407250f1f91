// The list view ("SysListView32") in its list (LVS_LIST: items in columns, top to bottom) and
// report (LVS_REPORT: one row per item under a header of columns) views. Items keep a text per
// column, a value and their state (selected, focused); a click selects, Ctrl adds or removes one
// and Shift a range from the anchor, unless LVS_SINGLESEL. Every state change asks the parent with
// LVN_ITEMCHANGING and tells it with LVN_ITEMCHANGED; items are laid out by arithmetic, so a
// list of 100,000 rows costs no more to show than a short one.
#include <algorithm>
#include <cwctype>
#include <vector>

#include "control_common.h"
#include "controls.h"

namespace pf::comctl {
namespace {

// kDefaultListColumn is the starting width in pixels of every column of the list view. kWheelLines
// is the number of rows one wheel notch scrolls in report view; in list view a notch scrolls one
// column.
constexpr int kLabelPad = 2;          // text inset within its label
constexpr int kDefaultListColumn = 100;
constexpr int kWheelLines = 3;

// texts starts with one empty string, so texts[0], the label, always exists; Label, Paint and
// SortedPosition read it without a check. Sub-item texts past the vector's end read back as empty,
// and AssignText grows the vector on demand.
struct Item {
    std::vector<std::u16string> texts{std::u16string()};  // by column (sub-item)
    int image = 0;
    LPARAM param = 0;
    UINT state = 0;
    int indent = 0;
};

// width is in pixels. fmt picks the alignment DrawCellText uses for sub-item cells; column 0 is
// always drawn left-aligned.
struct Column {
    std::u16string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
};

// Lives in the window's extra bytes, made and deleted by ControlProc. A colour of CLR_NONE means
// that area is not filled. anchor is -1 when there is none, and insertions and deletions shift it
// to keep it on the same item. updatingBars stops UpdateScrollBars from running again inside
// itself, since ShowScrollBar changes the client size and can bring WM_SIZE back here.
struct ListView {
    std::vector<Item> items;
    std::vector<Column> columns;
    COLORREF bk = GetSysColor(COLOR_WINDOW);
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF textBk = GetSysColor(COLOR_WINDOW);
    DWORD exStyle = 0;
    HFONT font = nullptr;
    int listColumnWidth = kDefaultListColumn;
    int top = 0;        // the first row shown (report) or the first column shown (list)
    int anchor = -1;    // where a Shift selection starts
    bool focused = false;
    bool updatingBars = false;
};

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
bool IsReport(HWND hwnd) { return (StyleOf(hwnd) & LVS_TYPEMASK) == LVS_REPORT; }
int Count(const ListView& lv) { return int(lv.items.size()); }
// index is unsigned, so a negative index passed as WPARAM becomes huge and fails this same
// comparison.
bool Valid(const ListView& lv, WPARAM index) { return index < lv.items.size(); }

// A row is the font's line height plus 4 pixels. The header adds 8 pixels to the line height, and
// only exists in report view without LVS_NOCOLUMNHEADER; otherwise it is 0, so list-view rows
// start at y = 0.
int RowHeight(const ListView& lv) { return LineHeight(lv.font) + 4; }
int HeaderHeight(HWND hwnd, const ListView& lv) {
    return IsReport(hwnd) && !(StyleOf(hwnd) & LVS_NOCOLUMNHEADER) ? LineHeight(lv.font) + 8 : 0;
}
// Report rows, their hit-testing and their selection bounds all end at this x.
int RowsWidth(const ListView& lv) {
    int width = 0;
    for (const Column& c : lv.columns) width += c.width;
    return width;
}

RECT Client(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

// Rows of a list-view column, or rows fully visible in a report.
int RowsPerPage(HWND hwnd, const ListView& lv) {
    // Example: client height 200, header 24, row 20 gives 176 / 20 = 8 rows; a part row does not
    // count. Because the result is at least 1, ListColumns, Bounds and HitTest can divide by it.
    const RECT c = Client(hwnd);
    return std::max(1, int(c.bottom - HeaderHeight(hwnd, lv)) / RowHeight(lv));
}
// Counts whole columns only: a client 350 wide with 100-pixel columns gives 3.
int VisibleListColumns(HWND hwnd, const ListView& lv) {
    return std::max(1, int(Client(hwnd).right) / std::max(1, lv.listColumnWidth));
}
int ListColumns(HWND hwnd, const ListView& lv) {
    const int rows = RowsPerPage(hwnd, lv);
    // Rounds up: 25 items in 8 rows need 4 columns, the last holding one item.
    return (Count(lv) + rows - 1) / rows;
}

// The item's whole rectangle, wherever it is (scrolled out of view too).
RECT Bounds(HWND hwnd, const ListView& lv, int index) {
    // Report: each row sits below the header at its distance from top, so rows above top get a
    // negative y. List: the column is index / rows and the row is index % rows. Example: 8 rows,
    // index 19, top 1, width 100 gives column 2, x = 100, y = 3 * h.
    const int h = RowHeight(lv);
    if (IsReport(hwnd)) {
        const int y = HeaderHeight(hwnd, lv) + (index - lv.top) * h;
        return {0, y, RowsWidth(lv), y + h};
    }
    const int rows = RowsPerPage(hwnd, lv);
    const int x = (index / rows - lv.top) * lv.listColumnWidth;
    const int y = (index % rows) * h;
    return {x, y, x + lv.listColumnWidth, y + h};
}

// The label: the first column's cell in a report, the text's width in a list.
RECT Label(HWND hwnd, const ListView& lv, int index) {
    // In a list the label is as wide as its text plus padding, never wider than the column.
    RECT r = Bounds(hwnd, lv, index);
    if (IsReport(hwnd)) r.right = r.left + (lv.columns.empty() ? 0 : lv.columns[0].width);
    else r.right = std::min(r.right, r.left + TextWidth(lv.font, lv.items[index].texts[0]) + 2 * kLabelPad);
    return r;
}

// No icons are drawn, so LVIR_ICON is an empty rectangle at the left edge. Any other code, such as
// LVIR_BOUNDS, gives the whole row in a report and the row only up to the label's right end in a
// list.
RECT ItemRect(HWND hwnd, const ListView& lv, int index, int code) {
    RECT r = Bounds(hwnd, lv, index);
    switch (code) {
    case LVIR_ICON: r.right = r.left; return r;
    case LVIR_LABEL: return Label(hwnd, lv, index);
    case LVIR_SELECTBOUNDS: return (lv.exStyle & LVS_EX_FULLROWSELECT) ? r : Label(hwnd, lv, index);
    }
    if (!IsReport(hwnd)) r.right = Label(hwnd, lv, index).right;
    return r;
}

// The item under a client point, or -1 with the flags saying where the point is.
int HitTest(HWND hwnd, const ListView& lv, POINT p, UINT* flags) {
    // A point outside the client area only gets the direction flags and index -1.
    const RECT c = Client(hwnd);
    UINT where = 0;
    if (p.y < 0) where |= LVHT_ABOVE;
    if (p.y >= c.bottom) where |= LVHT_BELOW;
    if (p.x < 0) where |= LVHT_TOLEFT;
    if (p.x >= c.right) where |= LVHT_TORIGHT;
    int index = -1;
    const int h = RowHeight(lv);
    if (!where) {
        if (IsReport(hwnd)) {
            // The header area gives a negative y and so no item, as does any point right of the
            // last column.
            const int y = p.y - HeaderHeight(hwnd, lv);
            if (y >= 0 && p.x < RowsWidth(lv)) index = lv.top + y / h;
        } else {
            const int rows = RowsPerPage(hwnd, lv);
            const int row = p.y / h;
            // The column comes from x and the row from y. A point below the last whole row is no
            // item, since RowsPerPage counts whole rows only.
            if (row < rows) index = (lv.top + p.x / std::max(1, lv.listColumnWidth)) * rows + row;
        }
        if (index >= Count(lv)) index = -1;
        if (index >= 0) {
            // Even a point within the row must lie on the label, or anywhere in the row with
            // LVS_EX_FULLROWSELECT. So in a list, a click past the end of a short text misses.
            const RECT hitRect = (lv.exStyle & LVS_EX_FULLROWSELECT) ? Bounds(hwnd, lv, index) : Label(hwnd, lv, index);
            if (!PtInRect(&hitRect, p)) index = -1;
        }
        where = index >= 0 ? UINT(LVHT_ONITEMLABEL) : UINT(LVHT_NOWHERE);
    }
    if (flags) *flags = where;
    return index;
}

// The bars as the items need them: shown only when there is more than a page.
void UpdateScrollBars(HWND hwnd, ListView& lv) {
    // A report scrolls vertically by rows, a list horizontally by columns.
    if (lv.updatingBars || (StyleOf(hwnd) & LVS_NOSCROLL)) return;
    lv.updatingBars = true;
    const bool report = IsReport(hwnd);
    const int bar = report ? SB_VERT : SB_HORZ;
    const int total = report ? Count(lv) : ListColumns(hwnd, lv);
    const int page = report ? RowsPerPage(hwnd, lv) : VisibleListColumns(hwnd, lv);
    const bool need = total > page;
    const DWORD flag = report ? WS_VSCROLL : WS_HSCROLL;
    // Only calls ShowScrollBar when the bar's style bit disagrees with what is needed. Calling it
    // every time would resize the client area again.
    if (need != ((StyleOf(hwnd) & flag) != 0)) ShowScrollBar(hwnd, bar, need);
    // Keeps the last page full: 50 rows with a page of 8 allow top 0 to 42. When no bar is needed,
    // total - page is at most 0, so top returns to 0.
    lv.top = std::clamp(lv.top, 0, std::max(0, total - page));
    if (need) {
        // A range of 0 to total - 1 with a page of `page` makes the largest thumb position total -
        // page, the same bound as the clamp above.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, total - 1, UINT(page), lv.top, 0};
        SetScrollInfo(hwnd, bar, &si, TRUE);
    }
    lv.updatingBars = false;
}

// Only the lower bound is applied here; UpdateScrollBars applies the upper one. The repaint
// happens only when top actually moves.
void ScrollTo(HWND hwnd, ListView& lv, int top) {
    const int before = lv.top;
    lv.top = std::max(0, top);
    UpdateScrollBars(hwnd, lv);
    if (lv.top != before) Redraw(hwnd);
}

// Scrolls as little as needed: an item above the view becomes the first one shown, an item below
// becomes the last. Example: page 8, top 0, row 10 gives top 3.
bool EnsureVisible(HWND hwnd, ListView& lv, int index) {
    if (index < 0 || index >= Count(lv)) return false;
    const bool report = IsReport(hwnd);
    const int at = report ? index : index / RowsPerPage(hwnd, lv);
    const int page = report ? RowsPerPage(hwnd, lv) : VisibleListColumns(hwnd, lv);
    if (at < lv.top) ScrollTo(hwnd, lv, at);
    else if (at >= lv.top + page) ScrollTo(hwnd, lv, at - page + 1);
    return true;
}

// Only LVN_ITEMCHANGING reads the answer: a nonzero reply refuses the change.
LRESULT NotifyItem(HWND hwnd, UINT code, int index, UINT newState, UINT oldState, UINT changed, LPARAM param) {
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.lParam = param;
    return Notify(hwnd, code, &nm.hdr);
}

// One item's state bits under `mask`, with the parent asked and told; false when it refused.
bool ChangeState(HWND hwnd, ListView& lv, int index, UINT state, UINT mask) {
    // next keeps the bits outside mask and takes the bits inside it from state. If nothing
    // changes, true is returned with no notification sent.
    Item& item = lv.items[index];
    const UINT next = (item.state & ~mask) | (state & mask);
    if (next == item.state) return true;
    const UINT old = item.state;
    if (NotifyItem(hwnd, LVN_ITEMCHANGING, index, next, old, LVIF_STATE, item.param)) return false;
    // Checks the count again because the parent may have changed the list while it was being
    // asked.
    if (index >= Count(lv)) return false;  // the parent removed it meanwhile
    // One item holds the focus.
    if ((next & LVIS_FOCUSED) && !(old & LVIS_FOCUSED))
        for (int i = 0; i < Count(lv); ++i)
            if (i != index && (lv.items[i].state & LVIS_FOCUSED)) ChangeState(hwnd, lv, i, 0, LVIS_FOCUSED);
    // Looks the item up again instead of using `item`, since the vector may have reallocated if
    // the parent inserted items during the notifications.
    lv.items[index].state = next;
    Redraw(hwnd);
    NotifyItem(hwnd, LVN_ITEMCHANGED, index, next, old, LVIF_STATE, lv.items[index].param);
    return true;
}

// LVM_SETITEMSTATE of -1: every item at once, told to the parent as one change of item -1.
void ChangeAllStates(HWND hwnd, ListView& lv, UINT state, UINT mask) {
    // One answer from the parent decides for every item; no per-item notifications are sent.
    if (NotifyItem(hwnd, LVN_ITEMCHANGING, -1, state & mask, 0, LVIF_STATE, 0)) return;
    for (Item& item : lv.items) item.state = (item.state & ~mask) | (state & mask);
    // When the focus is set on every item, only item 0 keeps it.
    if (state & mask & LVIS_FOCUSED)  // one item at most holds the focus
        for (size_t i = 1; i < lv.items.size(); ++i) lv.items[i].state &= ~UINT(LVIS_FOCUSED);
    Redraw(hwnd);
    NotifyItem(hwnd, LVN_ITEMCHANGED, -1, state & mask, 0, LVIF_STATE, 0);
}

// Scans linearly; -1 when no item holds the focus.
int Focused(const ListView& lv) {
    for (int i = 0; i < Count(lv); ++i)
        if (lv.items[i].state & LVIS_FOCUSED) return i;
    return -1;
}

// Selects exactly the items from `from` to `to` (either order) and, with `keep`, leaves the others.
void SelectRange(HWND hwnd, ListView& lv, int from, int to, bool keep) {
    // Each item passes through ChangeState, which sends nothing for items already in the wanted
    // state. With from = to = -1 and keep false, no item is inside the range, so everything is
    // deselected.
    const int lo = std::min(from, to), hi = std::max(from, to);
    for (int i = 0; i < Count(lv); ++i) {
        const bool inside = i >= lo && i <= hi;
        if (inside) ChangeState(hwnd, lv, i, LVIS_SELECTED, LVIS_SELECTED);
        else if (!keep) ChangeState(hwnd, lv, i, 0, LVIS_SELECTED);
    }
}

// A pick by the mouse or the keys: plain selects one, Ctrl toggles (or with the keys only moves
// the focus), Shift selects from the anchor.
void Pick(HWND hwnd, ListView& lv, int index, bool ctrl, bool shift, bool byKey) {
    // LVS_SINGLESEL drops both modifiers, so every pick acts as a plain one.
    const bool single = StyleOf(hwnd) & LVS_SINGLESEL;
    if (single) ctrl = shift = false;
    // On empty space, a plain click clears the selection, while Ctrl or Shift leave it as it is.
    if (index < 0) {
        if (!ctrl && !shift) SelectRange(hwnd, lv, -1, -1, false);
        return;
    }
    if (shift) {
        // The range runs from the anchor, or from the item itself when there is no anchor, and the
        // anchor stays where it is. With Ctrl as well, selected items outside the range are kept.
        SelectRange(hwnd, lv, lv.anchor < 0 ? index : lv.anchor, index, ctrl);
    } else if (ctrl) {
        if (!byKey) ChangeState(hwnd, lv, index, lv.items[index].state ^ LVIS_SELECTED, LVIS_SELECTED);
        lv.anchor = index;
    } else {
        SelectRange(hwnd, lv, index, index, false);
        lv.anchor = index;
    }
    // Checks the count again because the parent may have removed items while the selection
    // changed.
    if (index < Count(lv)) ChangeState(hwnd, lv, index, LVIS_FOCUSED, LVIS_FOCUSED);
    EnsureVisible(hwnd, lv, index);
}

bool KeyIsDown(int vk) { return GetKeyState(vk) < 0; }

void ButtonDown(HWND hwnd, ListView& lv, LPARAM lParam, WPARAM keys) {
    // Takes the focus first so that WM_SETFOCUS sets lv.focused before the selection is painted.
    SetFocus(hwnd);
    const int hit = HitTest(hwnd, lv, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, nullptr);
    Pick(hwnd, lv, hit, keys & MK_CONTROL, keys & MK_SHIFT, false);
}

void NotifyActivate(HWND hwnd, ListView& lv, UINT code, LPARAM lParam, WPARAM keys) {
    NMITEMACTIVATE nm{};
    nm.ptAction = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // iItem is -1 when the point is on no item; the keys are taken from the message's wParam.
    nm.iItem = HitTest(hwnd, lv, nm.ptAction, nullptr);
    nm.uKeyFlags = UINT(keys & (MK_CONTROL | MK_SHIFT));
    Notify(hwnd, code, &nm.hdr);
}

void KeyDown(HWND hwnd, ListView& lv, UINT vk) {
    NMLVKEYDOWN nm{};
    nm.wVKey = WORD(vk);
    Notify(hwnd, LVN_KEYDOWN, &nm.hdr);
    // The parent may destroy the control while handling LVN_KEYDOWN. IsWindow is checked before lv
    // is read, since the state would then already be deleted.
    if (!IsWindow(hwnd) || lv.items.empty()) return;
    const int focus = Focused(lv);
    const int last = Count(lv) - 1;
    const bool report = IsReport(hwnd);
    const int rows = RowsPerPage(hwnd, lv);
    // A report page is one screen of rows. A list page is every visible cell: 8 rows in 3 visible
    // columns make a page of 24.
    const int page = report ? rows : rows * VisibleListColumns(hwnd, lv);
    int to = focus;
    switch (vk) {
    case VK_UP: to = focus - 1; break;
    case VK_DOWN: to = focus + 1; break;
    // In a report Left and Right do not move the focus; in a list they move one whole column, i.e.
    // `rows` items.
    case VK_LEFT: to = report ? focus : focus - rows; break;
    case VK_RIGHT: to = report ? focus : focus + rows; break;
    case VK_PRIOR: to = focus - page; break;
    case VK_NEXT: to = focus + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = last; break;
    case VK_SPACE:
        if (focus >= 0 && KeyIsDown(VK_CONTROL) && !(StyleOf(hwnd) & LVS_SINGLESEL))
            ChangeState(hwnd, lv, focus, lv.items[focus].state ^ LVIS_SELECTED, LVIS_SELECTED);
        return;
    default: return;
    }
    // With no focused item, any moving key starts at item 0. The target is then clamped to the
    // list.
    if (focus < 0) to = 0;
    Pick(hwnd, lv, std::clamp(to, 0, last), KeyIsDown(VK_CONTROL), KeyIsDown(VK_SHIFT), true);
}

// Positions count rows in a report and columns in a list.
void Scroll(HWND hwnd, ListView& lv, WPARAM wParam) {
    const bool report = IsReport(hwnd);
    const int page = report ? RowsPerPage(hwnd, lv) : VisibleListColumns(hwnd, lv);
    int top = lv.top;
    switch (LOWORD(wParam)) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBTRACK:
    // The thumb position is the 16-bit HIWORD, read as signed.
    case SB_THUMBPOSITION: top = SHORT(HIWORD(wParam)); break;
    case SB_TOP: top = 0; break;
    // Goes past the end on purpose; UpdateScrollBars clamps it to the last full page.
    case SB_BOTTOM: top = Count(lv); break;
    default: return;
    }
    ScrollTo(hwnd, lv, top);
}

// Where an item goes in a sorted list: after the ones that sort before it or equal it.
int SortedPosition(HWND hwnd, const ListView& lv, const std::u16string& text) {
    // Compares case-insensitively, lowering each character with towlower. upper_bound places a new
    // item after equal ones, so equal texts keep their insertion order. The binary search relies
    // on the items already being in order. Each comparison lowers a copy of the other item's text.
    const bool descending = StyleOf(hwnd) & LVS_SORTDESCENDING;
    auto lower = [](std::u16string s) {
        for (char16_t& c : s) c = char16_t(std::towlower(wint_t(c)));
        return s;
    };
    const std::u16string key = lower(text);
    auto it = std::upper_bound(lv.items.begin(), lv.items.end(), key, [&](const std::u16string& k, const Item& item) {
        const std::u16string other = lower(item.texts[0]);
        return descending ? other < k : k < other;
    });
    return int(it - lv.items.begin());
}

template <class ItemRecord>
void AssignText(Item& item, int column, const ItemRecord& rec, bool ansi) {
    // A pszText of -1 is stored as empty text. A negative column is ignored, and texts grows to
    // hold the column.
    if (column < 0) return;
    if (size_t(column) >= item.texts.size()) item.texts.resize(size_t(column) + 1);
    item.texts[column] = rec.pszText == reinterpret_cast<decltype(rec.pszText)>(-1) ? std::u16string()
                                                                                  : TextFrom(rec.pszText, ansi);
}

template <class ItemRecord>
LRESULT InsertItem(HWND hwnd, ListView& lv, const ItemRecord* rec, bool ansi) {
    // Only sub-item 0 can be inserted, and iItem must not be negative.
    if (!rec || rec->iItem < 0 || rec->iSubItem != 0) return -1;
    Item item;
    if (rec->mask & LVIF_TEXT) AssignText(item, 0, *rec, ansi);
    if (rec->mask & LVIF_IMAGE) item.image = rec->iImage;
    if (rec->mask & LVIF_PARAM) item.param = rec->lParam;
    if (rec->mask & LVIF_INDENT) item.indent = rec->iIndent;
    if (rec->mask & LVIF_STATE) item.state = rec->state & rec->stateMask;
    // In a sorted list iItem is ignored. Otherwise it is clamped to the end: iItem 1000 in a list
    // of 5 inserts at 5.
    const int at = (StyleOf(hwnd) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) ? SortedPosition(hwnd, lv, item.texts[0])
                                                                              : std::min(rec->iItem, Count(lv));
    // A new focused item takes the focus from the others without any notification.
    if (item.state & LVIS_FOCUSED)
        for (Item& other : lv.items) other.state &= ~UINT(LVIS_FOCUSED);
    lv.items.insert(lv.items.begin() + at, std::move(item));
    if (lv.anchor >= at) ++lv.anchor;
    UpdateScrollBars(hwnd, lv);
    Redraw(hwnd);
    // The parent is told the final position, which may differ from iItem.
    NotifyItem(hwnd, LVN_INSERTITEM, at, 0, 0, 0, lv.items[at].param);
    return at;
}

template <class ItemRecord>
LRESULT GetItem(const ListView& lv, ItemRecord* rec, bool ansi) {
    // Text can be read from any sub-item; a column past the item's texts copies out as empty. The
    // other fields only come back for sub-item 0.
    if (!rec || !Valid(lv, WPARAM(rec->iItem)) || rec->iSubItem < 0) return FALSE;
    const Item& item = lv.items[rec->iItem];
    if (rec->mask & LVIF_TEXT) {
        const size_t column = size_t(rec->iSubItem);
        CopyTextOut(column < item.texts.size() ? item.texts[column] : std::u16string(), rec->pszText, rec->cchTextMax, ansi);
    }
    if (rec->iSubItem != 0) return TRUE;
    if (rec->mask & LVIF_IMAGE) rec->iImage = item.image;
    if (rec->mask & LVIF_PARAM) rec->lParam = item.param;
    if (rec->mask & LVIF_INDENT) rec->iIndent = item.indent;
    if (rec->mask & LVIF_STATE) rec->state = item.state & rec->stateMask;
    return TRUE;
}

// Image, param and indent are only set through sub-item 0. State goes through ChangeState, so the
// parent may refuse it, and TRUE is still returned.
template <class ItemRecord>
LRESULT SetItem(HWND hwnd, ListView& lv, const ItemRecord* rec, bool ansi) {
    if (!rec || !Valid(lv, WPARAM(rec->iItem)) || rec->iSubItem < 0) return FALSE;
    Item& item = lv.items[rec->iItem];
    if (rec->mask & LVIF_TEXT) AssignText(item, rec->iSubItem, *rec, ansi);
    if (rec->iSubItem == 0) {
        if (rec->mask & LVIF_IMAGE) item.image = rec->iImage;
        if (rec->mask & LVIF_PARAM) item.param = rec->lParam;
        if (rec->mask & LVIF_INDENT) item.indent = rec->iIndent;
    }
    Redraw(hwnd);
    if (rec->iSubItem == 0 && (rec->mask & LVIF_STATE)) ChangeState(hwnd, lv, rec->iItem, rec->state, rec->stateMask);
    return TRUE;
}

// Returns the number of characters copied, or 0 when the item or record is invalid.
template <class ItemRecord>
LRESULT GetItemText(const ListView& lv, WPARAM index, ItemRecord* rec, bool ansi) {
    if (!rec || !Valid(lv, index) || rec->iSubItem < 0) return 0;
    const Item& item = lv.items[index];
    const size_t column = size_t(rec->iSubItem);
    return CopyTextOut(column < item.texts.size() ? item.texts[column] : std::u16string(), rec->pszText, rec->cchTextMax, ansi);
}

template <class ItemRecord>
LRESULT SetItemText(HWND hwnd, ListView& lv, WPARAM index, const ItemRecord* rec, bool ansi) {
    if (!rec || !Valid(lv, index) || rec->iSubItem < 0) return FALSE;
    AssignText(lv.items[index], rec->iSubItem, *rec, ansi);
    Redraw(hwnd);
    return TRUE;
}

bool DeleteItem(HWND hwnd, ListView& lv, WPARAM index) {
    if (!Valid(lv, index)) return false;
    // The parent hears LVN_DELETEITEM before the item goes and may change the list meanwhile, so
    // the index is checked again.
    NotifyItem(hwnd, LVN_DELETEITEM, int(index), 0, 0, 0, lv.items[index].param);
    if (!Valid(lv, index)) return false;
    lv.items.erase(lv.items.begin() + int(index));
    // An anchor on the deleted item is dropped; one after it moves down to stay on the same item.
    if (lv.anchor == int(index)) lv.anchor = -1;
    else if (lv.anchor > int(index)) --lv.anchor;
    UpdateScrollBars(hwnd, lv);
    Redraw(hwnd);
    return true;
}

void DeleteAllItems(HWND hwnd, ListView& lv) {
    // A nonzero answer spares the parent one LVN_DELETEITEM per item.
    const bool quiet = NotifyItem(hwnd, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0) != 0;
    if (!quiet)
        for (int i = 0; i < Count(lv); ++i) NotifyItem(hwnd, LVN_DELETEITEM, i, 0, 0, 0, lv.items[i].param);
    lv.items.clear();
    lv.anchor = -1;
    lv.top = 0;
    UpdateScrollBars(hwnd, lv);
    Redraw(hwnd);
}

// start = -1 searches from the first item.
LRESULT GetNextItem(HWND hwnd, const ListView& lv, int start, UINT flags) {
    if (start < -1 || start >= Count(lv)) return -1;
    if (flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT)) {
        if (start < 0) return -1;
        // Directional search: a report moves one row up or down and has no left or right. A list
        // stops at the top or bottom of a column. Example: 8 rows, start 8, LVNI_ABOVE gives 8 % 8
        // = 0, so -1. When several direction flags are given, the last one tested wins.
        const int rows = IsReport(hwnd) ? 1 : RowsPerPage(hwnd, lv);
        int next = start;
        if (flags & LVNI_ABOVE) next = IsReport(hwnd) ? start - 1 : (start % rows ? start - 1 : -1);
        if (flags & LVNI_BELOW) next = IsReport(hwnd) ? start + 1 : ((start + 1) % rows ? start + 1 : -1);
        if (flags & LVNI_TOLEFT) next = IsReport(hwnd) ? -1 : start - rows;
        if (flags & LVNI_TORIGHT) next = IsReport(hwnd) ? -1 : start + rows;
        return next >= 0 && next < Count(lv) ? next : -1;
    }
    // Otherwise finds the first item after start that has all the wanted bits. With neither bit
    // asked for, that is simply start + 1.
    const UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED);
    for (int i = start + 1; i < Count(lv); ++i)
        if ((lv.items[i].state & wanted) == wanted) return i;
    return -1;
}

template <class ColumnRecord>
void AssignColumn(Column& column, const ColumnRecord& rec, bool ansi) {
    if (rec.mask & LVCF_TEXT) column.text = TextFrom(rec.pszText, ansi);
    if (rec.mask & LVCF_WIDTH) column.width = rec.cx;
    if (rec.mask & LVCF_FMT) column.fmt = rec.fmt;
}

template <class ColumnRecord>
LRESULT InsertColumn(HWND hwnd, ListView& lv, WPARAM index, const ColumnRecord* rec, bool ansi) {
    // A huge WPARAM turns negative as an int and is refused; a large index is clamped to the end.
    // Items' texts are left unchanged.
    if (!rec || int(index) < 0) return -1;
    const int at = std::min(int(index), int(lv.columns.size()));
    Column column;
    AssignColumn(column, *rec, ansi);
    lv.columns.insert(lv.columns.begin() + at, column);
    Redraw(hwnd);
    return at;
}

template <class ColumnRecord>
LRESULT GetColumn(const ListView& lv, WPARAM index, ColumnRecord* rec, bool ansi) {
    if (!rec || index >= lv.columns.size()) return FALSE;
    const Column& column = lv.columns[index];
    if (rec->mask & LVCF_TEXT) CopyTextOut(column.text, rec->pszText, rec->cchTextMax, ansi);
    if (rec->mask & LVCF_WIDTH) rec->cx = column.width;
    if (rec->mask & LVCF_FMT) rec->fmt = column.fmt;
    if (rec->mask & LVCF_SUBITEM) rec->iSubItem = int(index);
    return TRUE;
}

// Measures every item, creating a DC each time, so the cost grows with the item count. The result
// includes the label padding on both sides.
int WidestText(const ListView& lv, size_t column) {
    int widest = 0;
    for (const Item& item : lv.items)
        if (column < item.texts.size()) widest = std::max(widest, TextWidth(lv.font, item.texts[column]));
    return widest + 2 * kLabelPad;
}

// A list has one width shared by all its columns, set through index 0 only.
LRESULT SetColumnWidth(HWND hwnd, ListView& lv, WPARAM index, int width) {
    if (!IsReport(hwnd)) {
        if (index != 0) return FALSE;
        lv.listColumnWidth = width == LVSCW_AUTOSIZE ? WidestText(lv, 0) : std::max(1, width);
    } else {
        if (index >= lv.columns.size()) return FALSE;
        Column& column = lv.columns[index];
        if (width == LVSCW_AUTOSIZE) width = WidestText(lv, index);
        else if (width == LVSCW_AUTOSIZE_USEHEADER) width = std::max(WidestText(lv, index), TextWidth(lv.font, column.text) + 12);
        column.width = std::max(0, width);
    }
    UpdateScrollBars(hwnd, lv);
    Redraw(hwnd);
    return TRUE;
}

void DrawCellText(HDC dc, const std::u16string& text, RECT r, int fmt) {
    // Insets the text by kLabelPad on each side. The text is cut with an ellipsis and never wraps.
    InflateRect(&r, -kLabelPad, 0);
    const UINT align = (fmt & LVCFMT_CENTER) ? DT_CENTER : (fmt & LVCFMT_RIGHT) ? DT_RIGHT : DT_LEFT;
    DrawTextW(dc, text.c_str(), int(text.size()), &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Painted after the items, so it covers anything drawn in its strip. The area right of the last
// column is filled to the client edge as an empty header cell.
void PaintHeader(HWND hwnd, const ListView& lv, HDC dc) {
    const int height = HeaderHeight(hwnd, lv);
    if (!height) return;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int x = 0;
    for (const Column& column : lv.columns) {
        RECT r{x, 0, x + column.width, height};
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
        DrawCellText(dc, column.text, r, column.fmt);
        x += column.width;
    }
    RECT rest{x, 0, Client(hwnd).right, height};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
}

// The classic look: the items' texts in the text colour on the text background, the selected
// ones in the highlight colours (in the button face while the list has no focus and
// LVS_SHOWSELALWAYS asks to keep them shown), the focus frame on the focused item.
void PaintItem(HWND hwnd, const ListView& lv, HDC dc, int index) {
    const Item& item = lv.items[index];
    // A selected item only shows as selected while the list has the focus or has
    // LVS_SHOWSELALWAYS.
    const bool selected = (item.state & LVIS_SELECTED) && (lv.focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS));
    const RECT mark = ItemRect(hwnd, lv, index, LVIR_SELECTBOUNDS);
    COLORREF textColor = lv.text;
    if (selected) {
        FillColor(dc, mark, GetSysColor(lv.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        textColor = GetSysColor(lv.focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    } else if (lv.textBk != CLR_NONE) {
        FillColor(dc, Label(hwnd, lv, index), lv.textBk);
    }
    SetTextColor(dc, textColor);
    if (IsReport(hwnd)) {
        int x = Bounds(hwnd, lv, index).left;
        for (size_t c = 0; c < lv.columns.size(); ++c) {
            const RECT cell{x, mark.top, x + lv.columns[c].width, mark.bottom};
            // Sub-item cells take the highlight text colour only with full-row selection;
            // otherwise they use the normal text colour.
            if (c > 0) SetTextColor(dc, selected && (lv.exStyle & LVS_EX_FULLROWSELECT) ? textColor : lv.text);
            if (c < item.texts.size()) DrawCellText(dc, item.texts[c], cell, c == 0 ? LVCFMT_LEFT : lv.columns[c].fmt);
            x += lv.columns[c].width;
        }
    } else {
        DrawCellText(dc, item.texts[0], Label(hwnd, lv, index), LVCFMT_LEFT);
    }
    // The focus frame surrounds the same rectangle as the selection fill.
    if (lv.focused && (item.state & LVIS_FOCUSED)) DrawFocusRect(dc, &mark);
}

void Paint(HWND hwnd, const ListView& lv, HDC dc) {
    const RECT client = Client(hwnd);
    if (lv.bk != CLR_NONE) FillColor(dc, client, lv.bk);
    HGDIOBJ oldFont = SelectObject(dc, FontOr(lv.font));
    SetBkMode(dc, TRANSPARENT);
    // Paints only the items in view, so the cost does not depend on the item count.
    const int rows = RowsPerPage(hwnd, lv);
    int first, last;
    if (IsReport(hwnd)) {
        first = lv.top;
        // A list paints from the first visible column through one column past the last whole one,
        // so a part-visible column is drawn too.
        last = lv.top + rows + 1;  // the part-visible row below too
    } else {
        first = lv.top * rows;
        last = (lv.top + VisibleListColumns(hwnd, lv) + 1) * rows;
    }
    for (int i = first; i < std::min(last, Count(lv)); ++i) PaintItem(hwnd, lv, dc, i);
    PaintHeader(hwnd, lv, dc);
    SelectObject(dc, oldFont);
}

LRESULT Handle(HWND hwnd, ListView& lv, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, lv, dc); }); return 0;
    case WM_ERASEBKGND: return 1;  // the paint fills the whole client area
    case WM_SIZE:
    case WM_STYLECHANGED:
        UpdateScrollBars(hwnd, lv);
        Redraw(hwnd);
        return 0;
    case WM_SETFONT:
        lv.font = reinterpret_cast<HFONT>(wParam);
        UpdateScrollBars(hwnd, lv);
        // lParam of WM_SETFONT says whether to repaint now.
        if (lParam) Redraw(hwnd);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(lv.font);
    // Arrow keys and characters come to the control instead of the dialog.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        lv.focused = msg == WM_SETFOCUS;
        Redraw(hwnd);
        NotifyCode(hwnd, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: ButtonDown(hwnd, lv, lParam, wParam); return 0;
    case WM_LBUTTONUP: NotifyActivate(hwnd, lv, NM_CLICK, lParam, wParam); return 0;
    case WM_LBUTTONDBLCLK: NotifyActivate(hwnd, lv, NM_DBLCLK, lParam, wParam); return 0;
    case WM_KEYDOWN: KeyDown(hwnd, lv, UINT(wParam)); return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: Scroll(hwnd, lv, wParam); return 0;
    case WM_MOUSEWHEEL:
        // Integer division counts whole notches. Example: a delta of +240, away from the user, is
        // 2 notches, so a report scrolls up 6 rows.
        ScrollTo(hwnd, lv, lv.top - SHORT(HIWORD(wParam)) / WHEEL_DELTA * (IsReport(hwnd) ? kWheelLines : 1));
        return 0;

    case LVM_GETBKCOLOR: return lv.bk;
    case LVM_SETBKCOLOR: lv.bk = COLORREF(lParam); Redraw(hwnd); return TRUE;
    case LVM_GETTEXTCOLOR: return lv.text;
    case LVM_SETTEXTCOLOR: lv.text = COLORREF(lParam); Redraw(hwnd); return TRUE;
    case LVM_GETTEXTBKCOLOR: return lv.textBk;
    case LVM_SETTEXTBKCOLOR: lv.textBk = COLORREF(lParam); Redraw(hwnd); return TRUE;
    case LVM_GETITEMCOUNT: return Count(lv);
    // Only reserves capacity: the item count is unchanged, and counts of 0x1000000 or more reserve
    // nothing.
    case LVM_SETITEMCOUNT: lv.items.reserve(wParam < 0x1000000 ? wParam : 0); return TRUE;
    case LVM_INSERTITEMW: return InsertItem(hwnd, lv, reinterpret_cast<const LVITEMW*>(lParam), false);
    case LVM_INSERTITEMA: return InsertItem(hwnd, lv, reinterpret_cast<const LVITEMA*>(lParam), true);
    case LVM_GETITEMW: return GetItem(lv, reinterpret_cast<LVITEMW*>(lParam), false);
    case LVM_GETITEMA: return GetItem(lv, reinterpret_cast<LVITEMA*>(lParam), true);
    case LVM_SETITEMW: return SetItem(hwnd, lv, reinterpret_cast<const LVITEMW*>(lParam), false);
    case LVM_SETITEMA: return SetItem(hwnd, lv, reinterpret_cast<const LVITEMA*>(lParam), true);
    case LVM_GETITEMTEXTW: return GetItemText(lv, wParam, reinterpret_cast<LVITEMW*>(lParam), false);
    case LVM_GETITEMTEXTA: return GetItemText(lv, wParam, reinterpret_cast<LVITEMA*>(lParam), true);
    case LVM_SETITEMTEXTW: return SetItemText(hwnd, lv, wParam, reinterpret_cast<const LVITEMW*>(lParam), false);
    case LVM_SETITEMTEXTA: return SetItemText(hwnd, lv, wParam, reinterpret_cast<const LVITEMA*>(lParam), true);
    case LVM_DELETEITEM: return DeleteItem(hwnd, lv, wParam);
    case LVM_DELETEALLITEMS: DeleteAllItems(hwnd, lv); return TRUE;
    case LVM_GETITEMSTATE: return Valid(lv, wParam) ? lv.items[wParam].state & UINT(lParam) : 0;
    case LVM_SETITEMSTATE: {
        const auto* rec = reinterpret_cast<const LVITEMW*>(lParam);
        if (!rec) return FALSE;
        // wParam -1 applies the state to every item at once.
        if (int(wParam) == -1) {
            ChangeAllStates(hwnd, lv, rec->state, rec->stateMask);
            return TRUE;
        }
        if (!Valid(lv, wParam)) return FALSE;
        return ChangeState(hwnd, lv, int(wParam), rec->state, rec->stateMask);
    }
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(lv.items.begin(), lv.items.end(), [](const Item& i) { return i.state & LVIS_SELECTED; });
    case LVM_GETNEXTITEM: return GetNextItem(hwnd, lv, int(wParam), UINT(LOWORD(lParam)));
    case LVM_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out || !Valid(lv, wParam)) return FALSE;
        *out = ItemRect(hwnd, lv, int(wParam), out->left);
        return TRUE;
    }
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info) return -1;
        info->iItem = HitTest(hwnd, lv, info->pt, &info->flags);
        info->iSubItem = 0;
        return info->iItem;
    }
    case LVM_ENSUREVISIBLE: return EnsureVisible(hwnd, lv, int(wParam));
    // In a list the top index is the first item of the first visible column.
    case LVM_GETTOPINDEX: return IsReport(hwnd) ? lv.top : lv.top * RowsPerPage(hwnd, lv);
    case LVM_GETCOUNTPERPAGE:
        return IsReport(hwnd) ? RowsPerPage(hwnd, lv) : RowsPerPage(hwnd, lv) * VisibleListColumns(hwnd, lv);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // wParam 0 means every bit is changed. The old styles are returned.
        const DWORD mask = wParam ? DWORD(wParam) : ~DWORD(0);
        const DWORD old = lv.exStyle;
        lv.exStyle = (lv.exStyle & ~mask) | (DWORD(lParam) & mask);
        Redraw(hwnd);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return lv.exStyle;
    case LVM_INSERTCOLUMNW: return InsertColumn(hwnd, lv, wParam, reinterpret_cast<const LVCOLUMNW*>(lParam), false);
    case LVM_INSERTCOLUMNA: return InsertColumn(hwnd, lv, wParam, reinterpret_cast<const LVCOLUMNA*>(lParam), true);
    case LVM_GETCOLUMNW: return GetColumn(lv, wParam, reinterpret_cast<LVCOLUMNW*>(lParam), false);
    case LVM_GETCOLUMNA: return GetColumn(lv, wParam, reinterpret_cast<LVCOLUMNA*>(lParam), true);
    case LVM_SETCOLUMNW:
    case LVM_SETCOLUMNA: {
        if (!lParam || wParam >= lv.columns.size()) return FALSE;
        if (msg == LVM_SETCOLUMNW) AssignColumn(lv.columns[wParam], *reinterpret_cast<const LVCOLUMNW*>(lParam), false);
        else AssignColumn(lv.columns[wParam], *reinterpret_cast<const LVCOLUMNA*>(lParam), true);
        Redraw(hwnd);
        return TRUE;
    }
    case LVM_DELETECOLUMN:
        if (wParam >= lv.columns.size()) return FALSE;
        lv.columns.erase(lv.columns.begin() + int(wParam));
        for (Item& item : lv.items)
            if (wParam < item.texts.size() && wParam > 0) item.texts.erase(item.texts.begin() + int(wParam));
        Redraw(hwnd);
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        if (!IsReport(hwnd)) return wParam == 0 ? lv.listColumnWidth : 0;
        return wParam < lv.columns.size() ? lv.columns[wParam].width : 0;
    // Read as SHORT, so the autosize codes arrive as -1 and -2.
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(hwnd, lv, wParam, SHORT(LOWORD(lParam)));
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterListViewClass() {
    // CS_DBLCLKS makes double-clicks arrive as WM_LBUTTONDBLCLK, which become NM_DBLCLK.
    RegisterControlClass(WC_LISTVIEWW, ControlProc<ListView, Handle>, CS_DBLCLKS);
}

}  // namespace pf::comctl
