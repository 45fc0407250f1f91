// The skinned list control: the list view's items keyed over the skin background while a person
// selects, types and deletes, the colours by state, the focus frame, resizing and a long list.
#include <functional>
#include <memory>
#include <string>

#include "CoolListCtrl.h"
#include "ui_fixture.h"

namespace {

using namespace skintest;

// Fixture for one skinned list on the ControlTest parent. Its checks count pixels of a colour over
// the list's client area, so every step that changes the list repaints the parent before reading
// pixels.
class ListTest : public ControlTest {
protected:
    // Each call replaces the list held in `list`, which destroys the previous object. The default
    // rectangle is 240 by 120 pixels at (10, 10), the control id is 600, and the returned pointer
    // stays owned by `list`.
    CCoolListCtrl* Make(DWORD style = LVS_LIST, CRect r = CRect(10, 10, 250, 130)) {
        list = std::make_unique<CCoolListCtrl>();
        EXPECT_TRUE(list->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, r, &parent, 600));
        return list.get();
    }
    // Appends n items named "Set 0" to "Set n-1" in index order, so Fill(3) gives "Set 0", "Set 1"
    // and "Set 2".
    void Fill(int n) {
        for (int i = 0; i < n; ++i) {
            CString text;
            text.Format(_T("Set %d"), i);
            list->InsertItem(i, text);
        }
    }
    CRect Client() const {
        CRect r;
        list->GetClientRect(&r);
        return r;
    }
    int Count(COLORREF colour) const { return CountColour(list->m_hWnd, Client(), colour); }
    // The stock white background anywhere, the selected items' own (white) texts left aside.
    int StockWhite() const {
        // Starts from every white pixel of the client area, then takes away the white inside each
        // selected item. That white is the item's own text, which the list is allowed to draw.
        const COLORREF white = ::GetSysColor(COLOR_WINDOW);
        int n = Count(white);
        // GetNextItem from -1 yields the first selected item, and each call from the last index
        // yields the next one, until it returns -1.
        for (int i = list->GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list->GetNextItem(i, LVNI_SELECTED)) {
            CRect r;
            list->GetItemRect(i, &r, LVIR_BOUNDS);
            // Clipping to the client area keeps an item scrolled partly out of view from taking
            // away pixels that Count never counted.
            r.IntersectRect(&r, Client());
            n -= CountColour(list->m_hWnd, r, white);
        }
        return n;
    }
    // The bottom-right client pixel belongs to the frame: the dark static shade without focus and
    // the light one with it.
    COLORREF Corner() const { return Pixel(list->m_hWnd, Client().right - 1, Client().bottom - 1); }
    // Takes client coordinates, turns them into screen coordinates for the injected click, then
    // pumps messages and repaints so that pixel reads see the result.
    void ClickAt(int x, int y) {
        const POINT p = ScreenPoint(list->m_hWnd, x, y);
        pf::user::InjectClick(p.x, p.y, VK_LBUTTON);
        Pump();
        Paint(parent);
    }
    std::unique_ptr<CCoolListCtrl> list;
};

