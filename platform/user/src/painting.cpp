// Invalidation and painting: each window's update area and erase flag accumulate until WM_PAINT
// (made when the queue is otherwise empty, parent before children) has BeginPaint validate them.
#include <algorithm>

#include "window_system.h"

namespace pf::user {

namespace {

bool NeedsPaintLocked(const Window* w) {
    return (w->updateValid && !IsRectEmpty(&w->updateRect)) || w->internalPaint || w->ncPaint;
}

bool FindInTreeLocked(Window* w, HWND* out) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (NeedsPaintLocked(w)) {
        *out = w->hwnd;
        return true;
    }
    // Children bottom to top, after their parent.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (FindInTreeLocked(WindowLocked(*it), out)) return true;
    return false;
}

RECT ClientSizeRect(const Window* w) { return {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}; }

void InvalidateLocked(Window* w, const RECT* rect, bool erase, bool children) {
    RECT area = ClientSizeRect(w);
    if (rect && !IntersectRect(&area, &area, rect)) return;
    if (IsRectEmpty(&area)) return;
    if (w->updateValid) UnionRect(&w->updateRect, &w->updateRect, &area);
    else w->updateRect = area;
    w->updateValid = true;
    if (erase) w->erase = true;
    if (w->threadId) WakeQueueLocked(QueueLocked(w->threadId));
    if (!children && (w->style & WS_CLIPCHILDREN)) return;
    POINT origin = ClientOriginOnScreenLocked(w);
    for (HWND child : w->children) {
        Window* c = WindowLocked(child);
        if (!(c->style & WS_VISIBLE)) continue;
        RECT cr = ClientRectOnScreenLocked(c);
        POINT co{cr.left, cr.top};
        RECT inChild = area;
        OffsetRect(&inChild, origin.x - co.x, origin.y - co.y);
        InvalidateLocked(c, &inChild, erase, children);
    }
}

void ValidateLocked(Window* w, const RECT* rect) {
    if (!rect) {
        w->updateValid = false;
        w->updateRect = {};
        w->erase = false;
        w->internalPaint = false;
        return;
    }
    RECT rest;
    SubtractRect(&rest, &w->updateRect, rect);
    w->updateRect = rest;
    if (IsRectEmpty(&rest)) {
        w->updateValid = false;
        w->erase = false;
    }
}

}  // namespace

bool FindPaintWindowLocked(DWORD threadId, HWND filter, HWND* out) {
    WindowSystem& sys = Sys();
    for (auto it = WindowLocked(sys.desktop)->children.rbegin(); it != WindowLocked(sys.desktop)->children.rend(); ++it) {
        Window* top = WindowLocked(*it);
        if (top->threadId != threadId) continue;
        HWND found;
        if (FindInTreeLocked(top, &found)) {
            Window* f = WindowLocked(found);
            bool match = !filter || found == filter;
            for (Window* a = f; !match && a && (a->style & WS_CHILD); a = WindowLocked(a->parent))
                if (a->parent == filter) match = true;
            if (match) {
                *out = found;
                return true;
            }
        }
    }
    return false;
}

void ReleaseWindowPaintLocked(Window* w) { w->surface.reset(); }

void OnWindowShownOrMovedLocked(Window* w) {
    if (!IsVisibleLocked(w)) return;
    w->ncPaint = true;
    InvalidateLocked(w, nullptr, true, true);
}

void InvalidateParentAreaLocked(Window* w, RECT rectInParent) {
    Window* parent = WindowLocked(w->parent);
    if (!parent || parent->hwnd == Sys().desktop || !IsVisibleLocked(parent)) return;
    RECT area = rectInParent;
    OffsetRect(&area, -parent->client.left + parent->client.left, 0);
    InvalidateLocked(parent, &area, true, true);
}

void CreateSurfaceLocked(Window*) {}

bool PointInWindowRegionLocked(const Window*, POINT) { return true; }

void RedrawNonClient(HWND hwnd, bool) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    if (Window* w = WindowLocked(hwnd)) w->ncPaint = false;
}

void RedrawCaption(HWND) {}

LRESULT DefaultEraseBackground(HWND, HDC) { return 0; }

void PaintNonClient(HWND hwnd, HRGN) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    if (Window* w = WindowLocked(hwnd)) w->ncPaint = false;
}

LRESULT DefaultControlColor(HDC, UINT) { return 0; }

int MeasureMenuText(const std::u16string& text) { return 7 * int(text.size()); }

void PaintMenuWindow(HWND hwnd) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
}

}  // namespace pf::user

