// The skinned combo box: its normal and pressed looks, the selected item's text, the dropped
// list's colours, state changes without stock pixels, hover on the machine clock, the looks'
// lifetimes.
#include <functional>

#include "CoolComboBox.h"
#include "ui_fixture.h"

namespace {

using namespace skintest;

// Within 16 of each channel: gradient pixels near a vertex carry its colour up to the rounding.
bool Near(COLORREF a, COLORREF b) {
    // d is the absolute difference of two channel values, and all three channels must pass. For
    // example RGB(100, 50, 0) and RGB(110, 40, 16) are near, but RGB(100, 50, 0) and RGB(117, 50,
    // 0) are not, because red differs by 17.
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(GetRValue(a), GetRValue(b)) <= 16 && d(GetGValue(a), GetGValue(b)) <= 16 && d(GetBValue(a), GetBValue(b)) <= 16;
}

// combos owns every combo box that Make creates, so each control lives until the fixture is
// destroyed. Raw pointers handed out by Make stay valid for the whole test.
class ComboTest : public ControlTest {
protected:
    // Each combo box is a 120 x 100 child of the fixture's parent with id 300. The hover test
    // expects that same id in the status text. Items cycle as First, Second, then "Third" for
    // every later index, so five items give three "Third" entries.
    CCoolComboBox* Make(int x, int y, int items, DWORD style = CBS_DROPDOWNLIST) {
        auto* c = new CCoolComboBox;
        combos.emplace_back(c);
        EXPECT_TRUE(c->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, CRect(x, y, x + 120, y + 100), &parent, 300));
        // A text colour whose hot shade is not white, the stock field's colour.
        c->SetColor(COOLCOLOR_TEXT, RGB(60, 90, 120));
        for (int i = 0; i < items; ++i) c->AddString(i == 0 ? _T("First") : i == 1 ? _T("Second") : _T("Third"));
        return c;
    }
    // The centre of the drop button's face: the light point of its gradient.
    static POINT DropCentre(CWnd* c) {
        CRect r;
        c->GetClientRect(&r);
        // The thumb width stands in as the drop button's width. The face is inset 6 pixels from
        // the top, bottom and right. For example, with a client right edge of 120 and a 16-pixel
        // button, the face runs from x 106 to 114 and its centre x is 110.
        const int button = ::GetSystemMetrics(SM_CXHTHUMB);
        const CRect face(r.right - 2 - button + 4, 6, r.right - 6, r.bottom - 6);
        return face.CenterPoint();
    }
    static CRect Client(CWnd* c) {
        CRect r;
        c->GetClientRect(&r);
        return r;
    }
    // Pixels a stock combo box would paint: the window, face and selection colours (those that
    // are not the skin's own, as the hot text is white like the window colour).
    static int StockPixels(CCoolComboBox* c) {
        // A stock colour that equals any skin colour is skipped, because the skin may paint it
        // legitimately. Only the remaining colours are counted over the client area, so 0 means no
        // stock-only pixel is visible.
        int n = 0;
        for (int colour : {COLOR_WINDOW, COLOR_BTNFACE, COLOR_HIGHLIGHT}) {
            const COLORREF stock = ::GetSysColor(colour);
            bool skin = false;
            for (UINT i = 0; i < COOLCOLOR_COUNT; ++i) skin = skin || c->Color(i) == stock;
            if (!skin) n += CountColour(c->m_hWnd, Client(c), stock);
        }
        return n;
    }
    std::vector<std::unique_ptr<CCoolComboBox>> combos;
};

