// A window's own scroll bars (WS_VSCROLL, WS_HSCROLL) in its non-client area: painted with
// arrows, track and thumb from the window's scroll state, and worked by the mouse as
// DefWindowProc works them: a button down on a bar runs a tracking loop that sends the window
// WM_VSCROLL/WM_HSCROLL (lParam 0) with the code of the part, repeating while an arrow or the
// track is held, and follows the thumb with SB_THUMBTRACK until SB_THUMBPOSITION.
#include "scrollbar_nonclient.h"

#include "control_support.h"
#include "scroll_geometry.h"

namespace pf::user {

namespace {

constexpr UINT_PTR kRepeatTimer = 0xFFF0;  // a timer id no program takes
constexpr UINT kFirstRepeatMs = 400, kRepeatMs = 100;

// The bar being tracked on this thread.
struct Tracking {
    HWND hwnd = nullptr;
    int bar = SB_VERT;
    ScrollPart part = ScrollPart::None;
    bool over = false;
    int trackPos = 0;
};
thread_local Tracking t_tracking;

// Lock held. The bar's rectangle in window coordinates.
RECT BarRectLocked(const Window* w, int bar) {
    RECT c = w->client;
    OffsetRect(&c, -w->rect.left, -w->rect.top);
    const int* m = Sys().metrics;
    if (bar == SB_VERT) return RECT{c.right, c.top, c.right + m[SM_CXVSCROLL], c.bottom};
    return RECT{c.left, c.bottom, c.right, c.bottom + m[SM_CYHSCROLL]};
}

bool ReadBar(HWND hwnd, int bar, RECT* rect, ScrollState* state, RECT* windowOnScreen) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w || !(w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return false;
    *rect = BarRectLocked(w, bar);
    *state = w->scroll[bar];
    if (windowOnScreen) *windowOnScreen = WindowRectOnScreenLocked(w);
    return true;
}

void PaintBar(HWND hwnd, HDC dc, int bar) {
    RECT r;
    ScrollState s;
    if (!ReadBar(hwnd, bar, &r, &s, nullptr)) return;
    const Tracking& t = t_tracking;
    const bool tracked = t.hwnd == hwnd && t.bar == bar;
    if (tracked && t.part == ScrollPart::Thumb) s.pos = t.trackPos;
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    ScrollGeometry g(r, bar == SB_VERT, s, enabled);
    PaintScrollBar(dc, g, tracked && t.over ? t.part : ScrollPart::None, GetSysColorBrush(COLOR_SCROLLBAR), enabled,
                   s.disabledArrows);
}

void RepaintBar(HWND hwnd, int bar) {
    if (HDC dc = GetWindowDC(hwnd)) {
        PaintBar(hwnd, dc, bar);
        ReleaseDC(hwnd, dc);
    }
}

UINT ScrollMessage(int bar) { return bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL; }

// The geometry of the bar with screen coordinates.
bool ScreenGeometry(HWND hwnd, int bar, ScrollState* s, RECT* onScreen) {
    RECT r, window;
    if (!ReadBar(hwnd, bar, &r, s, &window)) return false;
    OffsetRect(&r, window.left, window.top);
    *onScreen = r;
    return true;
}

void CALLBACK RepeatScroll(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    Tracking& t = t_tracking;
    if (t.hwnd != hwnd || t.part == ScrollPart::None || t.part == ScrollPart::Thumb) {
        KillTimer(hwnd, id);
        return;
    }
    SetTimer(hwnd, kRepeatTimer, kRepeatMs, RepeatScroll);
    ScrollState s;
    RECT r;
    if (!ScreenGeometry(hwnd, t.bar, &s, &r)) return;
    POINT p;
    GetCursorPos(&p);
    t.over = ScrollGeometry(r, t.bar == SB_VERT, s, true).HitTest(p) == t.part;
    if (t.over) SendMessageW(hwnd, ScrollMessage(t.bar), WPARAM(ScrollCodeOf(t.part)), 0);
}

}  // namespace

void PaintWindowScrollBars(HWND hwnd, HDC windowDC, DWORD style) {
    if (style & WS_VSCROLL) PaintBar(hwnd, windowDC, SB_VERT);
    if (style & WS_HSCROLL) PaintBar(hwnd, windowDC, SB_HORZ);
}

void TrackWindowScrollBar(HWND hwnd, int bar, POINT screen) {
    ScrollState s;
    RECT r;
    if (t_tracking.hwnd || !ScreenGeometry(hwnd, bar, &s, &r)) return;
    ScrollGeometry g(r, bar == SB_VERT, s, IsWindowEnabled(hwnd) != FALSE);
    ScrollPart part = g.HitTest(screen);
    if (part == ScrollPart::None) return;
    if ((part == ScrollPart::ArrowLess && (s.disabledArrows & ESB_DISABLE_UP)) ||
        (part == ScrollPart::ArrowMore && (s.disabledArrows & ESB_DISABLE_DOWN)))
        return;
    const UINT msg = ScrollMessage(bar);
    t_tracking = Tracking{hwnd, bar, part, true, s.pos};
    const int grab = g.Along(screen) - g.thumbStart;
    RepaintBar(hwnd, bar);
    if (part != ScrollPart::Thumb) {
        SendMessageW(hwnd, msg, WPARAM(ScrollCodeOf(part)), 0);
        SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, RepeatScroll);
    }
    TrackUntilButtonUp(hwnd, [&](POINT client) {
        POINT p = client;
        ClientToScreen(hwnd, &p);
        Tracking& t = t_tracking;
        if (t.part == ScrollPart::Thumb) {
            int pos = g.PositionAt(g.Along(p) - grab, s);
            if (pos == t.trackPos) return;
            t.trackPos = pos;
            {
                WindowSystem& sys = Sys();
                std::lock_guard lk(sys.lock);
                if (Window* w = WindowLocked(hwnd)) w->scroll[bar].trackPos = pos;
            }
            RepaintBar(hwnd, bar);
            SendMessageW(hwnd, msg, MAKEWPARAM(SB_THUMBTRACK, WORD(pos)), 0);
            return;
        }
        bool over = g.HitTest(p) == t.part;
        if (over != t.over) {
            t.over = over;
            RepaintBar(hwnd, bar);
        }
    });
    KillTimer(hwnd, kRepeatTimer);
    Tracking done = t_tracking;
    t_tracking = Tracking{};
    if (!IsWindow(hwnd)) return;
    RepaintBar(hwnd, bar);
    if (done.part == ScrollPart::Thumb) SendMessageW(hwnd, msg, MAKEWPARAM(SB_THUMBPOSITION, WORD(done.trackPos)), 0);
    SendMessageW(hwnd, msg, SB_ENDSCROLL, 0);
}

}  // namespace pf::user
