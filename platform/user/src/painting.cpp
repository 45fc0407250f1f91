// Invalidation and painting: each window's update region and erase flag accumulate until WM_PAINT
// (made when the queue is otherwise empty, parent before children) has BeginPaint erase, clip and
// validate. Every window of a top-level window draws into that window's one surface through DCs
// whose visible region follows WS_CLIPCHILDREN, WS_CLIPSIBLINGS, window regions and the style bit
// WS_VISIBLE (a window whose bit is clear draws nothing, without being hidden).
#include <algorithm>

#include "paint_internal.h"
#include "pf/gdi_control.h"
#include "pf/gdi_surface.h"
#include "wingdi.h"

namespace pf::user {

namespace {

// A window needs WM_PAINT when it has a non-empty update region or when RDW_INTERNALPAINT set its
// internalPaint flag. The internal flag counts even when the update region is empty or null.
bool NeedsPaintLocked(const Window* w) {
    if (w->internalPaint) return true;
    if (!w->update) return false;
    RECT box;
    return GetRgnBox(w->update, &box) != NULLREGION;
}

// The search is depth-first. A window whose WS_VISIBLE bit is clear stops the search of its whole
// subtree, so a hidden parent hides its children's pending paints. A parent is tested before its
// children, and the first hit ends the search.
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

// This is the client rectangle moved to the origin. For example, client {10,20,110,70} becomes
// {0,0,100,50}.
RECT ClientSizeRect(const Window* w) { return {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}; }

// Adds `area` (client coordinates; null: the whole client area) to the update region, and to the
// children's under it unless the window clips its children (or `children` asks for them anyway).
void InvalidateRegionLocked(Window* w, HRGN area, bool erase, bool children) {
    // The added area is always clipped to the client bounds. A null `area` therefore means the
    // whole client area, and parts outside the client area are dropped.
    RECT client = ClientSizeRect(w);
    HRGN add = CreateRectRgnIndirect(&client);
    if (area) CombineRgn(add, add, area, RGN_AND);
    RECT box;
    // An area that is empty after clipping changes nothing. No erase flag is set, no queue is
    // woken, and the children are not visited.
    if (GetRgnBox(add, &box) == NULLREGION) {
        DeleteObject(add);
        return;
    }
    // The window owns its update region. The first invalidation keeps `add` itself, and later ones
    // OR into the existing region and free the temporary one.
    if (!w->update) {
        w->update = add;
    } else {
        CombineRgn(w->update, w->update, add, RGN_OR);
        DeleteObject(add);
    }
    if (erase) w->erase = true;
    // Waking the owner thread's queue lets it notice the pending paint. Windows whose threadId is
    // 0 have no queue to wake.
    if (w->threadId) WakeQueueLocked(QueueLocked(w->threadId));
    // A true `children` (RDW_ALLCHILDREN) reaches the children even under WS_CLIPCHILDREN. Without
    // it, such a window keeps its invalidation to itself.
    if (!children && (w->style & WS_CLIPCHILDREN)) return;
    // The area moves from this window's client coordinates to each child's by the difference of
    // their client origins on screen. For example, a parent origin at (100,100) and a child origin
    // at (130,110) turn the parent point (40,20) into the child point (10,10).
    POINT origin = ClientOriginOnScreenLocked(w);
    for (HWND child : w->children) {
        Window* c = WindowLocked(child);
        if (!(c->style & WS_VISIBLE)) continue;
        POINT co = ClientOriginOnScreenLocked(c);
        // With no `area`, the child gets the parent's whole client rectangle, moved into its own
        // coordinates. The child's own clipping to its client area then trims it.
        HRGN inChild = area ? CreateRectRgn(0, 0, 0, 0) : CreateRectRgnIndirect(&client);
        if (area) CombineRgn(inChild, area, nullptr, RGN_COPY);
        OffsetRgn(inChild, origin.x - co.x, origin.y - co.y);
        InvalidateRegionLocked(c, inChild, erase, children);
        DeleteObject(inChild);
    }
}

// The temporary rectangle region lives only for this call. A null `rect` stays null so that the
// whole client area is invalidated.
void InvalidateRectLocked(Window* w, const RECT* rect, bool erase, bool children) {
    HRGN area = rect ? CreateRectRgnIndirect(rect) : nullptr;
    InvalidateRegionLocked(w, area, erase, children);
    if (area) DeleteObject(area);
}

// A null `area` validates everything, which clears the region, the erase flag and internalPaint. A
// partial validation keeps internalPaint, and it clears the erase flag only once the update region
// becomes empty.
void ValidateRegionLocked(Window* w, HRGN area) {
    if (!area) {
        if (w->update) DeleteObject(w->update);
        w->update = nullptr;
        w->erase = false;
        w->internalPaint = false;
        return;
    }
    if (!w->update) return;
    CombineRgn(w->update, w->update, area, RGN_DIFF);
    RECT box;
    if (GetRgnBox(w->update, &box) == NULLREGION) {
        DeleteObject(w->update);
        w->update = nullptr;
        w->erase = false;
    }
}

// A window's offset in its top-level window's surface: of its window rectangle, of its client area.
POINT SurfaceOffsetLocked(const Window* w, bool client) {
    // The offset is measured from the top-level window rectangle on screen. For example, a
    // top-level window at (200,100) and a child client area at (215,140) give (15,40).
    Window* top = WindowLocked(TopLevelOfLocked(w->hwnd));
    RECT topRect = WindowRectOnScreenLocked(top);
    RECT r = client ? ClientRectOnScreenLocked(w) : WindowRectOnScreenLocked(w);
    return {r.left - topRect.left, r.top - topRect.top};
}

// The window's region (SetWindowRgn), in surface coordinates, cut from `visible`.
void ApplyWindowRegionLocked(const Window* w, HRGN visible) {
    // The stored region is in window-rectangle coordinates. It is copied and shifted by the window
    // offset, so the stored region itself is never moved.
    if (!w->region) return;
    POINT o = SurfaceOffsetLocked(w, false);
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(r, w->region, nullptr, RGN_COPY);
    OffsetRgn(r, o.x, o.y);
    CombineRgn(visible, visible, r, RGN_AND);
    DeleteObject(r);
}

// This removes the window's whole rectangle, cut to its window region, from `visible`. Only the
// window's own WS_VISIBLE bit is checked, not its ancestors' bits.
void SubtractWindowLocked(const Window* w, HRGN visible) {
    if (!(w->style & WS_VISIBLE)) return;
    POINT o = SurfaceOffsetLocked(w, false);
    HRGN r = CreateRectRgn(o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top));
    if (w->region) {
        HRGN shaped = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(shaped, w->region, nullptr, RGN_COPY);
        OffsetRgn(shaped, o.x, o.y);
        CombineRgn(r, r, shaped, RGN_AND);
        DeleteObject(shaped);
    }
    CombineRgn(visible, visible, r, RGN_DIFF);
    DeleteObject(r);
}

// Siblings above `w` that it must not draw over (WS_CLIPSIBLINGS).
void ClipSiblingsLocked(const Window* w, HRGN visible) {
    // Only child windows with WS_CLIPSIBLINGS lose area here. Siblings earlier in the parent's
    // list than `w` are the ones above it, so the loop stops when it reaches `w`.
    if (!(w->style & WS_CLIPSIBLINGS) || !(w->style & WS_CHILD)) return;
    Window* parent = WindowLocked(w->parent);
    for (HWND sibling : parent->children) {
        if (sibling == w->hwnd) break;
        SubtractWindowLocked(WindowLocked(sibling), visible);
    }
}

}  // namespace

