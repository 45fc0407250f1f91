// The tab control by injected clicks and keys: a switch asks the parent first and can be refused;
// TCM_SETCURSEL is silent; hit tests, transparency outside the tabs, and bad indices and texts.
#include "comctl_fixture.h"

using namespace comctltest;

namespace {

// Adds tab-control helpers to ComctlTest: building a control filled with titled tabs, reading a
// tab's rectangle and the current selection, and finding a rectangle's centre for injected clicks.
class TabControlTest : public ComctlTest {
protected:
    // Makes a 300 by 200 tab control at (10, 10) and appends one tab per title, in order, with
    // lParam 100 + index, so tab 1 carries 101, which the item test reads back.
    HWND Tabs(DWORD style, std::initializer_list<const char16_t*> titles) {
        HWND tc = Control(WC_TABCONTROLW, style, 10, 10, 300, 200);
        int i = 0;
        for (const char16_t* title : titles) {
            TCITEMW item{};
            item.mask = TCIF_TEXT | TCIF_PARAM;
            item.pszText = const_cast<LPWSTR>(title);
            item.lParam = 100 + i;
            // Inserting at the current count appends, so the index the control answers must equal
            // i.
            EXPECT_EQ(SendMessageW(tc, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item)), i);
            ++i;
        }
        return tc;
    }
    // Asks for tab i's rectangle in the control's client coordinates; for an index with no tab the
    // expectation fails and a zero rectangle comes back.
    static RECT ItemRect(HWND tc, int i) {
        RECT r{};
        EXPECT_TRUE(SendMessageW(tc, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // Integer midpoint: {10, 0, 70, 20} gives {40, 10}.
    static POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // Answers -1 while no tab is selected, as the deletion test relies on.
    static LRESULT CurSel(HWND tc) { return SendMessageW(tc, TCM_GETCURSEL, 0, 0); }
};

TEST_F(TabControlTest, AClickOnATabAsksTheParentThenSwitchesAndTells) {
    // Plain tabs, buttons and flat buttons in turn; each control is destroyed at the end of its
    // pass, so the next pass starts fresh.
    for (DWORD style : {0u, UINT(TCS_BUTTONS), UINT(TCS_BUTTONS | TCS_FLATBUTTONS)}) {
        HWND tc = Tabs(style, {u"General", u"Mixer", u"About"});
        EXPECT_EQ(CurSel(tc), 0);  // the first tab inserted is selected
        // Notifications from creating and filling the control are dropped, so only the click's
        // notifications are counted.
        notes.clear();
        Click(tc, Centre(ItemRect(tc, 2)));
        EXPECT_EQ(CurSel(tc), 2) << style;
        // Exactly two notifications: the request before the switch, then the report after it.
        EXPECT_EQ(Codes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE})) << style;
        EXPECT_EQ(notes[0].from, tc);
        // A click on the selected tab changes nothing.
        notes.clear();
        // A second click on the tab that is already selected sends not even TCN_SELCHANGING.
        Click(tc, Centre(ItemRect(tc, 2)));
        EXPECT_TRUE(notes.empty());
        DestroyWindow(tc);
    }
}

TEST_F(TabControlTest, ANonzeroAnswerToSelChangingKeepsTheSelection) {
    HWND tc = Tabs(0, {u"One", u"Two", u"Three"});
    // The parent refuses every TCN_SELCHANGING by answering 1 and answers 0 to everything else.
    answer = [](const NMHDR& h) -> std::optional<LRESULT> { return h.code == TCN_SELCHANGING ? 1 : 0; };
    Click(tc, Centre(ItemRect(tc, 1)));
    Key(tc, VK_RIGHT);
    // Ctrl+Tab, the third way of asking for a switch; all three asks are refused, so three
    // requests arrive, no TCN_SELCHANGE, and tab 0 stays selected.
    Key(tc, VK_TAB, true);
    EXPECT_EQ(CurSel(tc), 0);
    EXPECT_EQ(Codes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING, TCN_SELCHANGING}));
}

