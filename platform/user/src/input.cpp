// Input: the machine's mouse and keyboard put raw events into the queue of the thread whose window
// is under the cursor (or has the capture, or the foreground); that thread turns each into a message
// when it retrieves it (hit testing, mouse activation, WM_SETCURSOR, double clicks). Focus,
// activation with Windows' foreground rule, capture, key states and the cursor.
#include <algorithm>
#include <cstdlib>

#include "pf/user_input.h"
#include "window_system.h"

namespace pf::user {

namespace {

// Half the hover rectangle (SPI_GETMOUSEHOVERWIDTH 4) and the default hover time.
constexpr int kHoverSlop = 2;
constexpr DWORD kDefaultHoverMs = 400;

// Only the three client button-down messages count here; a double click is never a raw event,
// because CookInput makes it later from a second down message.
bool IsButtonDown(UINT msg) { return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN; }

// Builds the MK_ flags for a mouse message's wParam from the high (down) bit of the async key
// table; the caller holds sys.lock. For example, the left button and Shift held give MK_LBUTTON |
// MK_SHIFT.
WPARAM MouseKeysLocked() {
    const BYTE* k = Sys().asyncKeys;
    WPARAM keys = 0;
    if (k[VK_LBUTTON] & 0x80) keys |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80) keys |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80) keys |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
    return keys;
}

// The deepest visible, enabled window under a screen point, by geometry alone.
Window* DeepestAtLocked(POINT pt) {
    WindowSystem& sys = Sys();
    Window* at = nullptr;
    // The first visible top-level in the desktop's child list that holds the point wins, so that
    // list is read front to back; disabled top-levels are not skipped here, while disabled
    // children are.
    for (HWND top : WindowLocked(sys.desktop)->children) {
        Window* t = WindowLocked(top);
        if ((t->style & WS_VISIBLE) && PointInWindowLocked(t, pt)) {
            at = t;
            break;
        }
    }
    // The walk goes deeper only while the point is inside the current window's client area, so a
    // point on a frame or caption stops at that window.
    while (at) {
        RECT client = ClientRectOnScreenLocked(at);
        if (!PtInRect(&client, pt)) break;
        Window* deeper = nullptr;
        for (HWND child : at->children) {
            Window* c = WindowLocked(child);
            if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && PointInWindowLocked(c, pt)) {
                deeper = c;
                break;
            }
        }
        if (!deeper) break;
        at = deeper;
    }
    return at;
}

// Like the first step of DeepestAtLocked, but a window that is both WS_EX_LAYERED and
// WS_EX_TRANSPARENT is passed over, so input under it goes to the window behind.
Window* TopLevelAtLocked(POINT pt) {
    WindowSystem& sys = Sys();
    for (HWND top : WindowLocked(sys.desktop)->children) {
        Window* t = WindowLocked(top);
        if ((t->style & WS_VISIBLE) && !((t->exStyle & WS_EX_LAYERED) && (t->exStyle & WS_EX_TRANSPARENT)) &&
            PointInWindowLocked(t, pt))
            return t;
    }
    return nullptr;
}

// The cursor moving out of the hover rectangle starts the hover time again; leaving the window ends it.
void FollowHoverLocked() {
    WindowSystem& sys = Sys();
    // Nothing is done unless TrackMouseEvent asked for hover.
    if (!sys.hoverTracked) return;
    Window* deepest = DeepestAtLocked(sys.cursor);
    // Hover tracking ends as soon as the deepest window under the cursor is another window,
    // including a child of the tracked one.
    if (!deepest || deepest->hwnd != sys.hoverTracked) {
        sys.hoverTracked = nullptr;
        return;
    }
    // For example, with hoverPoint (100,100), a cursor at (102,103) is 3 away in y, more than 2,
    // so the point moves and hoverDue is pushed to now + hoverTime; a cursor at (102,101) keeps
    // the old deadline.
    if (std::abs(sys.cursor.x - sys.hoverPoint.x) > kHoverSlop || std::abs(sys.cursor.y - sys.hoverPoint.y) > kHoverSlop) {
        sys.hoverPoint = sys.cursor;
        sys.hoverDue = Now() + sys.hoverTime;
    }
}

