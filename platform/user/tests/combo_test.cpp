// The stock combo box as a person uses it: the drop-down list opened by a click, F4 or Alt+Down,
// picked by a click or keys, closed by Esc or a click elsewhere; notifications only for the
// user's changes; the list's colours from WM_CTLCOLORLISTBOX; owner draw; searching; bad input.
#include <set>

#include "list_controls_fixture.h"

using namespace usertest;
using pf::user::InjectKey;
using pf::user::InjectKeyPress;
using pf::user::WindowPixel;

namespace {

// A drop-down list, whose list gets a vertical scroll bar.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;

class ComboTest : public ListControlTest {
protected:
    // Owner-draw styles without CBS_HASSTRINGS store item data rather than text, so they get no
    // strings here. Every other style starts with alpha, beta and gamma at 0 to 2.
    HWND MakeCombo(DWORD style = kDropList) {
        HWND combo = Control(u"ComboBox", style, 10, 10, 150, 200);
        if (!(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS))
            Add(combo, CB_ADDSTRING, {u"alpha", u"beta", u"gamma"});
        return combo;
    }
    // CB_GETDROPPEDCONTROLRECT gives the list's rectangle in screen coordinates. The rectangle
    // stays zeroed if the message fails.
    static RECT Dropped(HWND combo) {
        RECT r{};
        SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // The window 5 pixels inside the dropped rectangle is the list itself. This only holds while
    // the list is open.
    static HWND ListOf(HWND combo) {
        RECT r = Dropped(combo);
        return WindowFromPoint(POINT{r.left + 5, r.top + 5});
    }
    // The screen point of an item of the open list.
    static POINT ItemPoint(HWND combo, int index) {
        RECT r = Dropped(combo);
        int h = int(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
        return POINT{r.left + 10, r.top + 1 + h * index + h / 2};
    }
};

TEST_F(ComboTest, AClickOpensTheListAndAClickOnAnItemPicksIt) {
    HWND combo = MakeCombo();
    RECT w;
    GetWindowRect(combo, &w);
    // The closed height is the field's item height (wParam -1), plus two edges, plus 2. The 200
    // given at creation covers the list as well.
    EXPECT_EQ(w.bottom - w.top, SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0) + 2 * GetSystemMetrics(SM_CYEDGE) + 2);
    ClickAt(combo, 20, 5);
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Notifications(combo), (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN}));  // the click takes the focus
    HWND list = ListOf(combo);
    EXPECT_NE(list, combo);
    EXPECT_EQ(GetFocus(), combo);  // the open list leaves the focus where it was
    POINT p = ItemPoint(combo, 1);
    pf::user::InjectClick(p.x, p.y, VK_LBUTTON);
    Pump();
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // Closing only hides the list window.
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Text(combo), u"beta");
    // The pick is confirmed and the list closed before CBN_SELCHANGE is sent.
    EXPECT_EQ(Notifications(combo),
              (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
}

TEST_F(ComboTest, ArrowKeysChangeTheSelectionWithNotificationsAndCbSetCurSelGivesNone) {
    HWND combo = MakeCombo();
    SetFocus(combo);
    EXPECT_EQ(Notifications(combo), std::vector<int>{CBN_SETFOCUS});
    TheSpy().Clear();
    // Changes made by program, through CB_SETCURSEL or by a prefix in CB_SELECTSTRING, send no
    // notifications.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(combo, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"al")), 0);
    EXPECT_TRUE(Notifications(combo).empty());
    InjectKeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Notifications(combo), std::vector<int>{CBN_SELCHANGE});
    InjectKeyPress(VK_END);
    InjectKeyPress(VK_DOWN);  // already at the end: nothing changes, nothing is said
    Pump();
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // One CBN_SELCHANGE for Down and one for End.
    EXPECT_EQ(Notifications(combo), (std::vector<int>{CBN_SELCHANGE, CBN_SELCHANGE}));
    // Typing selects by prefix while the list is closed.
    TheSpy().Clear();
    // The prefix match ignores case, so 'B' finds beta.
    InjectKeyPress('B');
    Pump();
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Notifications(combo), std::vector<int>{CBN_SELCHANGE});
}