// The caller owns the returned region. The steps are: the window's own rectangle at its surface
// offset, cut by its window region and clipped siblings, then bounded by each ancestor's client
// area, and finally optionally minus its children.
HRGN VisibleRegionLocked(const Window* w, bool client, bool clipChildren) {
    WindowSystem& sys = Sys();
    // Visibility by the style bit: a window, or one above it, without WS_VISIBLE draws nothing.
    bool shown = true;
    for (const Window* a = w; a && a->hwnd != sys.desktop; a = WindowLocked(a->parent))
        if (!(a->style & WS_VISIBLE)) shown = false;
    // A window hidden by the style bit anywhere up to the desktop gets an empty region. So does
    // one that is itself the LockWindowUpdate window or lies under it, so nothing it draws reaches
    // the surface.
    if (!shown || sys.lockedWindow == TopLevelOfLocked(w->hwnd) || sys.lockedWindow == w->hwnd) return CreateRectRgn(0, 0, 0, 0);
    POINT o = SurfaceOffsetLocked(w, client);
    RECT own = client ? ClientSizeRect(w) : RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    HRGN visible = CreateRectRgn(o.x, o.y, o.x + own.right, o.y + own.bottom);
    ApplyWindowRegionLocked(w, visible);
    ClipSiblingsLocked(w, visible);
    // Each ancestor's client area bounds it, and their own region and clipped siblings.
    for (const Window* a = WindowLocked(w->parent); a && a->hwnd != sys.desktop; a = WindowLocked(a->parent)) {
        POINT ao = SurfaceOffsetLocked(a, true);
        HRGN bound = CreateRectRgn(ao.x, ao.y, ao.x + (a->client.right - a->client.left),
                                   ao.y + (a->client.bottom - a->client.top));
        CombineRgn(visible, visible, bound, RGN_AND);
        DeleteObject(bound);
        ApplyWindowRegionLocked(a, visible);
        ClipSiblingsLocked(a, visible);
    }
    // Children are removed with their full window rectangles, not only their client areas.
    if (clipChildren)
        for (HWND child : w->children) SubtractWindowLocked(WindowLocked(child), visible);
    return visible;
}