using namespace pf::user;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd ? hwnd : sys.desktop);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    InvalidateLocked(w, rect, erase != FALSE, false);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN, BOOL erase) { return InvalidateRect(hwnd, nullptr, erase); }

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w) return FALSE;
    ValidateLocked(w, rect);
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN) { return ValidateRect(hwnd, nullptr); }

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    bool pending, needErase;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return FALSE;
        pending = w->updateValid && !IsRectEmpty(&w->updateRect);
        if (rect) *rect = pending ? w->updateRect : RECT{};
        needErase = pending && w->erase;
    }
    if (erase && needErase) {
        HDC dc = GetDCEx(hwnd, nullptr, DCX_CACHE);
        if (Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) {
            WindowSystem& sys = Sys();
            std::lock_guard lk(sys.lock);
            if (Window* w = WindowLocked(hwnd)) w->erase = false;
        }
        ReleaseDC(hwnd, dc);
    }
    return pending;
}

int GetUpdateRgn(HWND, HRGN, BOOL) { return 0; }

BOOL UpdateWindow(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::vector<HWND> order;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return FALSE;
        // This window, then its children (bottom to top), each before its own children.
        std::function<void(Window*)> collect = [&](Window* x) {
            if (!(x->style & WS_VISIBLE)) return;
            order.push_back(x->hwnd);
            for (auto it = x->children.rbegin(); it != x->children.rend(); ++it) collect(WindowLocked(*it));
        };
        collect(w);
    }
    for (HWND h : order) {
        bool needs;
        {
            std::lock_guard lk(sys.lock);
            Window* w = WindowLocked(h);
            needs = w && w->threadId == CurrentThread() && NeedsPaintLocked(w);
        }
        if (needs) Send(h, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
    WindowSystem& sys = Sys();
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd ? hwnd : sys.desktop);
        if (!w) return FALSE;
        if (flags & RDW_INVALIDATE) InvalidateLocked(w, rect, (flags & RDW_ERASE) != 0, (flags & RDW_ALLCHILDREN) != 0);
        if (flags & RDW_FRAME) w->ncPaint = true;
        if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
        if (flags & RDW_VALIDATE) ValidateLocked(w, rect);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hwnd);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) return nullptr;
    *ps = PAINTSTRUCT{};
    bool ncPaint, erase;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        ncPaint = w->ncPaint;
        erase = w->updateValid && w->erase;
        ps->rcPaint = w->updateValid ? w->updateRect : RECT{};
        // What is painted now is valid from here on; a second BeginPaint finds nothing.
        w->updateValid = false;
        w->updateRect = {};
        w->erase = false;
        w->internalPaint = false;
    }
    if (ncPaint) Send(hwnd, WM_NCPAINT, 1, 0);
    HDC dc = GetDCEx(hwnd, nullptr, DCX_CACHE);
    ps->hdc = dc;
    ps->fErase = TRUE;
    if (erase) ps->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc ? dc : reinterpret_cast<HDC>(hwnd);
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc && ps->hdc != reinterpret_cast<HDC>(hwnd)) ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_CACHE); }
HDC GetDCEx(HWND, HRGN, DWORD) { return nullptr; }
HDC GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_CACHE); }
int ReleaseDC(HWND, HDC) { return 1; }
HWND WindowFromDC(HDC) { return nullptr; }

BOOL LockWindowUpdate(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    if (hwnd && sys.lockedWindow) return FALSE;
    if (hwnd && !WindowLocked(hwnd)) return FALSE;
    HWND old = sys.lockedWindow;
    sys.lockedWindow = hwnd;
    if (!hwnd && old)
        if (Window* w = WindowLocked(old)) InvalidateLocked(w, nullptr, true, true);
    return TRUE;
}

int ScrollWindowEx(HWND hwnd, int, int, const RECT*, const RECT*, HRGN, LPRECT updateRect, UINT flags) {
    if (flags & SW_INVALIDATE) InvalidateRect(hwnd, nullptr, (flags & SW_ERASE) != 0);
    if (updateRect) GetClientRect(hwnd, updateRect);
    return 2;  // SIMPLEREGION
}

int SetWindowRgn(HWND, HRGN, BOOL) { return 0; }
int GetWindowRgn(HWND, HRGN) { return 0; }

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->layeredSet = true;
    w->colorKey = key;
    w->alpha = alpha;
    w->layeredFlags = flags;
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED) || !w->layeredSet) return FALSE;
    if (key) *key = w->colorKey;
    if (alpha) *alpha = w->alpha;
    if (flags) *flags = w->layeredFlags;
    return TRUE;
}

