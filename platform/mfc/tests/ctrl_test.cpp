// The control classes: each Create makes its window class, the calls reach the controls and read
// their answers back, owner-drawn items reach the control's DrawItem, and the wait cursor comes
// and goes.
#include <functional>

#include "ui_fixture.h"

namespace {

using namespace mfcuitest;

// Tests the control classes against a visible parent window. The fixture creates that window after
// loading the common controls and rich edit, and destroys it in TearDown. One table creates each
// control class and checks its window class name, child style, parent and permanent map entry.
// Other tests drive stock and common controls through their members and read the answers back.
// They also recreate buttons to check text after an earlier control is gone, route owner-draw
// requests to a combo's MeasureItem and DrawItem, and check CWaitCursor.
class ControlTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ::InitCommonControls();
        // Loaded here so the rich edit controls below have a window class to create.
        ASSERT_TRUE(AfxInitRichEdit2());
        ASSERT_TRUE(MakeWindow(parent, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300));
    }
    void TearDown() override {
        parent.DestroyWindow();
        UiTest::TearDown();
    }
    static CString ClassOf(const CWnd& control) {
        // Class names longer than 63 characters would be cut off, and every name checked here is
        // shorter.
        TCHAR name[64] = {};
        ::GetClassName(control.m_hWnd, name, 64);
        return name;
    }

    CWnd parent;
    const CRect rect{10, 10, 200, 100};
};

TEST_F(ControlTest, CreateMakesEachClassesWindowClassAsAChild) {
    CButton button;
    CStatic label;
    CEdit edit;
    CListBox list;
    CComboBox combo;
    CScrollBar bar;
    CListCtrl view;
    CSliderCtrl slider;
    CStatusBarCtrl status;
    CTabCtrl tabs;
    CRichEditCtrl rich;
    struct Case {
        CWnd* control;
        std::function<BOOL()> create;
        LPCTSTR className;
        const char* what;
    };
    // Only WS_VISIBLE is given, yet each control is checked for WS_CHILD, so Create adds that
    // style.
    const DWORD style = WS_VISIBLE;
    const Case cases[] = {
        {&button, [&] { return button.Create(_T("Go"), style | BS_PUSHBUTTON, rect, &parent, 1); }, _T("Button"), "Button"},
        {&label, [&] { return label.Create(_T("Text"), style, rect, &parent, 2); }, _T("Static"), "Static"},
        {&edit, [&] { return edit.Create(style, rect, &parent, 3); }, _T("Edit"), "Edit"},
        {&list, [&] { return list.Create(style, rect, &parent, 4); }, _T("ListBox"), "ListBox"},
        {&combo, [&] { return combo.Create(style | CBS_DROPDOWNLIST, rect, &parent, 5); }, _T("ComboBox"), "ComboBox"},
        {&bar, [&] { return bar.Create(style, rect, &parent, 6); }, _T("ScrollBar"), "ScrollBar"},
        {&view, [&] { return view.Create(style | LVS_LIST, rect, &parent, 7); }, _T("SysListView32"), "SysListView32"},
        {&slider, [&] { return slider.Create(style, rect, &parent, 8); }, _T("msctls_trackbar32"), "msctls_trackbar32"},
        {&status, [&] { return status.Create(style, rect, &parent, 9); }, _T("msctls_statusbar32"), "msctls_statusbar32"},
        {&tabs, [&] { return tabs.Create(style, rect, &parent, 10); }, _T("SysTabControl32"), "SysTabControl32"},
#ifdef _UNICODE
        {&rich, [&] { return rich.Create(style | ES_MULTILINE, rect, &parent, 11); }, _T("RichEdit20W"), "RichEdit20W"},
#else
        {&rich, [&] { return rich.Create(style | ES_MULTILINE, rect, &parent, 11); }, _T("RichEdit20A"), "RichEdit20A"},
#endif
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.create()) << c.what;
        EXPECT_EQ(ClassOf(*c.control).CompareNoCase(c.className), 0) << c.what;
        EXPECT_TRUE(c.control->GetStyle() & WS_CHILD) << c.what;
        EXPECT_EQ(c.control->GetParent(), &parent) << c.what;
        // Create binds this very object to its handle, so the permanent map gives it back rather
        // than a wrapper.
        EXPECT_EQ(CWnd::FromHandlePermanent(c.control->m_hWnd), c.control) << c.what;
    }
}

