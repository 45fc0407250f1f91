// The stock list box: selection by clicks and keys with LBN_ notifications (only with LBS_NOTIFY,
// never for LB_SETCURSEL), double clicks, type-ahead in a sorted list, extended selection, the
// scroll bar and the wheel, item geometry, the parent's colours and bad input.
#include "list_controls_fixture.h"

using namespace usertest;
using pf::user::InjectKeyPress;
using pf::user::InjectMouseWheel;
using pf::user::WindowPixel;

namespace {

// Builds list boxes of "item A", "item B" and so on at a chosen number of visible rows.
class ListBoxTest : public ListControlTest {
protected:
    // A list `rows` items high (in the font it has), holding `count` items.
    HWND MakeList(DWORD style, int rows = 6, int count = 3) {
        // The list is made 10 pixels tall first because LB_GETITEMHEIGHT needs the window. It is
        // then resized to rows times the item height.
        HWND list = Control(u"ListBox", style, 10, 10, 120, 10);
        SetWindowPos(list, nullptr, 0, 0, 120, rows * ItemHeight(list), SWP_NOMOVE | SWP_NOZORDER);
        for (int i = 0; i < count; ++i) {
            std::u16string text = u"item ";
            text += char16_t(u'A' + i);
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        return list;
    }
    static int ItemHeight(HWND list) { return int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0)); }
    // Clicks x = 20 at the middle of a row counted from the top of the client area. With a
    // 16-pixel row, index 2 is y = 40.
    void ClickItem(HWND list, int index) { ClickAt(list, 20, ItemHeight(list) * index + ItemHeight(list) / 2); }
};

TEST_F(ListBoxTest, ClicksAndKeysSelectAndNotifyOnlyWithLbsNotify) {
    for (DWORD notify : {DWORD(LBS_NOTIFY), DWORD(0)}) {
        SCOPED_TRACE(notify ? "LBS_NOTIFY" : "without LBS_NOTIFY");
        HWND list = MakeList(notify);
        TheSpy().Clear();
        // LB_SETCURSEL returns the new index and sends no notification, even with LBS_NOTIFY.
        EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 0, 0), 0);
        EXPECT_TRUE(Notifications(list).empty());
        ClickItem(list, 2);
        EXPECT_EQ(GetFocus(), list);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
        InjectKeyPress(VK_UP);
        InjectKeyPress(VK_HOME);
        InjectKeyPress(VK_HOME);  // no change, no word
        Pump();
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
        std::vector<int> expected{LBN_SETFOCUS};
        if (notify) expected.insert(expected.end(), {LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE});
        // LBN_SETFOCUS is expected with or without LBS_NOTIFY. The three changes are the click to
        // 2, Up to 1 and the first Home to 0.
        EXPECT_EQ(Notifications(list), expected);
        DestroyWindow(list);
    }
}

TEST_F(ListBoxTest, ADoubleClickNotifiesLbnDblClk) {
    HWND list = MakeList(LBS_NOTIFY);
    ClickItem(list, 1);
    ClickItem(list, 1);
    auto got = Notifications(list);
    ASSERT_FALSE(got.empty());
    // The second click within the double-click time ends with LBN_DBLCLK, and the selection stays
    // on item 1.
    EXPECT_EQ(got.back(), LBN_DBLCLK);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
}

TEST_F(ListBoxTest, TypingFindsItemsOfASortedListByPrefix) {
    HWND list = Control(u"ListBox", LBS_NOTIFY | LBS_SORT, 10, 10, 120, 100);
    // Sorting ignores case: Apple, apricot, banana, pear, plum.
    Add(list, LB_ADDSTRING, {u"pear", u"Apple", u"plum", u"banana", u"apricot"});
    WCHAR first[16];
    SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(std::u16string(first), u"Apple");
    SetFocus(list);
    InjectKeyPress('P');
    InjectKeyPress('L');
    Pump();
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 4);  // "plum": the prefix grew to "pl"
    Sleep(2000);
    InjectKeyPress('A');
    Pump();
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);  // a new prefix after a pause, wrapping round
}

TEST_F(ListBoxTest, ExtendedSelectionTakesShiftAndControlClicks) {
    HWND list = MakeList(LBS_NOTIFY | LBS_EXTENDEDSEL, 6, 5);
    // A multi-selection list refuses LB_SETCURSEL with LB_ERR.
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 0, 0), LB_ERR);
    ClickItem(list, 1);
    pf::user::InjectKey(VK_SHIFT, true);
    ClickItem(list, 3);
    pf::user::InjectKey(VK_SHIFT, false);
    pf::user::InjectKey(VK_CONTROL, true);
    ClickItem(list, 0);
    pf::user::InjectKey(VK_CONTROL, false);
    Pump();
    // Shift-click extends from anchor 1 to 3, and Ctrl-click adds 0, giving 0, 1, 2 and 3.
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 4);
    int items[8] = {};
    // Fills the array in ascending order, up to the 8 slots given.
    EXPECT_EQ(SendMessageW(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items)), 4);
    EXPECT_EQ(std::vector<int>(items, items + 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 4, 0), 0);
    // An index of -1 with FALSE clears every selection.
    EXPECT_EQ(SendMessageW(list, LB_SETSEL, FALSE, -1), LB_OKAY);
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 0);
}

