// Geometry: the non-client area from the styles (frames are not added to each other), window and
// client rectangles, coordinate mapping, SetWindowPos with its messages, ShowWindow with the
// first-show rule, minimizing and restoring, points to windows, metrics and colours.
#include <algorithm>

#include "shell_layout.h"
#include "window_system.h"

namespace pf::user {

namespace {

// Undocumented WINDOWPOS flags Windows sets for WM_WINDOWPOSCHANGED: the client area kept its
// size, its place. DefWindowProc sends WM_SIZE and WM_MOVE only for what changed.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// Reads the metrics table directly, without taking sys.lock and without the range check that
// GetSystemMetrics does; every caller in this file passes a fixed SM_ constant.
int Metric(int index) { return Sys().metrics[index]; }

// Moves w's handle inside its parent's children list, where the front of the list is the top of
// the z order. The caller must hold sys.lock. Only children of the desktop gain or lose
// WS_EX_TOPMOST here.
void ApplyZOrderLocked(Window* w, HWND insertAfter) {
    Sys().NoteScreenChanged();
    Window* parent = WindowLocked(w->parent);
    if (!parent) return;
    auto& list = parent->children;
    const bool topLevel = parent->hwnd == Sys().desktop;
    if (topLevel && insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (topLevel && insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    // The handle is removed first so that re-inserting it cannot duplicate it, and so that the
    // search for insertAfter below never finds w itself.
    list.erase(std::remove(list.begin(), list.end(), w->hwnd), list.end());
    // For child windows this is always false, so their insertion point is never pushed down past a
    // topmost band.
    auto isTopmost = [&](HWND h) { return topLevel && (WindowLocked(h)->exStyle & WS_EX_TOPMOST); };
    auto at = list.begin();
    if (insertAfter == HWND_BOTTOM) {
        at = list.end();
        // Sending a window to the bottom also drops its topmost flag, because a topmost window
        // cannot sit under non-topmost ones.
        if (w->exStyle & WS_EX_TOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        // Topmost windows stay above the others.
        if (!(w->exStyle & WS_EX_TOPMOST))
            while (at != list.end() && isTopmost(*at)) ++at;
    } else {
        // Example: with list [A,B,C] and insertAfter B, `at` points at C and the list becomes
        // [A,B,w,C]. An insertAfter that is not in the list puts w at the front.
        auto after = std::find(list.begin(), list.end(), insertAfter);
        at = after == list.end() ? list.begin() : after + 1;
        // A non-topmost top-level window asked to go after a topmost one still lands below the
        // whole topmost band.
        if (topLevel && !(w->exStyle & WS_EX_TOPMOST))
            while (at != list.end() && isTopmost(*at)) ++at;
    }
    list.insert(at, w->hwnd);
}

// The window of this thread that takes activation when `leaving` stops being active: its owner
// when that can, else the topmost visible, enabled top-level window.
HWND NextToActivateLocked(HWND leaving) {
    WindowSystem& sys = Sys();
    Window* w = WindowLocked(leaving);
    auto usable = [&](Window* c) {
        return c && c->hwnd != leaving && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) &&
               !(c->style & WS_MINIMIZE) && c->threadId == CurrentThread() && !c->destroying;
    };
    // The owner is preferred over z order so that closing or hiding a dialog hands activation back
    // to the window that owns it.
    if (w && usable(WindowLocked(w->owner))) return w->owner;
    // Children of the desktop are scanned front to back, so the first usable one is the highest in
    // z order. Tool windows are passed over.
    for (HWND top : WindowLocked(sys.desktop)->children)
        if (usable(WindowLocked(top)) && !(WindowLocked(top)->exStyle & WS_EX_TOOLWINDOW)) return top;
    return nullptr;
}

}  // namespace

// The frames are tested in priority order and only the first match counts. For example,
// WS_THICKFRAME with WS_BORDER gives SM_CXFRAME by SM_CYFRAME alone, never the sum. The same inset
// is used on opposite sides.
RECT FrameInsets(DWORD style, DWORD exStyle) {
    int fx = 0, fy = 0;
    // Exactly one outer frame.
    if (style & WS_THICKFRAME) {
        fx = Metric(SM_CXFRAME);
        fy = Metric(SM_CYFRAME);
    } else if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME)) {
        fx = Metric(SM_CXDLGFRAME);
        fy = Metric(SM_CYDLGFRAME);
    } else if ((style & WS_BORDER) || (exStyle & WS_EX_STATICEDGE)) {
        fx = Metric(SM_CXBORDER);
        fy = Metric(SM_CYBORDER);
    }
    return {fx, fy, fx, fy};
}

RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu) {
    RECT in = FrameInsets(style, exStyle);
    // WS_CAPTION is two bits, so the caption height is added only when both are set, not when only
    // WS_BORDER or only WS_DLGFRAME is present.
    if ((style & WS_CAPTION) == WS_CAPTION)
        in.top += (exStyle & WS_EX_TOOLWINDOW) ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION);
    if (hasMenu) in.top += Metric(SM_CYMENU);
    // The client edge is added inside the frame on all four sides, while scroll bars take space
    // only on the right and at the bottom.
    if (exStyle & WS_EX_CLIENTEDGE) {
        in.left += Metric(SM_CXEDGE);
        in.right += Metric(SM_CXEDGE);
        in.top += Metric(SM_CYEDGE);
        in.bottom += Metric(SM_CYEDGE);
    }
    if (style & WS_VSCROLL) in.right += Metric(SM_CXVSCROLL);
    if (style & WS_HSCROLL) in.bottom += Metric(SM_CYHSCROLL);
    return in;
}

