// Gradients, alpha blending and colour-keyed blits, with Windows' integer rounding:
// - a rectangle's channel at step i of n is c0 + MulDiv(i, c1 - c0, n), the channels being the
//   high bytes of TRIVERTEX's 16-bit values;
// - a triangle's pixel (whose centre is inside or on the triangle) takes the barycentric mean of
//   the three vertices' channels, rounded to the nearest;
// - constant alpha a gives (s*a + d*(255-a) + 127) / 255; AC_SRC_ALPHA takes the source as
//   premultiplied: s' = (s*a + 127)/255 and sA' likewise, then s' + (d*(255-sA') + 127)/255;
// - TransparentBlt leaves out the source pixels that equal the key exactly.
#include "msimg.h"

#include <algorithm>
#include <mutex>

#include "blit.h"
#include "pf/gdi_control.h"
#include "winbase.h"

namespace pf::gdi {
namespace {

// Records of each DoGradientFill call, built on first use; every reader and writer shown here
// reaches it only while holding GdiLock.
std::vector<GradientFillCall>& Calls() {
    static std::vector<GradientFillCall> calls;
    return calls;
}

struct Channels {
    int c[4];  // red, green, blue, alpha
};

// Only the high byte of each 16-bit channel counts, so 0xFF00 and 0xFFFF both give 255 and 0x00FF
// gives 0.
Channels ChannelsOf(const TRIVERTEX& v) { return {{v.Red >> 8, v.Green >> 8, v.Blue >> 8, v.Alpha >> 8}}; }

// On a monochrome DC the colour goes through TargetPixel and the alpha is dropped; otherwise alpha
// is packed into bits 24-31 above red, green and blue.
DWORD PixelFrom(const DeviceContext& dc, const Channels& ch) {
    if (dc.mono) return TargetPixel(dc, RGB(ch.c[0], ch.c[1], ch.c[2]));
    return DWORD(ch.c[3]) << 24 | DWORD(ch.c[0]) << 16 | DWORD(ch.c[1]) << 8 | DWORD(ch.c[2]);
}

void FillRectGradient(DeviceContext& dc, const TRIVERTEX& a, const TRIVERTEX& b, bool vertical) {
    // The colour runs from the vertex at the left (top) edge to the one at the right (bottom).
    const TRIVERTEX& first = (vertical ? a.y <= b.y : a.x <= b.x) ? a : b;
    // Chosen by address, not by value, so last is whichever of a and b is not first, even when the
    // two vertices are equal.
    const TRIVERTEX& last = &first == &a ? b : a;
    // Both vertices are mapped to surface coordinates and normalized, so their order does not
    // matter; r is not clipped here, since ForEachRect applies the clip below.
    RECT r = NormalizedRect(dc.SurfaceRect(RECT{a.x, a.y, b.x, b.y}));
    // One step per pixel along the gradient axis. For example, red running 0 to 255 over n = 4
    // gives 0, 64, 128 and 191: MulDiv rounds 63.75, 127.5 and 191.25 to the nearest. The last
    // colour itself falls on the first pixel past the far edge.
    LONG n = vertical ? r.bottom - r.top : r.right - r.left;
    Channels c0 = ChannelsOf(first), c1 = ChannelsOf(last);
    // A zero-size rectangle or a DC without a surface draws nothing and still counts as success.
    if (n <= 0 || !dc.surface) return;
    std::vector<DWORD> steps(static_cast<size_t>(n));
    for (LONG i = 0; i < n; ++i) {
        Channels ch{};
        for (int k = 0; k < 4; ++k) ch.c[k] = c0.c[k] + MulDiv(i, c1.c[k] - c0.c[k], n);
        steps[size_t(i)] = PixelFrom(dc, ch);
    }
    Surface* s = dc.surface.get();
    // ForEachRect yields the parts of r inside the clip as row range y0..y1 and column range
    // x0..x1; steps are indexed from r's own edge, hence the subtraction of r.top or r.left rather
    // than of the clipped edge.
    dc.Clip().ForEachRect(r, [&](LONG y0, LONG y1, LONG x0, LONG x1) {
        for (LONG y = y0; y < y1; ++y) {
            DWORD* row = s->Row(y);
            if (vertical) std::fill(row + x0, row + x1, steps[size_t(y - r.top)]);
            else std::copy(steps.begin() + (x0 - r.left), steps.begin() + (x1 - r.left), row + x0);
        }
    });
}

void FillTriangle(DeviceContext& dc, const TRIVERTEX& v0, const TRIVERTEX& v1, const TRIVERTEX& v2) {
    // Doubled surface coordinates, so that pixel centres are integers.
    auto X = [&](const TRIVERTEX& v) { return 2LL * dc.SurfaceX(v.x); };
    auto Y = [&](const TRIVERTEX& v) { return 2LL * dc.SurfaceY(v.y); };
    // After doubling, the centre of pixel x lies at 2x + 1.
    long long x0 = X(v0), y0 = Y(v0), x1 = X(v1), y1 = Y(v1), x2 = X(v2), y2 = Y(v2);
    // Twice the signed area in doubled units; its sign gives the winding, and zero means collinear
    // or coinciding vertices, which fill nothing.
    long long area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area == 0) return;
    // Multiplying each edge function by sign makes every pixel inside have three non-negative
    // weights, whichever way the vertices wind.
    long long sign = area < 0 ? -1 : 1;
    area *= sign;
    Channels c0 = ChannelsOf(v0), c1 = ChannelsOf(v1), c2 = ChannelsOf(v2);
    // Pixel bounding box: halve the doubled extremes, with +1 making right and bottom exclusive;
    // the clip trims it further.
    RECT box{LONG(std::min({x0, x1, x2}) / 2), LONG(std::min({y0, y1, y2}) / 2), LONG(std::max({x0, x1, x2}) / 2 + 1),
             LONG(std::max({y0, y1, y2}) / 2 + 1)};
    // n / area for 0 <= n, exactly: a floating-point estimate corrected by one either way.
    double inverse = 1.0 / double(area);
    // Gives floor(n / area) for n >= 0; the caller adds area / 2 first to round to nearest. For
    // example, with area 10 and n 29 the estimate is 2; 2*10 <= 29 and 3*10 > 29, so 2 stands.
    auto RoundedQuotient = [&](long long n) {
        long long q = (long long)(double(n) * inverse);
        if (q * area > n) --q;
        else if ((q + 1) * area <= n) ++q;
        return int(q);
    };
    Surface* s = dc.surface.get();
    if (!s) return;
    dc.Clip().ForEachRect(box, [&](LONG ry0, LONG ry1, LONG rx0, LONG rx1) {
        for (LONG y = ry0; y < ry1; ++y) {
            DWORD* row = s->Row(y);
            long long py = 2LL * y + 1;
            for (LONG x = rx0; x < rx1; ++x) {
                long long px = 2LL * x + 1;
                // w0, w1 and w2 weigh v0, v1 and v2 by the edge opposite each, and they sum to
                // area at every point. A zero weight puts the centre on an edge, and such a pixel
                // is still filled.
                long long w0 = sign * ((x2 - x1) * (py - y1) - (y2 - y1) * (px - x1));
                long long w1 = sign * ((x0 - x2) * (py - y2) - (y0 - y2) * (px - x2));
                long long w2 = sign * ((x1 - x0) * (py - y0) - (y1 - y0) * (px - x0));
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                Channels ch{};
                // For example, with area 10, weights 5, 5, 0 and red 0, 255, 0: (0 + 1275 + 0 + 5)
                // / 10 = 128.
                for (int k = 0; k < 4; ++k) ch.c[k] = RoundedQuotient(w0 * c0.c[k] + w1 * c1.c[k] + w2 * c2.c[k] + area / 2);
                // Written straight to the surface: no raster operation and no blending, and the
                // vertices' alpha is kept.
                row[x] = PixelFrom(dc, ch);
            }
        }
    });
}

// The whole w by h source rectangle, after the source DC's mapping, must lie on the source
// surface; a DC without a surface fails.
bool SourceRectOnSurface(const DeviceContext& src, int x, int y, int w, int h) {
    LONG sx = src.SurfaceX(x), sy = src.SurfaceY(y);
    return src.surface && sx >= 0 && sy >= 0 && sx + w <= src.surface->Width() && sy + h <= src.surface->Height();
}

// Shifts 0, 8, 16 and 24 select blue, green, red and alpha in the packed pixel layout.
inline DWORD Channel(DWORD p, int shift) { return (p >> shift) & 0xFF; }

}  // namespace