// Top-level windows are scanned from the end of the desktop's child list, and those of other
// threads are skipped. Only the first window FindInTreeLocked returns in each tree is tested
// against `filter`. It matches when it is the filter itself or a descendant reached through a
// chain of WS_CHILD parents.
bool FindPaintWindowLocked(DWORD threadId, HWND filter, HWND* out) {
    WindowSystem& sys = Sys();
    const auto& tops = WindowLocked(sys.desktop)->children;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* top = WindowLocked(*it);
        if (top->threadId != threadId) continue;
        HWND found;
        if (!FindInTreeLocked(top, &found)) continue;
        bool match = !filter || found == filter;
        for (Window* a = WindowLocked(found); !match && a && (a->style & WS_CHILD); a = WindowLocked(a->parent))
            if (a->parent == filter) match = true;
        if (match) {
            *out = found;
            return true;
        }
    }
    return false;
}

// This frees the update and window regions and drops this window's reference to the surface. Every
// DC still recorded for the window is deleted and removed from the DC table.
void ReleaseWindowPaintLocked(Window* w) {
    Sys().NoteScreenChanged();
    if (w->update) DeleteObject(w->update);
    w->update = nullptr;
    if (w->region) DeleteObject(w->region);
    w->region = nullptr;
    w->surface.reset();
    WindowSystem& sys = Sys();
    // The erase call returns the next iterator, so removal while walking the table does not skip
    // entries.
    for (auto it = sys.dcs.begin(); it != sys.dcs.end();) {
        if (it->second.hwnd == w->hwnd) {
            DeleteDC(it->first);  // a DC still out when its window went
            it = sys.dcs.erase(it);
        } else {
            ++it;
        }
    }
}

// A top-level surface follows the window size, clamped to at least 1x1, and is resized only when
// the size differs. A visible window then gets frame and client repaints across all its children.
// Only its direct visible children are also marked for frame painting.
void OnWindowShownOrMovedLocked(Window* w) {
    Sys().NoteScreenChanged();
    if (IsTopLevelLocked(w) && w->surface) {
        int width = std::max<int>(1, w->rect.right - w->rect.left), height = std::max<int>(1, w->rect.bottom - w->rect.top);
        if (w->surface->Width() != width || w->surface->Height() != height) w->surface->Resize(width, height);
    }
    if (!IsVisibleLocked(w)) return;
    w->ncPaint = true;
    InvalidateRectLocked(w, nullptr, true, true);
    for (HWND child : w->children) {
        Window* c = WindowLocked(child);
        if (c->style & WS_VISIBLE) c->ncPaint = true;
    }
}

// Uncovered area in the desktop or in a hidden parent is not invalidated.
void InvalidateParentAreaLocked(Window* w, RECT rectInParent) {
    Window* parent = WindowLocked(w->parent);
    if (!parent || parent->hwnd == Sys().desktop || !IsVisibleLocked(parent)) return;
    // `rectInParent` is in the parent's client coordinates already.
    InvalidateRectLocked(parent, &rectInParent, true, true);
}

// An existing surface is kept as it is. The size is clamped to 1x1 so that a zero-sized window
// still gets a surface.
void CreateSurfaceLocked(Window* w) {
    int width = std::max<int>(1, w->rect.right - w->rect.left), height = std::max<int>(1, w->rect.bottom - w->rect.top);
    if (!w->surface) w->surface = std::make_shared<gdi::Surface>(width, height);
}

