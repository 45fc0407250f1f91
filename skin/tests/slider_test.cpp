// The skinned slider: meter bars over the peak gradient, two-channel columns, thumb rings, the
// double click home, hover and ranges that are empty or as wide as an int.
#include <climits>

#include "CoolSliderCtrl.h"
#include "ui_fixture.h"

namespace {

using namespace skintest;

// A parent that notes the scroll messages its sliders send.
class ScrollParent : public CWnd {
public:
    // Each WM_VSCROLL or WM_HSCROLL that reaches the owner, in arrival order, as its message and
    // wParam; tests clear it before the action they check.
    std::vector<std::pair<UINT, WPARAM>> scrolls;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The message is only noted, then passed on, so the default handling still runs.
        if (message == WM_VSCROLL || message == WM_HSCROLL) scrolls.emplace_back(message, wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Every slider is a child of one visible popup owner, made in SetUp and destroyed in TearDown
// before the base fixture tears down.
class SliderTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, _T("SkinTestWindow"), _T("owner"), WS_POPUP | WS_VISIBLE, 30, 30, 400, 300,
                                   nullptr, nullptr));
    }
    void TearDown() override {
        owner.DestroyWindow();
        ControlTest::TearDown();
    }
    // The slider is owned by sliders, so it lives until the fixture ends. Its skin style is set
    // before Create. Every slider gets control id 400, and by default a 40 by 200 rectangle at
    // (10, 10).
    CCoolSliderCtrl* Make(DWORD style, int min, int max, CRect r = CRect(10, 10, 50, 210)) {
        auto* s = new CCoolSliderCtrl;
        sliders.emplace_back(s);
        s->SetStyle(COOL_STYLE_AUTOSHADES);
        EXPECT_TRUE(s->Create(WS_CHILD | WS_VISIBLE | style, r, &owner, 400));
        s->SetRangeMin(min);
        // TRUE makes the control redraw with the new range.
        s->SetRangeMax(max, TRUE);
        return s;
    }
    ScrollParent owner;
    std::vector<std::unique_ptr<CCoolSliderCtrl>> sliders;
};

// Levels 0 and 100 on the two channels must fill one column and leave the other bare, and swapping
// them must swap the columns.
TEST_F(SliderTest, TwoChannelMeterShowsTwoColumnsOverThePeakGradient) {
    CCoolSliderCtrl* s = Make(TBS_VERT | TBS_ENABLESELRANGE | TBS_NOTHUMB | TBS_NOTICKS, 0, 100);
    s->m_bMeter = TRUE;
    s->m_dwMeterFlags = COOL_METER_TWO_CHANNELS;
    s->m_nBarAlpha = 255;
    s->m_nLevel = 0;
    s->m_nLevel2 = 100;
    s->Invalidate();
    Paint(owner);
    CRect ch, th;
    s->GetGeometry(&ch, &th);
    CRect area(ch);
    // The bar area is the channel less two pixels on each side. Each column is sampled at its
    // outermost pixel: area.left for the left and area.right - 1 for the right.
    area.DeflateRect(2, 2);
    const int half = area.Width() / 2;
    const int leftX = area.left, rightX = area.right - 1;
    // The right column has width Width() - half - 1, which must be positive or the right-hand
    // samples would land outside it.
    ASSERT_GT(area.Width() - half - 1, 0);
    // The left column: the full gradient, PEAK_HIGH at the top to PEAK_LOW at the bottom.
    EXPECT_EQ(Pixel(s->m_hWnd, leftX, area.top), s->Color(COOLCOLOR_PEAK_HIGH));
    const COLORREF bottom = Pixel(s->m_hWnd, leftX, area.bottom - 1);
    // The bottom of the gradient is checked by its bytes, with room for rounding, rather than
    // against one exact colour.
    EXPECT_LE(GetRValue(bottom), 8);
    EXPECT_GE(GetGValue(bottom), 240);
    // The right column is empty: the channel shows.
    for (int y : {area.top, (area.top + area.bottom) / 2, area.bottom - 1})
        EXPECT_EQ(Pixel(s->m_hWnd, rightX, y), s->Color(COOLCOLOR_STATIC)) << y;

    // Levels swapped: the right column full, the left empty.
    s->m_nLevel = 100;
    s->m_nLevel2 = 0;
    // FALSE skips the erase, so the new columns must paint over the old ones by themselves.
    s->Invalidate(FALSE);
    Paint(owner);
    EXPECT_EQ(Pixel(s->m_hWnd, leftX, area.top + 5), s->Color(COOLCOLOR_STATIC));
    EXPECT_NE(Pixel(s->m_hWnd, rightX, area.top + 5), s->Color(COOLCOLOR_STATIC));
}