TEST_F(ComboTest, TheListOpensByKeysAndClosesByEscOrAClickElsewhere) {
    struct Case {
        const char* name;
        UINT openKey;
        bool alt;
        bool closeByClick;
    } cases[] = {
        {"F4, then Esc", VK_F4, false, false},
        {"Alt+Down, then a click outside", VK_DOWN, true, true},
    };
    HWND combo = MakeCombo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts at item 0 with the focus set, and the spy is cleared after that, so
        // CBN_SETFOCUS is not counted.
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        SetFocus(combo);
        TheSpy().Clear();
        if (c.alt) InjectKey(VK_MENU, true);
        InjectKeyPress(c.openKey);
        if (c.alt) InjectKey(VK_MENU, false);
        Pump();
        ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        // The highlight follows the mouse over the open list; cancelling goes back.
        POINT p = ItemPoint(combo, 2);
        pf::user::InjectMouseMove(p.x, p.y);
        Pump();
        if (c.closeByClick) ClickAt(parent, 350, 250);
        else InjectKeyPress(VK_ESCAPE), Pump();
        EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        // The mouse moved the highlight to item 2, but cancelling restores item 0 and sends
        // CBN_SELENDCANCEL instead of CBN_SELENDOK.
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(Notifications(combo), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    }
}

TEST_F(ComboTest, TheOpenListPaintsInTheColoursTheParentGives) {
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    HWND combo = MakeCombo();
    // Only the parent's WM_CTLCOLORLISTBOX gets the red brush and a yellow text colour. Every
    // other message is left to the default.
    TheSpy().handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (hwnd != parent || msg != WM_CTLCOLORLISTBOX) return std::nullopt;
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 0));
        return reinterpret_cast<LRESULT>(red);
    };
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    HWND list = ListOf(combo);
    auto asked = TheSpy().Of(WM_CTLCOLORLISTBOX);
    ASSERT_FALSE(asked.empty());
    // The list window itself comes in lParam, not the combo.
    EXPECT_EQ(asked[0].lParam, reinterpret_cast<LPARAM>(list));
    // An unselected row: the brush's colour around the text, and text pixels in the text colour.
    int h = int(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // Row 1 spans y = h to 2h. The point one pixel in from its corner is off the text, so it shows
    // the brush.
    EXPECT_EQ(WindowPixel(list, 1, h + 1), RGB(200, 0, 0));
    int yellow = 0;
    // Counts yellow pixels in the first 40 columns of row 1, where "beta" is drawn. More than 5
    // means the text used the parent's colour.
    for (int x = 0; x < 40; ++x)
        for (int y = h; y < 2 * h; ++y) yellow += WindowPixel(list, x, y) == RGB(255, 255, 0);
    EXPECT_GT(yellow, 5);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DeleteObject(red);
}

TEST_F(ComboTest, SelectionAndFocusPaintAtOnceOnlyWhileTheStyleIsVisible) {
    HWND combo = MakeCombo();
    RECT field;
    GetClientRect(combo, &field);
    // A point near the left of the field at half its height, where the selected text's highlight
    // lies.
    const int x = 8, y = field.bottom / 2;
    auto highlighted = [&] { return WindowPixel(combo, x, y) == GetSysColor(COLOR_HIGHLIGHT); };
    // With WS_VISIBLE cleared in the style word alone, neither the focus nor the selection paints.
    SetWindowLongPtrW(combo, GWL_STYLE, GetWindowLongPtrW(combo, GWL_STYLE) & ~WS_VISIBLE);
    SetFocus(combo);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    EXPECT_FALSE(highlighted());
    SetWindowLongPtrW(combo, GWL_STYLE, GetWindowLongPtrW(combo, GWL_STYLE) | WS_VISIBLE);
    // Once the bit is back, CB_SETCURSEL paints at once.
    SendMessageW(combo, CB_SETCURSEL, 2, 0);  // no paint message handled in between
    EXPECT_TRUE(highlighted());
    // WM_PAINT with a DC paints into that DC.
    HDC memory = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, field.right, field.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // A DC in wParam makes WM_PAINT draw into the memory bitmap, which is sized to the client
    // area.
    SendMessageW(combo, WM_PAINT, reinterpret_cast<WPARAM>(memory), 0);
    EXPECT_EQ(GetPixel(memory, x, y), GetSysColor(COLOR_HIGHLIGHT));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    SetFocus(parent);
    // Losing the focus removes the field's highlight.
    EXPECT_FALSE(highlighted());
}

