// The trackbar by injected mouse and keys: drags and page clicks with their scroll codes, the tic
// queries, the channel rectangle of a vertical trackbar, and ranges at their limits.
#include <climits>

#include "comctl_fixture.h"
#include "trackbar_geometry.h"

using namespace comctltest;

namespace {

// One WM_HSCROLL or WM_VSCROLL as the parent received it: the message, the scroll code from the
// low word, and the position from the high word.
struct Scroll {
    UINT msg;
    UINT code;
    int pos;
};

// Adds trackbar helpers to ComctlTest: building the control, collecting its scroll messages,
// querying its rectangles, and clearing both message logs before an action.
class TrackbarTest : public ComctlTest {
protected:
    // Makes a trackbar of the given size at (10, 10).
    HWND Trackbar(DWORD style, int w, int h) { return Control(TRACKBAR_CLASSW, style, 10, 10, w, h); }

    // Scroll messages in the order the spy logged them, keeping only those whose lParam is this
    // trackbar's handle.
    std::vector<Scroll> Scrolls(HWND tb) {
        std::vector<Scroll> out;
        for (const Seen& s : TheSpy().log)
            if ((s.msg == WM_HSCROLL || s.msg == WM_VSCROLL) && s.lParam == reinterpret_cast<LPARAM>(tb))
                out.push_back({s.msg, LOWORD(s.wParam), SHORT(HIWORD(s.wParam))});
        return out;
    }
    // Sends a message that fills a RECT through lParam and ignores the answer; if nothing is
    // filled, the rectangle stays zero.
    static RECT Rect(HWND tb, UINT msg) {
        RECT r{};
        SendMessageW(tb, msg, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // Empties both logs so that only the messages caused by the next action are counted.
    void Clear() {
        TheSpy().Clear();
        notes.clear();
    }
};

// A trackbar orientation: its style, the scroll message its parent receives, and a window size
// that is long along the axis of travel.
struct Orientation {
    DWORD style;
    UINT scrollMsg;
    int w, h;
};
const Orientation kOrientations[] = {{0, WM_HSCROLL, 200, 30}, {TBS_VERT, WM_VSCROLL, 30, 200}};

TEST_F(TrackbarTest, DraggingTheThumbTracksThenReportsThePositionAndReleasesTheCapture) {
    for (const Orientation& o : kOrientations) {
        HWND tb = Trackbar(o.style, o.w, o.h);
        // The grab point is the thumb's centre as first created; the target is found with the
        // position at 50 and no redraw, then the position goes back to 0.
        const RECT thumb = Rect(tb, TBM_GETTHUMBRECT);
        // Where the thumb's centre is when the position is 50: the grab point goes there.
        SendMessageW(tb, TBM_SETPOS, FALSE, 50);
        const POINT target = Centre(Rect(tb, TBM_GETTHUMBRECT));
        SendMessageW(tb, TBM_SETPOS, FALSE, 0);
        Clear();

        // Pressing on the thumb captures the mouse. The single move reports TB_THUMBTRACK at 50,
        // and the release reports TB_THUMBPOSITION at 50, then TB_ENDTRACK, and sends the parent
        // one NM_RELEASEDCAPTURE.
        Press(tb, Centre(thumb));
        EXPECT_EQ(GetCapture(), tb);
        MoveTo(tb, target);
        Release();

        EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 50);
        EXPECT_EQ(GetCapture(), nullptr);
        const auto got = Scrolls(tb);
        ASSERT_EQ(got.size(), 3u);
        for (const Scroll& s : got) EXPECT_EQ(s.msg, o.scrollMsg);
        EXPECT_EQ(got[0].code, UINT(TB_THUMBTRACK));
        EXPECT_EQ(got[0].pos, 50);
        EXPECT_EQ(got[1].code, UINT(TB_THUMBPOSITION));
        EXPECT_EQ(got[1].pos, 50);
        EXPECT_EQ(got[2].code, UINT(TB_ENDTRACK));
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].code, UINT(NM_RELEASEDCAPTURE));
        EXPECT_EQ(notes[0].from, tb);
        DestroyWindow(tb);
    }
}

