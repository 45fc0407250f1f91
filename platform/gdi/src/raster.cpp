/*
 * Turns brushes and colours into per-pixel patterns for one DC and writes them onto its surface
 * through ternary raster operations, clipped to the DC's clip. RealizeBrush yields a Pattern that
 * is a single pixel value or a tile anchored in surface coordinates; Pattern::At samples it per
 * pixel; the fill functions combine each sample with the destination through Rop3 and mask the
 * result on monochrome targets. Rop3OfRop2 lets callers holding a binary ROP use the same path.
 * Rectangles and regions passed in must already be in surface coordinates.
 */
#include "raster.h"

#include <algorithm>

namespace pf::gdi {
namespace {

// The code whose result is the pattern alone; PaintBlock takes its fast fill path only for this
// code.
constexpr BYTE kPatCopy = 0xF0;

// 8x8 hatch masks, rows top to bottom, bit 7 the leftmost pixel.
constexpr BYTE kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// Remainder in [0, m) even for negative a, so tiles repeat left of and above their origin: Mod(-3,
// 8) gives -3, then 5. m must be positive.
LONG Mod(LONG a, LONG m) {
    LONG r = a % m;
    return r < 0 ? r + m : r;
}

}  // namespace

// On monochrome targets the threshold is a channel sum of 384: RGB(128,128,127) sums to 383 and
// becomes black.
DWORD TargetPixel(const DeviceContext& dc, COLORREF color) {
    DWORD p = PixelOf(color & 0x00FFFFFF);
    if (!dc.mono) return p;
    int sum = int(GetRValue(color)) + GetGValue(color) + GetBValue(color);
    return sum >= 3 * 128 ? kWhitePixel : 0;
}

// Offsets from the tile origin wrap both ways, so the pixel one left of originX reads the tile's
// last column.
DWORD Pattern::At(LONG x, LONG y) const {
    if (kind == Solid) return solid;
    if (kind == None || !tile) return kSkip;
    return tile->Row(Mod(y - originY, tile->Height()))[Mod(x - originX, tile->Width())];
}

Pattern SolidPattern(DWORD pixel) {
    Pattern p;
    p.kind = Pattern::Solid;
    p.solid = pixel;
    return p;
}

Pattern RealizeBrush(const DeviceContext& dc, HBRUSH handle) {
    Pattern p;
    Brush* brush = BrushOf(handle);
    // A missing brush or BS_NULL leaves kind None, which the fill functions treat as nothing to
    // paint when the code reads the pattern.
    if (!brush || brush->style == BS_NULL) return p;
    if (brush->style == BS_SOLID)
        return SolidPattern(TargetPixel(dc, brush->dcBrush ? dc.a.dcBrushColor : brush->color));
    p.kind = Pattern::Tiled;
    // The tile origin combines the DC origin with the brush origin, so tiles line up in surface
    // coordinates.
    p.originX = dc.origin.x + dc.a.brushOrg.x;
    p.originY = dc.origin.y + dc.a.brushOrg.y;
    if (brush->style == BS_HATCHED) {
        auto tile = std::make_shared<Surface>(8, 8);
        DWORD fg = TargetPixel(dc, brush->color);
        // In TRANSPARENT mode hatch background bits become kSkip, and those pixels keep the
        // destination.
        DWORD bg = dc.a.bkMode == OPAQUE ? TargetPixel(dc, dc.a.bk) : Pattern::kSkip;
        // Hatch styles above 5 fall back to the last mask.
        const BYTE* rows = kHatches[std::min<ULONG_PTR>(brush->hatch, 5)];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) tile->Row(y)[x] = (rows[y] >> (7 - x)) & 1 ? fg : bg;
        p.tile = tile;
        return p;
    }
    // A pattern brush: a monochrome pattern takes the DC's text (0) and background (1) colours,
    // as a monochrome source does in a blit.
    if (!brush->pattern || brush->pattern->Width() == 0 || brush->pattern->Height() == 0) return Pattern{};
    if (brush->patternMono && !dc.mono) {
        auto tile = std::make_shared<Surface>(brush->pattern->Width(), brush->pattern->Height());
        DWORD fg = TargetPixel(dc, dc.a.text), bg = TargetPixel(dc, dc.a.bk);
        for (int y = 0; y < tile->Height(); ++y)
            for (int x = 0; x < tile->Width(); ++x) tile->Row(y)[x] = brush->pattern->Row(y)[x] ? bg : fg;
        p.tile = tile;
    } else if (!brush->patternMono && dc.mono) {
        auto tile = std::make_shared<Surface>(brush->pattern->Width(), brush->pattern->Height());
        for (int y = 0; y < tile->Height(); ++y)
            for (int x = 0; x < tile->Width(); ++x)
                tile->Row(y)[x] = TargetPixel(dc, ColorOf(brush->pattern->Row(y)[x]));
        p.tile = tile;
    } else {
        p.tile = brush->pattern;
    }
    return p;
}