// Tracking is cleared after the post, so each TrackMouseEvent request yields at most one leave
// message. Being over a child of the tracked window counts as leaving, since only the deepest
// window is compared.
void PostMouseLeaveLocked() {
    WindowSystem& sys = Sys();
    if (!sys.mouseTracked) return;
    Window* deepest = DeepestAtLocked(sys.cursor);
    if (deepest && deepest->hwnd == sys.mouseTracked) return;
    PostLocked(sys.mouseTracked, (sys.mouseTrackFlags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    sys.mouseTracked = nullptr;
    sys.mouseTrackFlags = 0;
}

// Puts a mouse event into the queue of the thread that gets it. Returns the shell window the
// event is for when the shell handles it (the taskbar), else null.
HWND RouteMouseLocked(InputEvent event) {
    WindowSystem& sys = Sys();
    // The key flags are taken at routing time, so a button event carries the button state that
    // InjectMouseButton has just set.
    event.keys = MouseKeysLocked();
    DWORD thread = 0;
    Window* captured = WindowLocked(sys.capture);
    // The wheel always goes to the foreground window's thread, whatever the cursor or capture;
    // other events go to the capturing window's thread, or else to the thread of the top-level
    // under the point.
    if (event.message == WM_MOUSEWHEEL) {
        Window* fg = WindowLocked(sys.foreground);
        if (!fg || fg->threadId == 0) return nullptr;
        thread = fg->threadId;
    } else if (captured) {
        thread = captured->threadId;
    } else {
        Window* top = TopLevelAtLocked(event.pt);
        if (!top) return nullptr;
        // A top-level with no thread is given back to the caller, which passes the event to
        // ShellMouseEvent after releasing the lock.
        if (top->threadId == 0) return top->hwnd;
        thread = top->threadId;
    }
    // A captured window with no thread drops the event.
    if (thread == 0) return nullptr;
    Queue& q = QueueLocked(thread);
    // Only a move that follows another queued move replaces it; a move after a button event is
    // appended, so button events keep their order and position.
    if (event.message == WM_MOUSEMOVE && !q.input.empty() && q.input.back().kind == InputEvent::Kind::Mouse &&
        q.input.back().message == WM_MOUSEMOVE)
        q.input.back() = event;  // moves coalesce, as the hardware's do
    else
        q.input.push_back(event);
    WakeQueueLocked(q);
    return nullptr;
}

// The leave check and the hover check use the cursor already stored, before the event is routed,
// and all of this runs under one hold of sys.lock.
void InjectMouse(UINT message, WPARAM wheel) {
    WindowSystem& sys = Sys();
    HWND shellWindow;
    InputEvent event;
    {
        std::lock_guard lk(sys.lock);
        event.kind = InputEvent::Kind::Mouse;
        event.message = message;
        event.pt = sys.cursor;
        event.time = NowMs();
        event.wheel = wheel;
        PostMouseLeaveLocked();
        FollowHoverLocked();
        shellWindow = RouteMouseLocked(event);
        // RouteMouseLocked takes the event by value, so this copy still needs its key flags before
        // it goes to the shell.
        event.keys = MouseKeysLocked();
    }
    // The shell is called only after the lock is released.
    if (shellWindow) ShellMouseEvent(shellWindow, event);
}

// Only the high (down) bit changes; the low toggle bit is left as it is, unlike InjectKey. The
// caller holds sys.lock.
void SetButton(UINT vk, bool down) {
    BYTE& key = Sys().asyncKeys[vk];
    key = down ? BYTE(key | 0x80) : BYTE(key & ~0x80);
}

void SendCaptureChanged(HWND loser, HWND winner) {
    // The message goes only to a previous holder that is still a window; lParam names the new
    // holder, or null on release.
    if (loser && IsWindow(loser)) Send(loser, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(winner));
}

// With no foreground window any process may take the foreground. Otherwise the process must own
// the foreground window, have had the last input, or be the one that was allowed.
bool MayTakeForegroundLocked(DWORD process) {
    WindowSystem& sys = Sys();
    Window* fg = WindowLocked(sys.foreground);
    if (!fg) return true;
    return fg->processId == process || sys.lastInputProcess == process || sys.allowForegroundProcess == process;
}

}  // namespace

// The candidate windows are collected under the lock, and the lock is dropped before WM_NCHITTEST
// is sent, because window procedures run during the send. Only visible top-levels of the given
// thread are tried, in desktop order.
HitResult HitTestAt(POINT pt, DWORD threadId) {
    WindowSystem& sys = Sys();
    std::function<HitResult(HWND)> probe = [&](HWND hwnd) -> HitResult {
        std::vector<HWND> kids;
        {
            std::lock_guard lk(sys.lock);
            Window* w = WindowLocked(hwnd);
            if (!w) return {};
            // A disabled top-level answers HTERROR without being asked, and CookInput then drops
            // the event.
            if (IsTopLevelLocked(w) && (w->style & WS_DISABLED)) return {hwnd, HTERROR};
            RECT client = ClientRectOnScreenLocked(w);
            // Children are considered only when the point is in this window's client area.
            if (PtInRect(&client, pt))
                for (HWND child : w->children) {
                    Window* c = WindowLocked(child);
                    if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && PointInWindowLocked(c, pt))
                        kids.push_back(child);
                }
        }
        // Children are probed depth first in list order. A child subtree that gives no hit (every
        // window in it answers HTTRANSPARENT) lets the next child, and finally this window, have
        // the point.
        for (HWND kid : kids) {
            HitResult r = probe(kid);
            if (r.hwnd) return r;
        }
        LRESULT hit = Send(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        if (hit == HTTRANSPARENT) return {};
        return {hwnd, hit};
    };
    std::vector<HWND> tops;
    {
        std::lock_guard lk(sys.lock);
        for (HWND top : WindowLocked(sys.desktop)->children) {
            Window* t = WindowLocked(top);
            if ((t->style & WS_VISIBLE) && t->threadId == threadId && PointInWindowLocked(t, pt)) tops.push_back(top);
        }
    }
    for (HWND top : tops) {
        HitResult r = probe(top);
        if (r.hwnd) return r;
    }
    return {};
}

// Turns the front raw event of q into at most one cooked MSG and returns false when it yields
// none. lk holds sys.lock on entry and on return, but it is released around every Send and around
// HitTestAt, so windows are looked up again after each of those.
bool CookInput(Queue& q, std::unique_lock<std::mutex>& lk) {
    WindowSystem& sys = Sys();
    InputEvent ev = q.input.front();
    q.input.pop_front();
    if (ev.kind == InputEvent::Kind::Key) {
        Window* target = WindowLocked(q.focus);
        bool viaActive = false;
        // With no focus the active window gets the keys, and they become WM_SYSKEY messages.
        if (!target) {
            target = WindowLocked(q.active);
            viaActive = true;
        }
        if (!target) return false;
        const bool up = ev.message == WM_KEYUP;
        const bool sysKey = viaActive || ev.altDown || ev.vk == VK_F10 || ev.vk == VK_MENU;
        UINT msg = up ? (sysKey ? WM_SYSKEYUP : WM_KEYUP) : (sysKey ? WM_SYSKEYDOWN : WM_KEYDOWN);
        // The bits are a repeat count of 1 in the low word, the scan code in bits 16–23, Alt in
        // bit 29, the previous state in bit 30 and the transition in bit 31. A first press of 'A'
        // (scan 0x41) without Alt gives 0x00410001.
        LPARAM lParam = LPARAM(DWORD(1 | ((ev.scan & 0xFF) << 16) | (ev.altDown ? 1u << 29 : 0) |
                                     (ev.previousDown ? 1u << 30 : 0) | (up ? 1u << 31 : 0)));
        q.cooked.push_back(MSG{target->hwnd, msg, WPARAM(ev.vk), lParam, ev.time, ev.pt});
        // The process that receives keyboard input becomes the one MayTakeForegroundLocked lets
        // take the foreground.
        sys.lastInputProcess = target->processId;
        return true;
    }
    if (ev.message == WM_MOUSEWHEEL) {
        Window* target = WindowLocked(q.focus);
        if (!target) target = WindowLocked(q.active);
        if (!target) return false;
        // wParam packs the key flags in the low word and the signed delta in the high word; lParam
        // keeps screen coordinates.
        q.cooked.push_back(MSG{target->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(WORD(ev.keys), WORD(ev.wheel)),
                               MAKELPARAM(ev.pt.x, ev.pt.y), ev.time, ev.pt});
        return true;
    }
    HitResult r;
    bool captured = false;
    // A capture held by this thread's window takes every mouse event as client input, with no hit
    // test. A capture held by another thread's window does not stop hit testing here.
    if (Window* c = WindowLocked(sys.capture); c && c->threadId == q.threadId) {
        r = {c->hwnd, HTCLIENT};
        captured = true;
    } else {
        // HitTestAt takes sys.lock itself and sends messages, so the lock must be released around
        // it.
        lk.unlock();
        r = HitTestAt(ev.pt, q.threadId);
        lk.lock();
    }
    Window* w = WindowLocked(r.hwnd);
    if (!w || r.hit == HTERROR) return false;
    HWND hwnd = w->hwnd;
    const bool down = IsButtonDown(ev.message);
    if (down) {
        // The last-input process is recorded on every button down, even one that is later eaten.
        sys.lastInputProcess = w->processId;
        HWND top = TopLevelOfLocked(hwnd);
        // WM_MOUSEACTIVATE is sent only when the clicked top-level is not both the active window
        // and the foreground.
        if (!captured && (top != q.active || sys.foreground != top)) {
            lk.unlock();
            LRESULT ma = Send(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(r.hit, ev.message));
            // A result of 0 activates, the same as MA_ACTIVATE.
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) {
                {
                    std::lock_guard relock(sys.lock);
                    // This sets the foreground directly; MayTakeForegroundLocked is not consulted
                    // for a click.
                    sys.foreground = top;  // the input's window takes the foreground
                }
                ActivateWindow(top, WA_CLICKACTIVE);
            }
            lk.lock();
            // The eat results drop the click after any activation has happened.
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return false;
            w = WindowLocked(hwnd);
            if (!w) return false;
        }
    }
    if (!captured) {
        lk.unlock();
        // WM_SETCURSOR is skipped while this thread's window holds the capture.
        Send(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(r.hit, ev.message));
        lk.lock();
        w = WindowLocked(hwnd);
        if (!w) return false;
    }
    MSG msg{hwnd, ev.message, ev.keys, 0, ev.time, ev.pt};
    if (r.hit == HTCLIENT) {
        POINT o = ClientOriginOnScreenLocked(w);
        msg.lParam = MAKELPARAM(ev.pt.x - o.x, ev.pt.y - o.y);
    } else {
        // The fixed offset maps each client mouse message to its non-client form. For example,
        // WM_LBUTTONDOWN (0x201) − 0x200 + 0xA0 gives 0xA1, WM_NCLBUTTONDOWN, and the later
        // double-click offset then lands on WM_NCLBUTTONDBLCLK.
        msg.message = ev.message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        msg.wParam = WPARAM(r.hit);
        msg.lParam = MAKELPARAM(ev.pt.x, ev.pt.y);
    }
    if (down) {
        ClickMemory& last = sys.lastClick;
        const bool dblClass = (w->cls->style & CS_DBLCLKS) != 0;
        // A pair needs CS_DBLCLKS, the same window and button, an elapsed time within
        // doubleClickTime, and a distance within half the double-click rectangle. For example,
        // with 500 ms and SM_CXDOUBLECLK 4, a second click 300 ms later and 2 px away becomes a
        // double click, while one 3 px away does not.
        if (dblClass && last.hwnd == hwnd && last.message == ev.message && ev.time - last.time <= sys.doubleClickTime &&
            std::abs(ev.pt.x - last.pt.x) <= sys.metrics[SM_CXDOUBLECLK] / 2 &&
            std::abs(ev.pt.y - last.pt.y) <= sys.metrics[SM_CYDOUBLECLK] / 2) {
            msg.message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
            last = ClickMemory{};  // a third click starts a new pair
        } else {
            last = ClickMemory{hwnd, ev.message, ev.time, ev.pt};
        }
    }
    q.cooked.push_back(msg);
    return true;
}

