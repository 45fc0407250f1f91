// The caret: one per thread, owned by a window of that thread. It is shown when its hide count
// falls to zero and blinks on the machine clock by inverting its rectangle in the owner's client
// area, so drawing it twice removes it.
#include "window_system.h"
#include "winuser_controls.h"
#include "wingdi.h"

namespace pf::user {

namespace {

using Caret = CaretState;

UINT g_blinkTime = 530;

// Inverts the caret's rectangle in its window. Lock not held.
void Invert(const Caret& c) {
    HDC dc = GetDC(c.hwnd);
    if (!dc) return;
    if (c.bitmap && c.bitmap != reinterpret_cast<HBITMAP>(1)) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, c.bitmap);
        BitBlt(dc, c.pos.x, c.pos.y, c.width, c.height, mem, 0, 0, SRCINVERT);
        SelectObject(mem, old);
        DeleteDC(mem);
    } else {
        PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
    }
    ReleaseDC(c.hwnd, dc);
}

// Takes the caret of the calling thread off the screen; returns what was drawn, for a redraw.
bool TakeOff(Caret& c, std::unique_lock<std::mutex>& lk) {
    if (!c.on) return false;
    c.on = false;
    Caret copy = c;
    lk.unlock();
    Invert(copy);
    lk.lock();
    return true;
}

void Draw(Caret& c, std::unique_lock<std::mutex>& lk) {
    c.on = true;
    Caret copy = c;
    lk.unlock();
    Invert(copy);
    lk.lock();
}

void Blink(HWND, UINT, UINT_PTR, DWORD);

// The calling thread's caret when `hwnd` owns it (any window for null); null otherwise. A caret
// whose window went away is gone with it.
Caret* OwnedLocked(HWND hwnd) {
    Caret& c = CurrentQueueLocked().caret;
    if (c.hwnd && !WindowLocked(c.hwnd)) c = Caret{};
    if (!c.hwnd || (hwnd && c.hwnd != hwnd)) return nullptr;
    return &c;
}

// Timers take the lock themselves.
void StartBlinking(Caret& c, std::unique_lock<std::mutex>& lk) {
    if (c.timer) return;
    lk.unlock();
    UINT_PTR timer = SetTimer(nullptr, 0, g_blinkTime, Blink);
    lk.lock();
    CurrentQueueLocked().caret.timer = timer;
}

void StopBlinking(Caret& c, std::unique_lock<std::mutex>& lk) {
    UINT_PTR timer = c.timer;
    c.timer = 0;
    if (!timer) return;
    lk.unlock();
    KillTimer(nullptr, timer);
    lk.lock();
}

void Blink(HWND, UINT, UINT_PTR, DWORD) {
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    Caret* owned = OwnedLocked(nullptr);
    if (!owned || owned->hidden > 0) return;
    Caret& c = *owned;
    if (c.on) TakeOff(c, lk);
    else Draw(c, lk);
}


}  // namespace

}  // namespace pf::user

using namespace pf::user;

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
    DestroyCaret();
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w || w->threadId != CurrentThread()) {
        SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Caret c;
    c.hwnd = hwnd;
    c.bitmap = bitmap;
    if (bitmap && bitmap != reinterpret_cast<HBITMAP>(1)) {
        BITMAP bm{};
        if (!GetObjectW(bitmap, sizeof bm, &bm)) return FALSE;
        width = bm.bmWidth;
        height = bm.bmHeight;
    }
    c.width = width > 0 ? width : sys.metrics[SM_CXBORDER];
    c.height = height > 0 ? height : sys.metrics[SM_CYBORDER];
    CurrentQueueLocked().caret = c;
    return TRUE;
}

BOOL DestroyCaret() {
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    Caret* c = OwnedLocked(nullptr);
    if (!c) return FALSE;
    StopBlinking(*c, lk);
    TakeOff(*c, lk);
    CurrentQueueLocked().caret = Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    Caret* c = OwnedLocked(hwnd);
    if (!c) return FALSE;
    if (c->hidden > 0 && --c->hidden == 0) {
        Draw(*c, lk);
        if ((c = OwnedLocked(hwnd))) StartBlinking(*c, lk);
    }
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    Caret* c = OwnedLocked(hwnd);
    if (!c) return FALSE;
    if (c->hidden++ == 0) {
        StopBlinking(*c, lk);
        TakeOff(*c, lk);
    }
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    Caret* c = OwnedLocked(nullptr);
    if (!c) return FALSE;
    if (c->pos.x == x && c->pos.y == y) return TRUE;
    const bool redraw = TakeOff(*c, lk);
    if (!(c = OwnedLocked(nullptr))) return FALSE;
    c->pos = {x, y};
    if (redraw) Draw(*c, lk);
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Caret* c = OwnedLocked(nullptr);
    if (!c || !point) return FALSE;
    *point = c->pos;
    return TRUE;
}

UINT GetCaretBlinkTime() { return g_blinkTime; }

BOOL SetCaretBlinkTime(UINT milliseconds) {
    g_blinkTime = milliseconds;
    return TRUE;
}
