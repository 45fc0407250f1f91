// The trackbar ("msctls_trackbar32"): a position in a range, shown as a thumb on a channel with
// tics. The thumb is dragged with the mouse captured; a click beside it pages towards the
// pointer, repeating on a timer while the button is held; the keys step by lines and pages. Every
// move is told to the parent with WM_HSCROLL (WM_VSCROLL for TBS_VERT) and a TB_ code.
#include <algorithm>
#include <utility>
#include <vector>

#include "control_common.h"
#include "controls.h"
#include "trackbar_geometry.h"

namespace pf::comctl {
namespace {

// Id of the page-repeat timer, the only timer this file sets, so EndTracking's KillTimer with it
// stops any repeat.
constexpr UINT_PTR kRepeatTimer = 1;
// A press beside the thumb pages once at once, again after kFirstRepeatMs, then every kRepeatMs,
// because each WM_TIMER re-arms with the shorter interval.
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;
// More automatic tics than this is treated as the tic list's allocation failing: the trackbar
// keeps only its two end tics (a range of 2^32 at frequency 1 would need 16 GiB).
constexpr long long kMaxAutoTics = 1 << 16;

// None between presses, Thumb while the thumb is dragged, Page while a press beside the thumb
// repeats.
enum class Tracking { None, Thumb, Page };

// Defaults give the range 0..100 with a page of 20, which is the fifth of the range that SetRange
// would also give.
struct Trackbar {
    LONG min = 0, max = 100, pos = 0;
    LONG page = 20, line = 1;
    // Not checked against the range; Paint shows the selection only when selEnd > selStart and
    // TBS_ENABLESELRANGE is set.
    LONG selStart = 0, selEnd = 0;
    // With the default range 0..100, a frequency of 1 gives the 99 interior tics 1..99.
    LONG ticFreq = 1;
    std::vector<DWORD> tics;  // interior tics, ascending (TBM_GETPTICS hands out the array)
    int thumbLength = kDefaultThumbLength;
    Tracking tracking = Tracking::None;
    int grabOffset = 0;  // pointer minus thumb start along the axis, while the thumb is dragged
    // The direction is fixed at the press and kept while repeating, so moving the pointer across
    // the thumb stops the repeat instead of reversing it.
    UINT pageCode = TB_PAGEDOWN;
    // The last client point from a press or a move; PageTowardsPointer aims at it on every repeat.
    POINT pointer{};
    bool focused = false;
};

// The style is read at each use, so a style changed after creation takes effect at the next
// layout, paint or message.
DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// Nothing is cached: the layout is recomputed from the current client size, range and position
// whenever it is needed, so resizing or moving needs no other bookkeeping.
TrackbarLayout Layout(HWND hwnd, const Trackbar& tb) {
    RECT client;
    GetClientRect(hwnd, &client);
    return LayOutTrackbar(StyleOf(hwnd), client.right, client.bottom, tb.thumbLength, tb.min, tb.max, tb.pos);
}

// The coordinate that runs along the channel: y for TBS_VERT, x otherwise.
int Along(const TrackbarLayout& layout, POINT p) { return layout.vertical ? p.y : p.x; }
int ThumbStart(const TrackbarLayout& layout) { return layout.vertical ? layout.thumb.top : layout.thumb.left; }
int ThumbEnd(const TrackbarLayout& layout) { return layout.vertical ? layout.thumb.bottom : layout.thumb.right; }

// The target arrives as long long, so pos ± page cannot overflow before clamping. For example, 95
// + 20 = 115 becomes 100 in 0..100. An inverted range gives min.
LONG Clamp(const Trackbar& tb, long long value) {
    if (tb.max < tb.min) return tb.min;
    return LONG(std::clamp(value, static_cast<long long>(tb.min), static_cast<long long>(tb.max)));
}

// Without TBS_AUTOTICKS nothing changes, so tics set by TBM_SETTIC survive. With it, the list is
// rebuilt and any set tics are lost. Ends are excluded because the painting adds min and max
// itself; for example, 0..10 at frequency 3 gives 3, 6, 9.
void MakeAutoTics(HWND hwnd, Trackbar& tb) {
    if (!(StyleOf(hwnd) & TBS_AUTOTICKS)) return;
    tb.tics.clear();
    const long long range = static_cast<long long>(tb.max) - tb.min;
    // The limit divides before it compares, so it cannot overflow. A zero or negative frequency,
    // or an empty or inverted range, leaves only the end tics.
    if (tb.ticFreq <= 0 || range <= 0 || range / tb.ticFreq > kMaxAutoTics) return;
    for (long long t = static_cast<long long>(tb.min) + tb.ticFreq; t < tb.max; t += tb.ticFreq) tb.tics.push_back(DWORD(LONG(t)));
}

// The line size is kept but the page resets to a fifth of the range, at least 1: 0..100 gives 20,
// 0..3 gives 1, and an inverted range gives 1. The position is clamped without telling the parent,
// and the auto tics are rebuilt.
void SetRange(HWND hwnd, Trackbar& tb, LONG min, LONG max, bool redraw) {
    tb.min = min;
    tb.max = max;
    const long long range = static_cast<long long>(max) - min;
    tb.page = LONG(std::clamp(range / 5, 1LL, 0x7FFFFFFFLL));
    tb.pos = Clamp(tb, tb.pos);
    MakeAutoTics(hwnd, tb);
    if (redraw) Redraw(hwnd);
}

// The position travels in the high word of wParam only for the two thumb codes and is zero
// otherwise. lParam carries the trackbar's handle. With no parent, nothing is sent.
void TellParent(HWND hwnd, UINT code, LONG pos) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    const bool withPos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    SendMessageW(parent, (StyleOf(hwnd) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, withPos ? pos : 0),
                 reinterpret_cast<LPARAM>(hwnd));
}

// A user's move to a new position: the thumb moves and the parent hears the code.
void MoveBy(HWND hwnd, Trackbar& tb, UINT code, long long target) {
    // The parent is told even when clamping leaves the position unchanged: End at max still sends
    // TB_BOTTOM. Only a real change repaints.
    const LONG pos = Clamp(tb, target);
    if (pos != tb.pos) {
        tb.pos = pos;
        Redraw(hwnd);
    }
    TellParent(hwnd, code, tb.pos);
}

// One page towards the pointer, unless the thumb has reached it.
void PageTowardsPointer(HWND hwnd, Trackbar& tb) {
    const TrackbarLayout layout = Layout(hwnd, tb);
    const int at = Along(layout, tb.pointer);
    // A pointer inside the thumb satisfies neither test, so the repeat idles once the thumb covers
    // the pointer. The thumb's end is exclusive, hence >= for TB_PAGEDOWN.
    if (tb.pageCode == TB_PAGEUP && at < ThumbStart(layout)) MoveBy(hwnd, tb, TB_PAGEUP, static_cast<long long>(tb.pos) - tb.page);
    else if (tb.pageCode == TB_PAGEDOWN && at >= ThumbEnd(layout))
        MoveBy(hwnd, tb, TB_PAGEDOWN, static_cast<long long>(tb.pos) + tb.page);
}

// The capture makes moves and the release outside the window still reach Drag and EndTracking.
void ButtonDown(HWND hwnd, Trackbar& tb, POINT p) {
    SetFocus(hwnd);
    const TrackbarLayout layout = Layout(hwnd, tb);
    tb.pointer = p;
    SetCapture(hwnd);
    // With TBS_NOTHUMB, every click pages, even one where the invisible thumb lies.
    if (PtInRect(&layout.thumb, p) && !(StyleOf(hwnd) & TBS_NOTHUMB)) {
        tb.tracking = Tracking::Thumb;
        // Keeping the grabbed spot under the pointer means a press alone does not change the
        // position; only a later move does.
        tb.grabOffset = Along(layout, p) - ThumbStart(layout);
        return;
    }
    tb.tracking = Tracking::Page;
    // A pointer before the thumb's start pages towards min (TB_PAGEUP). A pointer at or after it
    // pages towards max.
    tb.pageCode = Along(layout, p) < ThumbStart(layout) ? TB_PAGEUP : TB_PAGEDOWN;
    PageTowardsPointer(hwnd, tb);
    SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
}

// The pointer is stored before the tracking test, so a page repeat aims at where the pointer is
// now.
void Drag(HWND hwnd, Trackbar& tb, POINT p) {
    tb.pointer = p;
    if (tb.tracking != Tracking::Thumb) return;
    const TrackbarLayout layout = Layout(hwnd, tb);
    // The thumb's start is the pointer less the grab offset; the geometry maps it back to the
    // nearest position.
    const LONG pos = PositionAtThumbStart(layout, tb.min, tb.max, Along(layout, p) - tb.grabOffset);
    if (pos == tb.pos) return;
    tb.pos = pos;
    Redraw(hwnd);
    TellParent(hwnd, TB_THUMBTRACK, pos);
}

// The button's release, or the capture taken away: the track ends.
void EndTracking(HWND hwnd, Trackbar& tb) {
    if (tb.tracking == Tracking::None) return;
    const Tracking was = tb.tracking;
    // Tracking is cleared before ReleaseCapture, which can send WM_CAPTURECHANGED back here. The
    // early return above then keeps the notifications from going out twice.
    tb.tracking = Tracking::None;
    KillTimer(hwnd, kRepeatTimer);
    if (GetCapture() == hwnd) ReleaseCapture();
    // The order is TB_THUMBPOSITION (drags only), then TB_ENDTRACK, then NM_RELEASEDCAPTURE.
    if (was == Tracking::Thumb) TellParent(hwnd, TB_THUMBPOSITION, tb.pos);
    TellParent(hwnd, TB_ENDTRACK, 0);
    NotifyCode(hwnd, NM_RELEASEDCAPTURE);
}

// Left and Up step towards min, Right and Down towards max, whatever the orientation. Home and End
// jump to the ends. Other keys do nothing.
void Key(HWND hwnd, Trackbar& tb, UINT vk) {
    const long long pos = tb.pos;
    switch (vk) {
    case VK_LEFT:
    case VK_UP: MoveBy(hwnd, tb, TB_LINEUP, pos - tb.line); break;
    case VK_RIGHT:
    case VK_DOWN: MoveBy(hwnd, tb, TB_LINEDOWN, pos + tb.line); break;
    case VK_PRIOR: MoveBy(hwnd, tb, TB_PAGEUP, pos - tb.page); break;
    case VK_NEXT: MoveBy(hwnd, tb, TB_PAGEDOWN, pos + tb.page); break;
    case VK_HOME: MoveBy(hwnd, tb, TB_TOP, tb.min); break;
    case VK_END: MoveBy(hwnd, tb, TB_BOTTOM, tb.max); break;
    }
}

// The same eight keys as Key, so each keyboard move is closed by TB_ENDTRACK when its key comes
// up.
bool IsMoveKey(UINT vk) {
    return vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT ||
           vk == VK_HOME || vk == VK_END;
}

// A one-pixel line across the axis at `at`, starting `acrossFrom` and `length` long.
void DrawTic(HDC dc, const TrackbarLayout& layout, int at, int acrossFrom, int length) {
    RECT r = layout.vertical ? RECT{acrossFrom, at, acrossFrom + length, at + 1} : RECT{at, acrossFrom, at + 1, acrossFrom + length};
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNTEXT));
}