// Called with sys.lock held while a window goes away. It clears every global and per-queue
// reference to the window and discards its cooked messages not yet retrieved; the raw events in
// q.input carry no window and stay.
void ForgetWindowInputLocked(HWND hwnd) {
    WindowSystem& sys = Sys();
    if (sys.capture == hwnd) sys.capture = nullptr;
    if (sys.foreground == hwnd) sys.foreground = nullptr;
    if (sys.mouseTracked == hwnd) sys.mouseTracked = nullptr;
    if (sys.hoverTracked == hwnd) sys.hoverTracked = nullptr;
    if (sys.lastClick.hwnd == hwnd) sys.lastClick = ClickMemory{};
    if (sys.lockedWindow == hwnd) sys.lockedWindow = nullptr;
    for (auto& [thread, q] : sys.queues) {
        if (q->focus == hwnd) q->focus = nullptr;
        if (q->active == hwnd) q->active = nullptr;
        auto& cooked = q->cooked;
        cooked.erase(std::remove_if(cooked.begin(), cooked.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                     cooked.end());
    }
    for (auto& [handle, w] : sys.windows)
        if (w->lastActivePopup == hwnd) w->lastActivePopup = nullptr;
}

// The state is read under the lock and acted on after it, in a set order: release the capture,
// then clear the focus, then pass activation on. When the window is active, the focus is not
// cleared here.
void DropFocusAndActivation(HWND hwnd) {
    WindowSystem& sys = Sys();
    bool focusInside = false, active = false, capture = false;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return;
        // A window with no thread is looked up in the caller's queue.
        Queue& q = QueueLocked(w->threadId ? w->threadId : CurrentThread());
        // The walk climbs through WS_CHILD parents, so focus on any descendant counts as being
        // inside.
        for (Window* f = WindowLocked(q.focus); f; f = (f->style & WS_CHILD) ? WindowLocked(f->parent) : nullptr)
            if (f->hwnd == hwnd) focusInside = true;
        active = q.active == hwnd;
        capture = sys.capture == hwnd;
    }
    if (capture) ReleaseCapture();
    if (focusInside && !active) SetFocus(nullptr);
    if (active) ActivateNextAfter(hwnd);
}

