// The list view: insert and delete notifications, sorting, selection by injected Ctrl and Shift
// clicks and keys with the item-changed notifications, its colours in the pixels (also painted
// into a caller's DC), the list view's columns, and 100,000 rows with bad indices.
#include <algorithm>

#include "comctl_fixture.h"

using namespace comctltest;

namespace {

// Each list view is created at (10, 10) in the parent from the shared fixture, and notifications
// land in `notes`.
class ListViewTest : public ComctlTest {
protected:
    // In report mode one "Name" column 120 wide is added first, so the rows have a column to show
    // in. Texts are inserted at 0, 1, 2, … in order, though a sorted style may reorder them.
    HWND List(DWORD style, std::initializer_list<const char16_t*> texts, int w = 200, int h = 150) {
        HWND lv = Control(WC_LISTVIEWW, style, 10, 10, w, h);
        if ((style & LVS_TYPEMASK) == LVS_REPORT) {
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.cx = 120;
            column.pszText = const_cast<LPWSTR>(u"Name");
            SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        }
        int i = 0;
        for (const char16_t* text : texts) Insert(lv, i++, text);
        return lv;
    }
    // A zero param means the default 1000 + at, so 0 itself cannot be stored. Returns the
    // control's answer to LVM_INSERTITEMW.
    static LRESULT Insert(HWND lv, int at, const char16_t* text, LPARAM param = 0) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = at;
        item.pszText = const_cast<LPWSTR>(text);
        item.lParam = param ? param : 1000 + at;
        return SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    // The buffer is zeroed, so a failed read gives an empty string. At most 63 characters plus the
    // terminator fit.
    static std::u16string Text(HWND lv, int i) {
        WCHAR buffer[64] = {};
        LVITEMW item{};
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessageW(lv, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    // LVM_GETITEMRECT reads the portion wanted (bounds, label, …) from r.left on entry and
    // overwrites the rectangle.
    static RECT ItemRect(HWND lv, int i, int code = LVIR_BOUNDS) {
        RECT r{};
        r.left = code;
        EXPECT_TRUE(SendMessageW(lv, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // A point 3 pixels in from the left at mid height, inside the row's first part.
    static POINT Inside(const RECT& r) { return {r.left + 3, (r.top + r.bottom) / 2}; }
    static std::vector<int> Selected(HWND lv) {
        std::vector<int> out;
        // Starting at -1 searches from the first item. The loop ends when the control answers -1.
        for (int i = -1; (i = int(SendMessageW(lv, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0;) out.push_back(i);
        return out;
    }
    // Keeps the order of arrival.
    std::vector<Note> Of(UINT code) const {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.code == code) out.push_back(n);
        return out;
    }
};

TEST_F(ListViewTest, InsertingAndDeletingTellTheParent) {
    HWND lv = List(LVS_REPORT, {u"a", u"b", u"c"});
    // Each insert is told once, with the item's index and the list view as sender.
    auto inserted = Of(LVN_INSERTITEM);
    ASSERT_EQ(inserted.size(), 3u);
    EXPECT_EQ(inserted[2].item, 2);
    EXPECT_EQ(inserted[2].from, lv);

    notes.clear();
    // Deleting item 1 is told once, for item 1, and "c" moves up to index 1.
    EXPECT_TRUE(SendMessageW(lv, LVM_DELETEITEM, 1, 0));
    ASSERT_EQ(Codes(), std::vector<UINT>{LVN_DELETEITEM});
    EXPECT_EQ(notes[0].item, 1);
    EXPECT_EQ(Text(lv, 1), u"c");

    // Deleting all: one LVN_DELETEALLITEMS, then one LVN_DELETEITEM per item unless the parent
    // answered TRUE.
    notes.clear();
    SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM}));
    // LVN_DELETEALLITEMS names no item, so its record holds -1.
    EXPECT_EQ(notes[0].item, -1);
    EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 0);
    Insert(lv, 0, u"x");
    Insert(lv, 1, u"y");
    notes.clear();
    // The answer stays set for the rest of the test.
    answer = [](const NMHDR& h) -> std::optional<LRESULT> { return h.code == LVN_DELETEALLITEMS ? 1 : 0; };
    SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(Codes(), std::vector<UINT>{LVN_DELETEALLITEMS});
}

// The expected orders show that sorting ignores case ("apple" < "Banana" < "cherry" < "Date") and
// that with no sort style items keep their insertion order.
TEST_F(ListViewTest, SortedListsPlaceEachNewItemByItsText) {
    struct Case {
        DWORD style;
        std::vector<std::u16string> order;
    } cases[] = {{LVS_SORTASCENDING, {u"apple", u"Banana", u"cherry", u"Date"}},
                 {LVS_SORTDESCENDING, {u"Date", u"cherry", u"Banana", u"apple"}},
                 {0, {u"cherry", u"apple", u"Date", u"Banana"}}};
    for (const Case& c : cases) {
        HWND lv = List(LVS_LIST | c.style, {u"cherry", u"apple", u"Date", u"Banana"});
        // The style and index are streamed into any failure message to show which case broke.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Text(lv, i), c.order[i]) << c.style << " " << i;
        // Each list is destroyed before the next one is made at the same spot.
        DestroyWindow(lv);
    }
}

TEST_F(ListViewTest, CtrlAndShiftClicksSelectSeveralAndEachChangeIsTold) {
    HWND lv = List(LVS_REPORT, {u"0", u"1", u"2", u"3", u"4", u"5"});
    Click(lv, Inside(ItemRect(lv, 1)));
    EXPECT_EQ(Selected(lv), std::vector<int>{1});
    EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, -1, LVNI_FOCUSED), 1);
    auto changed = Of(LVN_ITEMCHANGED);
    ASSERT_EQ(changed.size(), 2u);  // selected, then focused
    EXPECT_EQ(changed[0].item, 1);
    EXPECT_EQ(changed[0].oldState, 0u);
    EXPECT_EQ(changed[0].newState, UINT(LVIS_SELECTED));
    EXPECT_EQ(changed[0].changed, UINT(LVIF_STATE));
    EXPECT_EQ(changed[1].newState, UINT(LVIS_SELECTED | LVIS_FOCUSED));
    // Each of the two changes is asked first with LVN_ITEMCHANGING.
    EXPECT_EQ(Of(LVN_ITEMCHANGING).size(), 2u);
    EXPECT_EQ(Of(NM_CLICK).size(), 1u);

    // Traced from {1}: Ctrl+3 adds 3 → {1, 3}; Shift+5 replaces with 3..5 from the anchor 3;
    // Ctrl+4 toggles 4 off → {3, 5}; Ctrl+Shift+0 adds the range back to the last Ctrl-clicked
    // item 4 → {0…5}; a plain click on 2 leaves {2}.
    struct Step {
        int item;
        bool ctrl, shift;
        std::vector<int> selected;
    } steps[] = {{3, true, false, {1, 3}},  {5, false, true, {3, 4, 5}}, {4, true, false, {3, 5}},
                 {0, true, true, {0, 1, 2, 3, 4, 5}}, {2, false, false, {2}}};
    for (const Step& s : steps) {
        Click(lv, Inside(ItemRect(lv, s.item)), s.ctrl, s.shift);
        EXPECT_EQ(Selected(lv), s.selected) << s.item;
        // The focus follows every clicked item, whether the click selected or deselected it.
        EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, -1, LVNI_FOCUSED), s.item);
    }
    EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    // A click on no item clears the selection; a refused change keeps it.
    RECT client;
    GetClientRect(lv, &client);
    // Five pixels in and three above the bottom, below all six rows.
    Click(lv, {5, client.bottom - 3});
    EXPECT_TRUE(Selected(lv).empty());
    // Refusing every LVN_ITEMCHANGING makes the click on item 4 change nothing.
    answer = [](const NMHDR& h) -> std::optional<LRESULT> { return h.code == LVN_ITEMCHANGING ? 1 : 0; };
    Click(lv, Inside(ItemRect(lv, 4)));
    EXPECT_TRUE(Selected(lv).empty());
}

