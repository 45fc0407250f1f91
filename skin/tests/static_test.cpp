// The skinned static: looks by variant, type and state, tab-laid-out text, scrolling on the
// machine clock, the skin passed on to children, keyed bitmaps.
#include <functional>

#include "CoolStatic.h"
#include "ui_fixture.h"

namespace {

using namespace skintest;

// Statics are children of the fixture's parent unless another owner is given. All of them use
// control id 200, the id that hover texts report.
class StaticTest : public ControlTest {
protected:
    CCoolStatic* Make(LPCTSTR text, DWORD style, int x, int y, int cx, int cy, CWnd* owner = nullptr) {
        auto* s = new CCoolStatic;
        statics.emplace_back(s);
        EXPECT_TRUE(s->Create(text, WS_CHILD | WS_VISIBLE | style, CRect(x, y, x + cx, y + cy), owner ? owner : &parent, 200));
        return s;
    }
    std::vector<std::unique_ptr<CCoolStatic>> statics;
};

// The parent paints a solid RGB(0, 0, 120) bitmap, so a transparent look shows exactly that
// colour. Each case checks the frame pixel at (0, 0), the fill at (2, 2), and whether more than 10
// pixels are in the text colour.
TEST_F(StaticTest, LooksByVariantAndState) {
    CBitmap background;
    MakeBitmap(background, 500, 300, [](CDC& dc) { dc.FillSolidRect(0, 0, 500, 300, RGB(0, 0, 120)); });
    parent.background = &background;
    struct Case {
        UINT variant;
        bool enabled;
        COLORREF frame;  // at (0, 0); CLR_INVALID: the parent's background
        UINT fill;       // palette index at (2, 2); (UINT)-1: the parent's background
        UINT text;
    } cases[] = {
        {0, true, COOLCOLOR_LIGHT, COOLCOLOR_BACKGROUND, COOLCOLOR_TEXT},
        {0, false, COOLCOLOR_LIGHT, COOLCOLOR_BACKGROUND, COOLCOLOR_TEXT_DISABLED},
        {1, true, COOLCOLOR_LIGHT, COOLCOLOR_STATIC, COOLCOLOR_STATIC_BRIGHT},
        {1, false, COOLCOLOR_LIGHT, COOLCOLOR_STATIC_DARK, COOLCOLOR_STATIC},
        {2, true, UINT(-1), UINT(-1), COOLCOLOR_TEXT},
    };
    // Each static sits 30 pixels below the last, so none overlap.
    int y = 0;
    for (const Case& c : cases) {
        CCoolStatic* s = Make(_T("Label WWW"), SS_LEFT, 10, y, 150, 24);
        s->SetStyle(COOL_STYLE_AUTOSHADES);
        s->SetVariant(c.variant);
        s->EnableWindow(c.enabled);
        Paint(parent);
        const COLORREF parentBk = RGB(0, 0, 120);
        EXPECT_EQ(Pixel(s->m_hWnd, 0, 0), c.frame == UINT(-1) ? parentBk : s->Color(c.frame)) << c.variant;
        EXPECT_EQ(Pixel(s->m_hWnd, 2, 2), c.fill == UINT(-1) ? parentBk : s->Color(c.fill)) << c.variant;
        EXPECT_GT(CountColour(s->m_hWnd, CRect(0, 0, 150, 24), s->Color(c.text)), 10) << c.variant << c.enabled;
        y += 30;
    }
    // The bitmap is local to this test, so the parent's pointer is cleared before the bitmap is
    // destroyed.
    parent.background = nullptr;
}

// A new static starts at variant 1. Setting the same variant again keeps the cached background.
// Variant 3 is refused, and the image stays. Variant 0 clears the image.
TEST_F(StaticTest, VariantsAreCheckedAndAnUnchangedOneRebuildsNothing) {
    CCoolStatic* s = Make(_T("x"), SS_LEFT, 0, 0, 50, 20);
    EXPECT_EQ(s->GetVariant(), 1u);
    Paint(parent);
    CCoolBitmap* image = s->m_pBkImage;
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(s->SetVariant(1));
    EXPECT_EQ(s->m_pBkImage, image);
    EXPECT_FALSE(s->SetVariant(3));
    EXPECT_EQ(s->m_pBkImage, image);
    EXPECT_TRUE(s->SetVariant(0));
    EXPECT_EQ(s->m_pBkImage, nullptr);
}

// Right after SetWindowText, no pixel may show the stock static's face or text colour, and the
// window must stay visible. Text drawn after the next paint uses STATIC_BRIGHT, with the
// background image reused.
TEST_F(StaticTest, SetTextRepaintsFromTheCacheAndTheStockStaticNeverDraws) {
    CCoolStatic* s = Make(_T("Before"), SS_LEFT, 10, 10, 150, 24);
    s->SetStyle(COOL_STYLE_AUTOSHADES);
    Paint(parent);
    CCoolBitmap* image = s->m_pBkImage;
    const CRect all(0, 0, 150, 24);
    for (LPCTSTR text : {_T("After"), _T("Again and again")}) {
        s->SetWindowText(text);
        EXPECT_EQ(CountColour(s->m_hWnd, all, ::GetSysColor(COLOR_BTNFACE)), 0);
        EXPECT_EQ(CountColour(s->m_hWnd, all, ::GetSysColor(COLOR_WINDOWTEXT)), 0);
        EXPECT_TRUE(s->IsWindowVisible());
        Paint(parent);
        EXPECT_EQ(s->m_pBkImage, image) << "the background is kept";
        EXPECT_GT(CountColour(s->m_hWnd, all, s->Color(COOLCOLOR_STATIC_BRIGHT)), 10);
    }
    s->EnableWindow(FALSE);
    // Disabling must not let the stock grey text through either.
    EXPECT_EQ(CountColour(s->m_hWnd, all, ::GetSysColor(COLOR_GRAYTEXT)), 0);
    EXPECT_TRUE(s->IsWindowVisible());
}

// The right edge of the text pixels of `colour` on row band [top, bottom).
int RightmostText(HWND hwnd, const CRect& r, COLORREF colour) {
    // Stays -1 if no pixel in the band has the colour.
    int right = -1;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (Pixel(hwnd, x, y) == colour && x > right) right = x;
    return right;
}

// "a\tb" and "a b" are drawn in the same font. The tabbed "b" must end at the expanded column,
// well right of where the spaced one ends.
TEST_F(StaticTest, TabLaidOutTextKeepsItsColumns) {
    CCoolStatic* tabbed = Make(_T("a\tb"), SS_LEFT, 10, 10, 300, 24);
    CCoolStatic* spaced = Make(_T("a b"), SS_LEFT, 10, 40, 300, 24);
    for (CCoolStatic* s : {tabbed, spaced}) s->SetStyle(COOL_STYLE_AUTOSHADES);
    Paint(parent);
    const COLORREF text = tabbed->Color(COOLCOLOR_STATIC_BRIGHT);
    // Where "b" lands with tabs expanded, drawn the way the stock static draws it.
    CClientDC dc(tabbed);
    CRect measure(0, 0, 300, 24);
    // DT_CALCRECT only measures: measure.right becomes the expanded width of the text. The
    // returned height is not used.
    const int expanded = dc.DrawText(_T("a\tb"), -1, &measure, DT_EXPANDTABS | DT_CALCRECT | DT_SINGLELINE);
    (void)expanded;
    const int tabbedRight = RightmostText(tabbed->m_hWnd, CRect(0, 0, 300, 24), text);
    const int spacedRight = RightmostText(spaced->m_hWnd, CRect(0, 0, 300, 24), text);
    // The text starts 4 pixels in: "b" ends where the expanded text ends.
    EXPECT_GE(tabbedRight, measure.right) << "the tab reaches its column";
    // The static draws its text 4 pixels in from the left, so its right edge may reach
    // measure.right + 4.
    EXPECT_LE(tabbedRight, 4 + measure.right);
    EXPECT_GT(tabbedRight, spacedRight + 10);
}

// Only text wider than its box scrolls. The pointer's distance from the vertical centre sets the
// step, and leaving undoes everything.
TEST_F(StaticTest, TextThatDoesNotFitScrollsWhileThePointerRests) {
    CCoolStatic* s = Make(_T("one two three four five six seven eight nine ten eleven twelve"), SS_LEFT | SS_NOTIFY,
                          10, 10, 60, 30);
    CCoolStatic* fits = Make(_T("fits"), SS_LEFT | SS_NOTIFY, 10, 60, 100, 30);
    Paint(parent);
    EXPECT_TRUE(s->m_dwState & COOL_STATIC_SCROLLING);
    EXPECT_FALSE(fits->m_dwState & COOL_STATIC_SCROLLING);
    // Resting below the centre: the step is (y - centre) * 8 / height.
    const POINT p = ScreenPoint(s->m_hWnd, 30, 28);
    pf::user::InjectMouseMove(p.x, p.y);
    Pump();
    // The centre is 15 on a 30-pixel box, so the step is (28 - 15) * 8 / 30 = 104 / 30 = 3 by
    // integer division.
    EXPECT_EQ(s->m_nScrollStep, (28 - 15) * 8 / 30);
    RunFor(350);
    // 350 ms of machine time must give three timer steps.
    EXPECT_EQ(s->m_nScrollOffset, 3 * s->m_nScrollStep);
    using Texts = std::vector<std::pair<WPARAM, LPARAM>>;
    // Resting sends one hover text whose wParam is the control id 200.
    EXPECT_EQ(main.texts, (Texts{{200, 0}}));
    // Once the text has passed, it re-enters from below.
    bool reentered = false;
    // The check waits up to 60 ticks of 100 ms for the offset to wrap negative. Once wrapped, it
    // must not start more than the box height of 30 below.
    for (int tick = 0; tick < 60 && !reentered; ++tick) {
        RunFor(100);
        reentered = s->m_nScrollOffset < 0;
    }
    EXPECT_TRUE(reentered);
    EXPECT_GE(s->m_nScrollOffset, -30);
    MoveAway();
    // Leaving resets the offset, kills the timer, sends an empty text and releases the capture.
    EXPECT_EQ(s->m_nScrollOffset, 0);
    EXPECT_EQ(s->m_nScrollTimer, 0u);
    EXPECT_EQ(main.texts, (Texts{{200, 0}, {0, 0}}));
    EXPECT_EQ(::GetCapture(), nullptr);
}

// A plain black frame gets a single ring: SHADOW at top-left and LIGHT at bottom-right. Adding
// SS_PATHELLIPSIS gives a second ring one pixel in. A titled frame draws its text in both TEXT and
// TEXT_DISABLED.
TEST_F(StaticTest, FramesAndKeyedBitmaps) {
    CCoolStatic* plain = Make(_T(""), SS_BLACKFRAME, 10, 10, 60, 40);
    CCoolStatic* doubled = Make(_T(""), SS_BLACKFRAME | SS_PATHELLIPSIS, 80, 10, 60, 40);
    CCoolStatic* titled = Make(_T("Title"), SS_BLACKFRAME, 150, 10, 120, 40);
    CBitmap logo;
    // The logo's left half is black and its right half is RGB(250, 0, 0).
    MakeBitmap(logo, 20, 20, [](CDC& dc) {
        dc.FillSolidRect(0, 0, 20, 20, RGB(0, 0, 0));
        dc.FillSolidRect(10, 0, 10, 20, RGB(250, 0, 0));
    });
    CBitmap background;
    MakeBitmap(background, 500, 300, [](CDC& dc) { dc.FillSolidRect(0, 0, 500, 300, RGB(0, 0, 120)); });
    parent.background = &background;
    CCoolStatic* bitmap = Make(_T(""), SS_BITMAP, 10, 60, 20, 20);
    bitmap->SetBitmap(static_cast<HBITMAP>(logo.m_hObject));
    // Black is the key colour. With variant 2, keyed pixels show the parent's RGB(0, 0, 120)
    // instead.
    bitmap->m_crTransparent = RGB(0, 0, 0);
    bitmap->SetVariant(2);
    Paint(parent);
    EXPECT_EQ(Pixel(plain->m_hWnd, 0, 0), plain->Color(COOLCOLOR_SHADOW));
    EXPECT_EQ(Pixel(plain->m_hWnd, 59, 39), plain->Color(COOLCOLOR_LIGHT));
    EXPECT_NE(Pixel(plain->m_hWnd, 1, 1), plain->Color(COOLCOLOR_LIGHT));
    EXPECT_EQ(Pixel(doubled->m_hWnd, 1, 1), doubled->Color(COOLCOLOR_LIGHT));
    EXPECT_EQ(Pixel(doubled->m_hWnd, 58, 38), doubled->Color(COOLCOLOR_SHADOW));
    EXPECT_GT(CountColour(titled->m_hWnd, CRect(0, 0, 120, 40), titled->Color(COOLCOLOR_TEXT)), 5);
    EXPECT_GT(CountColour(titled->m_hWnd, CRect(0, 0, 120, 40), titled->Color(COOLCOLOR_TEXT_DISABLED)), 5);
    EXPECT_EQ(Pixel(bitmap->m_hWnd, 15, 5), RGB(250, 0, 0));
    EXPECT_EQ(Pixel(bitmap->m_hWnd, 5, 5), RGB(0, 0, 120)) << "black shows the parent's background";
    parent.background = nullptr;
}

// Setting a colour on the group passes the skin to each child spy, top of the z-order first. Each
// child gets its own light position, worked out from the group's light.
TEST_F(StaticTest, TheSkinReachesEveryChildInOrder) {
    CCoolStatic* group = Make(_T(""), SS_LEFT, 0, 0, 400, 200);
    HWND a = MakeSpy(group->m_hWnd, 0, 0, 100, 50);
    HWND b = MakeSpy(group->m_hWnd, 200, 100, 100, 50);
    POINT light{2, 2};
    group->SendMessage(WM_COOL_SETLIGHTPOS, 0, reinterpret_cast<LPARAM>(&light));
    SpyLog().clear();
    EXPECT_EQ(group->SendMessage(WM_COOL_SETCOLOR, COOLCOLOR_TEXT, RGB(1, 2, 3)), 1);
    // In z-order, the last one made on top: b, then a at (0, 0)-(100, 50) with the light (38, 20).
    ASSERT_EQ(::GetWindow(group->m_hWnd, GW_CHILD), b);
    std::vector<SkinMessage> expected =
        PropagationTo(b, {250 - (100 * 248) / 400 - 200, 125 - 100 - (50 * 123) / 200}, 0x09);
    auto second = PropagationTo(a, {38, 20}, 0x09);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(SpyLog(), expected);
    // A static without width sends no light (the mapping divides by it).
    CCoolStatic* empty = Make(_T(""), SS_LEFT, 0, 250, 0, 0);
    HWND c = MakeSpy(empty->m_hWnd, 0, 0, 10, 10);
    SpyLog().clear();
    empty->SendMessage(WM_COOL_SETSTYLE, 0, COOL_STYLE_REFLECTIONS);
    // The zero-size static still passes the style on to c, but as PropagationTo builds it with its
    // last argument false.
    EXPECT_EQ(SpyLog(), PropagationTo(c, {0, 0}, COOL_STYLE_REFLECTIONS, false));
    // Skin messages with bad arguments.
    EXPECT_EQ(group->SendMessage(WM_COOL_GETBKBITMAP, 0, 0), 0);
    EXPECT_EQ(group->SendMessage(WM_COOL_GETBKRECT, 0, 0), 0);
    EXPECT_EQ(group->SendMessage(WM_COOL_GETCOLOR, 12, 0), 0);
    COLORREF cr = 77;
    EXPECT_EQ(group->SendMessage(WM_COOL_GETCOLOR, 12, reinterpret_cast<LPARAM>(&cr)), 1);
    EXPECT_EQ(cr, 77u);
}

// Labels that are too narrow, zero-sized or 30000 pixels wide must paint. The narrow one falls
// back to scrolling, and the wide one still gets a composed image.
TEST_F(StaticTest, NarrowAndHugeLabelsPaintWithoutHarm) {
    CCoolStatic* narrow = Make(_T("wrapped text"), SS_LEFT, 0, 0, 6, 12);
    CCoolStatic* none = Make(_T("x"), SS_CENTER, 0, 30, 0, 0);
    CCoolStatic* huge = Make(_T("wide"), SS_RIGHT, 0, 60, 30000, 20);
    Paint(parent);
    EXPECT_TRUE(narrow->m_dwState & COOL_STATIC_SCROLLING) << "no room: one line, taller than the box";
    (void)none;
    EXPECT_NE(huge->m_pComposed, nullptr);
}

}  // namespace