TEST_F(ComboTest, NormalAndPressedLooks) {
    CCoolComboBox* c = Make(10, 10, 3);
    c->SetCurSel(0);
    Paint(parent);
    const CRect r = Client(c);
    const POINT drop = DropCentre(c);
    struct Probe {
        int x, y;
        UINT colour;
    } normal[] = {
        {0, 0, COOLCOLOR_SHADOW}, {r.right - 1, r.bottom - 1, COOLCOLOR_LIGHT}, {1, 1, COOLCOLOR_LIGHT},
        {2, 2, COOLCOLOR_LIGHT},  {r.right - 3, 3, COOLCOLOR_SHADOW},
    };
    // Outer corner (0, 0) is the shadow and the far corner is the light. The inset pixels at (1,
    // 1) and (2, 2) are light, and the one near the top right is the shadow.
    for (const Probe& p : normal) EXPECT_EQ(Pixel(c->m_hWnd, p.x, p.y), c->Color(p.colour)) << p.x << "," << p.y;
    EXPECT_TRUE(Near(Pixel(c->m_hWnd, drop.x, drop.y), c->Color(COOLCOLOR_STATIC)));
    EXPECT_GT(CountColour(c->m_hWnd, r, c->Color(COOLCOLOR_TEXT)), 10);
    // Holding the left button on the control shows the pressed look until it is released.
    const POINT p = ScreenPoint(c->m_hWnd, 20, r.bottom / 2);
    pf::user::InjectMouseMove(p.x, p.y);
    pf::user::InjectMouseButton(VK_LBUTTON, true);
    Pump();
    EXPECT_TRUE(c->m_bPressed);
    EXPECT_EQ(StockPixels(c), 0) << "the click";
    EXPECT_TRUE(Near(Pixel(c->m_hWnd, drop.x, drop.y), c->Color(COOLCOLOR_STATIC_BRIGHT)));
    EXPECT_EQ(Pixel(c->m_hWnd, 0, 0), c->Color(COOLCOLOR_STATIC_BRIGHT)) << "focused";
    pf::user::InjectMouseButton(VK_LBUTTON, false);
    Pump();
    // Invalidate and Paint force a full repaint, so the pixel check below sees the look after
    // release rather than a leftover from the press.
    c->Invalidate();
    Paint(parent);
    EXPECT_FALSE(c->m_bPressed);
    EXPECT_TRUE(Near(Pixel(c->m_hWnd, drop.x, drop.y), c->Color(COOLCOLOR_STATIC)));
    EXPECT_TRUE(c->IsWindowVisible());
    // Closes any list that the click dropped, so no popup outlives the test.
    c->ShowDropDown(FALSE);
}

TEST_F(ComboTest, SelectionFocusAndEnablingNeverShowStockPixels) {
    CCoolComboBox* c = Make(10, 10, 3);
    Paint(parent);
    EXPECT_EQ(CountColour(c->m_hWnd, Client(c), c->Color(COOLCOLOR_TEXT)), 0) << "nothing selected";
    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"CB_SETCURSEL", [&] { c->SetCurSel(1); }},
        {"focus", [&] { c->SetFocus(); }},
        {"CB_SELECTSTRING", [&] { c->SelectString(-1, _T("Th")); }},
        {"focus away", [&] { parent.SetFocus(); }},
        {"WM_ENABLE", [&] { c->EnableWindow(FALSE); }},
    };
    for (const Step& s : steps) {
        s.act();
        // Checked once straight after the action, before any explicit paint, and again after
        // Paint. A stock look drawn while the message was handled would fail the first check.
        EXPECT_EQ(StockPixels(c), 0) << s.what;
        EXPECT_TRUE(c->GetStyle() & WS_VISIBLE) << s.what;
        Paint(parent);
        EXPECT_EQ(StockPixels(c), 0) << s.what;
    }
    // After the last step the control is disabled, and the selected "Third" must appear in the
    // disabled text colour.
    EXPECT_GT(CountColour(c->m_hWnd, Client(c), c->Color(COOLCOLOR_TEXT_DISABLED)), 10);
    // An empty list shows no text.
    CCoolComboBox* empty = Make(10, 150, 0, CBS_DROPDOWNLIST);
    // A drop-down list with no items must ignore window text set directly.
    empty->SetWindowText(_T("Ghost"));
    Paint(parent);
    EXPECT_EQ(CountColour(empty->m_hWnd, Client(empty), empty->Color(COOLCOLOR_TEXT)), 0);
}