TEST_F(ListViewTest, SingleSelectionTakesOneItemWhateverTheKeys) {
    HWND lv = List(LVS_LIST | LVS_SINGLESEL, {u"0", u"1", u"2"});
    Click(lv, Inside(ItemRect(lv, 0)));
    // Ctrl and Shift still move the single selection to the clicked item.
    Click(lv, Inside(ItemRect(lv, 2)), true);
    EXPECT_EQ(Selected(lv), std::vector<int>{2});
    Click(lv, Inside(ItemRect(lv, 0)), false, true);
    EXPECT_EQ(Selected(lv), std::vector<int>{0});
}

TEST_F(ListViewTest, KeysMoveTheFocusAndSelectionAndAreToldFirst) {
    HWND lv = List(LVS_REPORT, {u"0", u"1", u"2", u"3"});
    Click(lv, Inside(ItemRect(lv, 0)));
    notes.clear();
    Key(lv, VK_DOWN);
    EXPECT_EQ(Selected(lv), std::vector<int>{1});
    // The key is told to the parent before any of the item changes it causes.
    EXPECT_EQ(notes.front().code, UINT(LVN_KEYDOWN));
    // Shift is held across Key, so End extends from the anchor at item 1 to the last item.
    pf::user::InjectKey(VK_SHIFT, true);
    Key(lv, VK_END);
    pf::user::InjectKey(VK_SHIFT, false);
    Pump();
    EXPECT_EQ(Selected(lv), (std::vector<int>{1, 2, 3}));
    // Home without Shift collapses the selection onto the first item.
    Key(lv, VK_HOME);
    EXPECT_EQ(Selected(lv), std::vector<int>{0});
    // A double click is told as NM_DBLCLK with the item under the pointer.
    notes.clear();
    Click(lv, Inside(ItemRect(lv, 2)));
    // The second click arrives within the double-click time, so it is told as NM_DBLCLK.
    Click(lv, Inside(ItemRect(lv, 2)));
    EXPECT_EQ(Of(NM_DBLCLK).size(), 1u);
}