// ---- Activation ----

HWND ActivateWindow(HWND hwnd, WORD how) {
    WindowSystem& sys = Sys();
    HWND old;
    bool oldIconic = false, newIconic = false;
    DWORD oldProcess = 0, newProcess = 0, thread = 0;
    {
        std::lock_guard lk(sys.lock);
        // A child is turned into its top-level; a window with no thread cannot be activated and
        // null is returned.
        Window* w = WindowLocked(TopLevelOfLocked(hwnd));
        if (!w || w->threadId == 0) return nullptr;
        hwnd = w->hwnd;
        thread = w->threadId;
        Queue& q = QueueLocked(thread);
        old = q.active;
        // Reactivating the active window sends nothing.
        if (old == hwnd) return old;
        Window* o = WindowLocked(old);
        if (o) {
            oldIconic = (o->style & WS_MINIMIZE) != 0;
            oldProcess = o->processId;
        }
        newIconic = (w->style & WS_MINIMIZE) != 0;
        newProcess = w->processId;
        q.active = hwnd;
        // Every owner up the chain records the new window as its last active popup.
        for (Window* owner = WindowLocked(w->owner); owner; owner = WindowLocked(owner->owner)) owner->lastActivePopup = hwnd;
        Window* fg = WindowLocked(sys.foreground);
        // The foreground moves only when there is none, when it belongs to this thread, or when it
        // was the window losing activation, so activation on a background thread does not take it.
        if (!fg || fg->threadId == thread || fg->hwnd == old) sys.foreground = hwnd;
    }
    // The old window is told first: WM_NCACTIVATE, then WM_ACTIVATE, then WM_ACTIVATEAPP with the
    // new thread when the process changes.
    if (old && IsWindow(old)) {
        Send(old, WM_NCACTIVATE, FALSE, 0);
        Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, oldIconic), reinterpret_cast<LPARAM>(hwnd));
        if (oldProcess != newProcess) Send(old, WM_ACTIVATEAPP, FALSE, LPARAM(thread));
    }
    {
        std::lock_guard lk(sys.lock);
        Queue& q = QueueLocked(thread);
        // The focus leaves the window that lost activation.
        HWND top = TopLevelOfLocked(q.focus);
        if (q.focus && top != hwnd) {
            HWND lost = q.focus;
            q.focus = nullptr;
            // The lock is released by hand around the send and taken again before lk's destructor
            // unlocks it.
            sys.lock.unlock();
            Send(lost, WM_KILLFOCUS, 0, 0);
            sys.lock.lock();
        }
    }
    // SWP_NOACTIVATE brings the window to the top without starting another activation.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (oldProcess != newProcess || !old) Send(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    Send(hwnd, WM_NCACTIVATE, TRUE, 0);
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(how, newIconic), reinterpret_cast<LPARAM>(old));
    return old;
}

