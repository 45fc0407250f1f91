// Lines and filled shapes with the DC's pen, brush and ROP2.
//
// Width-1 lines take the pixels nearest to the ideal line (Bresenham's) and leave out their end
// pixel. A wider pen stamps a disc
// of its width (the ellipse rule of regions, on a width x width box centred on the pixel, the
// extra pixel of an even width going up and left) on every pixel of the path, end pixel included,
// which gives round caps and joins. Styled pens are cosmetic: PS_DASH runs 18 on and 6 off,
// PS_DOT 3 and 3, PS_DASHDOT 9-6-3-6, PS_DASHDOTDOT 9-3-3-3-3-3; the gaps take the background
// colour in OPAQUE mode.
#include <cstdlib>
#include <vector>

#include "gdi_types.h"
#include "raster.h"
#include "spans.h"
#include "winbase.h"

namespace pf::gdi {
namespace {

struct PenStroke {
    bool visible = false;
    int width = 1;
    bool insideFrame = false;
    DWORD color = 0;
    DWORD gapColor = 0;
    bool opaqueGaps = false;
    std::vector<int> dashes;  // on, off, on, off...
};

PenStroke RealizePen(const DeviceContext& dc) {
    PenStroke s;
    Pen* pen = PenOf(dc.a.pen);
    if (!pen || pen->style == PS_NULL) return s;
    s.visible = true;
    s.width = pen->width;
    s.insideFrame = pen->style == PS_INSIDEFRAME;
    s.color = TargetPixel(dc, pen->dcPen ? dc.a.dcPenColor : pen->color);
    s.gapColor = TargetPixel(dc, dc.a.bk);
    s.opaqueGaps = dc.a.bkMode == OPAQUE;
    switch (pen->style) {
    case PS_DASH: s.dashes = {18, 6}; break;
    case PS_DOT: s.dashes = {3, 3}; break;
    case PS_DASHDOT: s.dashes = {9, 6, 3, 6}; break;
    case PS_DASHDOTDOT: s.dashes = {9, 3, 3, 3, 3, 3}; break;
    default: break;
    }
    return s;
}

// The pixels of one stroke, split into pen pixels and (styled pens) gap pixels.
struct Stroke {
    SpanCollector on;
    SpanCollector gaps;
    size_t dashIndex = 0;
    int dashLeft = 0;
    Region disc;
    LONG discOffset = 0;

    RECT bounds{0, 0, 0, 0};  // pixels beyond the surface (and the pen's reach) are not kept

