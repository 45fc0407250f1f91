// Rectangle painting as user32 does it over GDI. Rectangles exclude their right and bottom edges
// and are taken as given: an inverted rectangle paints nothing.
#include "gdi_types.h"
#include "raster.h"
#include "spans.h"
#include "winbase.h"
#include "winuser_paint.h"

namespace pf::gdi {
HBRUSH BrushArgument(HBRUSH hbr);
}

using namespace pf::gdi;

int FillRect(HDC hdc, const RECT* rect, HBRUSH hbr) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    hbr = BrushArgument(hbr);
    if (!dc || !BrushOf(hbr)) return SetInvalidHandle(), 0;
    if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    FillSurfaceRect(*dc, dc->SurfaceRect(*rect), RealizeBrush(*dc, hbr), 0xF0);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH hbr) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    hbr = BrushArgument(hbr);
    if (!dc || !BrushOf(hbr)) return SetInvalidHandle(), 0;
    if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    RECT r = dc->SurfaceRect(*rect);
    if (IsEmptyRect(r)) return 1;
    Pattern p = RealizeBrush(*dc, hbr);
    FillSurfaceRect(*dc, RECT{r.left, r.top, r.right, r.top + 1}, p, 0xF0);
    FillSurfaceRect(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, p, 0xF0);
    FillSurfaceRect(*dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, p, 0xF0);
    FillSurfaceRect(*dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, p, 0xF0);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    FillSurfaceRect(*dc, dc->SurfaceRect(*rect), SolidPattern(0), 0x55);  // DSTINVERT
    return TRUE;
}

namespace {

// One border line of DrawEdge: a row or a column of the rectangle in one system colour.
void EdgeLine(DeviceContext& dc, const RECT& surface, int colorIndex) {
    if (IsEmptyRect(surface)) return;
    FillSurfaceRect(dc, surface, SolidPattern(TargetPixel(dc, GetSysColor(colorIndex))), 0xF0);
}

struct EdgeColors {
    int topLeft;
    int bottomRight;
};

// The colours of one of DrawEdge's two borders, Windows' look: raised is light top-left and dark
// bottom-right, sunken the other way round; the outer border uses the darker pair.
EdgeColors ColorsOf(UINT edge, bool outer, UINT flags) {
    if (flags & BF_MONO) return outer ? EdgeColors{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME} : EdgeColors{COLOR_WINDOW, COLOR_WINDOW};
    if (flags & BF_FLAT) return outer ? EdgeColors{COLOR_BTNSHADOW, COLOR_BTNSHADOW} : EdgeColors{COLOR_BTNFACE, COLOR_BTNFACE};
    if (outer) {
        if (edge & BDR_RAISEDOUTER) return {(flags & BF_SOFT) ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
        return {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
    }
    if (edge & BDR_RAISEDINNER) return {(flags & BF_SOFT) ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
    return {COLOR_3DDKSHADOW, COLOR_3DLIGHT};
}

}  // namespace

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    RECT r = dc->SurfaceRect(*rect);
    RECT logical = *rect;
    // Outer border first, then the inner one a pixel further in. Top and left lines stop one pixel
    // short of the far corner, which the bottom and right lines own.
    for (bool outer : {true, false}) {
        UINT kinds = edge & (outer ? BDR_OUTER : BDR_INNER);
        if (!kinds || IsEmptyRect(r)) continue;
        EdgeColors c = ColorsOf(kinds, outer, flags);
        if (flags & BF_TOP) EdgeLine(*dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, c.topLeft);
        if (flags & BF_LEFT) EdgeLine(*dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, c.topLeft);
        if (flags & BF_BOTTOM) EdgeLine(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c.bottomRight);
        if (flags & BF_RIGHT) EdgeLine(*dc, RECT{r.right - 1, r.top, r.right, r.bottom}, c.bottomRight);
        if (flags & BF_TOP) ++r.top, ++logical.top;
        if (flags & BF_LEFT) ++r.left, ++logical.left;
        if (flags & BF_BOTTOM) --r.bottom, --logical.bottom;
        if (flags & BF_RIGHT) --r.right, --logical.right;
    }
    if ((flags & BF_MIDDLE) && !IsEmptyRect(r))
        EdgeLine(*dc, r, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
    if (flags & BF_ADJUST) *rect = logical;
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    RECT r = dc->SurfaceRect(*rect);
    if (IsEmptyRect(r)) return TRUE;
    // Every other pixel of the one-pixel frame, starting with its top-left pixel.
    SpanCollector dots;
    auto dot = [&](LONG x, LONG y) {
        if (((x - r.left) + (y - r.top)) % 2 == 0) dots.AddPixel(x, y);
    };
    for (LONG x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        dot(x, r.bottom - 1);
    }
    for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        dot(r.right - 1, y);
    }
    FillSurfaceRegion(*dc, dots.ToRegion(), SolidPattern(0), 0x55);  // DSTINVERT
    return TRUE;
}