TEST_F(ComboTest, VariantOneColoursTheFieldTheTextAndTheDroppedList) {
    CCoolComboBox* c = Make(10, 10, 3);
    EXPECT_EQ(c->GetVariant(), 0u);
    // Variant 2 is refused and variant 1 is accepted; the default reads back as 0.
    EXPECT_FALSE(c->SetVariant(2));
    EXPECT_TRUE(c->SetVariant(1));
    c->SetCurSel(0);
    c->EnableWindow(FALSE);
    Paint(parent);
    // While disabled, variant 1 fills flatly: an inner pixel is exactly the dark static colour.
    EXPECT_EQ(Pixel(c->m_hWnd, 4, 4), c->Color(COOLCOLOR_STATIC_DARK)) << "disabled: flat fills";
    EXPECT_GT(CountColour(c->m_hWnd, Client(c), c->Color(COOLCOLOR_STATIC)), 10);
    c->EnableWindow(TRUE);
    c->ShowDropDown(TRUE);
    Pump();
    HWND list = nullptr;
    // Scans the top-level windows for a visible ComboLBox, taking the last match in z-order, as
    // the dropped list.
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        TCHAR name[32] = {};
        ::GetClassName(w, name, 32);
        if (CString(name) == _T("ComboLBox") && ::IsWindowVisible(w)) list = w;
    }
    ASSERT_NE(list, nullptr);
    RECT lr;
    ::GetClientRect(list, &lr);
    // The bottom of the list is the dark static colour and the unselected rows the bright one; a
    // list brush must exist once the list is shown.
    EXPECT_EQ(Pixel(list, lr.right / 2, lr.bottom - 2), c->Color(COOLCOLOR_STATIC_DARK));
    EXPECT_GT(CountColour(list, lr, c->Color(COOLCOLOR_STATIC_BRIGHT)), 10) << "the unselected items";
    EXPECT_NE(c->m_pListBrush, nullptr);
    c->ShowDropDown(FALSE);
    Pump();
}

TEST_F(ComboTest, OneHoverTextPerVisitOnAWindowTimer) {
    CCoolComboBox* c = Make(10, 10, 1);
    Paint(parent);
    MoveInto(c->m_hWnd);
    const POINT p = ScreenPoint(c->m_hWnd, 3, 3);
    pf::user::InjectMouseMove(p.x, p.y);
    // 250 ms lets the hover timer fire. Exactly one status text must reach the main window,
    // carrying the control id 300.
    RunFor(250);
    EXPECT_EQ(c->m_nHoverTimer, UINT_PTR(COOL_COMBO_HOVER_TIMER));
    using Texts = std::vector<std::pair<WPARAM, LPARAM>>;
    EXPECT_EQ(main.texts, (Texts{{300, 0}}));
    MoveAway();
    // Leaving sends a single clearing text {0, 0} and resets the timer id to 0. The further 300 ms
    // proves no second text follows in the same visit.
    RunFor(100);
    EXPECT_EQ(main.texts, (Texts{{300, 0}, {0, 0}}));
    EXPECT_EQ(c->m_nHoverTimer, 0u);
    RunFor(300);
    EXPECT_EQ(main.texts.size(), 2u);
}

TEST_F(ComboTest, LooksAreKeptUntilTheSkinOrTheStyleChanges) {
    CCoolComboBox* c = Make(10, 10, 2);
    Paint(parent);
    // rebuilt returns how many bitmaps a change plus a forced repaint created. 0 means the cached
    // looks were reused.
    auto created = [] { return pf::gdi::Counts(pf::gdi::ObjectKind::Bitmap).created; };
    auto rebuilt = [&](const std::function<void()>& change) {
        const ULONG before = created();
        change();
        c->Invalidate();
        Paint(parent);
        return created() - before;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        ULONG bitmaps;
    } steps[] = {
        {"nothing", [] {}, 0},
        {"variant", [&] { c->SetVariant(1); }, 3},
        {"same variant", [&] { c->SetVariant(1); }, 0},
        {"style", [&] { c->ModifyStyle(0, WS_TABSTOP); }, 3},
        {"colour", [&] { c->SendMessage(WM_COOL_SETCOLOR, COOLCOLOR_STATIC, RGB(9, 9, 9)); }, 3},
        {"null pointer", [&] { EXPECT_EQ(c->SendMessage(WM_COOL_GETSTYLE, 0, 0), 0); }, 0},
    };
    // Steps share one control and run in order, so "same variant" relies on the previous step
    // having already set variant 1. A changed variant, style or colour each rebuilds 3 bitmaps.
    // WM_COOL_GETSTYLE with a null pointer answers 0 and rebuilds nothing.
    for (const Step& s : steps) EXPECT_EQ(rebuilt(s.change), s.bitmaps) << s.what;
    CoolAnchorInfo anchor{};
    EXPECT_EQ(c->SendMessage(WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&anchor)), 1);
    // The layout reports the left edge that Make was given, x = 10.
    EXPECT_EQ(anchor.nLeft, 10);
}

}  // namespace