// Acts only when hwnd is its queue's active window. It clears activation, any focus inside the
// window and the foreground, and activates nothing in its place.
void DeactivateWindow(HWND hwnd) {
    WindowSystem& sys = Sys();
    HWND focus = nullptr;
    bool iconic = false;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return;
        Queue& q = QueueLocked(w->threadId);
        if (q.active != hwnd) return;
        q.active = nullptr;
        if (TopLevelOfLocked(q.focus) == hwnd) {
            focus = q.focus;
            q.focus = nullptr;
        }
        if (sys.foreground == hwnd) sys.foreground = nullptr;
        iconic = (w->style & WS_MINIMIZE) != 0;
    }
    Send(hwnd, WM_NCACTIVATE, FALSE, 0);
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, iconic), 0);
    if (focus) Send(focus, WM_KILLFOCUS, 0, 0);
}

void SetStartShowCommand(DWORD processId, int command) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    // One command is kept per process; a later call replaces it.
    sys.startShowCommands[processId] = command;
}

// ---- The machine's mouse and keyboard ----

void InjectMouseMove(int x, int y) {
    WindowSystem& sys = Sys();
    {
        std::lock_guard lk(sys.lock);
        // The cursor stays on the screen, however far the device moves.
        sys.cursor.x = std::clamp(x, 0, sys.metrics[SM_CXSCREEN] - 1);
        // For example, on a 1024-pixel-wide screen x = 2000 becomes 1023 and x = −5 becomes 0.
        sys.cursor.y = std::clamp(y, 0, sys.metrics[SM_CYSCREEN] - 1);
    }
    InjectMouse(WM_MOUSEMOVE, 0);
}