// The point is in window coordinates. A window without a region contains every point.
bool PointInWindowRegionLocked(const Window* w, POINT windowPoint) {
    return !w->region || PtInRegion(w->region, windowPoint.x, windowPoint.y);
}

// This returns null when the top-level window has no surface. Each DC is recorded with its window
// and whether it is a window DC, and ReleaseDC and WindowFromDC look it up there.
HDC MakeDCLocked(Window* w, bool windowDC, bool clipChildren, HRGN extraClip) {
    WindowSystem& sys = Sys();
    Window* top = WindowLocked(TopLevelOfLocked(w->hwnd));
    if (!top || !top->surface) return nullptr;
    HRGN visible = VisibleRegionLocked(w, !windowDC, clipChildren);
    if (extraClip) CombineRgn(visible, visible, extraClip, RGN_AND);
    HDC dc = gdi::CreateSurfaceDC(top->surface, SurfaceOffsetLocked(w, !windowDC), visible);
    DeleteObject(visible);
    if (dc) sys.dcs[dc] = DcRecord{w->hwnd, windowDC};
    return dc;
}

// The flag is read and cleared under the lock, but WM_NCPAINT is sent after the lock is released.
// The flag is cleared even when the window is not visible, so that pending frame paint is dropped.
void SendPendingNcPaint(HWND hwnd) {
    bool pending;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        pending = w && w->ncPaint && IsVisibleLocked(w);
        if (w) w->ncPaint = false;
    }
    if (pending) Send(hwnd, WM_NCPAINT, 1, 0);
}

}  // namespace pf::user

using namespace pf::user;

// A null hwnd invalidates the desktop. Children are passed false, so WS_CLIPCHILDREN keeps the
// children's update regions untouched.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd ? hwnd : sys.desktop);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    InvalidateRectLocked(w, rect, erase != FALSE, false);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    // Unlike InvalidateRect, a null hwnd is not mapped to the desktop here.
    Window* w = WindowLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    InvalidateRegionLocked(w, region, erase != FALSE, false);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w) return FALSE;
    // A null rect becomes a null area, which validates the whole window, internalPaint included.
    HRGN area = rect ? CreateRectRgnIndirect(rect) : nullptr;
    ValidateRegionLocked(w, area);
    if (area) DeleteObject(area);
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w) return FALSE;
    ValidateRegionLocked(w, region);
    return TRUE;
}

// Sends WM_ERASEBKGND now when an erase is pending (GetUpdateRect/GetUpdateRgn with bErase).
static void EraseNow(HWND hwnd) {
    bool needErase;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        needErase = w && w->update && w->erase;
    }
    if (!needErase) return;
    HDC dc = GetDCEx(hwnd, nullptr, DCX_CACHE);
    LRESULT erased = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(hwnd, dc);
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    if (Window* w = WindowLocked(hwnd); w && erased) w->erase = false;
}

// The result is the bounding box of the update region in client coordinates. It is zeroed when
// nothing is pending, and internalPaint alone does not count as pending.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    if (erase) EraseNow(hwnd);
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w) return FALSE;
    RECT box{};
    bool pending = w->update && GetRgnBox(w->update, &box) != NULLREGION;
    if (rect) *rect = pending ? box : RECT{};
    return pending;
}

// The result is the region type that CombineRgn returns, or NULLREGION when no update region
// exists.
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
    if (erase) EraseNow(hwnd);
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w || !region) return ERROR;
    if (!w->update) {
        SetRectRgn(region, 0, 0, 0, 0);
        return NULLREGION;
    }
    return CombineRgn(region, w->update, nullptr, RGN_COPY);
}

// The order is collected under the lock and the messages are sent without it, re-checking each
// window before its WM_PAINT. Earlier handlers may have validated or destroyed later windows.
// Windows on other threads are skipped, and threadId 0 is accepted.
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
        SendPendingNcPaint(h);
        bool needs;
        {
            std::lock_guard lk(sys.lock);
            Window* w = WindowLocked(h);
            needs = w && (w->threadId == CurrentThread() || w->threadId == 0) && NeedsPaintLocked(w);
        }
        if (needs) Send(h, WM_PAINT, 0, 0);
    }
    return TRUE;
}