TEST_F(TrackbarTest, ClicksBesideTheThumbPageAndRepeatWhileHeldUntilTheThumbReachesThePointer) {
    for (const Orientation& o : kOrientations) {
        HWND tb = Trackbar(o.style, o.w, o.h);
        // Both orientations report the channel horizontally (see the channel test), so left and
        // right run along the axis of travel and top and bottom across it; at() swaps the two for
        // a vertical trackbar.
        const RECT channel = Rect(tb, TBM_GETCHANNELRECT);  // horizontal orientation for both
        const int across = (channel.top + channel.bottom) / 2;
        auto at = [&](int along) { return o.style & TBS_VERT ? POINT{across, along} : POINT{along, across}; };
        Clear();

        // The thumb is at 0, so a point near the far end lies past it; one page takes the position
        // to 20.
        Click(tb, at(channel.right - 2));  // past the thumb: one page down
        EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 20);
        Click(tb, at(channel.left + 1));  // before it: one page up
        EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 0);
        auto got = Scrolls(tb);
        // Each click gives one page code followed by TB_ENDTRACK.
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[0].code, UINT(TB_PAGEDOWN));
        EXPECT_EQ(got[1].code, UINT(TB_ENDTRACK));
        EXPECT_EQ(got[2].code, UINT(TB_PAGEUP));
        EXPECT_EQ(got[3].code, UINT(TB_ENDTRACK));
        EXPECT_EQ(got[0].msg, o.scrollMsg);

        // Held near the end, the pages repeat on the clock until the thumb lies under the pointer.
        Clear();
        // While the button is held, a timer repeats the page: 20, 40, 60, 80, 100, which makes
        // five TB_PAGEDOWN. Then the thumb is under the pointer and the repeats stop; the release
        // adds TB_ENDTRACK.
        Press(tb, at(channel.right - 2));
        RunFor(3000);
        EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 100);
        Release();
        got = Scrolls(tb);
        ASSERT_EQ(got.size(), 6u);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i].code, UINT(TB_PAGEDOWN));
        EXPECT_EQ(got[5].code, UINT(TB_ENDTRACK));
        DestroyWindow(tb);
    }
}

TEST_F(TrackbarTest, KeysStepByLinesAndPagesToTheEnds) {
    HWND tb = Trackbar(0, 200, 30);
    // Starts in mid range with a line size of 3, so a line step moves by 3 and a page by 20.
    SendMessageW(tb, TBM_SETPOS, FALSE, 50);
    SendMessageW(tb, TBM_SETLINESIZE, 0, 3);
    struct Case {
        UINT vk;
        UINT code;
        LONG pos;
    } cases[] = {{VK_RIGHT, TB_LINEDOWN, 53}, {VK_LEFT, TB_LINEUP, 50},   {VK_DOWN, TB_LINEDOWN, 53},
                 {VK_UP, TB_LINEUP, 50},      {VK_NEXT, TB_PAGEDOWN, 70}, {VK_PRIOR, TB_PAGEUP, 50},
                 {VK_END, TB_BOTTOM, 100},    {VK_NEXT, TB_PAGEDOWN, 100}, {VK_HOME, TB_TOP, 0}};
    for (const Case& c : cases) {
        Clear();
        Key(tb, c.vk);
        EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), c.pos) << c.vk;
        const auto got = Scrolls(tb);
        // Even a key that cannot move the position, like Next at 100, sends its code and
        // TB_ENDTRACK.
        ASSERT_EQ(got.size(), 2u) << c.vk;
        EXPECT_EQ(got[0].code, c.code) << c.vk;
        EXPECT_EQ(got[1].code, UINT(TB_ENDTRACK)) << c.vk;
    }
}