TEST_F(ListTest, SelectingTypingAndDeletingAllRowsShowTheSkinAndNeverTheStockWhite) {
    Make();
    Fill(12);
    Paint(parent);
    const COLORREF bright = list->Color(COOLCOLOR_STATIC_BRIGHT);
    const CRect client = Client();
    EXPECT_EQ(StockWhite(), 0);
    EXPECT_GT(Count(bright), 20) << "the items' texts";
    EXPECT_EQ(Corner(), list->Color(COOLCOLOR_STATIC_DARK)) << "the frame without focus";
    // Read once while items show. It is compared again after every row is deleted, to prove that
    // the same skin background lies under the rows.
    const COLORREF below = Pixel(list->m_hWnd, client.right - 2, client.bottom - 2);
    EXPECT_NE(below, list->GetBkColor()) << "the list's own colour is keyed out";

    // In the LVS_LIST layout the point (8, 8) lies on item 0.
    ClickAt(8, 8);  // the first item
    EXPECT_TRUE(list->m_bFocus);
    EXPECT_EQ(list->GetItemState(0, LVIS_SELECTED), UINT(LVIS_SELECTED));
    EXPECT_EQ(Corner(), list->Color(COOLCOLOR_STATIC_LIGHT)) << "the focus frame";
    EXPECT_GT(Count(::GetSysColor(COLOR_HIGHLIGHT)), 20) << "the selection as the list view marks it";
    // Arrow keys move the selection, 'S' is a type-ahead search that matches every "Set" item, and
    // End and Home jump to the ends. Each key is followed by a repaint and the white check.
    for (UINT vk : {UINT(VK_DOWN), UINT(VK_DOWN), UINT('S'), UINT(VK_END), UINT(VK_HOME)}) {
        pf::user::InjectKeyPress(vk);
        Pump();
        Paint(parent);
        EXPECT_EQ(StockWhite(), 0) << vk;
    }

    // Deleting every item must leave no stale row text, no highlight and no stock white once the
    // list is repainted.
    list->DeleteAllItems();
    Paint(parent);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(StockWhite(), 0);
    EXPECT_EQ(Count(bright), 0) << "no stale rows";
    EXPECT_EQ(Count(::GetSysColor(COLOR_HIGHLIGHT)), 0);
    EXPECT_EQ(Pixel(list->m_hWnd, client.right - 2, client.bottom - 2), below) << "the skin background";

    // Moving focus to the parent clears m_bFocus, and the frame returns to the dark shade.
    parent.SetFocus();
    Pump();
    Paint(parent);
    EXPECT_FALSE(list->m_bFocus);
    EXPECT_EQ(Corner(), list->Color(COOLCOLOR_STATIC_DARK));
}

TEST_F(ListTest, ColoursAndBackgroundByStateAndStyle) {
    struct Case {
        bool enabled;
        DWORD skin;
        COLORREF bk;  // what the list view is given
        UINT text;
        int background;  // palette entry of a flat background, -1 for the gradient
    } cases[] = {
        {true, COOL_STYLE_AUTOSHADES | COOL_STYLE_REFLECTIONS, 0, COOLCOLOR_STATIC_BRIGHT, -1},
        {false, COOL_STYLE_AUTOSHADES | COOL_STYLE_REFLECTIONS, ::GetSysColor(COLOR_BTNFACE), COOLCOLOR_STATIC,
         COOLCOLOR_STATIC_DARK},
        {true, COOL_STYLE_AUTOSHADES, 0, COOLCOLOR_STATIC_BRIGHT, COOLCOLOR_BACKGROUND},
        {false, COOL_STYLE_AUTOSHADES, ::GetSysColor(COLOR_BTNFACE), COOLCOLOR_STATIC, COOLCOLOR_BACKGROUND},
    };
    for (const Case& c : cases) {
        Make();
        Fill(3);
        list->SetStyle(c.skin);
        list->EnableWindow(c.enabled);
        Paint(parent);
        // An enabled list gives the list view the skin's static colour. A disabled one gives it
        // the case's `bk`, which is the button face.
        const COLORREF bk = c.enabled ? list->Color(COOLCOLOR_STATIC) : c.bk;
        EXPECT_EQ(list->GetBkColor(), bk) << c.enabled << c.skin;
        EXPECT_EQ(list->GetTextBkColor(), bk);
        EXPECT_EQ(list->GetTextColor(), list->Color(c.text));
        EXPECT_GT(Count(list->Color(c.text)), 20) << "the items' texts";
        // The button face is keyed out even in the disabled cases, where it is the list view's own
        // background colour.
        EXPECT_EQ(Count(::GetSysColor(COLOR_BTNFACE)), 0) << "the button face is keyed out";
        const CRect client = Client();
        const COLORREF inside = Pixel(list->m_hWnd, client.right - 3, client.bottom - 3);
        // A flat background must equal its palette entry. A gradient only has to differ from the
        // dark static shade at that point.
        if (c.background >= 0)
            EXPECT_EQ(inside, list->Color(UINT(c.background))) << c.enabled << c.skin;
        else
            EXPECT_NE(inside, list->Color(COOLCOLOR_STATIC_DARK)) << "the static gradient";
        // Destroyed before the next case's Make, and the parent is repainted, so each case starts
        // on a clean parent.
        list->DestroyWindow();
        Paint(parent);
    }
}