// The window rectangle is copied under the lock, and the lock is released before WM_NCCALCSIZE so
// that the window procedure can call back into functions that take sys.lock. The window is looked
// up again afterwards because the handler may have destroyed it.
void RecalcClientRect(HWND hwnd) {
    WindowSystem& sys = Sys();
    RECT r;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return;
        r = w->rect;
    }
    Send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w) return;
    // The rectangle is clamped so the client size never goes negative. For example, a
    // 10-pixel-wide window whose side insets total 16 gets a client width of 0.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    w->client = r;
}

void SendSizeAndMove(HWND hwnd) {
    WindowSystem& sys = Sys();
    RECT client;
    bool iconic;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return;
        client = w->client;
        iconic = (w->style & WS_MINIMIZE) != 0;
    }
    int cx = client.right - client.left, cy = client.bottom - client.top;
    // A minimized window reports SIZE_MINIMIZED with a zero size. MAKELPARAM keeps 16 bits per
    // coordinate, which is enough for the -32000 parking position.
    Send(hwnd, WM_SIZE, iconic ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(iconic ? 0 : cx, iconic ? 0 : cy));
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
}

void ActivateNextAfter(HWND leaving) {
    HWND next;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Queue& q = CurrentQueueLocked();
        // Activation moves on only when `leaving` is the active window of this thread's queue;
        // otherwise nothing changes.
        if (q.active != leaving) return;
        next = NextToActivateLocked(leaving);
    }
    // When no other window qualifies, `leaving` is simply deactivated, so the thread is left with
    // no active window.
    if (next) SetActiveWindow(next);
    else DeactivateWindow(leaving);
}

}  // namespace pf::user

