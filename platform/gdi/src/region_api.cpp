// Region objects: creation, combination and queries, and painting them.
#include "gdi_types.h"
#include "raster.h"
#include "winbase.h"

namespace pf::gdi {
namespace {

// The region moves into a heap object whose ownership passes to Register, and the returned handle
// is cast to HRGN.
HRGN NewRegion(Region region) {
    auto r = std::make_unique<RegionObject>();
    r->region = std::move(region);
    return static_cast<HRGN>(Register(std::move(r)));
}

// A region's rectangle in surface pixels of the DC: regions given to painting calls are logical.
Region ToSurface(const DeviceContext& dc, const Region& logical) {
    // The logical-to-surface mapping is applied as a translation by the surface position of
    // logical (0,0): with SurfaceX(0) at 20, a span [0,5) becomes [20,25).
    Region r = logical;
    r.Offset(dc.SurfaceX(0), dc.SurfaceY(0));
    return r;
}

}  // namespace

Region* RegionOfHandle(HRGN h) {
    // Yields null for handles that are not regions. The callers in this file hold GdiLock while
    // using the pointer.
    RegionObject* r = RegionOf(h);
    return r ? &r->region : nullptr;
}

}  // namespace pf::gdi

using namespace pf::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // Reversed corners give the same region, and an empty rectangle gives an empty region.
    return NewRegion(Region::FromRect(NormalizedRect(RECT{left, top, right, bottom})));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse) {
    // Corners are not normalised here because Region::RoundRect swaps reversed corners itself.
    return NewRegion(Region::RoundRect(RECT{left, top, right, bottom}, widthEllipse, heightEllipse));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    return NewRegion(Region::Ellipse(NormalizedRect(RECT{left, top, right, bottom})));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
    if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    // A count of 0 to 2 passes this check and yields an empty region.
    if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING))
        return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    return NewRegion(Region::Polygon(points, count, fillMode == WINDING));
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
    GdiGuard lock(GdiLock());
    Region* r = RegionOfHandle(hrgn);
    if (!r) return SetInvalidHandle(), FALSE;
    *r = Region::FromRect(NormalizedRect(RECT{left, top, right, bottom}));
    return TRUE;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    GdiGuard lock(GdiLock());
    Region* d = RegionOfHandle(dest);
    Region* a = RegionOfHandle(src1);
    if (!d || !a) return SetInvalidHandle(), ERROR;
    // RGN_COPY reads only src1, and src2 is not looked up.
    if (mode == RGN_COPY) {
        *d = *a;
        return d->Complexity();
    }
    Region* b = RegionOfHandle(src2);
    if (!b) return SetInvalidHandle(), ERROR;
    // Combine treats any unknown mode as RGN_DIFF, so modes outside the range are rejected here.
    if (mode < RGN_AND || mode > RGN_DIFF) return SetLastError(ERROR_INVALID_PARAMETER), ERROR;
    *d = Region::Combine(*a, *b, mode);
    return d->Complexity();
}

int OffsetRgn(HRGN hrgn, int dx, int dy) {
    GdiGuard lock(GdiLock());
    Region* r = RegionOfHandle(hrgn);
    if (!r) return SetInvalidHandle(), ERROR;
    r->Offset(dx, dy);
    return r->Complexity();
}

int GetRgnBox(HRGN hrgn, LPRECT rect) {
    GdiGuard lock(GdiLock());
    Region* r = RegionOfHandle(hrgn);
    if (!r) return SetInvalidHandle(), ERROR;
    // The handle is checked before the rectangle pointer, so a bad handle is reported first.
    if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), ERROR;
    *rect = r->Box();
    return r->Complexity();
}

BOOL PtInRegion(HRGN hrgn, int x, int y) {
    GdiGuard lock(GdiLock());
    Region* r = RegionOfHandle(hrgn);
    if (!r) return SetInvalidHandle(), FALSE;
    return r->Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN hrgn, const RECT* rect) {
    GdiGuard lock(GdiLock());
    Region* r = RegionOfHandle(hrgn);
    if (!r || !rect) return SetInvalidHandle(), FALSE;
    // The rectangle is normalised before the overlap test.
    return r->Overlaps(NormalizedRect(*rect)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    GdiGuard lock(GdiLock());
    Region* ra = RegionOfHandle(a);
    Region* rb = RegionOfHandle(b);
    if (!ra || !rb) return SetInvalidHandle(), ERROR;
    // Equal areas have equal band lists, so the representations are compared directly.
    return *ra == *rb ? TRUE : FALSE;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    Region* r = RegionOfHandle(hrgn);
    if (!dc || !r || !BrushOf(hbr)) return SetInvalidHandle(), FALSE;
    // The logical region is moved to surface coordinates, and 0xF0 paints the brush alone,
    // whatever the DC's ROP2.
    FillSurfaceRegion(*dc, ToSurface(*dc, *r), RealizeBrush(*dc, hbr), 0xF0);
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN hrgn) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    // The DC's selected brush is used, and FillRgn validates it and the region.
    return FillRgn(hdc, hrgn, dc->a.brush);
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int width, int height) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    Region* r = RegionOfHandle(hrgn);
    if (!dc || !r || !BrushOf(hbr)) return SetInvalidHandle(), FALSE;
    if (width <= 0 || height <= 0) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // The frame is what lies within `width` columns or `height` rows of the region's edge.
    Region eroded = r->Eroded(width, height);
    // Frame = region minus its erosion. A 10x10 square with width 2 and height 1 keeps a 6x8
    // interior, so 52 pixels are painted in 2-column side strips and 1-row top and bottom strips.
    FillSurfaceRegion(*dc, ToSurface(*dc, Region::Combine(*r, eroded, RGN_DIFF)), RealizeBrush(*dc, hbr), 0xF0);
    return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN hrgn) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    Region* r = RegionOfHandle(hrgn);
    if (!dc || !r) return SetInvalidHandle(), FALSE;
    // 0x55 yields ~d; a solid pattern is still passed because a None pattern makes At return
    // kSkip, and PaintBlock would then skip every pixel.
    FillSurfaceRegion(*dc, ToSurface(*dc, *r), SolidPattern(0), 0x55);  // DSTINVERT
    return TRUE;
}
