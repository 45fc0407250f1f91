// Device contexts: surface DCs (windows, the screen), memory DCs, their attributes, SaveDC and
// RestoreDC, and the selection of objects.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "font.h"
#include "gdi_types.h"
#include "raster.h"
#include "winbase.h"

namespace pf::gdi {
namespace {

// The display mode shared by every DC. The screen surface is created only when ScreenSurface is
// first called.
struct Display {
    int width = 1024;
    int height = 768;
    int bitsPerPixel = 32;
    std::shared_ptr<Surface> screen;
};

Display& TheDisplay() {
    static Display display;
    return display;
}

// Adds the new object's selection before removing the old one, so that reselecting the object
// already in the slot never takes its count to zero in between.
template <class H>
void SelectHandle(H& slot, GdiObject* object) {
    GdiObject* old = Lookup(slot);
    slot = static_cast<H>(object->handle);
    AddSelection(object);
    RemoveSelection(old);
}

// The previous bitmap loses its owner. Stock bitmaps never record one, so they can be selected in
// many DCs at once.
void SelectBitmapInto(DeviceContext& dc, Bitmap* bitmap) {
    Bitmap* old = BitmapOf(dc.a.bitmap);
    if (old) old->selectedIn = nullptr;
    if (!bitmap->stock) bitmap->selectedIn = &dc;
    // The DC draws straight into the bitmap's shared surface.
    dc.surface = bitmap->pixels;
    dc.mono = bitmap->mono();
    SelectHandle(dc.a.bitmap, bitmap);
    // The surface bounds have changed, so the cached clip must be rebuilt.
    dc.ClipChanged();
}

// Fails with null if the DC cannot be registered. Otherwise the stock brush, pen and font start
// selected and counted, so that the destructor's RemoveSelection calls stay balanced.
DeviceContext* NewDc(bool memory) {
    auto dc = std::make_unique<DeviceContext>(memory ? OBJ_MEMDC : OBJ_DC);
    DeviceContext* raw = dc.get();
    raw->memory = memory;
    if (!Register(std::move(dc))) return nullptr;
    raw->a.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    raw->a.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    raw->a.font = DefaultFont();
    AddSelection(Lookup(raw->a.brush));
    AddSelection(Lookup(raw->a.pen));
    AddSelection(Lookup(raw->a.font));
    return raw;
}

// A selected bitmap may be selected in one memory DC only.
bool CanSelectBitmap(const DeviceContext& dc, const Bitmap& bitmap) {
    if (!dc.memory) return false;
    return bitmap.stock || !bitmap.selectedIn || bitmap.selectedIn == &dc;
}

}  // namespace

void SetInvalidHandle() { SetLastError(ERROR_INVALID_HANDLE); }

DeviceContext::~DeviceContext() {
    // Releases the ownership link before dropping the selection counts of all four slots.
    if (Bitmap* b = BitmapOf(a.bitmap)) b->selectedIn = nullptr;
    for (HGDIOBJ h : {HGDIOBJ(a.bitmap), HGDIOBJ(a.brush), HGDIOBJ(a.pen), HGDIOBJ(a.font)}) RemoveSelection(Lookup(h));
}

const Region& DeviceContext::Clip() {
    if (clipValid_) return effective_;
    // Starts from the surface bounds; a DC with no surface gets an empty rectangle.
    RECT bounds{0, 0, surface ? surface->Width() : 0, surface ? surface->Height() : 0};
    effective_ = Region::FromRect(bounds);
    if (hasVisible) effective_ = Region::Combine(effective_, visible, RGN_AND);
    if (a.hasClip) {
        Region clip = a.clip;
        // The own clip is stored in device coordinates, so it is shifted by the origin into
        // surface coordinates before being intersected.
        clip.Offset(origin.x, origin.y);
        effective_ = Region::Combine(effective_, clip, RGN_AND);
    }
    // Stays cached until ClipChanged is called. Every change to the surface, origin, visible
    // region or clip must call it.
    clipValid_ = true;
    return effective_;
}

void SetDisplayMode(int width, int height, int bitsPerPixel) {
    GdiGuard lock(GdiLock());
    Display& d = TheDisplay();
    // Sizes are clamped to at least 1. The depth is stored as given.
    d.width = std::max(width, 1);
    d.height = std::max(height, 1);
    d.bitsPerPixel = bitsPerPixel;
    // A screen surface that already exists is resized in place, so DCs already sharing it see the
    // new size.
    if (d.screen) d.screen->Resize(d.width, d.height);
}

int DisplayBitsPerPixel() {
    GdiGuard lock(GdiLock());
    return TheDisplay().bitsPerPixel;
}

SIZE DisplaySize() {
    GdiGuard lock(GdiLock());
    return SIZE{TheDisplay().width, TheDisplay().height};
}

std::shared_ptr<Surface> ScreenSurface() {
    GdiGuard lock(GdiLock());
    Display& d = TheDisplay();
    // Created at the current mode on first use; every later caller shares the same surface.
    if (!d.screen) d.screen = std::make_shared<Surface>(d.width, d.height);
    return d.screen;
}

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, HRGN visible) {
    GdiGuard lock(GdiLock());
    if (!surface) return nullptr;
    DeviceContext* dc = NewDc(false);
    if (!dc) return nullptr;
    dc->surface = std::move(surface);
    // Also called for new DCs, so that origin and visible region are set in one place.
    SetSurfaceDCGeometry(static_cast<HDC>(dc->handle), origin, visible);
    return static_cast<HDC>(dc->handle);
}