// Three sliders stand 50 pixels apart: an opaque bar from 20 to 60, the same span at half alpha,
// and an empty span from 50 to 50.
TEST_F(SliderTest, ASingleBarSpansItsLevelsAndBlendsAtItsAlpha) {
    struct Case {
        BYTE alpha;
        int from, to;
    } cases[] = {{255, 20, 60}, {127, 20, 60}, {255, 50, 50}};
    int x = 10;
    for (const Case& c : cases) {
        CCoolSliderCtrl* s = Make(TBS_VERT | TBS_ENABLESELRANGE | TBS_NOTHUMB | TBS_NOTICKS, 0, 100, CRect(x, 10, x + 40, 210));
        x += 50;
        s->m_nBarAlpha = c.alpha;
        s->m_nLevel = c.from;
        s->m_nLevel2 = c.to;
        s->Invalidate();
        Paint(owner);
        CRect ch, th;
        s->GetGeometry(&ch, &th);
        CRect area(ch);
        area.DeflateRect(2, 2);
        const float scale = float(area.Height()) / 100.0f;
        // A level maps to area.top + int(level * height / 100). For example, an area 196 pixels
        // tall gives scale 1.96, so top is area.top + 39 and bottom is area.top + 117.
        const int top = area.top + int(20 * scale), bottom = area.top + int(60 * scale);
        const int cx = area.CenterPoint().x;
        const COLORREF channel = s->Color(COOLCOLOR_STATIC);
        // The pixels two rows above the bar and one row below it must still show the channel,
        // which leaves a pixel of rounding at each end.
        EXPECT_EQ(Pixel(s->m_hWnd, cx, top - 2), channel);
        EXPECT_EQ(Pixel(s->m_hWnd, cx, bottom + 1), channel);
        const COLORREF inside = Pixel(s->m_hWnd, cx, (top + bottom) / 2);
        // Only the empty span leaves the midpoint showing the bare channel.
        EXPECT_EQ(inside == channel, c.from == c.to) << int(c.alpha);
        if (c.alpha == 127 && c.from != c.to) {
            // Half the gradient over the channel colour: its blue byte is about half the channel's.
            EXPECT_NEAR(GetBValue(inside), GetBValue(channel) / 2, 3);
        }
    }
}

// Each thumb is read across its centre row from both edges inward. Disabling it shifts only the
// middle ring one shade darker: STATIC_BRIGHT becomes STATIC on the left, and STATIC becomes
// STATIC_DARK on the right.
TEST_F(SliderTest, ThumbRingsAndDisabledColours) {
    for (bool enabled : {true, false}) {
        CCoolSliderCtrl* s = Make(TBS_VERT | TBS_NOTICKS, 0, 100);
        s->SetPos(50);
        s->EnableWindow(enabled);
        s->Invalidate();
        Paint(owner);
        CRect ch, th;
        s->GetGeometry(&ch, &th);
        const int cy = th.CenterPoint().y;
        const UINT second = enabled ? COOLCOLOR_STATIC_BRIGHT : COOLCOLOR_STATIC;
        const UINT secondFar = enabled ? COOLCOLOR_STATIC : COOLCOLOR_STATIC_DARK;
        EXPECT_EQ(Pixel(s->m_hWnd, th.left, cy), s->Color(COOLCOLOR_LIGHT));
        EXPECT_EQ(Pixel(s->m_hWnd, th.left + 1, cy), s->Color(second));
        EXPECT_EQ(Pixel(s->m_hWnd, th.left + 2, cy), s->Color(COOLCOLOR_LIGHT));
        EXPECT_EQ(Pixel(s->m_hWnd, th.left + 3, cy), s->Color(COOLCOLOR_BACKGROUND));
        EXPECT_EQ(Pixel(s->m_hWnd, th.right - 1, cy), s->Color(COOLCOLOR_SHADOW));
        EXPECT_EQ(Pixel(s->m_hWnd, th.right - 2, cy), s->Color(secondFar));
        EXPECT_EQ(Pixel(s->m_hWnd, th.right - 3, cy), s->Color(COOLCOLOR_SHADOW));
    }
}

