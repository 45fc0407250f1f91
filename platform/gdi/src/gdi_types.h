// The objects behind GDI handles: bitmaps, brushes, pens, fonts' common part and device contexts.
#pragma once

#include <memory>
#include <vector>

#include "objects.h"
#include "pf/gdi_surface.h"
#include "region.h"

namespace pf::gdi {

struct DeviceContext;
struct FontObject;

// Colour words: a COLORREF is 0x00BBGGRR, a surface pixel 0x00RRGGBB.
inline DWORD PixelOf(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ColorOf(DWORD p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }
constexpr DWORD kWhitePixel = 0x00FFFFFF;

// Monochrome bitmaps keep their pixels as black (0) and white (0x00FFFFFF) in a 32-bit surface,
// so that every blit reads one pixel format; their bits are packed only at the API.
struct Bitmap : GdiObject {
    Bitmap() : GdiObject(OBJ_BITMAP) {}
    std::shared_ptr<Surface> pixels;
    int bitsPixel = 1;  // 1, or the colour depth reported (pixels are 32-bit)
    bool mono() const { return bitsPixel == 1; }
    bool dibSection = false;
    BITMAPINFOHEADER dibHeader{};
    DeviceContext* selectedIn = nullptr;
    SIZE dimension{};  // SetBitmapDimensionEx's value
};

struct Brush : GdiObject {
    Brush() : GdiObject(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    ULONG_PTR hatch = 0;
    std::shared_ptr<Surface> pattern;  // BS_PATTERN: a copy of the bitmap
    bool patternMono = false;
    bool dcBrush = false;  // DC_BRUSH: the DC's brush colour
};

struct Pen : GdiObject {
    Pen() : GdiObject(OBJ_PEN) {}
    UINT style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false;
};

// What SaveDC saves and RestoreDC brings back.
struct DcAttributes {
    HBITMAP bitmap = nullptr;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    COLORREF text = 0;
    COLORREF bk = 0x00FFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFill = ALTERNATE;
    int mapMode = MM_TEXT;
    UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int charExtra = 0;
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT brushOrg{0, 0};
    POINT position{0, 0};
    COLORREF dcBrushColor = 0x00FFFFFF;
    COLORREF dcPenColor = 0;
    bool hasClip = false;
    Region clip;  // device coordinates
};

struct DeviceContext : GdiObject {
    explicit DeviceContext(DWORD type) : GdiObject(type) {}
    ~DeviceContext() override;

    std::shared_ptr<Surface> surface;  // a surface DC's, or the selected bitmap's pixels
    bool mono = false;                 // drawing on a monochrome bitmap
    bool memory = false;
    POINT origin{0, 0};  // device (0,0) on the surface
    bool hasVisible = false;
    Region visible;      // surface coordinates; without one, the whole surface
    DcAttributes a;
    std::vector<DcAttributes> saved;

    // Device <-> surface and logical <-> surface.
    LONG SurfaceX(LONG logicalX) const { return logicalX - a.windowOrg.x + a.viewportOrg.x + origin.x; }
    LONG SurfaceY(LONG logicalY) const { return logicalY - a.windowOrg.y + a.viewportOrg.y + origin.y; }
    RECT SurfaceRect(const RECT& logical) const {
        return RECT{SurfaceX(logical.left), SurfaceY(logical.top), SurfaceX(logical.right), SurfaceY(logical.bottom)};
    }
    POINT LogicalToDevice(POINT p) const { return POINT{p.x - a.windowOrg.x + a.viewportOrg.x, p.y - a.windowOrg.y + a.viewportOrg.y}; }
    POINT DeviceToLogical(POINT p) const { return POINT{p.x + a.windowOrg.x - a.viewportOrg.x, p.y + a.windowOrg.y - a.viewportOrg.y}; }

    // Where drawing may go, in surface coordinates: the surface, the visible region and the clip.
    const Region& Clip();
    void ClipChanged() { clipValid_ = false; }

private:
    Region effective_;
    bool clipValid_ = false;
};

// Handle look-ups.
inline DeviceContext* DcOf(HDC hdc) {
    GdiObject* o = Lookup(hdc);
    return o && (o->type == OBJ_DC || o->type == OBJ_MEMDC) ? static_cast<DeviceContext*>(o) : nullptr;
}
inline Bitmap* BitmapOf(HGDIOBJ h) { return LookupAs<Bitmap>(h, OBJ_BITMAP); }
inline Brush* BrushOf(HGDIOBJ h) { return LookupAs<Brush>(h, OBJ_BRUSH); }
inline Pen* PenOf(HGDIOBJ h) { return LookupAs<Pen>(h, OBJ_PEN); }

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(OBJ_REGION) {}
    Region region;
};
inline RegionObject* RegionOf(HGDIOBJ h) { return LookupAs<RegionObject>(h, OBJ_REGION); }

// Stock objects and the default bitmap of memory DCs.
HBITMAP DefaultBitmap();
HFONT DefaultFont();  // SYSTEM_FONT

// Fails a call on a bad handle the way Windows does: ERROR_INVALID_HANDLE.
void SetInvalidHandle();

}  // namespace pf::gdi