// One record fits both messages. Measure records leave the action, the state and the window zero.
struct DrawRecord {
    UINT msg, ctlType, itemId, action, state;
    ULONG_PTR data;
    HWND item;
};

TEST_F(ComboTest, OwnerDrawMeasuresAndDrawsItemsAndTheField) {
    std::vector<DrawRecord> records;
    TheSpy().handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_MEASUREITEM) {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            records.push_back({msg, m->CtlType, m->itemID, 0, 0, m->itemData, nullptr});
            // The field, measured with itemID -1, gets 20. An item gets 10 plus its data: data 5
            // gives 15, data 9 gives 19.
            m->itemHeight = m->itemID == UINT(-1) ? 20 : 10 + UINT(m->itemData);
            return TRUE;
        }
        if (msg == WM_DRAWITEM) {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            records.push_back({msg, d->CtlType, d->itemID, d->itemAction, d->itemState, d->itemData, d->hwndItem});
            return TRUE;
        }
        return std::nullopt;
    };
    // Owner-draw without CBS_HASSTRINGS, so MakeCombo adds nothing, and each CB_ADDSTRING below
    // stores its lParam as item data.
    HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE);
    SendMessageW(combo, CB_ADDSTRING, 0, 5);
    SendMessageW(combo, CB_ADDSTRING, 0, 9);
    // At least one measure for the field and one for each of the two items.
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[0].itemId, UINT(-1));  // the field first
    EXPECT_EQ(records[0].ctlType, UINT(ODT_COMBOBOX));
    EXPECT_EQ(records[1].itemId, 0u);
    EXPECT_EQ(records[1].data, 5u);
    EXPECT_EQ(records[2].itemId, 1u);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0), 20);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 1, 0), 19);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 9);
    records.clear();
    SetFocus(combo);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    ASSERT_FALSE(records.empty());
    const DrawRecord& field = records.back();
    EXPECT_EQ(field.msg, UINT(WM_DRAWITEM));
    EXPECT_EQ(field.itemId, 1u);
    EXPECT_EQ(field.action, UINT(ODA_DRAWENTIRE));
    // The field is drawn with ODS_COMBOBOXEDIT, plus selected and focused, because the combo has
    // the focus.
    EXPECT_EQ(field.state, UINT(ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS));
    EXPECT_EQ(field.data, 9u);
    EXPECT_EQ(field.item, combo);
    records.clear();
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    std::set<std::pair<UINT, HWND>> listItems;
    // Field draws are left out, and repeated draws of an item count once. The list's items name
    // the combo, not the list window, as their hwndItem.
    for (const DrawRecord& r : records)
        if (r.msg == WM_DRAWITEM && !(r.state & ODS_COMBOBOXEDIT)) listItems.insert({r.itemId, r.item});
    EXPECT_EQ(listItems, (std::set<std::pair<UINT, HWND>>{{0, combo}, {1, combo}}));
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboTest, SelectStringSearchesAPrefixAfterTheStartAndWrapsRound) {
    HWND combo = Control(u"ComboBox", kDropList, 10, 10, 150, 200);
    // Apple 0, apricot 1, Banana 2, avocado 3. Matching ignores case.
    Add(combo, CB_ADDSTRING, {u"Apple", u"apricot", u"Banana", u"avocado"});
    struct Case {
        int start;
        const char16_t* text;
        LRESULT found;
    } cases[] = {
        {-1, u"a", 0}, {0, u"a", 1}, {1, u"A", 3}, {3, u"a", 0}, {-1, u"b", 2},
        {2, u"ban", 2}, {-1, u"AV", 3}, {100000, u"a", 0}, {-2, u"ap", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        // Clearing the selection first makes CB_GETCURSEL show this search's result.
        SendMessageW(combo, CB_SETCURSEL, WPARAM(-1), 0);
        EXPECT_EQ(SendMessageW(combo, CB_SELECTSTRING, WPARAM(c.start), reinterpret_cast<LPARAM>(c.text)), c.found);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c.found);
        // CB_FINDSTRING finds the same index without selecting anything.
        EXPECT_EQ(SendMessageW(combo, CB_FINDSTRING, WPARAM(c.start), reinterpret_cast<LPARAM>(c.text)), c.found);
    }
    // Not found: CB_ERR, and the selection stays.
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    EXPECT_EQ(SendMessageW(combo, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"z")), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // An exact match ignores case but needs the whole text, so the prefix "app" fails.
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"APPLE")), 0);
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"app")), CB_ERR);
}