TEST_F(ListViewTest, ItsColoursShowInThePixelsAndSelectedItemsInTheHighlight) {
    HWND lv = List(LVS_LIST, {u"WWWW", u"WWWW", u"WWWW"});
    // Three distinct colours, so each pixel shows which setting painted it.
    const COLORREF bk = RGB(10, 20, 30), textBk = RGB(200, 210, 220), text = RGB(0, 128, 0);
    SendMessageW(lv, LVM_SETBKCOLOR, 0, bk);
    SendMessageW(lv, LVM_SETTEXTBKCOLOR, 0, textBk);
    SendMessageW(lv, LVM_SETTEXTCOLOR, 0, text);
    EXPECT_EQ(COLORREF(SendMessageW(lv, LVM_GETBKCOLOR, 0, 0)), bk);
    EXPECT_EQ(COLORREF(SendMessageW(lv, LVM_GETTEXTBKCOLOR, 0, 0)), textBk);
    EXPECT_EQ(COLORREF(SendMessageW(lv, LVM_GETTEXTCOLOR, 0, 0)), text);
    // Collects every pixel of the item's label rectangle through the given pixel reader.
    auto colours = [&](HWND hwnd, int item, auto pixel) {
        const RECT label = ItemRect(lv, item, LVIR_LABEL);
        std::vector<COLORREF> seen;
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = label.left; x < label.right; ++x) seen.push_back(pixel(x, y));
        return seen;
    };
    auto window = [&](int x, int y) { return pf::user::WindowPixel(lv, x, y); };
    auto has = [](const std::vector<COLORREF>& seen, COLORREF c) { return std::count(seen.begin(), seen.end(), c) > 0; };

    Click(lv, Inside(ItemRect(lv, 1)));
    UpdateWindow(lv);
    RECT client;
    GetClientRect(lv, &client);
    // The bottom-right corner, 2 pixels in, lies outside any item and shows the background colour.
    EXPECT_EQ(window(client.right - 2, client.bottom - 2), bk);
    auto plain = colours(lv, 0, window);
    // An unselected label holds both its text background and its text colour.
    EXPECT_TRUE(has(plain, textBk));
    EXPECT_TRUE(has(plain, text));
    auto picked = colours(lv, 1, window);
    // A focused selection paints in the highlight colours and hides the text background.
    EXPECT_TRUE(has(picked, GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_TRUE(has(picked, GetSysColor(COLOR_HIGHLIGHTTEXT)));
    EXPECT_FALSE(has(picked, textBk));

    // Without the focus the selection shows only with LVS_SHOWSELALWAYS, in the button face.
    SetFocus(parent);
    UpdateWindow(lv);
    EXPECT_FALSE(has(colours(lv, 1, window), GetSysColor(COLOR_HIGHLIGHT)));
    // Changing the style does not repaint by itself, hence the invalidate and update.
    SetWindowLongPtrW(lv, GWL_STYLE, GetWindowLongPtrW(lv, GWL_STYLE) | LVS_SHOWSELALWAYS);
    InvalidateRect(lv, nullptr, TRUE);
    UpdateWindow(lv);
    EXPECT_TRUE(has(colours(lv, 1, window), GetSysColor(COLOR_BTNFACE)));

    // WM_PAINT with a DC paints into that DC.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(lv, WM_PAINT, reinterpret_cast<WPARAM>(memory), 0);
    EXPECT_EQ(GetPixel(memory, client.right - 2, client.bottom - 2), bk);
    EXPECT_TRUE(has(colours(lv, 0, [&](int x, int y) { return GetPixel(memory, x, y); }), text));
    // The old bitmap is put back before the new one is deleted, since GDI does not delete a bitmap
    // still selected into a DC.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

TEST_F(ListViewTest, ListModeFillsColumnsTopToBottomAndReportRowsFollowTheHeader) {
    HWND list = List(LVS_LIST, {}, 300, 100);
    for (int i = 0; i < 12; ++i) Insert(list, i, u"item");
    // The per-page count covers all visible columns, so dividing by 3 gives the rows per column.
    const int rows = int(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0)) / 3;  // 300 px hold three columns of 100
    // At least two rows are needed so that item 1 lies below item 0 in the same column.
    ASSERT_GT(rows, 1);
    // Item `rows` is the first of the second column: same top, one column width to the right.
    const RECT first = ItemRect(list, 0), below = ItemRect(list, 1), next = ItemRect(list, rows);
    EXPECT_EQ(below.top, first.bottom);
    EXPECT_EQ(next.top, first.top);
    EXPECT_EQ(next.left, first.left + int(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0)));
    // The hit-test fields are set to the point, no flags, item -1 and subitem 0 before the call.
    LVHITTESTINFO info{Inside(next), 0, -1, 0};
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), rows);
    EXPECT_TRUE(info.flags & LVHT_ONITEM);

    HWND report = List(LVS_REPORT, {u"a", u"b"});
    const RECT row = ItemRect(report, 0);
    EXPECT_GT(row.top, 0);  // under the header
    // The only column starts at 0, so the row ends at its width of 120.
    EXPECT_EQ(row.right, 120);
    EXPECT_EQ(ItemRect(report, 1).top, row.bottom);
    HWND bare = List(LVS_REPORT | LVS_NOCOLUMNHEADER, {u"a"});
    EXPECT_EQ(ItemRect(bare, 0).top, 0);
    // Sub-item texts live in their columns.
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 60;
    // A column inserted at 1 reports index 1.
    EXPECT_EQ(SendMessageW(report, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)), 1);
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPWSTR>(u"second");
    // LVM_SETITEMTEXTW takes the item in wParam and the column in iSubItem.
    EXPECT_TRUE(SendMessageW(report, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&sub)));
    WCHAR buffer[16];
    sub.pszText = buffer;
    sub.cchTextMax = 16;
    // The length returned excludes the terminator.
    EXPECT_EQ(SendMessageW(report, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&sub)), 6);
    EXPECT_EQ(std::u16string(buffer), u"second");
    // The row's bounds now span both columns: 120 + 60.
    EXPECT_EQ(ItemRect(report, 0).right, 180);
}