TEST_F(TrackbarTest, TicQueriesGiveTheInteriorTicsAscendingAtTheThumbCentres) {
    // Each case sets a range, a frequency and manual tics. numTics counts the interior tics plus
    // the two end tics: 0..10 every 1 gives 9 + 2 = 11, and 0..99 every 25 gives 25, 50, 75 + 2 =
    // 5.
    struct Case {
        DWORD style;
        LONG min, max, freq;
        std::vector<LONG> added;  // TBM_SETTIC
        std::vector<LONG> interior;
        LRESULT numTics;
    } cases[] = {
        {TBS_AUTOTICKS, 0, 10, 1, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 11},
        {TBS_AUTOTICKS, 0, 99, 25, {}, {25, 50, 75}, 5},
        {TBS_AUTOTICKS | TBS_VERT, -10, 10, 5, {}, {-5, 0, 5}, 5},
        {0, 0, 100, 1, {70, 20, 40}, {20, 40, 70}, 5},
        {0, 0, 100, 1, {}, {}, 2},
        {TBS_AUTOTICKS | TBS_NOTICKS, 0, 10, 5, {}, {5}, 0},
    };
    for (const Case& c : cases) {
        HWND tb = Trackbar(c.style, c.style & TBS_VERT ? 30 : 200, c.style & TBS_VERT ? 200 : 30);
        SendMessageW(tb, TBM_SETRANGEMIN, FALSE, c.min);
        SendMessageW(tb, TBM_SETRANGEMAX, FALSE, c.max);
        SendMessageW(tb, TBM_SETTICFREQ, c.freq, 0);
        for (LONG t : c.added) EXPECT_TRUE(SendMessageW(tb, TBM_SETTIC, 0, t));
        // A tic past the maximum is refused.
        EXPECT_FALSE(SendMessageW(tb, TBM_SETTIC, 0, c.max + 1));
        EXPECT_EQ(SendMessageW(tb, TBM_GETNUMTICS, 0, 0), c.numTics);
        // A pointer to the interior tics only, which is null when there are none.
        const auto* tics = reinterpret_cast<const DWORD*>(SendMessageW(tb, TBM_GETPTICS, 0, 0));
        ASSERT_EQ(tics != nullptr, !c.interior.empty());
        for (size_t i = 0; i < c.interior.size(); ++i) {
            EXPECT_EQ(LONG(tics[i]), c.interior[i]);
            EXPECT_EQ(SendMessageW(tb, TBM_GETTIC, i, 0), c.interior[i]);
            // A tic lies where the thumb's centre is at its value.
            SendMessageW(tb, TBM_SETPOS, FALSE, c.interior[i]);
            const RECT thumb = Rect(tb, TBM_GETTHUMBRECT);
            // Along the axis of travel: x for a horizontal trackbar, y for a vertical one. The
            // tic's pixel position must lie within 1 of the thumb's centre at the tic's value.
            const int centre = c.style & TBS_VERT ? (thumb.top + thumb.bottom) / 2 : (thumb.left + thumb.right) / 2;
            EXPECT_NEAR(SendMessageW(tb, TBM_GETTICPOS, i, 0), centre, 1);
        }
        // An index one past the last interior tic gives -1 from both queries.
        EXPECT_EQ(SendMessageW(tb, TBM_GETTIC, c.interior.size(), 0), -1);
        EXPECT_EQ(SendMessageW(tb, TBM_GETTICPOS, c.interior.size(), 0), -1);
        // Clearing removes the interior tics and leaves the two end tics, or none when TBS_NOTICKS
        // is set.
        SendMessageW(tb, TBM_CLEARTICS, FALSE, 0);
        EXPECT_EQ(SendMessageW(tb, TBM_GETNUMTICS, 0, 0), c.style & TBS_NOTICKS ? 0 : 2);
        DestroyWindow(tb);
    }
}

TEST_F(TrackbarTest, AVerticalChannelIsReportedInHorizontalOrientation) {
    struct Case {
        DWORD style;  // tic placement, applied to both orientations
    } cases[] = {{0}, {TBS_TOP}, {TBS_BOTH}, {TBS_NOTICKS}, {TBS_ENABLESELRANGE}};
    for (const Case& c : cases) {
        HWND horizontal = Trackbar(c.style, 200, 40);
        HWND vertical = Trackbar(c.style | TBS_VERT, 40, 200);
        const RECT h = Rect(horizontal, TBM_GETCHANNELRECT);
        const RECT v = Rect(vertical, TBM_GETCHANNELRECT);
        // The same rectangle: for the vertical one left/right hold its vertical extent.
        EXPECT_EQ(v.left, h.left) << c.style;
        EXPECT_EQ(v.right, h.right) << c.style;
        EXPECT_EQ(v.top, h.top) << c.style;
        EXPECT_EQ(v.bottom, h.bottom) << c.style;
        // The channel is inset by the same amount at both ends, so with a length of 200 it ends at
        // 200 - kChannelInset.
        EXPECT_EQ(h.left, pf::comctl::kChannelInset);
        EXPECT_EQ(h.right, 200 - pf::comctl::kChannelInset);
        // The thumb rectangle is not swapped: a vertical thumb is wider than it is tall.
        const RECT vt = Rect(vertical, TBM_GETTHUMBRECT);
        // The thumb's top lies at or past the channel's start along the axis of travel, which for
        // the vertical trackbar is held in v.left.
        EXPECT_GT(vt.right - vt.left, vt.bottom - vt.top) << c.style;
        EXPECT_GE(vt.top, v.left);
        DestroyWindow(horizontal);
        DestroyWindow(vertical);
    }
}