using namespace pf::user;

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    // A null output pointer is reported with the same invalid-handle error as an unknown window.
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = WindowRectOnScreenLocked(w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

static bool OriginOf(HWND hwnd, POINT* origin) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    // A null handle stands for the desktop, so mapping from or to null uses the desktop's client
    // origin.
    Window* w = WindowLocked(hwnd ? hwnd : sys.desktop);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    *origin = ClientOriginOnScreenLocked(w);
    return true;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    POINT o;
    if (!point || !OriginOf(hwnd, &o)) return FALSE;
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    POINT o;
    if (!point || !OriginOf(hwnd, &o)) return FALSE;
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a, b;
    if (!OriginOf(from, &a) || !OriginOf(to, &b)) return 0;
    // Example: if `from` has its client origin at (100,50) and `to` at (30,20), each point is
    // shifted by (70,30) and the return value packs dx in the low word and dy in the high word.
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The last error is cleared because a return of 0 can also mean a zero offset, and callers
    // tell the two cases apart through the last error.
    SetLastError(0);
    return MAKELONG(WORD(SHORT(dx)), WORD(SHORT(dy)));
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // MoveWindow never changes the z order or activation, and repaint=FALSE only suppresses
    // invalidation.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The work is done in locked phases separated by messages: the request is normalised,
// WM_WINDOWPOSCHANGING may edit pos, the new geometry is applied, the client area is recomputed,
// invalidation and the no-change flags are set, and then WM_WINDOWPOSCHANGED and activation
// follow.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WindowSystem& sys = Sys();
    WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
    bool topLevel;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w || hwnd == sys.desktop) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The current position and size are filled in for SWP_NOMOVE and SWP_NOSIZE so that
        // WM_WINDOWPOSCHANGING sees real values rather than the zeros callers usually pass.
        if (flags & SWP_NOMOVE) {
            pos.x = w->rect.left;
            pos.y = w->rect.top;
        }
        if (flags & SWP_NOSIZE) {
            pos.cx = w->rect.right - w->rect.left;
            pos.cy = w->rect.bottom - w->rect.top;
        }
        topLevel = IsTopLevelLocked(w);
        // Topmost placement applies only among top-level windows, so a child asked for
        // HWND_TOPMOST or HWND_NOTOPMOST is simply raised to the top.
        if (!topLevel && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) pos.hwndInsertAfter = HWND_TOP;
    }
    if (!(flags & SWP_NOSENDCHANGING)) Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));

    RECT oldRect, oldClient;
    bool sized, moved, shown = false, hidden = false;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        // The window may have been destroyed while WM_WINDOWPOSCHANGING was being handled.
        if (!w) return FALSE;
        oldRect = w->rect;
        oldClient = w->client;
        // The values used from here on are the ones the WM_WINDOWPOSCHANGING handler left in pos.
        // A negative size from it is clamped to 0.
        pos.cx = std::max(pos.cx, 0);
        pos.cy = std::max(pos.cy, 0);
        sized = pos.cx != oldRect.right - oldRect.left || pos.cy != oldRect.bottom - oldRect.top;
        moved = pos.x != oldRect.left || pos.y != oldRect.top;
        // pos.flags is tested, not flags, so a handler that added SWP_NOZORDER keeps the z order
        // unchanged.
        if (!(pos.flags & SWP_NOZORDER)) ApplyZOrderLocked(w, pos.hwndInsertAfter);
        if (sized || moved) {
            int dx = pos.x - oldRect.left, dy = pos.y - oldRect.top;
            w->rect = {pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
            // The client rectangle moves by the same offset as the window. Its size is corrected
            // only by the recalculation below, when the window was resized or its frame changed.
            OffsetRect(&w->client, dx, dy);
        }
        if ((pos.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
            w->style |= WS_VISIBLE;
            shown = true;
        }
        if ((pos.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
            w->style &= ~WS_VISIBLE;
            hidden = true;
        }
    }
    // This runs outside the lock because RecalcClientRect sends WM_NCCALCSIZE.
    if (sized || (pos.flags & SWP_FRAMECHANGED)) RecalcClientRect(hwnd);
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return FALSE;
        if (!(pos.flags & SWP_NOREDRAW)) {
            // The old rectangle is invalidated in the parent so that whatever the window used to
            // cover gets repainted.
            if (hidden || moved || sized) InvalidateParentAreaLocked(w, oldRect);
            if (shown || moved || sized || hidden || (pos.flags & SWP_FRAMECHANGED)) OnWindowShownOrMovedLocked(w);
        } else if (topLevel && sized) {
            OnWindowShownOrMovedLocked(w);
        }
        RECT client = w->client;
        if (client.right - client.left == oldClient.right - oldClient.left &&
            client.bottom - client.top == oldClient.bottom - oldClient.top)
            pos.flags |= kNoClientSize;
        if (client.left == oldClient.left && client.top == oldClient.top) pos.flags |= kNoClientMove;
    }
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // The frame is drawn at once on show, resize and frame change.
    if (!(pos.flags & SWP_NOREDRAW)) SendPendingNcPaint(hwnd);
    // The caller's original flags decide activation. A visible top-level window is activated only
    // when it was just shown or its z order was requested.
    if (topLevel && !(flags & SWP_NOACTIVATE) && !hidden && IsWindowVisible(hwnd) &&
        (shown || !(flags & SWP_NOZORDER)))
        SetActiveWindow(hwnd);
    // Hiding a top-level window hands activation on, but only if it was this thread's active
    // window.
    if (topLevel && hidden) ActivateNextAfter(hwnd);
    return TRUE;
}