TEST_F(ListViewTest, AHundredThousandRowsScrollAndBadIndicesFailAsWindowsFailsThem) {
    HWND lv = List(LVS_REPORT, {});
    // The count is announced before the inserts; each insert then appends at the current end.
    SendMessageW(lv, LVM_SETITEMCOUNT, 100000, 0);
    for (int i = 0; i < 100000; ++i) Insert(lv, i, u"row");
    EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 100000);
    EXPECT_TRUE(GetWindowLongPtrW(lv, GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(lv, SB_VERT, &si);
    // The vertical range is counted in rows (0..99999), and the page equals the rows that fit.
    EXPECT_EQ(si.nMax, 99999);
    EXPECT_EQ(si.nPage, UINT(SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0)));

    // FALSE asks for the last row to be fully visible, which the next checks confirm.
    EXPECT_TRUE(SendMessageW(lv, LVM_ENSUREVISIBLE, 99999, FALSE));
    RECT client;
    GetClientRect(lv, &client);
    const RECT last = ItemRect(lv, 99999);
    EXPECT_LE(last.bottom, client.bottom);
    EXPECT_GE(last.top, 0);
    // The last row sits at the bottom of the page; with 10 rows per page, the top index would be
    // 99990.
    EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 100000 - SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0));
    Click(lv, Inside(last));
    EXPECT_EQ(Selected(lv), std::vector<int>{99999});
    UpdateWindow(lv);

    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_STATE;
    item.stateMask = LVIS_SELECTED;
    WCHAR buffer[8];
    item.pszText = buffer;
    item.cchTextMax = 8;
    RECT r;
    // These indices lie just outside the items: -1 has its own meaning (all items or the start),
    // and 100000 equals the count.
    for (int bad : {-2, 100000}) {
        item.iItem = bad;
        EXPECT_FALSE(SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) << bad;
        EXPECT_FALSE(SendMessageW(lv, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item))) << bad;
        EXPECT_FALSE(SendMessageW(lv, LVM_SETITEMSTATE, bad, reinterpret_cast<LPARAM>(&item))) << bad;
        EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, bad, LVIS_SELECTED), 0) << bad;
        EXPECT_EQ(SendMessageW(lv, LVM_GETITEMTEXTW, bad, reinterpret_cast<LPARAM>(&item)), 0) << bad;
        EXPECT_FALSE(SendMessageW(lv, LVM_SETITEMTEXTW, bad, reinterpret_cast<LPARAM>(&item))) << bad;
        EXPECT_FALSE(SendMessageW(lv, LVM_GETITEMRECT, bad, reinterpret_cast<LPARAM>(&r))) << bad;
        EXPECT_FALSE(SendMessageW(lv, LVM_DELETEITEM, bad, 0)) << bad;
        EXPECT_FALSE(SendMessageW(lv, LVM_ENSUREVISIBLE, bad, FALSE)) << bad;
        EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, bad, LVNI_ALL), -1) << bad;
    }
    // A negative index is refused, the count itself appends, and an index past the end also
    // appends: 1000000 lands at 100001 because the insert before made 100001 items.
    EXPECT_EQ(Insert(lv, -2, u"no"), -1);
    EXPECT_EQ(Insert(lv, 100000, u"end"), 100000);  // at the end
    EXPECT_EQ(Insert(lv, 1000000, u"end"), 100001);
    // -1 changes every item's state at once, told as one change of item -1.
    notes.clear();
    item.state = LVIS_SELECTED;
    // WPARAM(-1) applies the state to all 100002 items at once.
    EXPECT_TRUE(SendMessageW(lv, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 100002);
    ASSERT_EQ(Of(LVN_ITEMCHANGED).size(), 1u);
    EXPECT_EQ(Of(LVN_ITEMCHANGED)[0].item, -1);
}

}  // namespace
