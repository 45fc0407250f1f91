// The stock scroll-bar control: the parent hears WM_VSCROLL/WM_HSCROLL with the SB_ code of each
// click (arrows, the track on either side of the thumb), held buttons repeating on the clock, and
// the thumb dragged with the capture; the bar's own position is the parent's to set.
#include "list_controls_fixture.h"

using namespace usertest;
using pf::user::InjectMouseButton;
using pf::user::InjectMouseMove;

namespace {

constexpr int kLength = 200, kThick = 16;

class ScrollBarTest : public ListControlTest {
protected:
    HWND MakeBar(DWORD style) {
        bool vertical = style & SBS_VERT;
        HWND bar = Control(u"ScrollBar", style, 20, 20, vertical ? kThick : kLength, vertical ? kLength : kThick);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
        SetScrollInfo(bar, SB_CTL, &si, TRUE);
        return bar;
    }
    // The codes and positions the parent heard from `bar`.
    static std::vector<std::pair<int, int>> Heard(HWND bar, UINT msg) {
        std::vector<std::pair<int, int>> out;
        for (const Seen& s : TheSpy().Of(msg))
            if (reinterpret_cast<HWND>(s.lParam) == bar) out.push_back({LOWORD(s.wParam), SHORT(HIWORD(s.wParam))});
        return out;
    }
    static POINT Along(HWND bar, bool vertical, int at) { return OnScreen(bar, vertical ? kThick / 2 : at, vertical ? at : kThick / 2); }
};

TEST_F(ScrollBarTest, ClicksOnTheArrowsAndTheTrackReportTheirCodes) {
    struct Case {
        const char* name;
        DWORD style;
        int at;  // along the bar
        int code;
    } cases[] = {
        {"up arrow", SBS_VERT, 5, SB_LINEUP},
        {"down arrow", SBS_VERT, kLength - 5, SB_LINEDOWN},
        {"track above the thumb", SBS_VERT, 30, SB_PAGEUP},
        {"track below the thumb", SBS_VERT, kLength - 30, SB_PAGEDOWN},
        {"left arrow", SBS_HORZ, 5, SB_LINELEFT},
        {"track right of the thumb", SBS_HORZ, kLength - 30, SB_PAGERIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND bar = MakeBar(c.style);
        bool vertical = c.style & SBS_VERT;
        TheSpy().Clear();
        POINT p = Along(bar, vertical, c.at);
        pf::user::InjectClick(p.x, p.y, VK_LBUTTON);
        Pump();
        EXPECT_EQ(Heard(bar, vertical ? WM_VSCROLL : WM_HSCROLL), (std::vector<std::pair<int, int>>{{c.code, 0}, {SB_ENDSCROLL, 0}}));
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
        EXPECT_EQ(GetCapture(), nullptr);
        DestroyWindow(bar);
    }
}

TEST_F(ScrollBarTest, AHeldArrowRepeatsOnTheClockUntilReleased) {
    HWND bar = MakeBar(SBS_VERT);
    POINT p = Along(bar, true, kLength - 5);
    InjectMouseMove(p.x, p.y);
    InjectMouseButton(VK_LBUTTON, true);
    Pump();
    Sleep(400);
    Pump();
    for (int i = 0; i < 3; ++i) {
        Sleep(100);
        Pump();
    }
    InjectMouseButton(VK_LBUTTON, false);
    Pump();
    auto heard = Heard(bar, WM_VSCROLL);
    ASSERT_EQ(heard.size(), 6u);  // the click, four repeats, the end
    EXPECT_EQ(heard.back().first, SB_ENDSCROLL);
    for (size_t i = 0; i + 1 < heard.size(); ++i) EXPECT_EQ(heard[i].first, SB_LINEDOWN);
    Sleep(500);
    Pump();
    EXPECT_EQ(Heard(bar, WM_VSCROLL).size(), heard.size());  // nothing after the release
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenSetsThePosition) {
    HWND bar = MakeBar(SBS_VERT);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    // The thumb of a 10-item page in 0..100 at 50: its middle is where the drag starts.
    int track = kLength - 2 * kThick;
    int thumb = std::max(GetSystemMetrics(SM_CYVTHUMB), track * 10 / 101);
    int start = kThick + (track - thumb) * 50 / 91 + thumb / 2;
    POINT p = Along(bar, true, start);
    InjectMouseMove(p.x, p.y);
    InjectMouseButton(VK_LBUTTON, true);
    Pump();
    EXPECT_EQ(GetCapture(), bar);
    p = Along(bar, true, start + 20);
    InjectMouseMove(p.x + 30, p.y);  // sideways off the bar too: the capture keeps it
    Pump();
    GetScrollInfo(bar, SB_CTL, &si);
    int tracked = si.nTrackPos;
    EXPECT_GT(tracked, 50);
    EXPECT_EQ(si.nPos, 50);
    p = Along(bar, true, kLength + 100);  // past the end: the last position
    InjectMouseMove(p.x, p.y);
    InjectMouseButton(VK_LBUTTON, false);
    Pump();
    auto heard = Heard(bar, WM_VSCROLL);
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0], std::make_pair(int(SB_THUMBTRACK), tracked));
    EXPECT_EQ(heard[1], std::make_pair(int(SB_THUMBTRACK), 91));
    EXPECT_EQ(heard[2], std::make_pair(int(SB_THUMBPOSITION), 91));
    EXPECT_EQ(heard[3].first, SB_ENDSCROLL);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
}

TEST_F(ScrollBarTest, TheBarKeepsItsRangeAsWindowsKeepsIt) {
    HWND bar = MakeBar(SBS_HORZ);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 500, TRUE), 50);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 91);  // max - page + 1
    EXPECT_EQ(SendMessageW(bar, SBM_SETRANGE, 10, 20), 91);
    int lo = 0, hi = 0;
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(10, 20));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 11);
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_LEFT));
    TheSpy().Clear();
    POINT p = Along(bar, false, 5);
    pf::user::InjectClick(p.x, p.y, VK_LBUTTON);
    Pump();
    EXPECT_TRUE(Heard(bar, WM_HSCROLL).empty());  // a disabled arrow says nothing
}

}  // namespace
