// The stock scroll-bar control ("ScrollBar", SBS_HORZ or SBS_VERT): range, page and position by
// the SBM_ messages (and SetScrollInfo/GetScrollInfo on SB_CTL), and the user's clicks reported
// to the parent as WM_HSCROLL/WM_VSCROLL: arrows and the track repeat while held, the thumb is
// dragged with the capture (SB_THUMBTRACK, then SB_THUMBPOSITION), each gesture ends with
// SB_ENDSCROLL. The bar never moves itself: the parent sets the new position.
#include <algorithm>

#include "control_support.h"
#include "scroll_geometry.h"
#include "../classes.h"

namespace pf::user {

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 400, kRepeatMs = 100;

struct ScrollBarControl {
    // A new bar has the range 0..100.
    ScrollBarControl(HWND hwnd, const CREATESTRUCTW& cs) : self(hwnd), vertical((cs.style & SBS_VERT) != 0) {
        state.max = 100;
    }

    HWND self;
    bool vertical;
    ScrollState state;
    ScrollPart held = ScrollPart::None;  // the part the button went down on
    bool over = false;                   // ... and the cursor is over it now
    // Holds the offset from the thumb's start to the cursor, so the point grabbed stays under the
    // cursor while dragging.
    int grab = 0;                        // where on the thumb the cursor took it
    // Holds the position the dragged thumb shows; this is what is reported while dragging and by
    // SBM_GETSCROLLINFO.
    int trackPos = 0;

    // Geometry is rebuilt on each call from the current client rectangle and enabled state, so
    // resizing or enabling takes effect with nothing cached.
    ScrollGeometry Geometry() const {
        RECT r{};
        GetClientRect(self, &r);
        return ScrollGeometry(r, vertical, DragState(), IsWindowEnabled(self) != FALSE);
    }
    // While the thumb is dragged it is drawn at the tracked position.
    ScrollState DragState() const {
        ScrollState s = state;
        if (held == ScrollPart::Thumb) s.pos = trackPos;
        return s;
    }
};

void Paint(ScrollBarControl& sb, HDC dc) {
    HBRUSH track = AskControlColors(GetParent(sb.self), WM_CTLCOLORSCROLLBAR, dc, sb.self);
    // The held part looks pressed only while the cursor is over it.
    PaintScrollBar(dc, sb.Geometry(), sb.over ? sb.held : ScrollPart::None, track, IsWindowEnabled(sb.self) != FALSE,
                   sb.state.disabledArrows);
}

void Redraw(ScrollBarControl& sb) {
    PaintNow(sb.self, [&](HDC dc) { Paint(sb, dc); });
}

void Report(ScrollBarControl& sb, int code, int pos = 0) {
    // The position travels in the high word as 16 bits. lParam carries the control's handle,
    // whereas a window's own bars send 0.
    SendMessageW(GetParent(sb.self), sb.vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(WORD(code), WORD(pos)),
                 reinterpret_cast<LPARAM>(sb.self));
}

POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

void ButtonDown(ScrollBarControl& sb, POINT p) {
    ScrollGeometry g = sb.Geometry();
    ScrollPart part = g.HitTest(p);
    // Clicks on no part, such as the track of a bar without a thumb, start nothing.
    if (part == ScrollPart::None) return;
    if ((part == ScrollPart::ArrowLess && (sb.state.disabledArrows & ESB_DISABLE_UP)) ||
        (part == ScrollPart::ArrowMore && (sb.state.disabledArrows & ESB_DISABLE_DOWN)))
        return;
    // Takes focus only with WS_TABSTOP. The capture keeps moves and the button-up coming even
    // outside the bar.
    if (GetWindowLongPtrW(sb.self, GWL_STYLE) & WS_TABSTOP) SetFocus(sb.self);
    sb.held = part;
    sb.over = true;
    SetCapture(sb.self);
    if (part == ScrollPart::Thumb) {
        // The drag starts at the current position and sends nothing until the position changes.
        sb.trackPos = sb.state.pos;
        sb.grab = g.Along(p) - g.thumbStart;
        Redraw(sb);
        return;
    }
    Redraw(sb);
    Report(sb, ScrollCodeOf(part));
    // The first scroll is reported at once, then the timer waits 400 ms before repeating.
    SetTimer(sb.self, kRepeatTimer, kFirstRepeatMs, nullptr);
}

void MouseMove(ScrollBarControl& sb, POINT p) {
    if (sb.held == ScrollPart::None) return;
    ScrollGeometry g = sb.Geometry();
    if (sb.held == ScrollPart::Thumb) {
        // Moves that leave the position unchanged send no message.
        int pos = g.PositionAt(g.Along(p) - sb.grab, sb.state);
        if (pos == sb.trackPos) return;
        sb.trackPos = pos;
        sb.state.trackPos = pos;
        Redraw(sb);
        Report(sb, SB_THUMBTRACK, pos);
        return;
    }
    // Leaving the held arrow or track half only drops its pressed look; the gesture goes on until
    // the button is released.
    bool over = g.HitTest(p) == sb.held;
    if (over != sb.over) {
        sb.over = over;
        Redraw(sb);
    }
}

void EndTracking(ScrollBarControl& sb, bool report) {
    if (sb.held == ScrollPart::None) return;
    ScrollPart held = sb.held;
    // held is cleared before ReleaseCapture because that sends WM_CAPTURECHANGED, which calls this
    // again; the check above turns that reentry into a no-op instead of sending the reports twice.
    sb.held = ScrollPart::None;
    sb.over = false;
    KillTimer(sb.self, kRepeatTimer);
    if (GetCapture() == sb.self) ReleaseCapture();
    Redraw(sb);
    if (!report) return;
    if (held == ScrollPart::Thumb) Report(sb, SB_THUMBPOSITION, sb.trackPos);
    // Every mouse gesture ends with SB_ENDSCROLL, after SB_THUMBPOSITION with the final position
    // for a thumb drag.
    Report(sb, SB_ENDSCROLL);
}

// Arrows and the track repeat while the button is held over them; the track stops once the
// thumb has come under the cursor.
void Repeat(ScrollBarControl& sb) {
    // A timer that outlives the gesture, or one running during a thumb drag, is killed.
    if (sb.held == ScrollPart::None || sb.held == ScrollPart::Thumb) {
        KillTimer(sb.self, kRepeatTimer);
        return;
    }
    // Re-arming the same id switches from the 400 ms first delay to the 100 ms repeat.
    SetTimer(sb.self, kRepeatTimer, kRepeatMs, nullptr);
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(sb.self, &p);
    // The timer carries no point, so the cursor is read here. Repeats pause while the cursor is
    // off the part and resume when it returns.
    sb.over = sb.Geometry().HitTest(p) == sb.held;
    if (sb.over) Report(sb, ScrollCodeOf(sb.held));
}

// Each handled key sends its code followed by SB_ENDSCROLL. Up and Left share a code, as do Down
// and Right; other keys are ignored.
LRESULT KeyDown(ScrollBarControl& sb, UINT vk) {
    int code;
    switch (vk) {
    case VK_UP:
    case VK_LEFT: code = SB_LINEUP; break;
    case VK_DOWN:
    case VK_RIGHT: code = SB_LINEDOWN; break;
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_END: code = SB_BOTTOM; break;
    default: return 0;
    }
    Report(sb, code);
    Report(sb, SB_ENDSCROLL);
    return 0;
}

LRESULT SetInfo(ScrollBarControl& sb, const SCROLLINFO* info, bool redraw) {
    // Accepts the full structure or one int shorter; anything else or null returns 0 and changes
    // nothing.
    if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) return 0;
    int pos = ApplyScrollInfo(sb.state, *info);
    if (redraw) Redraw(sb);
    return pos;
}