TEST_F(ListBoxTest, TheScrollBarTheWheelAndKeysMoveTheTopItem) {
    HWND list = MakeList(LBS_NOTIFY | WS_VSCROLL, 5, 20);
    const int h = ItemHeight(list);
    RECT client;
    GetClientRect(list, &client);
    // The vertical bar takes its width out of the 120-pixel client width.
    EXPECT_EQ(client.right, 120 - GetSystemMetrics(SM_CXVSCROLL));
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &si));
    // nMax is the item count minus 1 and nPage the visible rows: 19 and 5.
    EXPECT_EQ(si.nMax, 19);
    EXPECT_EQ(si.nPage, 5u);
    SetFocus(list);
    InjectMouseWheel(-WHEEL_DELTA);
    Pump();
    // One wheel notch scrolls 3 items here.
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 3);
    SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    // A page scrolls one less than the visible rows: 3 + (5 - 1) = 7.
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 7);
    si.fMask = SIF_POS;
    GetScrollInfo(list, SB_VERT, &si);
    EXPECT_EQ(si.nPos, 7);
    InjectKeyPress(VK_END);
    Pump();
    // End selects item 19 and scrolls until it is the bottom row: 19 - 5 + 1 = 15.
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 15);
    RECT item;
    ASSERT_EQ(SendMessageW(list, LB_GETITEMRECT, 19, reinterpret_cast<LPARAM>(&item)), 1);
    EXPECT_EQ(item.top, 4 * h);
    // Row 2 from the top 15 is item 17. The high word 0 means the point is inside the client area.
    EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 2 * h + 1)), MAKELONG(17, 0));
    // A point below the client area sets the high word to 1.
    EXPECT_EQ(HIWORD(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 10 * h))), 1);
    // Few items: the bar goes away and the client grows back.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, 120);
}

TEST_F(ListBoxTest, ClicksAndADragOnItsScrollBarScrollIt) {
    HWND list = MakeList(WS_VSCROLL, 5, 40);
    RECT w;
    GetWindowRect(list, &w);
    // The middle of the bar in screen x, taking the list's right edge as the bar's right edge.
    const int x = w.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
    auto top = [&] { return SendMessageW(list, LB_GETTOPINDEX, 0, 0); };
    pf::user::InjectClick(x, w.bottom - 5, VK_LBUTTON);  // the down arrow
    Pump();
    EXPECT_EQ(top(), 1);
    pf::user::InjectClick(x, w.bottom - 20, VK_LBUTTON);  // the track below the thumb
    Pump();
    // A click on the track below the thumb pages by 4, from 1 to 5.
    EXPECT_EQ(top(), 5);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 5);
    // The thumb dragged to the end of the track shows the last page.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(list, SB_VERT, &si);
    const int arrow = GetSystemMetrics(SM_CXVSCROLL);
    const int track = (w.bottom - w.top) - 2 * arrow;
    // The arrows are taken as square, so their height is the bar width. The thumb is proportional
    // to page over range, but never shorter than SM_CYVTHUMB.
    const int thumb = std::max(GetSystemMetrics(SM_CYVTHUMB), track * int(si.nPage) / (si.nMax + 1));
    // The thumb top moves over track minus thumb in proportion to nPos out of 35 positions (39 - 5
    // + 1). Its middle is where the drag starts.
    const int thumbMiddle = w.top + arrow + (track - thumb) * si.nPos / (si.nMax - int(si.nPage) + 1) + thumb / 2;
    pf::user::InjectMouseMove(x, thumbMiddle);
    pf::user::InjectMouseButton(VK_LBUTTON, true);
    pf::user::InjectMouseMove(x, w.bottom + 50);
    pf::user::InjectMouseButton(VK_LBUTTON, false);
    Pump();
    // Dragging past the bar's end pins the position at its maximum: 40 - 5 = 35.
    EXPECT_EQ(top(), 35);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 35);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ListBoxTest, ItPaintsInTheColoursTheParentGives) {
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 180));
    TheSpy().handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The parent's brush fills the background behind the rows.
        if (hwnd == parent && msg == WM_CTLCOLORLISTBOX) return reinterpret_cast<LRESULT>(blue);
        return std::nullopt;
    };
    HWND list = MakeList(0);
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    Pump();
    const int h = ItemHeight(list);
    EXPECT_EQ(WindowPixel(list, 100, h + 2), RGB(0, 0, 180));       // an unselected row
    EXPECT_EQ(WindowPixel(list, 100, 5 * h), RGB(0, 0, 180));       // below the items
    // The selected row 0 ignores the parent's brush and draws in the highlight colour.
    EXPECT_EQ(WindowPixel(list, 100, 2), GetSysColor(COLOR_HIGHLIGHT));  // the selection
    DeleteObject(blue);
}

TEST_F(ListBoxTest, BadIndicesAndHugeInputFailAsWindowsFailsThem) {
    HWND list = MakeList(LBS_NOTIFY);
    WCHAR buffer[8];
    RECT r;
    // -2 is negative, 3 equals the count (one past the last item), and 100000 is far out of range.
    for (int index : {-2, 3, 100000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(SendMessageW(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, WPARAM(index), 0), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, WPARAM(index), 0), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_SETITEMDATA, WPARAM(index), 1), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, WPARAM(index), 0), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, WPARAM(index), 0), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_GETSEL, WPARAM(index), 0), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, WPARAM(index), 0), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r)), LB_ERR);
        // For inserts, an index equal to the count is accepted as an append, so 4 takes the place
        // of 3.
        EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, WPARAM(index == 3 ? 4 : index), reinterpret_cast<LPARAM>(u"x")), LB_ERR);
    }
    // Selection calls of the other selection kind.
    EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), LB_ERR);
    // An item height of 256 is rejected.
    EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(256, 0)), LB_ERR);
    std::u16string huge(1 << 20, u'x');
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(huge.c_str())), 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 0, 0), 1 << 20);
    for (int i = 0; i < 100000; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    // 3 items plus the huge one plus 100000 rows.
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 100004);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 100003, 0), 100003);
    // Selecting the last item scrolls it to the bottom of the 6 visible rows: 100003 - 6 + 1.
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 100003 - 5);
    EXPECT_TRUE(Notifications(list).empty());
}

}  // namespace
