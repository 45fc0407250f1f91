// Pixels and blits: SetPixel/GetPixel, BitBlt, StretchBlt (nearest pixel) and PatBlt with every
// ROP3, converting monochrome and colour sources through the DCs' colours as Windows does:
// a colour source pixel equal to the source DC's background colour is white (1) on a monochrome
// destination, every other pixel black (0); a monochrome source's 0 takes the destination's text
// colour and its 1 the destination's background colour.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "blit.h"
#include "winbase.h"

namespace pf::gdi {
namespace {

constexpr BYTE kSrcCopy = 0xCC;

void Blit(DeviceContext& dest, BlitGeometry g, DeviceContext* src, const Pattern& pattern, BYTE code) {
    Surface* ds = dest.surface.get();
    if (!ds || IsEmptyRect(g.dest)) return;
    if (src) g.TabulateColumns();
    Surface* ss = src ? src->surface.get() : nullptr;
    SourceConversion convert = src ? ConversionFor(dest, *src) : SourceConversion{};
    DWORD keep = dest.mono ? kWhitePixel : 0xFFFFFFFFu;
    bool sameSurface = ss == ds;
    std::vector<DWORD> line;  // one source row, read before the destination row is written
    std::vector<BYTE> inside;

    // Rows go bottom to top when a blit within one surface moves pixels down, so that no source
    // row is overwritten before it is read.
    std::vector<std::array<LONG, 4>> rects;
    dest.Clip().ForEachRect(g.dest, [&](LONG y0, LONG y1, LONG x0, LONG x1) { rects.push_back({y0, y1, x0, x1}); });
    bool upward = sameSurface && !g.stretch && g.srcY0 < g.dest.top;
    if (upward) std::reverse(rects.begin(), rects.end());

    for (const auto& [y0, y1, x0, x1] : rects) {
        for (LONG i = 0; i < y1 - y0; ++i) {
            LONG y = upward ? y1 - 1 - i : y0 + i;
            DWORD* drow = ds->Row(y);
            if (!ss) {
                for (LONG x = x0; x < x1; ++x) {
                    DWORD p = pattern.At(x, y);
                    if (p == Pattern::kSkip) p = 0;
                    drow[x] = Rop3(code, p, 0, drow[x]) & keep;
                }
                continue;
            }
            LONG sy = g.SourceY(y);
            if (sy < 0 || sy >= ss->Height()) continue;  // the source is clipped to its surface
            const DWORD* srow = ss->Row(sy);
            if (!g.stretch && code == kSrcCopy && convert.kind == SourceConversion::Direct) {
                LONG sx = g.SourceX(x0);
                LONG from = std::max<LONG>(x0, x0 - sx), to = std::min<LONG>(x1, x0 + (ss->Width() - sx));
                if (from < to) std::memmove(drow + from, srow + sx + (from - x0), size_t(to - from) * sizeof(DWORD));
                continue;
            }
            // The source row is read whole before the destination row is written (a blit within
            // one row of one surface).
            line.resize(size_t(x1 - x0));
            inside.assign(size_t(x1 - x0), 0);
            for (LONG x = x0; x < x1; ++x) {
                LONG sx = g.SourceX(x);
                inside[size_t(x - x0)] = sx >= 0 && sx < ss->Width();
                line[size_t(x - x0)] = inside[size_t(x - x0)] ? convert(srow[sx]) : 0;
            }
            if (code == kSrcCopy) {
                for (LONG x = x0; x < x1; ++x)
                    if (inside[size_t(x - x0)]) drow[x] = line[size_t(x - x0)] & keep;
                continue;
            }
            for (LONG x = x0; x < x1; ++x) {
                if (!inside[size_t(x - x0)]) continue;
                DWORD p = pattern.kind == Pattern::None ? 0 : pattern.At(x, y);
                if (p == Pattern::kSkip) p = 0;
                drow[x] = Rop3(code, p, line[size_t(x - x0)], drow[x]) & keep;
            }
        }
    }
}

BOOL DoBlt(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xs, int ys, int ws, int hs, DWORD rop) {
    GdiGuard lock(GdiLock());
    DeviceContext* dest = DcOf(hdcDest);
    if (!dest) return SetInvalidHandle(), FALSE;
    rop &= ~(NOMIRRORBITMAP | CAPTUREBLT);
    DeviceContext* src = nullptr;
    if (RopUsesSource(rop)) {
        src = DcOf(hdcSrc);
        if (!src) return SetInvalidHandle(), FALSE;
    }
    if (w == 0 || h == 0) return TRUE;
    if (src && (ws == 0 || hs == 0)) return TRUE;
    Pattern pattern = RopUsesPattern(rop) ? RealizeBrush(*dest, dest->a.brush) : Pattern{};
    if (RopUsesPattern(rop) && pattern.kind == Pattern::None) pattern = SolidPattern(0);  // a NULL brush is black
    Blit(*dest, Geometry(*dest, x, y, w, h, src, xs, ys, ws, hs), src, pattern, RopCode(rop));
    return TRUE;
}

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    // Equal extents never mirror.
    return DoBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
    return DoBlt(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    if (RopUsesSource(rop)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    return DoBlt(hdc, x, y, width, height, nullptr, 0, 0, width, height, rop);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), CLR_INVALID;
    LONG sx = dc->SurfaceX(x), sy = dc->SurfaceY(y);
    if (!dc->surface || !dc->Clip().Contains(sx, sy)) return CLR_INVALID;
    DWORD pixel = TargetPixel(*dc, color);
    PutPixel(*dc, sx, sy, pixel, Rop3OfRop2(R2_COPYPEN));
    return ColorOf(pixel);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), CLR_INVALID;
    LONG sx = dc->SurfaceX(x), sy = dc->SurfaceY(y);
    if (!dc->surface || !dc->Clip().Contains(sx, sy)) return CLR_INVALID;
    return ColorOf(dc->surface->Row(sy)[sx] & 0x00FFFFFF);
}