// An unknown virtual key is ignored without changing any state. The button state changes before
// the event is routed, so a down message's flags include the button and an up message's flags do
// not.
void InjectMouseButton(UINT vkButton, bool down) {
    UINT message;
    switch (vkButton) {
    case VK_LBUTTON: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case VK_RBUTTON: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case VK_MBUTTON: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        SetButton(vkButton, down);
    }
    InjectMouse(message, 0);
}

// Only the low 16 bits of the delta are kept; for example −120 becomes 0xFF88, which CookInput
// places in the high word of wParam.
void InjectMouseWheel(int delta) { InjectMouse(WM_MOUSEWHEEL, WPARAM(WORD(SHORT(delta)))); }

// The move, the press and the release are queued as three separate events, in that order.
void InjectClick(int x, int y, UINT vkButton) {
    InjectMouseMove(x, y);
    InjectMouseButton(vkButton, true);
    InjectMouseButton(vkButton, false);
}

// The whole event is built and queued under one hold of the lock and goes to the foreground
// window's thread. The scan code is set equal to the virtual key.
void InjectKey(UINT vk, bool down) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    vk &= 0xFF;
    InputEvent event;
    event.kind = InputEvent::Kind::Key;
    event.message = down ? WM_KEYDOWN : WM_KEYUP;
    event.vk = vk;
    event.scan = vk;
    // The previous state is read before the table changes.
    event.previousDown = (sys.asyncKeys[vk] & 0x80) != 0;
    event.time = NowMs();
    event.pt = sys.cursor;
    auto set = [&](UINT key) {
        BYTE& k = sys.asyncKeys[key];
        // The toggle bit flips only on a fresh press and not on a repeated down; for example, two
        // downs of Caps Lock without an up toggle it once.
        if (down && !(k & 0x80)) k ^= 0x01;
        k = down ? BYTE(k | 0x80) : BYTE(k & ~0x80);
    };
    set(vk);
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL);
    if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU);
    // The Alt state is read after the update, so Alt's own down event has altDown set and its up
    // event does not.
    event.altDown = (sys.asyncKeys[VK_MENU] & 0x80) != 0;
    Window* fg = WindowLocked(sys.foreground);
    // With no foreground thread the event is dropped, but the key table has already changed.
    if (!fg || fg->threadId == 0) return;
    Queue& q = QueueLocked(fg->threadId);
    q.input.push_back(event);
    WakeQueueLocked(q);
}

