// The tab control ("SysTabControl32"): a row of tabs (or buttons with TCS_BUTTONS) over a page
// area. A click or a key that would change the selection asks the parent first with
// TCN_SELCHANGING (a nonzero answer keeps the selection), then tells it with TCN_SELCHANGE;
// TCM_SETCURSEL changes it silently. Where there is no tab the control is transparent to the mouse.
#include <algorithm>
#include <vector>

#include "control_common.h"
#include "controls.h"

namespace pf::comctl {
namespace {

constexpr int kRowTop = 2;       // the first row's top
constexpr int kFirstTab = 2;     // the first tab's left
constexpr int kButtonGap = 3;    // between buttons (TCS_BUTTONS)
constexpr int kPageInset = 4;    // the page area inside the frame (TCM_ADJUSTRECT)
constexpr int kSelectedRise = 2; // the selected tab stands out by this much

// rect and row are recomputed by LayOut before each paint, hit test, TCM_GETITEMRECT,
// TCM_ADJUSTRECT and TCM_GETROWCOUNT, so they may be stale between calls.
struct Tab {
    std::u16string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
    RECT rect{};  // laid out, client coordinates
    int row = 0;
};

// selected and focus are -1 only when there are no tabs or the one they named was deleted. They
// differ only after TCM_SETCURFOCUS with TCS_BUTTONS.
struct TabControl {
    std::vector<Tab> tabs;
    int selected = -1;
    int focus = -1;
    HFONT font = nullptr;
    int padX = 6, padY = 3;
    // fixedWidth counts only with TCS_FIXEDWIDTH, but fixedHeight counts whenever it is positive.
    // Zero or negative values fall back to the measured size.
    int fixedWidth = 0, fixedHeight = 0;  // TCM_SETITEMSIZE
    int rows = 1;
    bool focused = false;
};

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

int TabHeight(const TabControl& tc) {
    // For example, a 13-pixel line with padY 3 gives 13 + 6 + 1 = 20.
    return tc.fixedHeight > 0 ? tc.fixedHeight : LineHeight(tc.font) + 2 * tc.padY + 1;
}

// Places the tabs left to right, wrapping into rows with TCS_MULTILINE.
void LayOut(HWND hwnd, TabControl& tc) {
    const DWORD style = StyleOf(hwnd);
    const bool buttons = style & TCS_BUTTONS;
    RECT client;
    GetClientRect(hwnd, &client);
    const int height = TabHeight(tc);
    const int gap = buttons ? kButtonGap : 0;
    int x = buttons ? 0 : kFirstTab, row = 0;
    for (Tab& tab : tc.tabs) {
        const int width = (style & TCS_FIXEDWIDTH) && tc.fixedWidth > 0 ? tc.fixedWidth : TextWidth(tc.font, tab.text) + 2 * tc.padX;
        const int start = buttons ? 0 : kFirstTab;
        // A tab wraps only when it is not already first on its row, so a tab wider than the
        // control still gets a row of its own. Without TCS_MULTILINE all tabs stay on one row,
        // running past the edge.
        if ((style & TCS_MULTILINE) && x > start && x + width > client.right) {
            x = start;
            ++row;
        }
        // With height 20, tab rows start at 2, 22, 42…; button rows start at 0, 23, 46….
        const int top = (buttons ? 0 : kRowTop) + row * (height + gap);
        tab.rect = {x, top, x + width, top + height};
        tab.row = row;
        x += width + gap;
    }
    // rows stays at least 1 even with no tabs, so the page frame leaves room for one row.
    tc.rows = tc.tabs.empty() ? 1 : row + 1;
}

int TabsBottom(HWND hwnd, const TabControl& tc) {
    const bool buttons = StyleOf(hwnd) & TCS_BUTTONS;
    // Two tab rows of 20 end at 2 + 40 = 42. Two button rows end at 40 + 3 = 43.
    return (buttons ? 0 : kRowTop) + tc.rows * TabHeight(tc) + (tc.rows - 1) * (buttons ? kButtonGap : 0);
}

// WPARAM is unsigned, so a negative index cast to it fails here too.
bool Valid(const TabControl& tc, WPARAM index) { return index < tc.tabs.size(); }

int HitTest(HWND hwnd, TabControl& tc, POINT p) {
    LayOut(hwnd, tc);
    // The first tab containing the point wins, and -1 means no tab.
    for (size_t i = 0; i < tc.tabs.size(); ++i)
        if (PtInRect(&tc.tabs[i].rect, p)) return int(i);
    return -1;
}

// A change the user asked for: the parent may refuse it.
void SelectByUser(HWND hwnd, TabControl& tc, int index) {
    // An index out of range, or one naming the current tab, sends no notification.
    if (index < 0 || index >= int(tc.tabs.size()) || index == tc.selected) return;
    // A nonzero answer to TCN_SELCHANGING keeps the old selection and skips TCN_SELCHANGE.
    if (NotifyCode(hwnd, TCN_SELCHANGING)) return;
    // Focus moves with the selection. Both change before TCN_SELCHANGE, so the parent reading
    // TCM_GETCURSEL sees the new tab.
    tc.selected = tc.focus = index;
    Redraw(hwnd);
    NotifyCode(hwnd, TCN_SELCHANGE);
}

void Key(HWND hwnd, TabControl& tc, UINT vk) {
    const int count = int(tc.tabs.size());
    if (count == 0) return;
    const int from = tc.selected < 0 ? 0 : tc.selected;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    // Ctrl+Tab wraps: with 4 tabs, from 3 it goes to (3 + 1) % 4 = 0, and Ctrl+Shift+Tab from 0
    // goes to (0 + 3) % 4 = 3. The arrows do not wrap, because SelectByUser ignores -1 and count.
    if (vk == VK_TAB && ctrl) SelectByUser(hwnd, tc, (from + (shift ? count - 1 : 1)) % count);
    else if (vk == VK_LEFT || vk == VK_UP) SelectByUser(hwnd, tc, from - 1);
    else if (vk == VK_RIGHT || vk == VK_DOWN) SelectByUser(hwnd, tc, from + 1);
    else if (vk == VK_HOME) SelectByUser(hwnd, tc, 0);
    else if (vk == VK_END) SelectByUser(hwnd, tc, count - 1);
}

template <class Item>
LRESULT GetItem(const TabControl& tc, WPARAM index, Item* item, bool ansi) {
    if (!item || !Valid(tc, index)) return FALSE;
    const Tab& tab = tc.tabs[index];
    // Only the fields named in mask are filled, and the state is cut down to dwStateMask.
    if (item->mask & TCIF_TEXT) CopyTextOut(tab.text, item->pszText, item->cchTextMax, ansi);
    if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
    if (item->mask & TCIF_PARAM) item->lParam = tab.param;
    if (item->mask & TCIF_STATE) item->dwState = tab.state & item->dwStateMask;
    return TRUE;
}

template <class Item>
void Assign(Tab& tab, const Item& item, bool ansi) {
    if (item.mask & TCIF_TEXT) tab.text = TextFrom(item.pszText, ansi);
    if (item.mask & TCIF_IMAGE) tab.image = item.iImage;
    if (item.mask & TCIF_PARAM) tab.param = item.lParam;
    // Bits outside dwStateMask keep their old value. State 0x3 with mask 0x1 and new state 0
    // becomes 0x2.
    if (item.mask & TCIF_STATE) tab.state = (tab.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
}

template <class Item>
LRESULT InsertItem(HWND hwnd, TabControl& tc, WPARAM wParam, const Item* item, bool ansi) {
    const int index = int(wParam);
    if (!item || index < 0) return -1;
    // An index past the end appends. The index actually used is returned, and a negative index
    // gives -1.
    const int at = std::min(index, int(tc.tabs.size()));
    Tab tab;
    Assign(tab, *item, ansi);
    tc.tabs.insert(tc.tabs.begin() + at, std::move(tab));
    if (tc.selected < 0) tc.selected = 0;  // the first tab of an empty control is selected
    else if (at <= tc.selected) ++tc.selected;
    if (tc.focus >= at) ++tc.focus;
    // When no tab had focus, focus joins the selection.
    if (tc.focus < 0) tc.focus = tc.selected;
    Redraw(hwnd);
    return at;
}

template <class Item>
LRESULT SetItem(HWND hwnd, TabControl& tc, WPARAM index, const Item* item, bool ansi) {
    if (!item || !Valid(tc, index)) return FALSE;
    Assign(tc.tabs[index], *item, ansi);
    Redraw(hwnd);
    return TRUE;
}

// An index after the removal of `removed`: the removed one is gone (-1), later ones move down.
int AfterRemoval(int index, int removed) { return index == removed ? -1 : index > removed ? index - 1 : index; }

// larger=true turns a page rectangle into the control's rectangle, and false does the reverse.
// With tabs ending at 22, top is 22 + 4 − 2 = 24, so a 200×150 control gets the page {4, 24, 196,
// 146}.
void AdjustRect(HWND hwnd, TabControl& tc, bool larger, RECT* rect) {
    LayOut(hwnd, tc);
    const int top = TabsBottom(hwnd, tc) + kPageInset - kSelectedRise;
    if (larger) *rect = {rect->left - kPageInset, rect->top - top, rect->right + kPageInset, rect->bottom + kPageInset};
    else *rect = {rect->left + kPageInset, rect->top + top, rect->right - kPageInset, rect->bottom - kPageInset};
}

// The classic look: raised tabs over a raised page frame, the selected tab standing out and
// joined to the page; buttons raised, the selected one pushed in.
void Paint(HWND hwnd, TabControl& tc, HDC dc) {
    LayOut(hwnd, tc);
    const DWORD style = StyleOf(hwnd);
    const bool buttons = style & TCS_BUTTONS;
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    if (!buttons) {
        // The page frame starts where the tab rows end.
        RECT frame{0, TabsBottom(hwnd, tc), client.right, client.bottom};
        DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
    }
    HGDIOBJ oldFont = SelectObject(dc, FontOr(tc.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (size_t i = 0; i < tc.tabs.size(); ++i) {
        const Tab& tab = tc.tabs[i];
        const bool selected = int(i) == tc.selected;
        RECT r = tab.rect;
        if (buttons) {
            // Flat buttons get an edge only while selected.
            if (selected || !(style & TCS_FLATBUTTONS)) DrawEdge(dc, &r, selected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        } else {
            // The selected tab grows by kSelectedRise on three sides and one pixel down, so its
            // fill covers the frame's top line and joins the page.
            if (selected) r = {r.left - kSelectedRise, r.top - kSelectedRise, r.right + kSelectedRise, r.bottom + 1};
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        }
        // The text stays in the tab's laid-out rectangle, so it does not move when the tab stands
        // out.
        RECT text = tab.rect;
        DrawTextW(dc, tab.text.c_str(), int(tab.text.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The focus rectangle shows only while the control itself has the keyboard focus.
        if (tc.focused && int(i) == tc.focus) {
            RECT f = tab.rect;
            InflateRect(&f, -3, -3);
            DrawFocusRect(dc, &f);
        }
    }
    SelectObject(dc, oldFont);
}

LRESULT Handle(HWND hwnd, TabControl& tc, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, tc, dc); }); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        tc.font = reinterpret_cast<HFONT>(wParam);
        if (lParam) Redraw(hwnd);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(tc.font);
    // Asks the dialog manager to pass arrow keys and characters here instead of using them for
    // navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        tc.focused = msg == WM_SETFOCUS;
        Redraw(hwnd);
        return 0;
    case WM_SIZE: Redraw(hwnd); return 0;
    case WM_NCHITTEST: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &p);
        // Off every tab, HTTRANSPARENT sends the mouse to the window beneath in the same thread.
        return HitTest(hwnd, tc, p) < 0 ? HTTRANSPARENT : HTCLIENT;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const int hit = HitTest(hwnd, tc, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (hit < 0) return 0;
        // Focus is taken only with TCS_FOCUSONBUTTONDOWN and without TCS_FOCUSNEVER. A
        // double-click selects just as a single click does.
        if ((StyleOf(hwnd) & (TCS_FOCUSONBUTTONDOWN | TCS_FOCUSNEVER)) == TCS_FOCUSONBUTTONDOWN) SetFocus(hwnd);
        SelectByUser(hwnd, tc, hit);
        return 0;
    }
    case WM_KEYDOWN: Key(hwnd, tc, UINT(wParam)); return 0;

    case TCM_GETITEMCOUNT: return LRESULT(tc.tabs.size());
    case TCM_INSERTITEMW: return InsertItem(hwnd, tc, wParam, reinterpret_cast<const TCITEMW*>(lParam), false);
    case TCM_INSERTITEMA: return InsertItem(hwnd, tc, wParam, reinterpret_cast<const TCITEMA*>(lParam), true);
    case TCM_GETITEMW: return GetItem(tc, wParam, reinterpret_cast<TCITEMW*>(lParam), false);
    case TCM_GETITEMA: return GetItem(tc, wParam, reinterpret_cast<TCITEMA*>(lParam), true);
    case TCM_SETITEMW: return SetItem(hwnd, tc, wParam, reinterpret_cast<const TCITEMW*>(lParam), false);
    case TCM_SETITEMA: return SetItem(hwnd, tc, wParam, reinterpret_cast<const TCITEMA*>(lParam), true);
    case TCM_DELETEITEM: {
        if (!Valid(tc, wParam)) return FALSE;
        tc.tabs.erase(tc.tabs.begin() + int(wParam));
        tc.selected = AfterRemoval(tc.selected, int(wParam));
        tc.focus = AfterRemoval(tc.focus, int(wParam));
        Redraw(hwnd);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        tc.tabs.clear();
        tc.selected = tc.focus = -1;
        Redraw(hwnd);
        return TRUE;
    case TCM_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out || !Valid(tc, wParam)) return FALSE;
        LayOut(hwnd, tc);
        *out = tc.tabs[wParam].rect;
        return TRUE;
    }
    case TCM_GETCURSEL: return tc.selected;
    // Unlike a click, TCM_SETCURSEL sends no notifications and cannot be refused. It returns the
    // previous selection, or -1 for an invalid index without changing anything.
    case TCM_SETCURSEL: {
        if (!Valid(tc, wParam)) return -1;
        const int previous = tc.selected;
        tc.selected = tc.focus = int(wParam);
        Redraw(hwnd);
        return previous;
    }
    case TCM_GETCURFOCUS: return tc.focus;
    case TCM_SETCURFOCUS:
        if (!Valid(tc, wParam)) return 0;
        // With buttons, only the focus moves. With tabs, the focus request selects just as a user
        // would, with notifications, and the parent may refuse.
        if (StyleOf(hwnd) & TCS_BUTTONS) {
            tc.focus = int(wParam);
            Redraw(hwnd);
        } else {
            SelectByUser(hwnd, tc, int(wParam));
        }
        return 0;
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info) return -1;
        const int hit = HitTest(hwnd, tc, info->pt);
        // Only TCHT_NOWHERE or TCHT_ONITEM is reported.
        info->flags = hit < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
        return hit;
    }
    case TCM_ADJUSTRECT:
        if (lParam) AdjustRect(hwnd, tc, wParam != 0, reinterpret_cast<RECT*>(lParam));
        return 0;
    case TCM_SETITEMSIZE: {
        // The old height is TabHeight, so a control with no fixed height reports its measured one.
        const LRESULT old = MAKELONG(tc.fixedWidth, TabHeight(tc));
        // The low and high words are read as signed values. A zero or negative size falls back to
        // the measured size.
        tc.fixedWidth = SHORT(LOWORD(lParam));
        tc.fixedHeight = SHORT(HIWORD(lParam));
        Redraw(hwnd);
        return old;
    }
    case TCM_SETPADDING:
        tc.padX = SHORT(LOWORD(lParam));
        tc.padY = SHORT(HIWORD(lParam));
        Redraw(hwnd);
        return 0;
    // rows is current only after a layout, so it is refreshed before being returned.
    case TCM_GETROWCOUNT: LayOut(hwnd, tc); return tc.rows;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterTabControlClass() {
    RegisterControlClass(WC_TABCONTROLW, ControlProc<TabControl, Handle>, CS_DBLCLKS);
}

}  // namespace pf::comctl