TEST_F(TabControlTest, KeysMoveTheSelectionAndSetCurSelIsSilent) {
    HWND tc = Tabs(0, {u"One", u"Two", u"Three"});
    struct Case {
        UINT vk;
        bool ctrl;
        LRESULT selected;
    } cases[] = {{VK_RIGHT, false, 1}, {VK_RIGHT, false, 2}, {VK_RIGHT, false, 2}, {VK_TAB, true, 0},
                 {VK_LEFT, false, 0},  {VK_END, false, 2},   {VK_HOME, false, 0}};
    // The cases run in sequence on one control, each starting where the last left off: Right 0 to
    // 1, Right 1 to 2, Right stays at 2, Ctrl+Tab wraps 2 to 0, Left stays at 0, End goes to 2,
    // Home to 0.
    for (const Case& c : cases) {
        notes.clear();
        const LRESULT before = CurSel(tc);
        Key(tc, c.vk, c.ctrl);
        EXPECT_EQ(CurSel(tc), c.selected) << c.vk;
        // A key that moves the selection produces the request and the report; a key that leaves it
        // in place produces nothing.
        EXPECT_EQ(notes.size(), before == c.selected ? 0u : 2u) << c.vk;
    }
    notes.clear();
    // TCM_SETCURSEL answers the previous selection (0), moves the focus tab along with it, and
    // notifies no one.
    EXPECT_EQ(SendMessageW(tc, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(CurSel(tc), 2);
    EXPECT_EQ(SendMessageW(tc, TCM_GETCURFOCUS, 0, 0), 2);
    EXPECT_TRUE(notes.empty());
}

TEST_F(TabControlTest, HitTestsFindTheTabsAndTheRestIsTransparentToTheMouse) {
    HWND tc = Tabs(0, {u"One", u"Two"});
    const RECT second = ItemRect(tc, 1);
    const RECT first = ItemRect(tc, 0);
    // The two tabs sit side by side in one row, with no gap between them.
    EXPECT_EQ(first.right, second.left);
    EXPECT_EQ(first.top, second.top);
    // The point is the centre of the second tab, so the answer is index 1 with TCHT_ONITEM.
    TCHITTESTINFO info{Centre(second), 0};
    EXPECT_EQ(SendMessageW(tc, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_EQ(info.flags, UINT(TCHT_ONITEM));
    // Five pixels past the last tab's right edge, still in the tab row, no tab is hit: -1 and
    // TCHT_NOWHERE.
    info.pt = {second.right + 5, second.top + 2};
    EXPECT_EQ(SendMessageW(tc, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), -1);
    EXPECT_EQ(info.flags, UINT(TCHT_NOWHERE));

    // WM_NCHITTEST takes screen coordinates packed into lParam, so each client point is converted
    // first.
    auto hit = [&](POINT client) {
        const POINT s = OnScreen(tc, client);
        return SendMessageW(tc, WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y));
    };
    EXPECT_EQ(hit(Centre(first)), HTCLIENT);
    // (150, 150) in a 300 by 200 control lies below the tab row.
    EXPECT_EQ(hit({150, 150}), HTTRANSPARENT);  // the page area
    // So a click there reaches the parent beneath.
    TheSpy().Clear();
    Click(tc, {150, 150});
    EXPECT_EQ(TheSpy().Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(TheSpy().Of(WM_LBUTTONDOWN)[0].hwnd, parent);

    // The page area lies below the tabs and inside the frame, and back again.
    RECT page{0, 0, 300, 200};
    // FALSE turns the control's rectangle into the page rectangle; TRUE further down turns it
    // back, so the round trip restores top 0 and right 300.
    SendMessageW(tc, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    EXPECT_GT(page.top, first.bottom);
    EXPECT_GT(page.left, 0);
    EXPECT_LT(page.right, 300);
    SendMessageW(tc, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&page));
    EXPECT_EQ(page.top, 0);
    EXPECT_EQ(page.right, 300);
}

TEST_F(TabControlTest, ItemsAreReadWrittenAndDeletedWithTheSelectionFollowing) {
    HWND tc = Tabs(0, {u"One", u"Two", u"Three"});
    // Selects the last tab, so each of the deletions below moves or removes the selection.
    SendMessageW(tc, TCM_SETCURSEL, 2, 0);
    // An 8-bit caller reads and writes the same items.
    char text[64] = {};
    TCITEMA a{};
    a.mask = TCIF_TEXT | TCIF_PARAM;
    a.pszText = text;
    a.cchTextMax = 64;
    // The ANSI read converts the stored text into the char buffer and returns the lParam that Tabs
    // stored, 100 + 1.
    ASSERT_TRUE(SendMessageA(tc, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&a)));
    EXPECT_STREQ(text, "Two");
    EXPECT_EQ(a.lParam, 101);
    // The write keeps the same mask, so lParam 101 is written back along with the new text.
    a.pszText = const_cast<LPSTR>("Zwei");
    ASSERT_TRUE(SendMessageA(tc, TCM_SETITEMA, 1, reinterpret_cast<LPARAM>(&a)));
    WCHAR wide[64] = {};
    TCITEMW w{};
    w.mask = TCIF_TEXT;
    w.pszText = wide;
    w.cchTextMax = 64;
    ASSERT_TRUE(SendMessageW(tc, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&w)));
    EXPECT_EQ(std::u16string(wide), u"Zwei");

    // Deleting tab 0 shifts the selected tab from index 2 to index 1.
    EXPECT_TRUE(SendMessageW(tc, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(CurSel(tc), 1);  // the selected tab moved down with the others
    EXPECT_TRUE(SendMessageW(tc, TCM_DELETEITEM, 1, 0));
    EXPECT_EQ(CurSel(tc), -1);  // the selected tab went
    EXPECT_EQ(SendMessageW(tc, TCM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_TRUE(SendMessageW(tc, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(tc, TCM_GETITEMCOUNT, 0, 0), 0);
    // An empty control still reports one row.
    EXPECT_EQ(SendMessageW(tc, TCM_GETROWCOUNT, 0, 0), 1);
}

TEST_F(TabControlTest, BadIndicesAndALongTextGiveWindowsResults) {
    HWND tc = Tabs(0, {u"One", u"Two"});
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    WCHAR buffer[64];
    item.pszText = buffer;
    item.cchTextMax = 64;
    RECT r;
    // -2 becomes a very large unsigned WPARAM, and 100000 is past the end; every call is refused,
    // TCM_SETCURSEL answers -1, and the selection stays on tab 0.
    for (WPARAM bad : {WPARAM(-2), WPARAM(100000)}) {
        EXPECT_FALSE(SendMessageW(tc, TCM_GETITEMW, bad, reinterpret_cast<LPARAM>(&item)));
        EXPECT_FALSE(SendMessageW(tc, TCM_SETITEMW, bad, reinterpret_cast<LPARAM>(&item)));
        EXPECT_FALSE(SendMessageW(tc, TCM_DELETEITEM, bad, 0));
        EXPECT_FALSE(SendMessageW(tc, TCM_GETITEMRECT, bad, reinterpret_cast<LPARAM>(&r)));
        EXPECT_EQ(SendMessageW(tc, TCM_SETCURSEL, bad, 0), -1);
    }
    EXPECT_EQ(CurSel(tc), 0);
    // An index past the end appends; a negative one is refused.
    item.pszText = const_cast<LPWSTR>(u"Three");
    // The mask still holds only TCIF_TEXT; the result is the index the new tab received.
    EXPECT_EQ(SendMessageW(tc, TCM_INSERTITEMW, 100000, reinterpret_cast<LPARAM>(&item)), 2);
    EXPECT_EQ(SendMessageW(tc, TCM_INSERTITEMW, WPARAM(-2), reinterpret_cast<LPARAM>(&item)), -1);
    EXPECT_EQ(SendMessageW(tc, TCM_GETITEMCOUNT, 0, 0), 3);

    // 300 characters are kept whole and read back cut to the caller's buffer.
    std::u16string longText(300, u'x');
    longText[299] = u'y';
    item.pszText = longText.data();
    // The text is stored in full even though it is longer than any buffer used so far.
    ASSERT_TRUE(SendMessageW(tc, TCM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    item.pszText = buffer;
    ASSERT_TRUE(SendMessageW(tc, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // The 64-character buffer receives 63 characters and the terminator, so the 'y' is lost.
    EXPECT_EQ(std::u16string(buffer), std::u16string(63, u'x'));
    std::vector<WCHAR> big(400);
    item.pszText = big.data();
    item.cchTextMax = 400;
    // With room for 400 characters, all 300 come back, the 'y' included.
    ASSERT_TRUE(SendMessageW(tc, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::u16string(big.data()), longText);
    // Paints at once with a 300-character title on tab 0; the test expects the paint to complete.
    UpdateWindow(tc);  // and it paints
}

}  // namespace
