// What every blit shares: the mapping of destination pixels to source pixels (nearest pixel,
// negative extents mirror) and the conversion of source pixels between monochrome and colour.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gdi_types.h"
#include "raster.h"

namespace pf::gdi {

// Source pixels as the destination sees them.
struct SourceConversion {
    enum Kind { Direct, ColorToMono, MonoToColor } kind = Direct;
    DWORD sourceBk = 0;  // colour -> mono
    DWORD text = 0;      // mono -> colour
    DWORD bk = 0;
    DWORD operator()(DWORD p) const {
        switch (kind) {
        case ColorToMono: return (p & 0x00FFFFFF) == sourceBk ? kWhitePixel : 0;
        case MonoToColor: return (p & 0x00FFFFFF) ? bk : text;
        default: return p;
        }
    }
};

inline SourceConversion ConversionFor(const DeviceContext& dest, const DeviceContext& src) {
    SourceConversion c;
    if (dest.mono && !src.mono) {
        c.kind = SourceConversion::ColorToMono;
        c.sourceBk = PixelOf(src.a.bk & 0x00FFFFFF);
    } else if (!dest.mono && src.mono) {
        c.kind = SourceConversion::MonoToColor;
        c.text = PixelOf(dest.a.text & 0x00FFFFFF);
        c.bk = PixelOf(dest.a.bk & 0x00FFFFFF);
    }
    return c;
}

// The destination rectangle and the source mapping of one blit, in surface coordinates.
struct BlitGeometry {
    RECT dest;          // normalised
    LONG srcX0, srcY0;  // source surface coordinates of the destination's first pixel's source
    LONG srcW, srcH;    // source extents (signed: negative mirrors)
    LONG dstW, dstH;    // destination extents (signed)
    bool stretch;
    std::vector<LONG> columns;  // the source column of each destination column, once computed
    // Computes the column table (for blits that read many rows).
    void TabulateColumns() {
        columns.clear();
        LONG w = dest.right - dest.left;
        if (w <= 0 || w > (1 << 24)) return;
        columns.resize(size_t(w));
        for (LONG i = 0; i < w; ++i) columns[size_t(i)] = Map(i, dstW, srcW, srcX0);
    }
    // The source column of destination column x (nearest pixel, sampled at pixel centres).
    LONG SourceX(LONG x) const { return columns.empty() ? Map(x - dest.left, dstW, srcW, srcX0) : columns[size_t(x - dest.left)]; }
    LONG SourceY(LONG y) const { return Map(y - dest.top, dstH, srcH, srcY0); }
    static LONG Map(LONG i, LONG dst, LONG src, LONG origin) {
        LONG ad = dst < 0 ? -dst : dst, as = src < 0 ? -src : src;
        LONG k = LONG((2LL * i + 1) * as / (2LL * ad));
        if ((dst < 0) != (src < 0)) k = as - 1 - k;
        return origin + k;
    }
};

// The first pixel of an extent: a negative extent runs from its origin pixel leftwards (or up),
// so that (x + w - 1, -w) covers the same pixels as (x, w) in mirror order.
inline LONG Low(LONG origin, LONG extent) { return extent < 0 ? origin + extent + 1 : origin; }

inline BlitGeometry Geometry(const DeviceContext& dest, int x, int y, int w, int h, const DeviceContext* src, int xs, int ys,
                      int ws, int hs) {
    BlitGeometry g{};
    LONG dx0 = dest.SurfaceX(x), dy0 = dest.SurfaceY(y);
    g.dest = RECT{Low(dx0, w), Low(dy0, h), Low(dx0, w) + std::abs(w), Low(dy0, h) + std::abs(h)};
    g.dstW = w;
    g.dstH = h;
    g.srcW = ws;
    g.srcH = hs;
    g.stretch = ws != w || hs != h;
    if (src) {
        g.srcX0 = Low(src->SurfaceX(xs), ws);
        g.srcY0 = Low(src->SurfaceY(ys), hs);
    }
    return g;
}

// Calls f(destinationPixel, sourcePixel, x, y) for every destination pixel of the blit within
// the destination's clip whose source pixel lies on the source surface; the source pixel is raw
// (not converted).
template <class F>
void ForEachBlitPixel(DeviceContext& dest, BlitGeometry g, const Surface& src, F&& f) {
    Surface* ds = dest.surface.get();
    if (!ds || IsEmptyRect(g.dest)) return;
    g.TabulateColumns();
    dest.Clip().ForEachRect(g.dest, [&](LONG y0, LONG y1, LONG x0, LONG x1) {
        for (LONG y = y0; y < y1; ++y) {
            LONG sy = g.SourceY(y);
            if (sy < 0 || sy >= src.Height()) continue;
            const DWORD* srow = src.Row(sy);
            DWORD* drow = ds->Row(y);
            for (LONG x = x0; x < x1; ++x) {
                LONG sx = g.SourceX(x);
                if (sx < 0 || sx >= src.Width()) continue;
                f(drow[x], srow[sx], x, y);
            }
        }
    });
}

}  // namespace pf::gdi