BOOL SetSurfaceDCGeometry(HDC hdc, POINT origin, HRGN visible) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    // Memory DCs have no origin or visible region, and they are rejected as invalid handles.
    if (!dc || dc->memory) return SetInvalidHandle(), FALSE;
    dc->origin = origin;
    RegionObject* r = RegionOf(visible);
    // A null or unknown region handle means no visible restriction. A known one is copied, so
    // later edits to that region do not reach the DC.
    dc->hasVisible = r != nullptr;
    dc->visible = r ? r->region : Region();
    dc->ClipChanged();
    return TRUE;
}

std::shared_ptr<Surface> SurfaceOfDC(HDC hdc) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    return dc ? dc->surface : nullptr;
}

}  // namespace pf::gdi

using namespace pf::gdi;

HDC CreateCompatibleDC(HDC hdc) {
    GdiGuard lock(GdiLock());
    // A null DC is allowed. Any other handle must name a DC.
    if (hdc && !DcOf(hdc)) return SetInvalidHandle(), nullptr;
    DeviceContext* dc = NewDc(true);
    if (!dc) return nullptr;
    // Every new memory DC starts with the default bitmap selected.
    SelectBitmapInto(*dc, BitmapOf(DefaultBitmap()));
    return static_cast<HDC>(dc->handle);
}

HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
    std::string name = driver ? driver : "";
    // The driver name is compared without regard to case, and only DISPLAY is accepted. The other
    // arguments are ignored.
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (name != "DISPLAY") {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateSurfaceDC(ScreenSurface(), POINT{0, 0}, nullptr);
}

HDC CreateDCW(LPCWSTR driver, LPCWSTR, LPCWSTR, const void*) {
    std::string narrow;
    // Non-ASCII characters become '?', so such names never match DISPLAY.
    for (; driver && *driver; ++driver) narrow += *driver < 0x80 ? char(*driver) : '?';
    return CreateDCA(driver ? narrow.c_str() : nullptr, nullptr, nullptr, nullptr);
}