// The commonest codes are answered directly; the rest use the general loop.
DWORD Rop3(BYTE code, DWORD p, DWORD s, DWORD d) {
    switch (code) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x33: return ~s;
    case 0x44: return s & ~d;
    case 0xBB: return ~s | d;
    case 0x5A: return p ^ d;
    case 0x55: return ~d;
    case 0xC0: return p & s;
    case 0xB8: return ((p ^ d) & s) ^ p;  // PSDPxax: the pattern where the source is 0
    case 0xE2: return ((p ^ d) & s) ^ d;  // DSPDxax
    default: break;
    }
    // Each set bit i adds the minterm where P, S and D equal bits 2, 1 and 0 of i. For 0x5A, bits
    // 1, 3, 4 and 6 give exactly the bits where P differs from D.
    DWORD r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

// R2 code minus one is a 4-bit truth table; each ROP3 bit copies the table bit for its P and D, so
// S never matters. R2_COPYPEN (13) gives table 0b1100, set where P is 1, hence 0xF0. Codes outside
// 1 to 16 are clamped.
BYTE Rop3OfRop2(int rop2) {
    int table = (std::clamp(rop2, 1, 16) - 1) & 0xF;  // bit (2P + D)
    BYTE code = 0;
    for (int i = 0; i < 8; ++i) {
        int pBit = (i >> 2) & 1, dBit = i & 1;
        if ((table >> (2 * pBit + dBit)) & 1) code |= BYTE(1 << i);
    }
    return code;
}

namespace {

void PaintBlock(DeviceContext& dc, LONG y0, LONG y1, LONG x0, LONG x1, const Pattern& pattern, BYTE code) {
    Surface* s = dc.surface.get();
    // Monochrome results are masked so inverted or ORed values stay valid pixels.
    DWORD keep = dc.mono ? kWhitePixel : 0xFFFFFFFFu;
    for (LONG y = y0; y < y1; ++y) {
        DWORD* row = s->Row(y);
        if (pattern.kind == Pattern::Solid && code == kPatCopy) {
            std::fill(row + x0, row + x1, pattern.solid);
            continue;
        }
        for (LONG x = x0; x < x1; ++x) {
            DWORD p = pattern.At(x, y);
            if (p == Pattern::kSkip) continue;
            // Fills have no source, so S is 0.
            row[x] = Rop3(code, p, 0, row[x]) & keep;
        }
    }
}

bool NothingToPaint(const DeviceContext& dc, const Pattern& pattern, BYTE code) {
    // The code is placed in bits 16 to 23 as in a full ROP; RopUsesPattern compares its high
    // nibble (P = 1) with its low nibble (P = 0).
    return !dc.surface || (pattern.kind == Pattern::None && RopUsesPattern(DWORD(code) << 16));
}

}  // namespace

void FillSurfaceRegion(DeviceContext& dc, const Region& region, const Pattern& pattern, BYTE code) {
    if (NothingToPaint(dc, pattern, code)) return;
    // The clip is intersected first, and the result is walked over its own box, so every rectangle
    // is visited.
    Region area = Region::Combine(dc.Clip(), region, RGN_AND);
    area.ForEachRect(area.Box(), [&](LONG y0, LONG y1, LONG x0, LONG x1) { PaintBlock(dc, y0, y1, x0, x1, pattern, code); });
}

void FillSurfaceRect(DeviceContext& dc, const RECT& rect, const Pattern& pattern, BYTE code) {
    if (NothingToPaint(dc, pattern, code)) return;
    // A rectangle needs no region combine: the clip's own rectangles are walked, limited to rect.
    dc.Clip().ForEachRect(rect,
                          [&](LONG y0, LONG y1, LONG x0, LONG x1) { PaintBlock(dc, y0, y1, x0, x1, pattern, code); });
}

void PutPixel(DeviceContext& dc, LONG x, LONG y, DWORD pixel, BYTE code) {
    // Pixels outside the clip are never indexed.
    if (!dc.surface || !dc.Clip().Contains(x, y)) return;
    DWORD& d = dc.surface->Row(y)[x];
    d = Rop3(code, pixel, 0, d) & (dc.mono ? kWhitePixel : 0xFFFFFFFFu);
}

RECT NormalizedRect(const RECT& r) {
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

RECT IntersectRects(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Disjoint rectangles give {0,0,0,0} instead of an inverted rectangle.
    if (IsEmptyRect(r)) r = RECT{0, 0, 0, 0};
    return r;
}

}  // namespace pf::gdi