    Stroke(const DeviceContext& dc, const PenStroke& pen) {
        LONG reach = pen.width;
        if (dc.surface) bounds = RECT{-reach, -reach, dc.surface->Width() + reach, dc.surface->Height() + reach};
        if (!pen.dashes.empty()) dashLeft = pen.dashes[0];
        if (pen.width > 1) {
            discOffset = -(pen.width / 2);
            disc = Region::Ellipse(RECT{0, 0, pen.width, pen.width});
        }
    }
    void Plot(const PenStroke& pen, LONG x, LONG y) {
        bool kept = x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
        if (pen.width > 1) {
            if (!kept) return;
            on.AddRegion(disc, x + discOffset, y + discOffset);
            return;
        }
        bool isOn = true;
        if (!pen.dashes.empty()) {
            isOn = dashIndex % 2 == 0;
            if (--dashLeft == 0) {
                dashIndex = (dashIndex + 1) % pen.dashes.size();
                dashLeft = pen.dashes[dashIndex];
            }
        }
        if (kept) (isOn ? on : gaps).AddPixel(x, y);
    }
    // Surface coordinates; the end pixel is left out for width-1 pens. Step i along the major
    // axis of n takes the minor offset i*d/n rounded to the nearest, halves toward the start.
    void Line(const PenStroke& pen, LONG x0, LONG y0, LONG x1, LONG y1) {
        long long dx = x1 - x0, dy = y1 - y0;
        long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        long long n = adx > ady ? adx : ady;
        bool xMajor = adx >= ady;
        long long dm = xMajor ? ady : adx;
        int sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1, sMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
        // Bound the walk to what can matter: a line far longer than any surface is cut short.
        long long steps = n < 0x100000 ? n : 0x100000;
        for (long long i = 0; i < steps; ++i) {
            LONG major = LONG(i * sMajor), minor = LONG(sMinor * ((2 * i * dm + n - 1) / (2 * n)));
            Plot(pen, xMajor ? x0 + major : x0 + minor, xMajor ? y0 + minor : y0 + major);
        }
        if (pen.width > 1) Plot(pen, x1, y1);
    }
    void Paint(DeviceContext& dc, const PenStroke& pen) {
        BYTE code = Rop3OfRop2(dc.a.rop2);
        if (!on.Empty()) FillSurfaceRegion(dc, on.ToRegion(), SolidPattern(pen.color), code);
        if (pen.opaqueGaps && !gaps.Empty()) FillSurfaceRegion(dc, gaps.ToRegion(), SolidPattern(pen.gapColor), code);
    }
};

void StrokePolyline(DeviceContext& dc, const POINT* points, int count, bool close) {
    PenStroke pen = RealizePen(dc);
    if (!pen.visible || count < 2) return;
    Stroke stroke(dc, pen);
    for (int i = 0; i + 1 < count + (close ? 1 : 0); ++i) {
        POINT a = points[i], b = points[(i + 1) % count];
        stroke.Line(pen, dc.SurfaceX(a.x), dc.SurfaceY(a.y), dc.SurfaceX(b.x), dc.SurfaceY(b.y));
    }
    stroke.Paint(dc, pen);
}

void FillShape(DeviceContext& dc, const Region& surfaceRegion) {
    Pattern brush = RealizeBrush(dc, dc.a.brush);
    if (brush.kind != Pattern::None) FillSurfaceRegion(dc, surfaceRegion, brush, Rop3OfRop2(dc.a.rop2));
}

// A closed shape (rectangle, round rectangle, ellipse): `area(rect)` gives its region for a
// surface rectangle. The pen draws the area's edge, as wide as the pen (a wider pen's area is
// grown to centre the edge on the one-pixel outline, except PS_INSIDEFRAME); the brush fills
// what the edge encloses. With a
// NULL pen the shape is one pixel smaller to the right and bottom, as Windows draws it.
template <class Area>
void DrawClosedShape(DeviceContext& dc, RECT logical, Area&& area) {
    RECT r = NormalizedRect(dc.SurfaceRect(logical));
    PenStroke pen = RealizePen(dc);
    if (!pen.visible) {
        if (r.right - r.left > 1 && r.bottom - r.top > 1) FillShape(dc, area(RECT{r.left, r.top, r.right - 1, r.bottom - 1}));
        return;
    }
    LONG w = pen.width;
    RECT outer = r;
    if (w > 1 && !pen.insideFrame) {
        LONG grow = w / 2;  // centred on the one-pixel outline
        outer = RECT{r.left - grow, r.top - grow, r.right + (w - 1 - grow), r.bottom + (w - 1 - grow)};
    }
    // Only what lies near the clip matters; a margin of the pen's width keeps the edge true.
    RECT reach = dc.Clip().Box();
    reach = RECT{reach.left - w - 1, reach.top - w - 1, reach.right + w + 1, reach.bottom + w + 1};
    Region outerArea = area(outer).Intersected(reach);
    Region innerArea = outerArea.Eroded(w, w);
    FillShape(dc, innerArea);
    FillSurfaceRegion(dc, Region::Combine(outerArea, innerArea, RGN_DIFF), SolidPattern(pen.color),
                      Rop3OfRop2(dc.a.rop2));
}

template <class F>
BOOL WithDc(HDC hdc, F&& f) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    return f(*dc);
}

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    return WithDc(hdc, [&](DeviceContext& dc) {
        if (previous) *previous = dc.a.position;
        dc.a.position = POINT{x, y};
        return TRUE;
    });
}

BOOL LineTo(HDC hdc, int x, int y) {
    return WithDc(hdc, [&](DeviceContext& dc) {
        POINT points[2] = {dc.a.position, POINT{x, y}};
        StrokePolyline(dc, points, 2, false);
        dc.a.position = points[1];
        return TRUE;
    });
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    if (!points || count < 2) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    return WithDc(hdc, [&](DeviceContext& dc) {
        StrokePolyline(dc, points, count, false);
        return TRUE;
    });
}

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count) {
    if (!points || count == 0) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    return WithDc(hdc, [&](DeviceContext& dc) {
        std::vector<POINT> all{dc.a.position};
        all.insert(all.end(), points, points + count);
        StrokePolyline(dc, all.data(), int(all.size()), false);
        dc.a.position = all.back();
        return TRUE;
    });
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    if (!points || count < 2) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    return WithDc(hdc, [&](DeviceContext& dc) {
        std::vector<POINT> surface(points, points + count);
        for (POINT& p : surface) p = POINT{dc.SurfaceX(p.x), dc.SurfaceY(p.y)};
        FillShape(dc, Region::Polygon(surface.data(), count, dc.a.polyFill == WINDING));
        StrokePolyline(dc, points, count, true);
        return TRUE;
    });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return WithDc(hdc, [&](DeviceContext& dc) {
        DrawClosedShape(dc, RECT{left, top, right, bottom}, [](const RECT& r) { return Region::FromRect(r); });
        return TRUE;
    });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    return WithDc(hdc, [&](DeviceContext& dc) {
        DrawClosedShape(dc, RECT{left, top, right, bottom},
                        [&](const RECT& r) { return Region::RoundRect(r, width, height); });
        return TRUE;
    });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return WithDc(hdc, [&](DeviceContext& dc) {
        DrawClosedShape(dc, RECT{left, top, right, bottom}, [](const RECT& r) { return Region::Ellipse(r); });
        return TRUE;
    });
}