BOOL DeleteDC(HDC hdc) {
    GdiGuard lock(GdiLock());
    if (!DcOf(hdc)) return SetInvalidHandle(), FALSE;
    Destroy(hdc);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    GdiObject* object = Lookup(h);
    if (!dc || !object) return SetInvalidHandle(), nullptr;
    HGDIOBJ previous = nullptr;
    switch (object->type) {
    case OBJ_REGION:
        // Selecting a region sets the clip and returns its complexity cast to a handle, not a
        // previous object.
        return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(SelectClipRgn(hdc, static_cast<HRGN>(h))));
    case OBJ_BITMAP: {
        Bitmap* bitmap = static_cast<Bitmap*>(object);
        // A bitmap refused here returns null without setting an error.
        if (!CanSelectBitmap(*dc, *bitmap)) return nullptr;
        previous = dc->a.bitmap;
        SelectBitmapInto(*dc, bitmap);
        return previous;
    }
    case OBJ_BRUSH: previous = dc->a.brush; SelectHandle(dc->a.brush, object); break;
    case OBJ_PEN: previous = dc->a.pen; SelectHandle(dc->a.pen, object); break;
    case OBJ_FONT: previous = dc->a.font; SelectHandle(dc->a.font, object); break;
    default: return SetInvalidHandle(), nullptr;
    }
    return previous;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), nullptr;
    switch (type) {
    // Surface DCs hold no bitmap, so null is returned for them.
    case OBJ_BITMAP: return dc->memory ? dc->a.bitmap : nullptr;
    case OBJ_BRUSH: return dc->a.brush;
    case OBJ_PEN: return dc->a.pen;
    case OBJ_FONT: return dc->a.font;
    default: return nullptr;
    }
}

int SaveDC(HDC hdc) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), 0;
    // Saves a copy of the attributes. The returned level starts at 1.
    dc->saved.push_back(dc->a);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    int depth = static_cast<int>(dc->saved.size());
    // With 3 levels saved, -1 gives level 3 and -3 gives level 1. Zero, or a level out of range,
    // fails.
    int target = nSavedDC < 0 ? depth + nSavedDC + 1 : nSavedDC;  // the level to bring back
    if (target < 1 || target > depth) return FALSE;
    DcAttributes state = dc->saved[target - 1];
    // Restoring level 2 of 3 discards levels 2 and 3.
    dc->saved.resize(target - 1);
    // Objects go back through SelectObject, so selection counts and deferred deletes stay right;
    // an object deleted since the save leaves the current one in place.
    for (HGDIOBJ h : {HGDIOBJ(state.bitmap), HGDIOBJ(state.brush), HGDIOBJ(state.pen), HGDIOBJ(state.font)})
        if (Lookup(h) && (Lookup(h)->type != OBJ_BITMAP || dc->memory)) SelectObject(hdc, h);
    // The handles are taken from what is now actually selected, so a failed reselection keeps the
    // DC's current object. Every other attribute comes from the saved state.
    state.bitmap = dc->a.bitmap;
    state.brush = dc->a.brush;
    state.pen = dc->a.pen;
    state.font = dc->a.font;
    dc->a = std::move(state);
    // The saved state may carry a different clip.
    dc->ClipChanged();
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), 0;
    // Values describe the display, whatever DC is asked.
    SIZE display = DisplaySize();
    int bits = DisplayBitsPerPixel();
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // MulDiv(1024, 254, 960) = 271 millimetres.
    case HORZSIZE: return MulDiv(display.cx, 254, 960);  // millimetres at 96 dpi
    case VERTSIZE: return MulDiv(display.cy, 254, 960);
    case HORZRES:
    case DESKTOPHORZRES: return display.cx;
    case VERTRES:
    case DESKTOPVERTRES: return display.cy;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    // Depths above 8 bits report -1; 8 bits reports 256.
    case NUMCOLORS: return bits > 8 ? -1 : 1 << bits;
    case NUMFONTS: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | (bits <= 8 ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return bits <= 8 ? 1 << bits : 0;
    case NUMRESERVED: return 20;
    case COLORRES: return bits <= 8 ? 18 : 24;
    case VREFRESH: return 60;
    case SHADEBLENDCAPS: return 0;
    default: return 0;
    }
}