void InjectKeyPress(UINT vk) {
    InjectKey(vk, true);
    InjectKey(vk, false);
}

}  // namespace pf::user

using namespace pf::user;

// A window of any thread may take the capture. Setting the same window again sends nothing, and
// WM_CAPTURECHANGED goes to the previous holder after the lock is released.
HWND SetCapture(HWND hwnd) {
    WindowSystem& sys = Sys();
    HWND old;
    {
        std::lock_guard lk(sys.lock);
        if (!WindowLocked(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        old = sys.capture;
        if (old == hwnd) return old;
        sys.capture = hwnd;
    }
    SendCaptureChanged(old, hwnd);
    return old;
}

// Always returns TRUE; a holder that is still a window gets WM_CAPTURECHANGED with a null winner.
BOOL ReleaseCapture() {
    WindowSystem& sys = Sys();
    HWND old;
    {
        std::lock_guard lk(sys.lock);
        old = sys.capture;
        sys.capture = nullptr;
    }
    SendCaptureChanged(old, nullptr);
    return TRUE;
}

HWND GetCapture() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(sys.capture);
    // Only a capture held by a window of the calling thread is reported.
    return w && w->threadId == CurrentThread() ? w->hwnd : nullptr;
}

// Only a window of the calling thread may get the focus, and null clears it. A top-level that is
// not active is activated first, and that can move the focus, so the focus is read again before
// the kill and set messages are sent.
HWND SetFocus(HWND hwnd) {
    WindowSystem& sys = Sys();
    HWND old;
    HWND top = nullptr;
    {
        std::lock_guard lk(sys.lock);
        Queue& q = CurrentQueueLocked();
        old = q.focus;
        if (hwnd) {
            Window* w = WindowLocked(hwnd);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (w->threadId != CurrentThread()) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            if (hwnd == old) return old;
            top = TopLevelOfLocked(hwnd);
            if (top == q.active) top = nullptr;
        }
    }
    if (top) ActivateWindow(top, WA_ACTIVE);
    {
        std::lock_guard lk(sys.lock);
        Queue& q = CurrentQueueLocked();
        // Read again, since ActivateWindow may have cleared or changed the focus.
        old = q.focus;
        if (old == hwnd) return old;
        q.focus = nullptr;
    }
    if (old && IsWindow(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // If hwnd was destroyed during WM_KILLFOCUS, the focus stays null and the old focus is still
    // returned.
    if (hwnd && IsWindow(hwnd)) {
        {
            std::lock_guard lk(sys.lock);
            CurrentQueueLocked().focus = hwnd;
        }
        Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return CurrentQueueLocked().focus;
}

HWND SetActiveWindow(HWND hwnd) {
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (w->threadId != CurrentThread()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    // ActivateWindow resolves a child to its top-level and returns the previously active window.
    return ActivateWindow(hwnd, WA_ACTIVE);
}

HWND GetActiveWindow() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return CurrentQueueLocked().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
    WindowSystem& sys = Sys();
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(TopLevelOfLocked(hwnd));
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Windows' rule: only the foreground process, the process that had the last input, or one
        // the foreground allowed may take the foreground.
        if (!MayTakeForegroundLocked(CurrentProcess())) return FALSE;
        sys.foreground = w->hwnd;
        // The allowance is used up by a successful call.
        sys.allowForegroundProcess = 0;
        hwnd = w->hwnd;
    }
    // The foreground is set before activation, so ActivateWindow's own foreground rule keeps it.
    ActivateWindow(hwnd, WA_ACTIVE);
    return TRUE;
}

HWND GetForegroundWindow() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return sys.foreground;
}

SHORT GetKeyState(int vk) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    BYTE k = CurrentQueueLocked().keyState[vk & 0xFF];
    // Reads the calling queue's own key state, not the async table. The down bit becomes bit 15
    // and the toggle bit becomes bit 0; for example 0x81 gives 0x8001.
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    // Only the down state is reported; the toggle bit is not.
    return (sys.asyncKeys[vk & 0xFF] & 0x80) ? SHORT(0x8000) : 0;
}

BOOL GetKeyboardState(PBYTE state) {
    if (!state) return FALSE;
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    // All 256 bytes are copied, so state must hold 256.
    std::copy_n(CurrentQueueLocked().keyState, 256, state);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    *point = sys.cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // Goes through InjectMouseMove, so the position is clamped to the screen and a WM_MOUSEMOVE is
    // queued as for a device move.
    InjectMouseMove(x, y);
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    HCURSOR old = sys.currentCursor;
    // Only the handle is stored.
    sys.currentCursor = cursor;
    return old;
}

HCURSOR GetCursor() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return sys.currentCursor;
}