namespace {

// The first ShowWindow of a process takes the show command the process was started with.
int ApplyFirstShowRule(Window* w, int command) {
    WindowSystem& sys = Sys();
    // Child windows neither use nor consume the start command. Once the rule is spent,
    // SW_SHOWDEFAULT becomes SW_SHOWNORMAL.
    if (!IsTopLevelLocked(w) || sys.firstShowDone[w->processId]) return command == SW_SHOWDEFAULT ? SW_SHOWNORMAL : command;
    // The first show of any top-level window uses up the rule, even when its command is something
    // like SW_HIDE that is passed through unchanged.
    sys.firstShowDone[w->processId] = true;
    auto it = sys.startShowCommands.find(w->processId);
    int start = it == sys.startShowCommands.end() ? SW_SHOWNORMAL : it->second;
    // Example: for a process started with SW_SHOWMAXIMIZED, the first SW_SHOW of a top-level
    // window becomes SW_SHOWMAXIMIZED, while a later SW_SHOW stays SW_SHOW.
    if (command == SW_SHOWDEFAULT || command == SW_SHOWNORMAL || command == SW_SHOW) return start;
    return command;
}

void Minimize(HWND hwnd, bool activateNext) {
    WindowSystem& sys = Sys();
    bool wasVisible;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return;
        wasVisible = w->style & WS_VISIBLE;
        // An already minimized window is left alone, and activation does not move on in that case.
        if (w->style & WS_MINIMIZE) return;
        w->restoreMaximized = (w->style & WS_MAXIMIZE) != 0;
        // A window minimized from maximized keeps its earlier restoreRect, so the size it had
        // before it was maximized survives both steps.
        if (!w->restoreMaximized) w->restoreRect = w->rect;
        // The style is updated before SetWindowPos so that the SWP_FRAMECHANGED recalculation and
        // the WM_SIZE handling see WS_MINIMIZE.
        w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    }
    if (!wasVisible) Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    // Minimized windows wait off the screen, as on a desktop with a taskbar.
    SetWindowPos(hwnd, nullptr, -32000, -32000, Metric(SM_CXMINIMIZED), Metric(SM_CYMINIMIZED),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    if (activateNext) ActivateNextAfter(hwnd);
}

// Where a maximized window goes: over its parent's client area (the screen's work area, above
// the taskbar, for a top-level window) with its frame outside it, as WM_GETMINMAXINFO allows.
RECT MaximizedRect(HWND hwnd) {
    WindowSystem& sys = Sys();
    RECT area, frame;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return {};
        // Only the outer frame is pushed outside the area, so the caption and menu stay inside it.
        frame = FrameInsets(w->style, w->exStyle);
        if (IsTopLevelLocked(w)) {
            SIZE screen{sys.metrics[SM_CXSCREEN], sys.metrics[SM_CYSCREEN]};
            // Example: on a 1024 by 768 screen with the taskbar top at 738 and a 4-pixel thick
            // frame, the maximized rectangle starts at (-4,-4) and is 1032 by 746.
            area = {0, 0, screen.cx, TaskbarRect(screen).top};
        } else {
            Window* p = WindowLocked(w->parent);
            // When the parent cannot be found the area is empty, and the result is just the frame
            // around the point (0,0).
            area = p ? RECT{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top} : RECT{};
        }
    }
    MINMAXINFO mmi{};
    mmi.ptMaxPosition = {area.left - frame.left, area.top - frame.top};
    mmi.ptMaxSize = {area.right - area.left + frame.left + frame.right, area.bottom - area.top + frame.top + frame.bottom};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The rectangle is built from whatever the WM_GETMINMAXINFO handler left in ptMaxPosition and
    // ptMaxSize.
    return {mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
            mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

void Maximize(HWND hwnd, bool activate) {
    WindowSystem& sys = Sys();
    bool wasVisible;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        // restoreRect is saved only from the normal state, so maximizing a minimized window keeps
        // the rectangle saved before it was minimized.
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->restoreRect = w->rect;
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        // The window is now maximized itself, so no later Restore should come back to maximized.
        w->restoreMaximized = false;
    }
    if (!wasVisible) Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    RECT r = MaximizedRect(hwnd);
    SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW | SWP_FRAMECHANGED | (activate ? 0 : SWP_NOACTIVATE));
}