namespace {

// Takes the lock and validates the DC, then runs f. A bad handle sets ERROR_INVALID_HANDLE and
// returns failure.
template <class T, class F>
T WithDc(HDC hdc, T failure, F&& f) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), failure;
    return f(*dc);
}

// Stores the new value and returns the previous one, as the Set functions must report.
template <class T>
T Swap(T& slot, T value) {
    T old = slot;
    slot = value;
    return old;
}

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF c) { return WithDc(hdc, CLR_INVALID, [&](DeviceContext& dc) { return Swap(dc.a.text, c); }); }
COLORREF GetTextColor(HDC hdc) { return WithDc(hdc, CLR_INVALID, [](DeviceContext& dc) { return dc.a.text; }); }
COLORREF SetBkColor(HDC hdc, COLORREF c) { return WithDc(hdc, CLR_INVALID, [&](DeviceContext& dc) { return Swap(dc.a.bk, c); }); }
COLORREF GetBkColor(HDC hdc) { return WithDc(hdc, CLR_INVALID, [](DeviceContext& dc) { return dc.a.bk; }); }
int SetBkMode(HDC hdc, int mode) {
    // The mode is checked before the DC. A bad mode with a bad handle therefore reports
    // ERROR_INVALID_PARAMETER.
    if (mode != TRANSPARENT && mode != OPAQUE) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    return WithDc(hdc, 0, [&](DeviceContext& dc) { return Swap(dc.a.bkMode, mode); });
}
int GetBkMode(HDC hdc) { return WithDc(hdc, 0, [](DeviceContext& dc) { return dc.a.bkMode; }); }
int SetROP2(HDC hdc, int rop2) {
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    return WithDc(hdc, 0, [&](DeviceContext& dc) { return Swap(dc.a.rop2, rop2); });
}
int GetROP2(HDC hdc) { return WithDc(hdc, 0, [](DeviceContext& dc) { return dc.a.rop2; }); }
int SetStretchBltMode(HDC hdc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    return WithDc(hdc, 0, [&](DeviceContext& dc) { return Swap(dc.a.stretchMode, mode); });
}
int GetStretchBltMode(HDC hdc) { return WithDc(hdc, 0, [](DeviceContext& dc) { return dc.a.stretchMode; }); }
int SetPolyFillMode(HDC hdc, int mode) {
    if (mode != ALTERNATE && mode != WINDING) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    return WithDc(hdc, 0, [&](DeviceContext& dc) { return Swap(dc.a.polyFill, mode); });
}
int GetPolyFillMode(HDC hdc) { return WithDc(hdc, 0, [](DeviceContext& dc) { return dc.a.polyFill; }); }
UINT SetTextAlign(HDC hdc, UINT align) { return WithDc(hdc, UINT(GDI_ERROR), [&](DeviceContext& dc) { return Swap(dc.a.textAlign, align); }); }
UINT GetTextAlign(HDC hdc) { return WithDc(hdc, UINT(GDI_ERROR), [](DeviceContext& dc) { return dc.a.textAlign; }); }
int SetMapMode(HDC hdc, int mode) {
    if (mode != MM_TEXT) return SetLastError(ERROR_INVALID_PARAMETER), 0;  // the layer maps MM_TEXT only
    return WithDc(hdc, 0, [&](DeviceContext& dc) { return Swap(dc.a.mapMode, mode); });
}
int GetMapMode(HDC hdc) { return WithDc(hdc, 0, [](DeviceContext& dc) { return dc.a.mapMode; }); }
int SetTextCharacterExtra(HDC hdc, int extra) {
    // 0x80000000 is the failure value for both functions.
    return WithDc(hdc, int(0x80000000), [&](DeviceContext& dc) { return Swap(dc.a.charExtra, extra); });
}
int GetTextCharacterExtra(HDC hdc) { return WithDc(hdc, int(0x80000000), [](DeviceContext& dc) { return dc.a.charExtra; }); }
COLORREF SetDCBrushColor(HDC hdc, COLORREF c) { return WithDc(hdc, CLR_INVALID, [&](DeviceContext& dc) { return Swap(dc.a.dcBrushColor, c); }); }
COLORREF SetDCPenColor(HDC hdc, COLORREF c) { return WithDc(hdc, CLR_INVALID, [&](DeviceContext& dc) { return Swap(dc.a.dcPenColor, c); }); }