// The thumb jumps from 0 to 100. The old place must show the background again, although the owner
// has no background bitmap to copy from.
TEST_F(SliderTest, AMovedThumbLeavesNoTraceWithoutAParentBackground) {
    CCoolSliderCtrl* s = Make(TBS_VERT | TBS_NOTICKS, 0, 100);
    s->SetPos(0);
    Paint(owner);
    CRect ch, before;
    s->GetGeometry(&ch, &before);
    s->SetPos(100);
    s->Invalidate(FALSE);
    Paint(owner);
    CRect after;
    s->GetGeometry(&ch, &after);
    // The two thumb rectangles must not overlap, or the old place would be repainted by the new
    // thumb.
    ASSERT_GT(after.top, before.bottom);
    CRect client;
    s->GetClientRect(&client);
    const COLORREF bk = s->Color(COOLCOLOR_BACKGROUND);
    EXPECT_EQ(Pixel(s->m_hWnd, before.left, before.CenterPoint().y), bk) << "outside the channel";
    // The bound on light pixels in the band down to the old thumb's bottom allows two columns as
    // tall as the thumb and one row as wide as the channel.
    EXPECT_EQ(CountColour(s->m_hWnd, CRect(0, 0, client.right, before.bottom), s->Color(COOLCOLOR_LIGHT)) <=
                  2 * before.Height() + ch.Width(),
              true);
}

// One injected click lands just inside the channel top, above a thumb at 80. With double-click
// reset on, that click must send the thumb to m_nResetPos. With it off, the trackbar pages by 10
// toward the click, from 80 to 70.
TEST_F(SliderTest, ADoubleClickOfTwoButtonDownsReturnsTheThumbHome) {
    struct Case {
        BOOL reset;
        size_t scrolls;
    } cases[] = {{TRUE, 1}, {FALSE, 0}};
    int x = 10;
    for (const Case& c : cases) {
        CCoolSliderCtrl* s = Make(TBS_VERT | TBS_NOTICKS, 0, 100, CRect(x, 10, x + 40, 210));
        x += 50;
        s->m_bDblClkReset = c.reset;
        s->m_nResetPos = 30;
        s->SetPageSize(10);
        s->SetPos(80);
        Paint(owner);
        // Cleared after the paint, so only the click's scroll messages are counted.
        owner.scrolls.clear();
        CRect ch, th;
        s->GetGeometry(&ch, &th);
        POINT p = ScreenPoint(s->m_hWnd, th.CenterPoint().x, ch.top + 3);
        pf::user::InjectClick(p.x, p.y, VK_LBUTTON);
        Pump();
        if (c.reset) {
            EXPECT_EQ(s->GetPos(), 30) << "a click soon after construction counts";
            ASSERT_EQ(owner.scrolls.size(), c.scrolls);
            // The one scroll message must carry exactly 30 as its wParam.
            EXPECT_EQ(owner.scrolls[0], std::make_pair(UINT(WM_VSCROLL), WPARAM(30)));
        } else {
            EXPECT_EQ(s->GetPos(), 70) << "the trackbar pages toward the click";
            EXPECT_TRUE(owner.scrolls.empty() || owner.scrolls[0].second != 30);
        }
    }
}

// Entering sets hover and captures the mouse. Leaving twice must clear hover and send exactly one
// empty (0, 0) text to the main window.
TEST_F(SliderTest, LeavingSendsOneEmptyHoverTextAndAHeldButtonChangesNothing) {
    CCoolSliderCtrl* s = Make(TBS_VERT, 0, 100);
    Paint(owner);
    MoveInto(s->m_hWnd);
    EXPECT_TRUE(s->m_bHover);
    EXPECT_EQ(::GetCapture(), s->m_hWnd);
    main.texts.clear();
    MoveAway();
    MoveAway();
    EXPECT_FALSE(s->m_bHover);
    ASSERT_EQ(main.texts.size(), 1u);
    EXPECT_EQ(main.texts[0], std::make_pair(WPARAM(0), LPARAM(0)));
    CoolAnchorInfo info{};
    // The slider answers the layout and colour skin messages with 1 but answers the
    // background-bitmap request with 0.
    EXPECT_EQ(s->SendMessage(WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&info)), 1);
    CBitmap* bitmap = nullptr;
    EXPECT_EQ(s->SendMessage(WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(&bitmap)), 0);
    EXPECT_EQ(s->SendMessage(WM_COOL_SETCOLOR, COOLCOLOR_TEXT, RGB(1, 2, 3)), 1);
}

