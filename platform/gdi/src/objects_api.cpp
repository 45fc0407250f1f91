// The calls every kind of object shares (DeleteObject, GetObject, GetObjectType), the stock
// objects, brushes and pens.
#include <cstring>

#include "font.h"
#include "gdi_types.h"
#include "winbase.h"

namespace pf::gdi {
namespace {

// unique_ptr<T> converts to unique_ptr<GdiObject> when passed on.
template <class T>
HGDIOBJ Stock(std::unique_ptr<T> object) {
    return RegisterStock(std::move(object));
}

// dc is set only for the DC_BRUSH stock object.
HGDIOBJ StockBrush(UINT style, COLORREF color, bool dc = false) {
    auto b = std::make_unique<Brush>();
    b->style = style;
    b->color = color;
    b->dcBrush = dc;
    return Stock(std::move(b));
}

HGDIOBJ StockPen(UINT style, COLORREF color, bool dc = false) {
    auto p = std::make_unique<Pen>();
    p->style = style;
    p->color = color;
    p->dcPen = dc;
    return Stock(std::move(p));
}

HGDIOBJ StockFont(const char16_t* face, LONG height, LONG weight, BYTE pitchAndFamily) {
    auto f = std::make_unique<FontObject>();
    f->logfont.lfHeight = height;
    f->logfont.lfWeight = weight;
    f->logfont.lfPitchAndFamily = pitchAndFamily;
    // Copying stops at the terminator or after LF_FACESIZE - 1 characters.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) f->logfont.lfFaceName[i] = face[i];
    return Stock(std::move(f));
}

struct StockTable {
    // Indexed by GetStockObject's index; slots never filled stay null.
    HGDIOBJ objects[DC_PEN + 1] = {};
    HGDIOBJ defaultBitmap = nullptr;
    StockTable() {
        objects[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
        objects[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
        objects[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
        objects[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
        objects[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
        objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
        objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
        objects[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
        objects[NULL_PEN] = StockPen(PS_NULL, 0);
        objects[OEM_FIXED_FONT] = StockFont(u"Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        objects[ANSI_FIXED_FONT] = StockFont(u"Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        objects[ANSI_VAR_FONT] = StockFont(u"MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        objects[SYSTEM_FONT] = StockFont(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        // Both indices return the same handle.
        objects[DEVICE_DEFAULT_FONT] = objects[SYSTEM_FONT];
        objects[SYSTEM_FIXED_FONT] = StockFont(u"Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        objects[DEFAULT_GUI_FONT] = StockFont(u"MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        objects[DC_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255), true);
        objects[DC_PEN] = StockPen(PS_SOLID, 0, true);
        auto bitmap = std::make_unique<Bitmap>();
        bitmap->pixels = std::make_shared<Surface>(1, 1);
        bitmap->pixels->Row(0)[0] = kWhitePixel;  // Windows' default bitmap is one white pixel
        defaultBitmap = Stock(std::move(bitmap));
    }
};

// Built on first use; constructing the table calls RegisterStock, which takes the recursive lock
// again under this guard.
StockTable& Stocks() {
    GdiGuard lock(GdiLock());
    static StockTable table;
    return table;
}

// A null buffer returns the record's size. Otherwise min(size, recordSize) bytes are copied and
// returned, and a size of zero or less returns 0. For example, a 16-byte LOGPEN with size 8 copies
// and returns 8.
int CopyOut(const void* record, int recordSize, int size, LPVOID buffer) {
    if (!buffer) return recordSize;
    int n = size < recordSize ? size : recordSize;
    if (n <= 0) return 0;
    std::memcpy(buffer, record, static_cast<size_t>(n));
    return n;
}

int GetObjectAny(HGDIOBJ h, int size, LPVOID buffer, bool wide) {
    GdiGuard lock(GdiLock());
    GdiObject* object = Lookup(h);
    if (!object) return SetInvalidHandle(), 0;
    switch (object->type) {
    case OBJ_BITMAP: {
        const Bitmap& b = *static_cast<Bitmap*>(object);
        BITMAP bm{};
        bm.bmWidth = b.pixels->Width();
        bm.bmHeight = b.pixels->Height();
        // Rows round up to an even byte count: width 10 at 1 bit gives (10 + 15) / 16 * 2 = 2, and
        // width 3 at 24 bits gives (72 + 15) / 16 * 2 = 10.
        bm.bmWidthBytes = ((bm.bmWidth * b.bitsPixel + 15) / 16) * 2;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b.bitsPixel);
        // A DIB section reports 4 bytes per pixel and its pixel pointer, and fills a DIBSECTION
        // only if the caller's buffer is large enough for one; otherwise it returns just the
        // BITMAP.
        if (b.dibSection) {
            bm.bmBits = b.pixels->Bits();
            bm.bmWidthBytes = bm.bmWidth * 4;
            if (buffer && size >= int(sizeof(DIBSECTION))) {
                DIBSECTION ds{};
                ds.dsBm = bm;
                ds.dsBmih = b.dibHeader;
                return CopyOut(&ds, sizeof ds, size, buffer);
            }
        }
        return CopyOut(&bm, sizeof bm, size, buffer);
    }
    case OBJ_BRUSH: {
        const Brush& b = *static_cast<Brush*>(object);
        LOGBRUSH lb{b.style, b.color, b.hatch};
        return CopyOut(&lb, sizeof lb, size, buffer);
    }
    case OBJ_PEN: {
        const Pen& p = *static_cast<Pen*>(object);
        // The pen width travels in x; y is always 0.
        LOGPEN lp{p.style, POINT{p.width, 0}, p.color};
        return CopyOut(&lp, sizeof lp, size, buffer);
    }
    case OBJ_FONT: {
        const LOGFONTW& lf = static_cast<FontObject*>(object)->logfont;
        if (wide) return CopyOut(&lf, sizeof lf, size, buffer);
        LOGFONTA la{};
        // The fields before the face name are copied unchanged, and the face is narrowed one code
        // unit at a time, with units of 0x100 and above becoming '?'.
        std::memcpy(&la, &lf, offsetof(LOGFONTA, lfFaceName));
        for (int i = 0; i < LF_FACESIZE; ++i) la.lfFaceName[i] = lf.lfFaceName[i] < 0x100 ? char(lf.lfFaceName[i]) : '?';
        return CopyOut(&la, sizeof la, size, buffer);
    }
    // DCs, regions and any other type fail here.
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

}  // namespace

HBITMAP DefaultBitmap() { return static_cast<HBITMAP>(Stocks().defaultBitmap); }
HFONT DefaultFont() { return static_cast<HFONT>(Stocks().objects[SYSTEM_FONT]); }

}  // namespace pf::gdi

using namespace pf::gdi;

HGDIOBJ GetStockObject(int index) {
    // Index 9 and DEFAULT_PALETTE return null, and so does any slot the stock table leaves
    // unfilled.
    if (index < 0 || index > DC_PEN || index == 9 || index == DEFAULT_PALETTE) return nullptr;
    return Stocks().objects[index];
}

BOOL DeleteObject(HGDIOBJ h) {
    GdiGuard lock(GdiLock());
    GdiObject* object = Lookup(h);
    // DCs cannot be deleted through DeleteObject and are reported as invalid handles.
    if (!object || object->type == OBJ_DC || object->type == OBJ_MEMDC) return SetInvalidHandle(), FALSE;
    if (object->stock) return TRUE;
    if (object->selections > 0) {
        // A selected bitmap stays; a selected pen, brush or font goes when it is deselected.
        if (object->type == OBJ_BITMAP) return FALSE;
        // The handle stays valid until RemoveSelection brings its selection count to zero.
        object->deletePending = true;
        return TRUE;
    }
    Destroy(h);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ h) {
    GdiObject* object = Lookup(h);
    if (!object) return SetInvalidHandle(), 0;
    return object->type;
}

int GetObjectW(HGDIOBJ h, int size, LPVOID buffer) { return GetObjectAny(h, size, buffer, true); }
int GetObjectA(HGDIOBJ h, int size, LPVOID buffer) { return GetObjectAny(h, size, buffer, false); }
// Only checks that the handle is live; nothing else happens.
BOOL UnrealizeObject(HGDIOBJ h) { return Lookup(h) ? TRUE : (SetInvalidHandle(), FALSE); }
BOOL GdiFlush() { return TRUE; }

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    // For BS_PATTERN, lbHatch carries the bitmap handle, and CreatePatternBrush checks it.
    if (lb->lbStyle == BS_PATTERN) return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    if (lb->lbStyle != BS_SOLID && lb->lbStyle != BS_NULL && lb->lbStyle != BS_HATCHED)
        return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    // Hatch styles beyond HS_DIAGCROSS are rejected.
    if (lb->lbStyle == BS_HATCHED && lb->lbHatch > HS_DIAGCROSS) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    auto b = std::make_unique<Brush>();
    b->style = lb->lbStyle;
    // The COLORREF's top byte is cleared.
    b->color = lb->lbColor & 0x00FFFFFF;
    b->hatch = lb->lbStyle == BS_HATCHED ? lb->lbHatch : 0;
    return static_cast<HBRUSH>(Register(std::move(b)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LOGBRUSH lb{BS_SOLID, color, 0};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    LOGBRUSH lb{BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)};
    // 99 lies beyond HS_DIAGCROSS, so a negative hatch fails with ERROR_INVALID_PARAMETER.
    if (hatch < 0) lb.lbHatch = 99;
    return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP hbm) {
    GdiGuard lock(GdiLock());
    Bitmap* bitmap = BitmapOf(hbm);
    if (!bitmap) return SetInvalidHandle(), nullptr;
    auto b = std::make_unique<Brush>();
    b->style = BS_PATTERN;
    b->hatch = reinterpret_cast<ULONG_PTR>(hbm);
    // Because the brush holds a copy, later drawing into the bitmap leaves the brush unchanged;
    // hatch keeps the handle for GetObject.
    b->pattern = std::make_shared<Surface>(*bitmap->pixels);  // the brush keeps its own copy
    b->patternMono = bitmap->mono();
    return static_cast<HBRUSH>(Register(std::move(b)));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    if (!lp) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    // Style bits beyond PS_INSIDEFRAME after masking are rejected.
    UINT style = lp->lopnStyle & PS_STYLE_MASK;
    if (style > PS_INSIDEFRAME) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    auto p = std::make_unique<Pen>();
    p->style = style;
    // A width below 1, zero included, becomes 1.
    p->width = lp->lopnWidth.x < 1 ? 1 : lp->lopnWidth.x;
    // Styled lines are cosmetic: wider than one pixel they draw solid, as Windows draws them.
    if (p->width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) p->style = PS_SOLID;
    p->color = lp->lopnColor & 0x00FFFFFF;
    return static_cast<HPEN>(Register(std::move(p)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // Only lopnWidth.x is read by CreatePenIndirect.
    LOGPEN lp{static_cast<UINT>(style), POINT{width, 0}, color};
    return CreatePenIndirect(&lp);
}