LRESULT ScrollMessage(ScrollBarControl& sb, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case SBM_SETPOS: {
        int old = sb.state.pos;
        // lParam chooses whether to repaint, and the previous position is returned.
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, int(wParam), 0};
        SetInfo(sb, &si, lParam != 0);
        return old;
    }
    case SBM_GETPOS: return sb.state.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = sb.state.pos;
        // wParam is the minimum and lParam the maximum. Only SBM_SETRANGEREDRAW repaints, and both
        // return the position from before the call.
        SCROLLINFO si{sizeof si, SIF_RANGE, int(wParam), int(lParam), 0, 0, 0};
        SetInfo(sb, &si, msg == SBM_SETRANGEREDRAW);
        return old;
    }
    case SBM_GETRANGE:
        // Either output pointer may be null and is then skipped.
        if (wParam) *reinterpret_cast<LPINT>(wParam) = sb.state.min;
        if (lParam) *reinterpret_cast<LPINT>(lParam) = sb.state.max;
        return 0;
    case SBM_ENABLE_ARROWS: {
        // Only the two arrow bits are kept. The result is nonzero when they changed, and the bar
        // repaints either way.
        UINT arrows = UINT(wParam) & ESB_DISABLE_BOTH;
        bool changed = arrows != sb.state.disabledArrows;
        sb.state.disabledArrows = arrows;
        Redraw(sb);
        return changed;
    }
    case SBM_SETSCROLLINFO: return SetInfo(sb, reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0);
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        // Only the full-size structure is accepted here; otherwise the result is FALSE.
        if (!info || info->cbSize != sizeof(SCROLLINFO)) return FALSE;
        ScrollState s = sb.state;
        // During a thumb drag the live drag position is reported; otherwise it equals pos.
        s.trackPos = sb.held == ScrollPart::Thumb ? sb.trackPos : sb.state.pos;
        ReadScrollInfo(s, info);
        return TRUE;
    }
    }
    return 0;
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ScrollBarControl* state = AttachState<ScrollBarControl>(hwnd, msg, lParam);
    // With no state attached, a FALSE answer to WM_NCCREATE makes creation fail.
    if (!state) return msg == WM_NCCREATE ? FALSE : DefWindowProcW(hwnd, msg, wParam, lParam);
    ScrollBarControl& sb = *state;
    if (msg >= SBM_SETPOS && msg <= SBM_GETSCROLLINFO) return ScrollMessage(sb, msg, wParam, lParam);
    if (msg >= 0x500 && msg <= 0x514) return 0;  // no stock message lies there
    switch (msg) {
    case WM_PAINT: PaintMessage(hwnd, wParam, [&](HDC dc) { Paint(sb, dc); }); return 0;
    // Painting covers the whole client area with arrows, track and thumb, so the background is
    // never erased.
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE: Redraw(sb); return 0;
    case WM_LBUTTONDOWN:
    // A double-click counts as another press, so fast clicks keep scrolling.
    case WM_LBUTTONDBLCLK: ButtonDown(sb, PointOf(lParam)); return 0;
    case WM_MOUSEMOVE: MouseMove(sb, PointOf(lParam)); return 0;
    case WM_LBUTTONUP: EndTracking(sb, true); return 0;
    case WM_CAPTURECHANGED:
        // Only losing the capture to another window ends the gesture, still sending its reports.
        if (reinterpret_cast<HWND>(lParam) != hwnd) EndTracking(sb, true);
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer) Repeat(sb);
        return 0;
    case WM_KEYDOWN: return KeyDown(sb, UINT(wParam));
    // Asks the dialog to pass arrow keys to the bar rather than move focus with them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}


}  // namespace pf::user