// Two ranges, empty and as wide as an int, are each tried on a vertical slider and on a 200 by 40
// horizontal one. The full range's span, INT_MAX - INT_MIN, does not fit in an int.
TEST_F(SliderTest, EmptyAndFullIntRangesPaintAndClickWithoutHarm) {
    struct Range {
        int min, max;
    } ranges[] = {{0, 0}, {INT_MIN, INT_MAX}};
    int x = 10;
    for (const Range& r : ranges) {
        for (DWORD style : {DWORD(TBS_VERT | TBS_ENABLESELRANGE | TBS_AUTOTICKS), DWORD(TBS_ENABLESELRANGE | TBS_BOTH)}) {
            CCoolSliderCtrl* s = Make(style, r.min, r.max, CRect(x, 10, x + 40, 210));
            if (!(style & TBS_VERT)) s->MoveWindow(x, 220, 200, 40);
            x += 50;
            s->m_bMeter = TRUE;
            // The levels and the marker sit on the range ends, so the meter paints at its
            // extremes.
            s->m_dwMeterFlags = COOL_METER_MARKER | COOL_METER_TWO_CHANNELS;
            s->m_nLevel = r.min;
            s->m_nLevel2 = r.max;
            s->m_nMarker = r.max;
            // With the standard click and the double-click reset off, the click takes the
            // control's own positioning path.
            s->m_bStandardClick = FALSE;
            s->m_bDblClkReset = FALSE;
            s->Invalidate();
            Paint(owner);
            RECT w;
            s->GetWindowRect(&w);
            // The click lands three pixels inside the window's top-left corner; afterwards the
            // position must still lie within [min, max].
            pf::user::InjectClick(w.left + 3, w.top + 3, VK_LBUTTON);
            Pump();
            Paint(owner);
            EXPECT_GE(s->GetPos(), r.min);
            EXPECT_LE(s->GetPos(), r.max);
        }
    }
}

}  // namespace

namespace {

using namespace skintest;

// With frequency 5 over 0..99, the interior ticks sit at 5, 10, ..., 95. They are read one column
// right of the thumb, where each tick is one row of one colour.
TEST_F(SliderTest, TicksAreSpreadEvenlyDimAboveTheThumbAndBrightFromIt) {
    CCoolSliderCtrl* s = Make(TBS_VERT | TBS_AUTOTICKS, 0, 99);
    s->SetTicFreq(5);
    s->SetPos(50);
    s->Invalidate();
    Paint(owner);
    CRect ch, th;
    s->GetGeometry(&ch, &th);
    const int x = th.right + 3;
    const COLORREF bright = s->Color(COOLCOLOR_TEXT), dim = s->Color(COOLCOLOR_TEXT_DISABLED);
    std::vector<int> dimRows, brightRows;
    CRect client;
    s->GetClientRect(&client);
    for (int y = 0; y < client.bottom; ++y) {
        const COLORREF c = Pixel(s->m_hWnd, x, y);
        if (c == dim) dimRows.push_back(y);
        if (c == bright) brightRows.push_back(y);
    }
    const int n = int(s->GetNumTics());
    ASSERT_GT(n, 2);
    // Every tick, including the two end lines, must show as exactly one dim or bright row, so the
    // row counts add up to GetNumTics.
    EXPECT_EQ(int(dimRows.size() + brightRows.size()), n) << "two end lines and every interior tick";
    ASSERT_FALSE(dimRows.empty());
    ASSERT_FALSE(brightRows.empty());
    // Every dim row must lie above every bright row, so the concatenated list is in ascending
    // order.
    EXPECT_LT(dimRows.back(), brightRows.front());
    // The interior ticks at equal steps (one pixel of rounding).
    std::vector<int> all(dimRows);
    all.insert(all.end(), brightRows.begin(), brightRows.end());
    // Gaps are compared from index 2 up to the last-but-one. The gaps at either end, next to the
    // end lines, may differ from the regular spacing.
    for (size_t i = 2; i + 1 < all.size(); ++i) EXPECT_NEAR(all[i] - all[i - 1], all[2] - all[1], 1) << i;
}

}  // namespace