TEST_F(ControlTest, StockControlCallsReachTheControls) {
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, CRect(10, 10, 150, 120), &parent, 1));
    EXPECT_EQ(combo.AddString(_T("alpha")), 0);
    EXPECT_EQ(combo.AddString(_T("beta")), 1);
    EXPECT_EQ(combo.SetItemData(1, 256), 1);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    CString text;
    combo.GetLBText(combo.GetCurSel(), text);
    EXPECT_EQ(text, CString(_T("beta")));
    EXPECT_EQ(combo.GetItemData(1), DWORD_PTR(256));
    // Index -1 searches the whole list and matches a prefix without regard to case, so AL finds
    // alpha at 0.
    EXPECT_EQ(combo.SelectString(-1, _T("AL")), 0);
    EXPECT_FALSE(combo.GetDroppedState());
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), DWORD_PTR(CB_ERR));  // no selection: the list's error

    CButton check;
    ASSERT_TRUE(check.Create(_T("Loud"), WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 130, 150, 150), &parent, 2));
    // Only the low four bits hold the button type; the mask drops the other style bits.
    EXPECT_EQ(check.GetButtonStyle() & 0xF, UINT(BS_AUTOCHECKBOX));
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    check.SetState(TRUE);
    // SetState sets the pushed look, which is separate from the check mark set above.
    EXPECT_TRUE(check.GetState() & BST_PUSHED);

    CStatic picture;
    ASSERT_TRUE(picture.Create(nullptr, WS_VISIBLE | SS_BITMAP, CRect(200, 10, 260, 70), &parent, 3));
    HBITMAP four = ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(IDB_FOUR));
    ASSERT_NE(four, nullptr);
    // The first SetBitmap returns the previous bitmap, which is none.
    EXPECT_EQ(picture.SetBitmap(four), nullptr);
    EXPECT_EQ(picture.GetBitmap(), four);
    EXPECT_EQ(picture.SetBitmap(nullptr), four);  // handed back: the caller deletes it
    ::DeleteObject(four);

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 160, 200, 180), &parent, 4));
    edit.SetWindowText(_T("hello world"));
    // Characters 6 to 11 are world, which ReplaceSel then swaps for there.
    edit.SetSel(6, 11);
    int start = 0, end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 11);
    edit.ReplaceSel(_T("there"));
    CString all;
    edit.GetWindowText(all);
    EXPECT_EQ(all, CString(_T("hello there")));
}

