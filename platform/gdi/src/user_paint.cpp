// Rectangle painting as user32 does it over GDI. Rectangles exclude their right and bottom edges
// and are taken as given: an inverted rectangle paints nothing.
#include "gdi_types.h"
#include "raster.h"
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