// The region takes precedence over the rect for both invalidating and validating. Invalidation
// runs before validation, so RDW_INVALIDATE|RDW_VALIDATE on the same area leaves it valid.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    WindowSystem& sys = Sys();
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd ? hwnd : sys.desktop);
        if (!w) return FALSE;
        const bool children = (flags & RDW_ALLCHILDREN) != 0;
        if (flags & RDW_INVALIDATE) {
            if (region) InvalidateRegionLocked(w, region, (flags & RDW_ERASE) != 0, children);
            else InvalidateRectLocked(w, rect, (flags & RDW_ERASE) != 0, children);
        }
        if (flags & RDW_FRAME) w->ncPaint = true;
        if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
        if (flags & RDW_VALIDATE) {
            // A rectangle region is built only when no region was given, and only that built
            // region is freed here.
            HRGN area = region ? nullptr : rect ? CreateRectRgnIndirect(rect) : nullptr;
            ValidateRegionLocked(w, region ? region : area);
            if (area) DeleteObject(area);
        }
    }
    // RDW_UPDATENOW and RDW_ERASENOW both run a full UpdateWindow, which also sends any pending
    // WM_NCPAINT.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hwnd);
    else if (flags & RDW_FRAME) SendPendingNcPaint(hwnd);
    return TRUE;
}

// The frame is painted first. Then, under the lock, the update region gives rcPaint and, moved to
// surface coordinates, the extra clip of a client DC. Finally the update region, the erase flag
// and internalPaint are cleared.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) return nullptr;
    *ps = PAINTSTRUCT{};
    SendPendingNcPaint(hwnd);
    WindowSystem& sys = Sys();
    bool erase;
    HDC dc;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        erase = w->update && w->erase;
        // The DC paints only what was invalid; that is valid from here on, so a second BeginPaint
        // paints nothing.
        HRGN update = w->update ? w->update : CreateRectRgn(0, 0, 0, 0);
        // A null update region becomes an empty temporary region here, so rcPaint comes out as an
        // empty rectangle.
        GetRgnBox(update, &ps->rcPaint);
        POINT o = SurfaceOffsetLocked(w, true);
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(clip, update, nullptr, RGN_COPY);
        OffsetRgn(clip, o.x, o.y);
        dc = MakeDCLocked(w, false, (w->style & WS_CLIPCHILDREN) != 0, clip);
        DeleteObject(clip);
        // This frees either the window's update region or the temporary empty one, since the
        // window no longer holds it after the next line.
        DeleteObject(update);
        w->update = nullptr;
        w->erase = false;
        w->internalPaint = false;
        w->painting = true;
    }
    ps->hdc = dc;
    // fErase stays TRUE unless WM_ERASEBKGND was sent and its handler returned nonzero.
    ps->fErase = TRUE;
    if (erase && dc) ps->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        if (Window* w = WindowLocked(hwnd)) w->painting = false;
    }
    // Release goes through ReleaseDC, so the DC also leaves the DC table.
    if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

// A null hwnd or the desktop gets an unclipped DC on the screen surface. For other windows, only
// DCX_WINDOW, DCX_CLIPCHILDREN, DCX_INTERSECTRGN and DCX_EXCLUDERGN are read. The caller's `clip`
// is used only with one of the last two, and it is moved from client or window coordinates into
// surface coordinates.
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd ? hwnd : sys.desktop);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->hwnd == sys.desktop) {
        // The screen itself.
        HDC dc = pf::gdi::CreateSurfaceDC(pf::gdi::ScreenSurface(), POINT{0, 0}, nullptr);
        if (dc) sys.dcs[dc] = DcRecord{w->hwnd, true};
        return dc;
    }
    const bool windowDC = (flags & DCX_WINDOW) != 0;
    const bool clipChildren = (flags & DCX_CLIPCHILDREN) || (w->style & WS_CLIPCHILDREN);
    HRGN extra = nullptr;
    if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        POINT o = SurfaceOffsetLocked(w, !windowDC);
        extra = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(extra, clip, nullptr, RGN_COPY);
        OffsetRgn(extra, o.x, o.y);
        if (flags & DCX_EXCLUDERGN) {
            // Exclusion is turned into intersection by subtracting the clip from a fixed large
            // rectangle.
            HRGN all = CreateRectRgn(-100000, -100000, 100000, 100000);
            CombineRgn(extra, all, extra, RGN_DIFF);
            DeleteObject(all);
        }
    }
    HDC dc = MakeDCLocked(w, windowDC, clipChildren, extra);
    if (extra) DeleteObject(extra);
    return dc;
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_CACHE); }
HDC GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_CACHE); }