// From minimized or maximized back to the normal rectangle (a window minimized from maximized
// goes back to maximized).
void Restore(HWND hwnd, bool activate) {
    WindowSystem& sys = Sys();
    RECT r;
    bool toMaximized;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w || !(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) return;
        // Only a window minimized from maximized returns to maximized. A maximized window always
        // returns to restoreRect.
        toMaximized = (w->style & WS_MINIMIZE) && w->restoreMaximized;
        w->restoreMaximized = false;
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        if (toMaximized) w->style |= WS_MAXIMIZE;
        r = w->restoreRect;
    }
    // The maximized rectangle is computed again rather than stored, so it follows the current
    // screen and the current WM_GETMINMAXINFO answer.
    if (toMaximized) r = MaximizedRect(hwnd);
    SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW | SWP_FRAMECHANGED | (activate ? 0 : SWP_NOACTIVATE));
}

}  // namespace

BOOL ShowWindow(HWND hwnd, int command) {
    WindowSystem& sys = Sys();
    bool wasVisible, iconic, zoomed, child;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Commands from SW_HIDE up to 11 (SW_FORCEMINIMIZE) are accepted, and anything else fails
        // before any state changes.
        if (command < SW_HIDE || command > 11) {
            SetLastError(ERROR_INVALID_SHOWWIN_COMMAND);
            return FALSE;
        }
        wasVisible = (w->style & WS_VISIBLE) != 0;
        iconic = (w->style & WS_MINIMIZE) != 0;
        zoomed = (w->style & WS_MAXIMIZE) != 0;
        child = (w->style & WS_CHILD) != 0;
        // The first-show rule is applied under the lock, so the command switched on below may
        // differ from the caller's.
        command = ApplyFirstShowRule(w, command);
    }
    switch (command) {
    case SW_HIDE:
        // Hiding a window that is already hidden does nothing, and the return value is FALSE, its
        // earlier visibility.
        if (!wasVisible) return FALSE;
        Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case 11:  // SW_FORCEMINIMIZE
        // Child windows ignore all minimize commands. Each of the four minimize commands activates
        // the next window.
        if (!child) Minimize(hwnd, true);
        break;
    case SW_MAXIMIZE: Maximize(hwnd, !child); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
        // SW_RESTORE, SW_SHOWNORMAL and SW_SHOWNOACTIVATE restore only a minimized or maximized
        // window; a normal one falls through to a plain show.
        if (iconic || zoomed) {
            Restore(hwnd, command != SW_SHOWNOACTIVATE);
            break;
        }
        [[fallthrough]];
    default: {
        const bool noActivate = child || command == SW_SHOWNA || command == SW_SHOWNOACTIVATE;
        if (!wasVisible) Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // The WM_SHOWWINDOW handler may have destroyed the window.
        if (!IsWindow(hwnd)) return wasVisible;
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | (noActivate ? SWP_NOACTIVATE : 0) |
                         (child || noActivate ? SWP_NOZORDER : 0));
        break;
    }
    }
    // ShowWindow reports whether the window was visible before the call, not whether the call
    // succeeded.
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    return w && IsVisibleLocked(w);
}