TEST_F(TrackbarTest, RangesAtTheLimitsKeepPositionsInRangeAndTheEndTics) {
    struct Case {
        LONG min, max;
        LONG asked, pos;
    } cases[] = {{0, 0, 5, 0}, {0, 0, -5, 0}, {INT_MIN, INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, INT_MAX, INT_MIN, INT_MIN}};
    for (const Case& c : cases) {
        HWND tb = Trackbar(TBS_AUTOTICKS, 200, 30);
        SendMessageW(tb, TBM_SETRANGEMIN, FALSE, c.min);
        SendMessageW(tb, TBM_SETRANGEMAX, TRUE, c.max);
        SendMessageW(tb, TBM_SETPOS, TRUE, c.asked);
        EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), c.pos);
        // With the default frequency the only tics counted are the two end tics.
        EXPECT_EQ(SendMessageW(tb, TBM_GETNUMTICS, 0, 0), 2);
        const RECT thumb = Rect(tb, TBM_GETTHUMBRECT);
        const RECT channel = Rect(tb, TBM_GETCHANNELRECT);
        // Even at the extreme values the thumb stays inside the channel.
        EXPECT_GE(thumb.left, channel.left);
        EXPECT_LE(thumb.right, channel.right);
        // Keys and page clicks stay in range; the end keys reach the ends.
        Key(tb, VK_NEXT);
        Key(tb, VK_NEXT);
        EXPECT_LE(SendMessageW(tb, TBM_GETPOS, 0, 0), c.max);
        Key(tb, VK_END);
        EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), c.max);
        // A click near the channel's start pages toward the minimum; after Up and Home the
        // position is the minimum.
        Click(tb, {channel.left + 1, (channel.top + channel.bottom) / 2});
        Key(tb, VK_UP);
        Key(tb, VK_HOME);
        EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), c.min);
        // Paints at the extreme values.
        UpdateWindow(tb);
        DestroyWindow(tb);
    }
}

TEST_F(TrackbarTest, TheSelectionIsKeptAndShownOnlyWhileTheStyleAsksForIt) {
    HWND tb = Trackbar(0, 200, 40);
    // The start is in the low word and the end in the high word. Both are kept although the
    // trackbar lacks TBS_ENABLESELRANGE.
    SendMessageW(tb, TBM_SETSEL, FALSE, MAKELPARAM(20, 60));
    EXPECT_EQ(SendMessageW(tb, TBM_GETSELSTART, 0, 0), 20);
    EXPECT_EQ(SendMessageW(tb, TBM_GETSELEND, 0, 0), 60);
    // Repaints, then reads the pixel 60 to the right of the thumb, halfway across the channel.
    auto selPixel = [&] {
        UpdateWindow(tb);
        const RECT channel = Rect(tb, TBM_GETCHANNELRECT);
        const RECT thumb = Rect(tb, TBM_GETTHUMBRECT);
        return pf::user::WindowPixel(tb, thumb.right + 60, (channel.top + channel.bottom) / 2);
    };
    EXPECT_NE(selPixel(), GetSysColor(COLOR_HIGHLIGHT));
    // The style is added to the existing window; invalidating it makes the next paint use the new
    // style.
    SetWindowLongPtrW(tb, GWL_STYLE, GetWindowLongPtrW(tb, GWL_STYLE) | TBS_ENABLESELRANGE);
    InvalidateRect(tb, nullptr, TRUE);
    EXPECT_EQ(selPixel(), GetSysColor(COLOR_HIGHLIGHT));
    // Clearing sets the end to 0, and the channel's inside shows again at the sampled point.
    SendMessageW(tb, TBM_CLEARSEL, TRUE, 0);
    EXPECT_EQ(SendMessageW(tb, TBM_GETSELEND, 0, 0), 0);
    EXPECT_EQ(selPixel(), GetSysColor(COLOR_WINDOW));  // the wide channel's empty inside
}

}  // namespace