TEST_F(ControlTest, CommonControlCallsReachTheControls) {
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_AUTOTICKS, CRect(10, 10, 210, 40), &parent, 1));
    slider.SetRange(0, 100, TRUE);
    slider.SetTicFreq(25);
    slider.SetPos(40);
    int low = -1, high = -1;
    slider.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    EXPECT_EQ(slider.GetPos(), 40);
    // Ticks every 25 from 0 to 100 make five: 0, 25, 50, 75 and 100. The tic array starts at 25
    // because it holds only the ticks between the ends.
    EXPECT_EQ(slider.GetNumTics(), 5u);
    ASSERT_NE(slider.GetTicArray(), nullptr);
    EXPECT_EQ(slider.GetTicArray()[0], 25u);
    CRect channel;
    slider.GetChannelRect(&channel);
    EXPECT_GT(channel.Width(), 0);

    CStatusBarCtrl status;
    ASSERT_TRUE(status.Create(WS_VISIBLE, CRect(0, 0, 0, 0), &parent, 2));
    // -1 makes the second part run to the right edge.
    int edges[] = {100, -1};
    EXPECT_TRUE(status.SetParts(2, edges));
    EXPECT_TRUE(status.SetText(_T("ready"), 1, SBT_POPOUT));
    int type = 0;
    EXPECT_EQ(status.GetText(1, &type), CString(_T("ready")));
    // The drawing type set with the text comes back through the pointer.
    EXPECT_EQ(type, SBT_POPOUT);

    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(10, 50, 300, 150), &parent, 3));
    EXPECT_EQ(tabs.InsertItem(0, _T("One")), 0);
    EXPECT_EQ(tabs.InsertItem(1, _T("Two")), 1);
    // Returns the previous selection, the first tab.
    EXPECT_EQ(tabs.SetCurSel(1), 0);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(tabs.GetItemCount(), 2);

    CListCtrl view;
    ASSERT_TRUE(view.Create(WS_VISIBLE | LVS_LIST, CRect(10, 160, 300, 260), &parent, 4));
    EXPECT_EQ(view.InsertItem(0, _T("first")), 0);
    EXPECT_EQ(view.InsertItem(1, _T("second")), 1);
    EXPECT_TRUE(view.SetItemData(1, 77));
    EXPECT_TRUE(view.SetItemText(0, 0, _T("renamed")));
    EXPECT_EQ(view.GetItemText(0, 0), CString(_T("renamed")));
    EXPECT_EQ(view.GetItemData(1), DWORD_PTR(77));
    EXPECT_TRUE(view.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
    POSITION pos = view.GetFirstSelectedItemPosition();
    ASSERT_NE(pos, nullptr);
    // Returns the item and moves pos on; with one selected item, pos becomes null.
    EXPECT_EQ(view.GetNextSelectedItem(pos), 1);
    EXPECT_EQ(pos, nullptr);

    CRichEditCtrl rich;
    ASSERT_TRUE(rich.Create(WS_VISIBLE | ES_MULTILINE | ES_READONLY, CRect(310, 10, 390, 100), &parent, 5));
    rich.SetWindowText(_T("one\r\ntwo"));
    EXPECT_EQ(rich.LineIndex(1), 4);  // a paragraph ends with one CR
    rich.SetSel(0, -1);
    LONG first = -1, last = -1;
    rich.GetSel(first, last);
    EXPECT_EQ(first, 0);
    // one, one CR and two make 7 characters, so selecting all ends at 7.
    EXPECT_EQ(last, 7);
}

// The framework puts a control's own procedure back when the control goes; in the 8-bit build
// through the 8-bit calls. The next control of the class still converts its texts.
TEST_F(ControlTest, AControlMadeAfterAnotherWentStillConvertsItsText) {
    // Three buttons, each destroyed before the next is made, so two of them are created after
    // another has gone.
    for (UINT id = 20; id < 23; ++id) {
        CButton button;
        ASSERT_TRUE(button.Create(_T("Label"), WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 40), &parent, id));
        CString text;
        button.GetWindowText(text);
        EXPECT_EQ(text, CString(_T("Label"))) << id;
        EXPECT_EQ(button.GetWindowTextLength(), 5) << id;
        button.DestroyWindow();
    }
}

// An owner-drawn combo box's items reach its MeasureItem and DrawItem through its parent's
// reflection.
class DrawnCombo : public CComboBox {
public:
    int measures = 0, draws = 0;
    UINT type = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override {
        ++measures;
        item->itemHeight = 14;
    }
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        ++draws;
        type = item->CtlType;
    }
};

TEST_F(ControlTest, OwnerDrawnItemsReachTheControlsMeasureItemAndDrawItem) {
    DrawnCombo combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(10, 10, 150, 120), &parent, 7));
    // A fixed owner-drawn combo is measured while it is created, before any item is added.
    EXPECT_GE(combo.measures, 1);
    combo.AddString(_T("drawn"));
    combo.SetCurSel(0);
    combo.Invalidate();
    // UpdateWindow paints the invalidated control at once, so DrawItem has run before the count is
    // checked.
    combo.UpdateWindow();
    EXPECT_GE(combo.draws, 1);
    EXPECT_EQ(combo.type, UINT(ODT_COMBOBOX));
}

TEST_F(ControlTest, TheWaitCursorShowsTheHourglassWhileItLives) {
    HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    ::SetCursor(arrow);
    {
        CWaitCursor wait;
        EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_WAIT));
        ::SetCursor(arrow);
        // Restore shows the wait cursor again after other code changed the cursor.
        wait.Restore();
        EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_WAIT));
    }
    // Leaving the block destroys the wait cursor and brings back the arrow set before it.
    EXPECT_EQ(::GetCursor(), arrow);
}

}  // namespace