TEST_F(ListTest, SkinChangesAndResizingRebuildTheImagesAtTheNewSize) {
    Make();
    Fill(5);
    Paint(parent);
    ASSERT_NE(list->m_pBmpBack, nullptr);
    ASSERT_NE(list->m_pBmpList, nullptr);
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"resize", [&] { list->MoveWindow(10, 10, 300, 150); }},
        {"colour message", [&] { list->SendMessage(WM_COOL_SETCOLOR, COOLCOLOR_STATIC, RGB(0, 90, 0)); }},
        {"style message",
         [&] {
             list->SendMessage(WM_COOL_SETSTYLE, 0, COOL_STYLE_AUTOSHADES);
             list->Invalidate();
         }},
        {"window style", [&] { list->ModifyStyle(0, LVS_SHOWSELALWAYS); }},
    };
    for (const Step& s : steps) {
        s.change();
        // Only the window-style step is not required to drop the background image at once. The
        // other three steps must leave it null until the next paint.
        if (std::string(s.what) != "window style") {
            EXPECT_EQ(list->m_pBmpBack, nullptr) << s.what;
        }
        Paint(parent);
        ASSERT_NE(list->m_pBmpBack, nullptr) << s.what;
        // The images are rebuilt at the new client size, for example after the window is moved to
        // 300 by 150.
        EXPECT_EQ(list->m_pBmpBack->GetWidth(), Client().Width()) << s.what;
        EXPECT_EQ(list->m_pBmpList->GetHeight(), Client().Height()) << s.what;
        EXPECT_EQ(StockWhite(), 0) << s.what;
    }
    // The static colour set by the second step, RGB(0, 90, 0), still holds after the later steps.
    EXPECT_EQ(list->GetBkColor(), RGB(0, 90, 0)) << "the new static colour reaches the list view";
    // After the style message leaves only COOL_STYLE_AUTOSHADES, the background is flat in the
    // COOLCOLOR_BACKGROUND entry, as in the colour table test above.
    EXPECT_EQ(Pixel(list->m_hWnd, Client().right - 3, Client().bottom - 3), list->Color(COOLCOLOR_BACKGROUND));
    CoolAnchorInfo layout{};
    // The layout message answers 1. The width is 240 (250 - 10, Make's default rectangle) and not
    // the resized 300, because the layout is measured at the first paint.
    EXPECT_EQ(list->SendMessage(WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&layout)), 1);
    EXPECT_EQ(layout.nLeft, 10);
    EXPECT_EQ(layout.nWidth, 240) << "measured at the first paint";
}

TEST_F(ListTest, AHundredThousandRowsScrollAndRepaintWithoutStockWhite) {
    Make();
    // Reserves room for the 100000 inserts that follow.
    list->SetItemCount(100000);
    Fill(100000);
    ASSERT_EQ(list->GetItemCount(), 100000);
    Paint(parent);
    ClickAt(8, 8);
    for (UINT vk : {UINT(VK_END), UINT(VK_PRIOR), UINT(VK_HOME)}) {
        pf::user::InjectKeyPress(vk);
        Pump();
        Paint(parent);
        EXPECT_EQ(StockWhite(), 0) << vk;
    }
    pf::user::InjectKeyPress(VK_END);
    Pump();
    // End focuses the last index, 99999.
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED), 99999);
    list->DeleteAllItems();
    Paint(parent);
    EXPECT_EQ(Count(list->Color(COOLCOLOR_STATIC_BRIGHT)), 0);
}

}  // namespace
