// Clipping: the DC's own clip region (device coordinates) and what it lets through.
#include "gdi_types.h"
#include "raster.h"
#include "winbase.h"

namespace pf::gdi {
// Returns the region behind an HRGN, or null when the handle names no region. Callers treat null
// as an invalid handle.
Region* RegionOfHandle(HRGN h);
namespace {

// The clip region in device coordinates: the DC's own, or everything the DC can reach.
Region CurrentClip(DeviceContext& dc) {
    // The DC's own clip is kept in device coordinates, so it is returned as it is.
    if (dc.a.hasClip) return dc.a.clip;
    Region all = dc.Clip();  // without a clip of its own this is the surface and the visible region
    // Clip() is in surface coordinates, so the origin is subtracted. With origin (100, 50), a
    // surface rectangle from 0 to 800 across becomes -100 to 700 in device coordinates.
    all.Offset(-dc.origin.x, -dc.origin.y);
    return all;
}

// Every change to the DC's own clip goes through here, so the cached effective clip is always
// invalidated.
int SetClip(DeviceContext& dc, Region clip) {
    dc.a.hasClip = true;
    dc.a.clip = std::move(clip);
    dc.ClipChanged();
    Region effective = dc.Clip();
    // Returns the complexity of the effective clip, which is the new region cut to the surface and
    // the visible region. A clip lying wholly off the surface therefore returns NULLREGION.
    return effective.Complexity();
}

RECT DeviceRect(const DeviceContext& dc, int left, int top, int right, int bottom) {
    POINT a = dc.LogicalToDevice(POINT{left, top}), b = dc.LogicalToDevice(POINT{right, bottom});
    // Normalised so that swapped corners give the same rectangle.
    return NormalizedRect(RECT{a.x, a.y, b.x, b.y});
}

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), ERROR;
    // A null region is allowed only with RGN_COPY, and it removes the DC's own clip.
    if (!hrgn) {
        if (mode != RGN_COPY) return SetLastError(ERROR_INVALID_PARAMETER), ERROR;
        dc->a.hasClip = false;
        dc->a.clip = Region();
        dc->ClipChanged();
        // Only NULLREGION or SIMPLEREGION is reported here, even when the visible region is
        // complex.
        return dc->Clip().Complexity() == NULLREGION ? NULLREGION : SIMPLEREGION;
    }
    Region* r = RegionOfHandle(hrgn);
    if (!r) return SetInvalidHandle(), ERROR;
    if (mode == RGN_COPY) return SetClip(*dc, *r);  // the DC keeps a copy
    if (mode < RGN_AND || mode > RGN_DIFF) return SetLastError(ERROR_INVALID_PARAMETER), ERROR;
    // The other modes combine with the current clip. With no clip of its own, the current clip is
    // everything the DC can reach.
    return SetClip(*dc, Region::Combine(CurrentClip(*dc), *r, mode));
}

int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), ERROR;
    // Without a clip of its own, the rectangle is intersected with the reachable area. The result
    // never extends beyond what was already visible.
    return SetClip(*dc, CurrentClip(*dc).Intersected(DeviceRect(*dc, left, top, right, bottom)));
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), ERROR;
    return SetClip(*dc, Region::Combine(CurrentClip(*dc), Region::FromRect(DeviceRect(*dc, left, top, right, bottom)),
                                        RGN_DIFF));
}

// The offset is added in device units, without any logical mapping.
int OffsetClipRgn(HDC hdc, int dx, int dy) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), ERROR;
    // With no clip of its own, nothing moves, and the current effective complexity is returned.
    if (!dc->a.hasClip) return dc->Clip().Complexity();
    Region clip = dc->a.clip;
    clip.Offset(dx, dy);
    return SetClip(*dc, std::move(clip));
}

int GetClipBox(HDC hdc, LPRECT rect) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), ERROR;
    if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), ERROR;
    const Region& clip = dc->Clip();
    RECT box = clip.Box();
    // An empty clip returns a zero rectangle.
    if (clip.Empty()) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    // Surface pixels back to logical coordinates.
    POINT a = dc->DeviceToLogical(POINT{box.left - dc->origin.x, box.top - dc->origin.y});
    POINT b = dc->DeviceToLogical(POINT{box.right - dc->origin.x, box.bottom - dc->origin.y});
    *rect = RECT{a.x, a.y, b.x, b.y};
    return clip.Complexity();
}

int GetClipRgn(HDC hdc, HRGN hrgn) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    Region* r = RegionOfHandle(hrgn);
    if (!dc || !r) return SetInvalidHandle(), -1;
    // Returns 0 and leaves the region untouched when the DC has no clip of its own. Otherwise the
    // region receives a copy in device coordinates.
    if (!dc->a.hasClip) return 0;
    *r = dc->a.clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    // Returns -1 rather than FALSE for a bad DC.
    if (!dc) return SetInvalidHandle(), -1;
    return dc->Clip().Contains(dc->SurfaceX(x), dc->SurfaceY(y)) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // The rectangle is mapped to surface pixels and normalised before it is tested against the
    // effective clip.
    return dc->Clip().Overlaps(NormalizedRect(dc->SurfaceRect(*rect))) ? TRUE : FALSE;
}