// The side tests match LayOutTrackbar's, so tics fall in the room it left: the first side ends one
// pixel before the thumb, and the second starts one pixel after it. Min and max are drawn along
// with the interior tics.
void PaintTics(HDC dc, HWND hwnd, const Trackbar& tb, const TrackbarLayout& layout) {
    const DWORD style = StyleOf(hwnd);
    if (style & TBS_NOTICKS) return;
    const RECT& th = layout.thumb;
    const int first = (layout.vertical ? th.left : th.top) - 1 - kTickLength;
    const int second = (layout.vertical ? th.right : th.bottom) + 1;
    std::vector<LONG> values{tb.min, tb.max};
    for (DWORD t : tb.tics) values.push_back(LONG(t));
    for (LONG v : values) {
        const int at = TicCoordinate(layout, tb.min, tb.max, v);
        if (style & (TBS_TOP | TBS_BOTH)) DrawTic(dc, layout, at, first, kTickLength);
        if (!(style & TBS_TOP) || (style & TBS_BOTH)) DrawTic(dc, layout, at, second, kTickLength);
    }
}

// The classic look: the parent's static background, a sunken white channel (the selection in the
// highlight colour), the tics and a raised thumb.
void Paint(HWND hwnd, const Trackbar& tb, HDC dc) {
    RECT client;
    GetClientRect(hwnd, &client);
    const DWORD style = StyleOf(hwnd);
    HBRUSH background = nullptr;
    // The parent's WM_CTLCOLORSTATIC brush is the background; with no parent or a null answer, the
    // button face is used.
    if (HWND parent = GetParent(hwnd))
        background = reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(hwnd)));
    FillRect(dc, &client, background ? background : GetSysColorBrush(COLOR_BTNFACE));

    const TrackbarLayout layout = Layout(hwnd, tb);
    RECT channel = layout.channel;
    FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    // The ends go through TicCoordinate, so the selection lines up with the tic centres. It is
    // inset 2 pixels across to stay inside the sunken edge.
    if ((style & TBS_ENABLESELRANGE) && tb.selEnd > tb.selStart) {
        const int from = TicCoordinate(layout, tb.min, tb.max, tb.selStart);
        const int to = TicCoordinate(layout, tb.min, tb.max, tb.selEnd);
        RECT sel = layout.vertical ? RECT{channel.left + 2, from, channel.right - 2, to}
                                   : RECT{from, channel.top + 2, to, channel.bottom - 2};
        FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    // Painting order matters: tics, then the thumb over the channel, then the focus rectangle over
    // everything.
    PaintTics(dc, hwnd, tb, layout);
    if (!(style & TBS_NOTHUMB)) {
        RECT thumb = layout.thumb;
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
    if (tb.focused) DrawFocusRect(dc, &client);
}

LRESULT Handle(HWND hwnd, Trackbar& tb, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // Builds the auto tics for the default range, since no range message may ever come.
    case WM_CREATE: MakeAutoTics(hwnd, tb); return 0;
    case WM_PAINT: PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, tb, dc); }); return 0;
    case WM_ERASEBKGND: return 1;  // the paint fills the whole client area
    // Asks a dialog to leave the arrow keys to the trackbar rather than using them to move between
    // controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The focus rectangle is drawn from this flag, so both messages repaint.
        tb.focused = msg == WM_SETFOCUS;
        Redraw(hwnd);
        return 0;
    case WM_ENABLE:
    case WM_SIZE: Redraw(hwnd); return 0;
    case WM_LBUTTONDOWN: ButtonDown(hwnd, tb, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_MOUSEMOVE: Drag(hwnd, tb, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: EndTracking(hwnd, tb); return 0;
    case WM_TIMER:
        // Ticks of other timers, or a tick left over after the track ended, are ignored.
        if (wParam != kRepeatTimer || tb.tracking != Tracking::Page) return 0;
        SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
        PageTowardsPointer(hwnd, tb);
        return 0;
    case WM_KEYDOWN: Key(hwnd, tb, UINT(wParam)); return 0;
    case WM_KEYUP:
        if (IsMoveKey(UINT(wParam))) TellParent(hwnd, TB_ENDTRACK, 0);
        return 0;

    case TBM_GETPOS: return tb.pos;
    case TBM_GETRANGEMIN: return tb.min;
    case TBM_GETRANGEMAX: return tb.max;
    case TBM_SETPOS:
        // The position is clamped and the parent is not told. The control repaints only when
        // wParam is nonzero.
        tb.pos = Clamp(tb, LONG(lParam));
        if (wParam) Redraw(hwnd);
        return 0;
    // SHORT sign-extends each 16-bit half, so TBM_SETRANGE reaches only -32768..32767; the MIN and
    // MAX messages take a full LONG.
    case TBM_SETRANGE: SetRange(hwnd, tb, SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam)), wParam != 0); return 0;
    case TBM_SETRANGEMIN: SetRange(hwnd, tb, LONG(lParam), tb.max, wParam != 0); return 0;
    case TBM_SETRANGEMAX: SetRange(hwnd, tb, tb.min, LONG(lParam), wParam != 0); return 0;
    // Returns the previous size. The next SetRange overwrites the page.
    case TBM_SETPAGESIZE: return std::exchange(tb.page, LONG(lParam));
    case TBM_GETPAGESIZE: return tb.page;
    case TBM_SETLINESIZE: return std::exchange(tb.line, LONG(lParam));
    case TBM_GETLINESIZE: return tb.line;

    case TBM_SETTICFREQ:
        // Ignored without TBS_AUTOTICKS; otherwise the tic list is rebuilt at the new frequency.
        if (!(StyleOf(hwnd) & TBS_AUTOTICKS)) return 0;
        tb.ticFreq = LONG(wParam);
        MakeAutoTics(hwnd, tb);
        Redraw(hwnd);
        return 0;
    case TBM_SETTIC: {
        const LONG t = LONG(lParam);
        // A value outside the range is refused. upper_bound inserts after equal values, so the
        // list stays ascending and duplicates are kept.
        if (t < tb.min || t > tb.max) return FALSE;
        auto at = std::upper_bound(tb.tics.begin(), tb.tics.end(), t, [](LONG v, DWORD e) { return v < LONG(e); });
        tb.tics.insert(at, DWORD(t));
        Redraw(hwnd);
        return TRUE;
    }
    case TBM_CLEARTICS:
        tb.tics.clear();
        if (wParam) Redraw(hwnd);
        return 0;
    // The 2 counts the end tics that Paint always draws.
    case TBM_GETNUMTICS: return (StyleOf(hwnd) & TBS_NOTICKS) ? 0 : LRESULT(tb.tics.size() + 2);
    // The pointer stays valid only until the tic list next changes. An empty list gives 0.
    case TBM_GETPTICS: return tb.tics.empty() ? 0 : reinterpret_cast<LRESULT>(tb.tics.data());
    // wParam is unsigned, so a negative index wraps around and also gets -1.
    case TBM_GETTIC: return wParam < tb.tics.size() ? LONG(tb.tics[wParam]) : -1;
    case TBM_GETTICPOS:
        if (wParam >= tb.tics.size()) return -1;
        return TicCoordinate(Layout(hwnd, tb), tb.min, tb.max, LONG(tb.tics[wParam]));

    case TBM_SETSEL:
        // Both halves are sign-extended and not checked against the range.
        tb.selStart = SHORT(LOWORD(lParam));
        tb.selEnd = SHORT(HIWORD(lParam));
        if (wParam) Redraw(hwnd);
        return 0;
    case TBM_SETSELSTART:
    case TBM_SETSELEND:
        (msg == TBM_SETSELSTART ? tb.selStart : tb.selEnd) = LONG(lParam);
        if (wParam) Redraw(hwnd);
        return 0;
    case TBM_GETSELSTART: return tb.selStart;
    case TBM_GETSELEND: return tb.selEnd;
    case TBM_CLEARSEL:
        tb.selStart = tb.selEnd = 0;
        if (wParam) Redraw(hwnd);
        return 0;

    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        // A null output pointer writes nothing.
        if (!out) return 0;
        const TrackbarLayout layout = Layout(hwnd, tb);
        if (msg == TBM_GETTHUMBRECT) *out = layout.thumb;
        // A vertical trackbar's channel comes back as a horizontal one's would: the vertical
        // extent in left and right, the horizontal one in top and bottom.
        else if (layout.vertical) *out = {layout.channel.top, layout.channel.left, layout.channel.bottom, layout.channel.right};
        else *out = layout.channel;
        return 0;
    }
    case TBM_SETTHUMBLENGTH:
        if (StyleOf(hwnd) & TBS_FIXEDLENGTH) {
            // Only with TBS_FIXEDLENGTH; a negative length becomes 0, and the layout further
            // limits it to the room across.
            tb.thumbLength = std::max(0, int(wParam));
            Redraw(hwnd);
        }
        return 0;
    case TBM_GETTHUMBLENGTH: {
        const TrackbarLayout layout = Layout(hwnd, tb);
        // The thumb's actual extent across the axis, which is less than thumbLength when the
        // client is too narrow.
        return layout.vertical ? layout.thumb.right - layout.thumb.left : layout.thumb.bottom - layout.thumb.top;
    }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterTrackbarClass() {
    // Registers the class name with ControlProc instantiated for the Trackbar state and Handle.
    RegisterControlClass(TRACKBAR_CLASSW, ControlProc<Trackbar, Handle>, 0);
}

}  // namespace pf::comctl