// The hwnd is not used. A DC that is not in the table returns 0 and is not deleted.
int ReleaseDC(HWND, HDC dc) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    auto it = sys.dcs.find(dc);
    if (it == sys.dcs.end()) return 0;
    sys.dcs.erase(it);
    DeleteDC(dc);
    sys.NoteScreenChanged();
    return 1;
}

HWND WindowFromDC(HDC dc) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    auto it = sys.dcs.find(dc);
    return it == sys.dcs.end() ? nullptr : it->second.hwnd;
}

// Only one window can be locked at a time, and a second lock fails. Each call is appended to
// lockLog before any check. Unlocking with a null hwnd repaints the window that was locked.
BOOL LockWindowUpdate(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    sys.lockLog.push_back(hwnd);
    if (hwnd && (sys.lockedWindow || !WindowLocked(hwnd))) return FALSE;
    HWND old = sys.lockedWindow;
    sys.lockedWindow = hwnd;
    // What was drawn while the window was locked was discarded: it is painted again.
    if (!hwnd && old)
        if (Window* w = WindowLocked(old)) {
            w->ncPaint = true;
            InvalidateRectLocked(w, nullptr, true, true);
        }
    return TRUE;
}

// The moved area is the client rect intersected with `scroll`, and the pixels are copied only
// within that area intersected with `clip`. For example, client {0,0,100,100} with dy=10 moves to
// {0,10,100,110}. That is trimmed to {0,10,100,100}, so the exposed area is {0,0,100,10}.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags) {
    RECT area;
    if (!GetClientRect(hwnd, &area)) return ERROR;
    if (scroll) IntersectRect(&area, &area, scroll);
    RECT bounds = area;
    if (clip) IntersectRect(&bounds, &bounds, clip);
    // The pixels move within the window's surface; what they uncover becomes invalid.
    HDC dc = GetDCEx(hwnd, nullptr, DCX_CACHE);
    if (dc) {
        HRGN c = CreateRectRgnIndirect(&bounds);
        SelectClipRgn(dc, c);
        DeleteObject(c);
        BitBlt(dc, area.left + dx, area.top + dy, area.right - area.left, area.bottom - area.top, dc, area.left, area.top, SRCCOPY);
        ReleaseDC(hwnd, dc);
    }
    HRGN exposed = CreateRectRgnIndirect(&bounds);
    RECT moved = area;
    OffsetRect(&moved, dx, dy);
    IntersectRect(&moved, &moved, &bounds);
    HRGN covered = CreateRectRgnIndirect(&moved);
    CombineRgn(exposed, exposed, covered, RGN_DIFF);
    DeleteObject(covered);
    if (update) CombineRgn(update, exposed, nullptr, RGN_COPY);
    if (updateRect) GetRgnBox(exposed, updateRect);
    // InvalidateRgn takes the lock itself and does not pass children, so WS_CLIPCHILDREN is
    // respected.
    if (flags & SW_INVALIDATE) InvalidateRgn(hwnd, exposed, (flags & SW_ERASE) != 0);
    if (flags & SW_SCROLLCHILDREN) {
        std::vector<HWND> children;
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
        for (HWND c : children) {
            RECT r;
            GetWindowRect(c, &r);
            // Child rectangles go from screen coordinates to this window's client coordinates,
            // which SetWindowPos expects for children.
            MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
            SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    RECT box;
    int kind = GetRgnBox(exposed, &box);
    DeleteObject(exposed);
    return kind;
}

// The window takes over `region` and frees any region it held before. A null region removes the
// shape. The lock is released before SetWindowPos, which recomputes the frame and repaints unless
// `redraw` is false.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // The system owns the region from now on.
        if (w->region) DeleteObject(w->region);
        w->region = region;
    }
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | (redraw ? 0 : SWP_NOREDRAW));
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    // A window without a region returns ERROR. Otherwise the result is a copy of its region.
    if (!w || !w->region || !region) return ERROR;
    return CombineRgn(region, w->region, nullptr, RGN_COPY);
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->layeredSet = true;
    // Only the low 24 bits of the colour key are kept.
    w->colorKey = key & 0xFFFFFF;
    w->alpha = alpha;
    w->layeredFlags = flags;
    sys.NoteScreenChanged();
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    // This fails until SetLayeredWindowAttributes has succeeded for the window. Null output
    // pointers are skipped.
    if (!w || !(w->exStyle & WS_EX_LAYERED) || !w->layeredSet) return FALSE;
    if (key) *key = w->colorKey;
    if (alpha) *alpha = w->alpha;
    if (flags) *flags = w->layeredFlags;
    return TRUE;
}