namespace {

// The previous value is written only when the caller asks for it.
BOOL SetPoint(HDC hdc, POINT DcAttributes::*field, POINT value, LPPOINT previous) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) {
        if (previous) *previous = dc.a.*field;
        dc.a.*field = value;
        return TRUE;
    });
}

BOOL GetPoint(HDC hdc, POINT DcAttributes::*field, LPPOINT out) {
    // A null output pointer fails before the DC is looked up.
    if (!out) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) {
        *out = dc.a.*field;
        return TRUE;
    });
}

POINT OffsetOf(HDC hdc, POINT DcAttributes::*field, int dx, int dy) {
    POINT p{0, 0};
    // If the DC is invalid, p stays {0, 0}, and SetPoint then fails on the same handle.
    GetPoint(hdc, field, &p);
    return POINT{p.x + dx, p.y + dy};
}

}  // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) { return SetPoint(hdc, &DcAttributes::viewportOrg, {x, y}, previous); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
    GdiGuard lock(GdiLock());
    // The lock is held across the read and the write, so the offset is applied to the value just
    // read.
    return SetPoint(hdc, &DcAttributes::viewportOrg, OffsetOf(hdc, &DcAttributes::viewportOrg, dx, dy), previous);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT org) { return GetPoint(hdc, &DcAttributes::viewportOrg, org); }
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous) { return SetPoint(hdc, &DcAttributes::windowOrg, {x, y}, previous); }
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
    GdiGuard lock(GdiLock());
    return SetPoint(hdc, &DcAttributes::windowOrg, OffsetOf(hdc, &DcAttributes::windowOrg, dx, dy), previous);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT org) { return GetPoint(hdc, &DcAttributes::windowOrg, org); }
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous) { return SetPoint(hdc, &DcAttributes::brushOrg, {x, y}, previous); }
BOOL GetBrushOrgEx(HDC hdc, LPPOINT org) { return GetPoint(hdc, &DcAttributes::brushOrg, org); }
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pos) { return GetPoint(hdc, &DcAttributes::position, pos); }

BOOL GetDCOrgEx(HDC hdc, LPPOINT org) {
    if (!org) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) {
        *org = dc.origin;
        return TRUE;
    });
}

BOOL LPtoDP(HDC hdc, LPPOINT points, int count) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) {
        // A null array with a positive count still succeeds and changes nothing.
        for (int i = 0; points && i < count; ++i) points[i] = dc.LogicalToDevice(points[i]);
        return TRUE;
    });
}

BOOL DPtoLP(HDC hdc, LPPOINT points, int count) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) {
        for (int i = 0; points && i < count; ++i) points[i] = dc.DeviceToLogical(points[i]);
        return TRUE;
    });
}

int MulDiv(int number, int numerator, int denominator) {
    // A zero denominator returns -1.
    if (denominator == 0) return -1;
    long long product = static_cast<long long>(number) * numerator;
    long long d = denominator;
    // Rounded to the nearest, halves away from zero, as Windows rounds.
    long long q = (std::llabs(product) + std::llabs(d) / 2) / std::llabs(d);
    // -5 * 1 / 2 gives (5 + 1) / 2 = 3, negated to -3.
    long long result = (product < 0) != (d < 0) ? -q : q;
    // A result outside the int range returns -1.
    if (result > INT32_MAX || result < INT32_MIN) return -1;
    return static_cast<int>(result);
}