BOOL IsIconic(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

// SWP_NOACTIVATE is not passed, so raising a visible top-level window also activates it.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    WindowSystem& sys = Sys();
    // The lock is held because NonClientInsets reads the metrics table.
    std::lock_guard lk(sys.lock);
    RECT in = NonClientInsets(style, exStyle, menu != FALSE);
    // Example: if SM_CXFRAME and SM_CYFRAME are 4 and SM_CYCAPTION is 19, client {0,0,200,100}
    // with WS_THICKFRAME|WS_CAPTION becomes {-4,-23,204,104}.
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

namespace pf::user {

bool PointInWindowLocked(const Window* w, POINT screen) {
    RECT r = WindowRectOnScreenLocked(w);
    // The cheap rectangle test runs first. The region test then takes the point relative to the
    // window's top-left corner.
    if (!PtInRect(&r, screen)) return false;
    return PointInWindowRegionLocked(w, POINT{screen.x - r.left, screen.y - r.top});
}

}  // namespace pf::user

HWND WindowFromPoint(POINT point) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* at = nullptr;
    // The first visible top-level window containing the point, in z order, wins. Top-level windows
    // are not skipped for being disabled.
    for (HWND top : WindowLocked(sys.desktop)->children) {
        Window* t = WindowLocked(top);
        if ((t->style & WS_VISIBLE) && PointInWindowLocked(t, point)) {
            at = t;
            break;
        }
    }
    while (at) {
        Window* deeper = nullptr;
        for (HWND child : at->children) {
            Window* c = WindowLocked(child);
            // The search descends one level at a time through visible, enabled children and
            // returns the deepest window hit. A disabled child stops the descent at its parent.
            if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && PointInWindowLocked(c, point)) {
                deeper = c;
                break;
            }
        }
        if (!deeper) break;
        at = deeper;
    }
    return at ? at->hwnd : nullptr;
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* p = WindowLocked(parent);
    if (!p) return nullptr;
    POINT o = ClientOriginOnScreenLocked(p);
    // The point is in the parent's client coordinates and is converted to screen coordinates to
    // match PointInWindowLocked.
    POINT screen{point.x + o.x, point.y + o.y};
    RECT whole = WindowRectOnScreenLocked(p);
    // A point outside the parent's whole window gives null. A point inside it that hits no direct
    // child gives the parent itself.
    if (!PtInRect(&whole, screen)) return nullptr;
    for (HWND child : p->children) {
        Window* c = WindowLocked(child);
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
        if (PointInWindowLocked(c, screen)) return child;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

int GetSystemMetrics(int index) {
    // An index out of range returns 0 rather than failing.
    if (index < 0 || index >= SM_CMETRICS) return 0;
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return sys.metrics[index];
}

// ---- Rectangles ----

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r) return FALSE;
    *r = {left, top, right, bottom};
    return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT dst, const RECT* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}
// A null pointer, or a zero or negative width or height, all count as empty.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// The right and bottom edges are exclusive, so {0,0,10,10} contains (9,9) but not (10,0).
BOOL PtInRect(const RECT* r, POINT p) { return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom; }
BOOL OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
// A negative dx or dy shrinks the rectangle.
BOOL InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    // Example: {0,0,10,10} and {5,5,20,20} give {5,5,10,10}. Rectangles that only touch give an
    // empty result: dst is emptied and the call returns FALSE.
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // When both rectangles are empty, dst is emptied and the expression evaluates to FALSE. When
    // only one is empty, the other is copied.
    if (IsRectEmpty(a)) return IsRectEmpty(b) ? SetRectEmpty(dst) && FALSE : CopyRect(dst, b);
    if (IsRectEmpty(b)) return CopyRect(dst, a);
    *dst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return TRUE;
}
// Only an intersection that covers a whole side of `a` trims it. For example, {0,0,10,10} minus
// {0,0,4,10} gives {4,0,10,10}, while minus {3,3,6,6} leaves `a` unchanged.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    RECT r = *a, i;
    if (IntersectRect(&i, a, b)) {
        if (i.top == r.top && i.bottom == r.bottom) {
            if (i.left == r.left) r.left = i.right;
            else if (i.right == r.right) r.right = i.left;
        } else if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top) r.top = i.bottom;
            else if (i.bottom == r.bottom) r.bottom = i.top;
        }
    }
    *dst = r;
    // When `b` covers `a` entirely, the trimmed rectangle becomes empty and the call returns
    // FALSE.
    return !IsRectEmpty(dst);
}