// Returns a copy, so the caller can read it after the lock is released.
std::vector<GradientFillCall> GradientFillCalls() {
    GdiGuard lock(GdiLock());
    return Calls();
}

void ClearGradientFillCalls() {
    GdiGuard lock(GdiLock());
    Calls().clear();
}

// The call is recorded before any check, so failing calls appear in the record too; a count of
// 0x100000 or more leaves that part of the record empty.
BOOL DoGradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                    ULONG mode) {
    GdiGuard lock(GdiLock());
    // Triangle mesh elements are three vertex indices; rectangle elements are two.
    ULONG perElement = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    GradientFillCall call;
    call.mode = mode;
    if (vertices && vertexCount < 0x100000) call.vertices.assign(vertices, vertices + vertexCount);
    if (mesh && meshCount < 0x100000)
        call.mesh.assign(static_cast<const ULONG*>(mesh), static_cast<const ULONG*>(mesh) + meshCount * perElement);
    // At 8192 entries the oldest 4096 go in one step, so the record then holds between 4096 and
    // 8192 calls.
    if (Calls().size() >= 8192) Calls().erase(Calls().begin(), Calls().begin() + 4096);  // the spy keeps the newest calls, not a program's lifetime of them
    Calls().push_back(call);

    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    // A recorded mesh of the wrong size means its copy was skipped, either for a null mesh or for
    // too large a count, so the call fails rather than reading past it.
    if (mode > GRADIENT_FILL_TRIANGLE || !vertices || !mesh || vertexCount < 2 || call.mesh.size() != meshCount * perElement)
        return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // Every index is checked before anything is drawn, so one bad index anywhere means nothing is
    // drawn.
    for (ULONG index : call.mesh)
        if (index >= vertexCount) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // Elements are drawn in order, from the recorded copy of the mesh, and later ones overwrite
    // earlier ones where they overlap.
    for (ULONG i = 0; i < meshCount; ++i) {
        const ULONG* m = call.mesh.data() + i * perElement;
        if (mode == GRADIENT_FILL_TRIANGLE) FillTriangle(*dc, vertices[m[0]], vertices[m[1]], vertices[m[2]]);
        else FillRectGradient(*dc, vertices[m[0]], vertices[m[1]], mode == GRADIENT_FILL_RECT_V);
    }
    return TRUE;
}

