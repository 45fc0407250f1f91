// Pixel rules shared by every drawing call: realised brushes, colour mapping for monochrome
// targets, ternary and binary raster operations, and clipped fills on a DC's surface.
#pragma once

#include "gdi_types.h"

namespace pf::gdi {

// What a colour becomes on the DC's target: itself on colour surfaces; on monochrome bitmaps,
// white when the average of its channels is at least 128, otherwise black.
DWORD TargetPixel(const DeviceContext& dc, COLORREF color);

// A brush as realised for one DC: one colour, or a tile anchored at the brush origin. Hatch
// backgrounds are skipped in TRANSPARENT mode.
struct Pattern {
    enum Kind { None, Solid, Tiled } kind = None;
    DWORD solid = 0;
    std::shared_ptr<Surface> tile;  // colour tile; hatch tiles mark background pixels with kSkip
    LONG originX = 0;               // surface coordinates of the tile's (0,0)
    LONG originY = 0;
    static constexpr DWORD kSkip = 0xFF000000u;
    DWORD At(LONG x, LONG y) const;  // kSkip where nothing is painted
};
Pattern RealizeBrush(const DeviceContext& dc, HBRUSH brush);
Pattern SolidPattern(DWORD pixel);

// ROP3: bit i of `code` is the result for pattern bit P, source bit S and destination bit D with
// i = 4P + 2S + D; applied to all 32 bits of the pixels.
DWORD Rop3(BYTE code, DWORD p, DWORD s, DWORD d);
// A ROP2 code (R2_*) as the ROP3 that ignores the source.
BYTE Rop3OfRop2(int rop2);
inline bool RopUsesSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x00330000u) != 0; }
inline bool RopUsesPattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x000F0000u) != 0; }
inline BYTE RopCode(DWORD rop) { return static_cast<BYTE>(rop >> 16); }

// Paints `pattern` through `code` over a rectangle (surface coordinates), within the DC's clip.
void FillSurfaceRect(DeviceContext& dc, const RECT& rect, const Pattern& pattern, BYTE code);
// The same over a region (surface coordinates).
void FillSurfaceRegion(DeviceContext& dc, const Region& region, const Pattern& pattern, BYTE code);
// One pixel (surface coordinates) within the clip.
void PutPixel(DeviceContext& dc, LONG x, LONG y, DWORD pixel, BYTE code);

RECT NormalizedRect(const RECT& r);
RECT IntersectRects(const RECT& a, const RECT& b);
inline bool IsEmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace pf::gdi