TEST_F(ComboTest, SortedItemsAndTextForEightBitCallers) {
    HWND combo = Control(u"ComboBox", kDropList | CBS_SORT | CBS_HASSTRINGS, 10, 10, 150, 200);
    // CBS_SORT orders the items without regard to case: Bravo, charlie, delta.
    Add(combo, CB_ADDSTRING, {u"delta", u"Bravo", u"charlie"});
    // The 8-bit text is converted on the way in and sorts between Bravo and charlie, at index 1.
    EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("caf\xe9")), 1);
    WCHAR wide[16] = {};
    SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(wide));
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
    char narrow[16] = {};
    // The 8-bit reply gives the length without the terminator: 7 for "charlie".
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(narrow)), 7);
    EXPECT_STREQ(narrow, "charlie");
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("CAF\xc9")), 1);
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 1, 0), 4);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    char text[16] = {};
    GetWindowTextA(combo, text, 16);
    EXPECT_STREQ(text, "Bravo");
    SendMessageW(combo, CB_SETCURSEL, WPARAM(-1), 0);
    // With no selection the field's text is empty.
    EXPECT_EQ(Text(combo), u"");
}

TEST_F(ComboTest, BadIndicesHugeListsAndHugeStringsFailAsWindowsFailsThem) {
    HWND combo = MakeCombo();
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    WCHAR buffer[8];
    // With three items, -2, 3 and 100000 are all out of range.
    for (int index : {-2, 3, 100000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, WPARAM(index), 0), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, WPARAM(index), 1), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, WPARAM(index), 0), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_SETTOPINDEX, WPARAM(index), 0), CB_ERR);
        // Index 3 equals the count, which is a valid place to insert, so 4 is used instead.
        EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, WPARAM(index == 3 ? 4 : index), reinterpret_cast<LPARAM>(u"x")), CB_ERR);
    }
    // The count is still 3, so none of the failed calls added or deleted anything.
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    // An index out of range clears the selection, as -1 does.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 100000, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, WPARAM(-1), 0), CB_ERR);
    std::u16string huge(1 << 20, u'm');
    // Without CBS_SORT the 1,048,576-character string is appended at index 3.
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(huge.c_str())), 3);
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 3, 0), 1 << 20);
    SendMessageW(combo, CB_SETCURSEL, 3, 0);
    WCHAR small[4];
    // A buffer of 4 takes 3 characters and the terminator.
    EXPECT_EQ(GetWindowTextW(combo, small, 4), 3);  // the selection's text, cut to the buffer
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 100000; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 100000);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 99999, 0), 99999);
    // Opening and closing the list with 100000 items and the last one selected.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboTest, TheListControlsAnswerZeroToTheSkinsMessages) {
    HWND combo = MakeCombo();
    HWND list = Control(u"ListBox", 0, 200, 10, 100, 100);
    HWND bar = Control(u"ScrollBar", SBS_VERT, 320, 10, 16, 100);
    for (HWND control : {combo, list, bar})
        for (UINT msg = 0x500; msg <= 0x514; ++msg) {
            DWORD value = 0;
            EXPECT_EQ(SendMessageW(control, msg, 1, reinterpret_cast<LPARAM>(&value)), 0) << std::hex << msg;
        }
}

}  // namespace