BOOL DoAlphaBlend(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xs, int ys, int ws, int hs,
                  BLENDFUNCTION blend) {
    GdiGuard lock(GdiLock());
    DeviceContext* dest = DcOf(hdcDest);
    DeviceContext* src = DcOf(hdcSrc);
    if (!dest || !src) return SetInvalidHandle(), FALSE;
    // Only the source rectangle is checked against its surface; the destination is left to the
    // blit's clipping.
    if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 || (blend.AlphaFormat & ~AC_SRC_ALPHA) || w < 0 || h < 0 ||
        ws < 0 || hs < 0 || !SourceRectOnSurface(*src, xs, ys, ws, hs))
        return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // Empty sizes succeed without drawing, but only after the checks above, so an empty call with
    // a bad source still fails.
    if (w == 0 || h == 0 || ws == 0 || hs == 0) return TRUE;
    DWORD a = blend.SourceConstantAlpha;
    bool perPixel = blend.AlphaFormat & AC_SRC_ALPHA;
    // convert maps source pixels to the destination's format; ForEachBlitPixel then calls the
    // lambda once per destination pixel that Geometry covers, passing its source pixel.
    SourceConversion convert = ConversionFor(*dest, *src);
    BlitGeometry g = Geometry(*dest, x, y, w, h, src, xs, ys, ws, hs);
    ForEachBlitPixel(*dest, g, *src->surface, [&](DWORD& d, DWORD rawSource, LONG, LONG) {
        DWORD s = convert(rawSource);
        // After a conversion, the raw source's top byte is restored as alpha, so per-pixel alpha
        // survives the change of format.
        if (convert.kind != SourceConversion::Direct) s = (s & 0x00FFFFFF) | (rawSource & 0xFF000000);
        DWORD out = 0;
        // The same formula runs on all four bytes, alpha included. For example, with a = 128, s =
        // 200 and d = 100: (25600 + 12700 + 127) / 255 = 150.
        if (!perPixel) {
            for (int shift = 0; shift < 32; shift += 8)
                out |= ((Channel(s, shift) * a + Channel(d, shift) * (255 - a) + 127) / 255) << shift;
        } else {
            // For example, with a = 255, source alpha 128, source channel 100 and destination 200:
            // sa = 128, sc = 100, the destination term is (200*127 + 127) / 255 = 100, so out is
            // 200. The min caps a channel that exceeds its alpha at 255.
            DWORD sa = (Channel(s, 24) * a + 127) / 255;
            for (int shift = 0; shift < 32; shift += 8) {
                DWORD sc = (Channel(s, shift) * a + 127) / 255;
                out |= std::min<DWORD>(255, sc + (Channel(d, shift) * (255 - sa) + 127) / 255) << shift;
            }
        }
        // A monochrome destination takes pure black as 0 and sends any other result through
        // TargetPixel.
        d = dest->mono ? ((out & 0x00FFFFFF) ? TargetPixel(*dest, ColorOf(out & 0x00FFFFFF)) : 0) : out;
    });
    return TRUE;
}

BOOL DoTransparentBlt(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xs, int ys, int ws, int hs,
                      UINT transparent) {
    GdiGuard lock(GdiLock());
    DeviceContext* dest = DcOf(hdcDest);
    DeviceContext* src = DcOf(hdcSrc);
    if (!dest || !src) return SetInvalidHandle(), FALSE;
    if (w < 0 || h < 0 || ws < 0 || hs < 0) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // A source without a surface succeeds without drawing, and the source rectangle is not checked
    // against its surface.
    if (w == 0 || h == 0 || ws == 0 || hs == 0 || !src->surface) return TRUE;
    // The key is expressed in the source's pixel format: through TargetPixel for a monochrome
    // source, otherwise from the COLORREF's low 24 bits.
    DWORD key = src->mono ? TargetPixel(*src, transparent) : PixelOf(transparent & 0x00FFFFFF);
    SourceConversion convert = ConversionFor(*dest, *src);
    BlitGeometry g = Geometry(*dest, x, y, w, h, src, xs, ys, ws, hs);
    ForEachBlitPixel(*dest, g, *src->surface, [&](DWORD& d, DWORD s, LONG, LONG) {
        // The test ignores the source's alpha byte and runs before conversion, so the key is
        // matched in the source format.
        if ((s & 0x00FFFFFF) == key) return;
        d = convert(s);
    });
    return TRUE;
}

}  // namespace pf::gdi