UINT GetDoubleClickTime() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return sys.doubleClickTime;
}

BOOL SetDoubleClickTime(UINT ms) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    // Zero selects 500 ms.
    sys.doubleClickTime = ms == 0 ? 500 : ms;
    return TRUE;
}

// TME_QUERY reports only the leave tracking. TME_CANCEL clears a request only when it names the
// tracked window. A hover request starts its timer from the current cursor, and a leave request
// can post its message at once.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    if (track->dwFlags & TME_QUERY) {
        track->hwndTrack = sys.mouseTracked;
        track->dwFlags = sys.mouseTracked ? sys.mouseTrackFlags : 0;
        return TRUE;
    }
    if (!WindowLocked(track->hwndTrack)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (track->dwFlags & TME_CANCEL) {
        if ((track->dwFlags & TME_LEAVE) && sys.mouseTracked == track->hwndTrack) sys.mouseTracked = nullptr;
        if ((track->dwFlags & TME_HOVER) && sys.hoverTracked == track->hwndTrack) sys.hoverTracked = nullptr;
        return TRUE;
    }
    if (track->dwFlags & TME_HOVER) {
        Window* w = WindowLocked(track->hwndTrack);
        sys.hoverTracked = track->hwndTrack;
        // HOVER_DEFAULT means 400 ms; the milliseconds are converted to ticks.
        sys.hoverTime = pf::Ticks(track->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMs : track->dwHoverTime) * pf::kTicksPerMs;
        sys.hoverDue = Now() + sys.hoverTime;
        sys.hoverPoint = sys.cursor;
        // The window's thread is woken, because the hover deadline has changed.
        WakeQueueLocked(QueueLocked(w->threadId));
    }
    if (track->dwFlags & TME_LEAVE) {
        sys.mouseTracked = track->hwndTrack;
        // Only the TME_LEAVE and TME_NONCLIENT bits are kept.
        sys.mouseTrackFlags = track->dwFlags & (TME_LEAVE | TME_NONCLIENT);
        PostMouseLeaveLocked();  // not over the window now: the leave comes at once
    }
    return TRUE;
}
