// A window's own scroll bars (WS_HSCROLL, WS_VSCROLL): range, page and position kept as Windows
// keeps them (the position stays within min .. max - page + 1), the arrows' enabled state, and
// ShowScrollBar adding or removing the bar from the frame.
#include <algorithm>

#include "window_system.h"

namespace pf::user {

namespace {

// The bar of a window, or null for SB_CTL (the scroll-bar control keeps its own) and unknown bars.
ScrollState* BarLocked(HWND hwnd, int bar) {
    // The window is looked up first, so a bad handle reports ERROR_INVALID_WINDOW_HANDLE even when
    // the bar value is also wrong; the caller must already hold the system lock.
    Window* w = WindowLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Only SB_HORZ and SB_VERT index w->scroll; SB_BOTH and any other value fail here with
    // ERROR_INVALID_PARAMETER.
    if (bar != SB_HORZ && bar != SB_VERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return &w->scroll[bar];
}

// Order matters: the range is fixed first, the page is cut to the range's length, then the
// position is kept within min .. max - page + 1. Example: min 0, max 99, page 10, pos 95 gives
// span 100, last 90, pos 90; with page 0, last is max itself. An inverted range collapses to min
// .. min.
void Clamp(ScrollState& s) {
    if (s.max < s.min) s.max = s.min;
    UINT span = UINT(s.max - s.min + 1);
    s.page = std::min(s.page, span);
    int last = s.max - std::max<int>(int(s.page) - 1, 0);
    s.pos = std::clamp(s.pos, s.min, std::max(s.min, last));
}

}  // namespace

// Only the fields fMask names are copied, but everything is clamped together, so a new range or
// page can move a position that was not set; the value returned is the position after clamping.
int ApplyScrollInfo(ScrollState& s, const SCROLLINFO& info) {
    if (info.fMask & SIF_RANGE) {
        s.min = info.nMin;
        s.max = info.nMax;
    }
    if (info.fMask & SIF_PAGE) s.page = info.nPage;
    if (info.fMask & SIF_POS) s.pos = info.nPos;
    Clamp(s);
    return s.pos;
}

// Only the fields fMask asks for are written; the rest of *info keeps what the caller put there.
void ReadScrollInfo(const ScrollState& s, SCROLLINFO* info) {
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.min;
        info->nMax = s.max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = s.page;
    if (info->fMask & SIF_POS) info->nPos = s.pos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s.trackPos;
}

// The log is copied under the lock, so the caller reads its copy after the lock is released.
std::vector<std::pair<HWND, std::pair<UINT, UINT>>> ScrollBarEnableLog() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return sys.scrollEnableLog;
}

}  // namespace pf::user

using namespace pf::user;

// SB_CTL goes to the control itself as SBM_SETSCROLLINFO. For a window's own bar the state changes
// under the lock, and the frame is redrawn only after the lock's scope has ended.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    if (bar == SB_CTL) return int(SendMessageW(hwnd, SBM_SETSCROLLINFO, WPARAM(redraw), reinterpret_cast<LPARAM>(info)));
    int pos;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        ScrollState* s = BarLocked(hwnd, bar);
        // Two cbSize values are accepted: the full structure, and the structure without its
        // trailing nTrackPos. A null info or any other size returns 0.
        if (!s || !info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int)))
            return 0;
        pos = ApplyScrollInfo(*s, *info);
    }
    if (redraw) RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return pos;
}

// Stricter than SetScrollInfo: only the full cbSize is accepted, since SIF_TRACKPOS writes
// nTrackPos.
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (bar == SB_CTL) return BOOL(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    ScrollState* s = BarLocked(hwnd, bar);
    if (!s || !info || info->cbSize != sizeof(SCROLLINFO)) return FALSE;
    ReadScrollInfo(*s, info);
    return TRUE;
}

// The old position is read first so that it can be returned; if that read fails, nothing is set
// and 0 comes back. SetScrollInfo clamps the new position into the range.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    SCROLLINFO old{sizeof old, SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &old)) return 0;
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &info, redraw);
    return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

// The first read only checks that the window and bar are valid, and its position is not used.
// Setting the range re-clamps the current position and page.
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
    SCROLLINFO current{sizeof current, SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &current)) return FALSE;
    SCROLLINFO info{sizeof info, SIF_RANGE, min, max, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT min, LPINT max) {
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &info)) return FALSE;
    if (min) *min = info.nMin;
    if (max) *max = info.nMax;
    return TRUE;
}

// Only the style bits are changed, and an unchanged style returns TRUE without touching the frame.
// The style is read outside the lock, written under it, and SWP_FRAMECHANGED then has the frame
// recomputed with the new bits.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL : 0;
    if (!bits || !IsWindow(hwnd)) return FALSE;
    DWORD style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
    DWORD changed = show ? style | bits : style & ~bits;
    if (changed == style) return TRUE;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        if (Window* w = WindowLocked(hwnd)) w->style = changed;
    }
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

// For SB_CTL the request is logged and passed on as SBM_ENABLE_ARROWS, and the control's answer is
// returned. For a window's own bars, SB_BOTH updates both entries.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    if (bar == SB_CTL) {
        if (!IsWindow(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        {
            WindowSystem& sys = Sys();
            std::lock_guard lk(sys.lock);
            sys.scrollEnableLog.push_back({hwnd, {bar, arrows}});
        }
        return BOOL(SendMessageW(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    }
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    sys.scrollEnableLog.push_back({hwnd, {bar, arrows}});
    bool changed = false;
    for (int b : {SB_HORZ, SB_VERT}) {
        if (bar != UINT(b) && bar != SB_BOTH) continue;
        // Only the ESB_DISABLE_BOTH bits are stored or compared, so other bits in arrows neither
        // count as a change nor are kept.
        changed |= w->scroll[b].disabledArrows != (arrows & ESB_DISABLE_BOTH);
        w->scroll[b].disabledArrows = arrows & ESB_DISABLE_BOTH;
    }
    // FALSE when the arrows were already in that state, as Windows reports it.
    return changed ? TRUE : FALSE;
}
