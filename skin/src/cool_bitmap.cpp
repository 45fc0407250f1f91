// CCoolBitmap: a bitmap that on Windows 9x lives as pixels in process memory between draws, so
// that many cached images need few GDI bitmaps, and that draws itself 1:1, stretched, keyed or
// blended.
#include <cstring>

#include "CoolDraw.h"
#include "sysinfoapi.h"

namespace {

int g_family = 0;

int ClassifyWindows() {
    OSVERSIONINFOEXW info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return COOL_WINDOWS_OTHER;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) return COOL_WINDOWS_NT;
    if (info.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS) return COOL_WINDOWS_OTHER;
    if (info.dwMajorVersion == 4 && info.dwMinorVersion == 0) return COOL_WINDOWS_95;
    if (info.dwMajorVersion == 4 && info.dwMinorVersion >= 1 && info.dwMinorVersion <= 10) return COOL_WINDOWS_98;
    return COOL_WINDOWS_9X;
}

}  // namespace

int CoolGetWindowsFamily() {
    if (g_family == 0) g_family = ClassifyWindows();
    return g_family;
}

void CoolForgetWindowsFamily() { g_family = 0; }

CCoolBitmap::CCoolBitmap(BOOL bResident) : m_bResident(bResident) {
    std::memset(&m_bm, 0, sizeof m_bm);
    CoolGetWindowsFamily();
}

CCoolBitmap::~CCoolBitmap() {
    // FreeBitmap deletes the live handle if there is one, and otherwise discards the parked
    // pixels; DeleteObject then releases any handle that is still held.
    FreeBitmap();
    DeleteObject();
}

// Re-reads the size and format from the live bitmap but keeps m_bm.bmBits, which holds the parked
// pixel buffer rather than anything GetObject reports. If GetObject fails, m_bm is left as it was.
void CCoolBitmap::RefreshInfo() {
    if (m_hObject == nullptr) return;
    void* parked = m_bm.bmBits;
    BITMAP bm;
    if (::GetObject(m_hObject, sizeof bm, &bm) == sizeof bm) {
        m_bm = bm;
        m_bm.bmBits = parked;
    }
}

void CCoolBitmap::ReleasePixels() {
    // The buffer comes from the new BYTE[] in Park; deleting a null pointer does nothing.
    delete[] static_cast<BYTE*>(m_bm.bmBits);
    m_bm.bmBits = nullptr;
}

int CCoolBitmap::GetWidth() {
    // A live bitmap is measured again first; a parked one answers from the copy of BITMAP saved in
    // m_bm when it was parked.
    if (!IsParked()) RefreshInfo();
    return m_bm.bmWidth;
}

int CCoolBitmap::GetHeight() {
    if (!IsParked()) RefreshInfo();
    return m_bm.bmHeight;
}

int CCoolBitmap::GetBitsPerPixel() {
    if (!IsParked()) RefreshInfo();
    return m_bm.bmBitsPixel;
}

// Builds a new GDI bitmap from m_bm, whose bmBits points at the parked pixels, and attaches it.
// The buffer stays in m_bm, so a later Park(FALSE) reuses both the buffer and its contents.
BOOL CCoolBitmap::Restore() {
    if (!IsParked()) return TRUE;
    HBITMAP h = ::CreateBitmapIndirect(&m_bm);
    return h != nullptr && Attach(h);
}

// Moves the pixels into process memory and deletes the GDI bitmap; on NT or for a resident bitmap
// it does nothing and reports success. Pixels are copied on the first park, and again only when
// bRefresh is set, so a bitmap drawn into since its last park needs bRefresh or Restore brings
// back the old pixels. Example: 100 rows of 400 bytes give an 8000-byte buffer.
BOOL CCoolBitmap::Park(BOOL bRefresh) {
    if (CoolGetWindowsFamily() == COOL_WINDOWS_NT || m_bResident) return TRUE;
    if (m_hObject == nullptr) return FALSE;
    // No buffer yet means this is the first park, or the first since FreeBitmap discarded the
    // pixels.
    const bool fresh = m_bm.bmBits == nullptr;
    if (fresh || bRefresh) {
        RefreshInfo();
        const size_t size = size_t(m_bm.bmWidthBytes) * size_t(m_bm.bmHeight);
        // At least one byte, so even a zero-sized bitmap leaves bmBits non-null and is not treated
        // as fresh next time.
        if (fresh) m_bm.bmBits = new BYTE[size ? size : 1];
        ::GetBitmapBits(static_cast<HBITMAP>(m_hObject), LONG(size), m_bm.bmBits);
    }
    // A bitmap still selected into a DC cannot be deleted: it stays live (with its handle) rather
    // than leak while claiming to be parked.
    if (!::DeleteObject(m_hObject)) {
        // Only a buffer allocated in this call is dropped; one kept from an earlier park remains
        // for later draws.
        if (fresh) ReleasePixels();
        return FALSE;
    }
    // The GDI object is already gone, so the handle is only taken off this object.
    Detach();
    return TRUE;
}

// Returns TRUE or FALSE from deleting a live handle. Returns TRUE when parked pixels were
// discarded, with m_bm zeroed so the sizes read 0. Returns FALSE when there was nothing to free.
BOOL CCoolBitmap::FreeBitmap() {
    if (m_hObject) {
        HGDIOBJ h = Detach();
        return ::DeleteObject(h);
    }
    if (m_bm.bmBits) {
        ReleasePixels();
        std::memset(&m_bm, 0, sizeof m_bm);
        return TRUE;
    }
    return FALSE;
}

// Every size and source argument at zero copies the whole image 1:1 to (x,y). Otherwise each zero
// size is filled in from the image size: equal source and destination sizes use BitBlt, and
// unequal ones use StretchBlt. Example: a 64×32 image with x=10, cx=0, xSrc=0 and cxSrc=0 gives
// cx=54 and cxSrc=64, so it is stretched.
void CCoolBitmap::Draw(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                       DWORD dwRop) {
    if (!pDC || !Restore() || m_hObject == nullptr) return;
    CDC mem;
    if (!mem.CreateCompatibleDC(pDC)) return;
    CBitmap* old = mem.SelectObject(this);
    const int width = GetWidth(), height = GetHeight();
    if (xSrc == 0 && ySrc == 0 && cxSrc == 0 && cySrc == 0 && cx == 0 && cy == 0) {
        pDC->BitBlt(x, y, width, height, &mem, 0, 0, dwRop);
    } else {
        // Destination sizes count from the destination position, so a region copied onto the same
        // place in a window of the image's size reaches the image's edge.
        if (cx == 0) cx = width - x;
        if (cy == 0) cy = height - y;
        if (cxSrc == 0) cxSrc = width - xSrc;
        if (cySrc == 0) cySrc = height - ySrc;
        if (cx == cxSrc && cy == cySrc)
            pDC->BitBlt(x, y, cx, cy, &mem, xSrc, ySrc, dwRop);
        else
            pDC->StretchBlt(x, y, cx, cy, &mem, xSrc, ySrc, cxSrc, cySrc, dwRop);
    }
    // The old bitmap goes back into the DC first, since Park cannot delete a bitmap that is still
    // selected.
    mem.SelectObject(old);
    mem.DeleteDC();
    // No refresh: drawing from the bitmap leaves its pixels unchanged, so the parked buffer is
    // still current.
    Park(FALSE);
}

// Rectangles become origin plus size; an empty rectangle's zero width or height falls back to
// Draw's defaults.
void CCoolBitmap::Draw(CDC* pDC, const RECT& rcDest, const RECT& rcSrc, DWORD dwRop) {
    Draw(pDC, rcDest.left, rcDest.top, rcDest.right - rcDest.left, rcDest.bottom - rcDest.top, rcSrc.left,
         rcSrc.top, rcSrc.right - rcSrc.left, rcSrc.bottom - rcSrc.top, dwRop);
}

// Copies the whole image to (x,y) and leaves out the pixels whose colour is crKey.
void CCoolBitmap::DrawTransparent(CDC* pDC, int x, int y, COLORREF crKey) {
    if (!pDC || !Restore() || m_hObject == nullptr) return;
    CCoolDC mem;
    if (!mem.CreateCompatibleDC(pDC)) return;
    CBitmap* old = mem.SelectObject(this);
    // The transparent blit is the CCoolDC's; any DC's handle serves as its destination.
    CCoolDC dest;
    dest.m_hDC = dest.m_hAttribDC = pDC->m_hDC;
    dest.TransparentBlt(x, y, GetWidth(), GetHeight(), &mem, 0, 0, crKey);
    // The borrowed handle is cleared before dest goes out of scope, so dest holds the caller's DC
    // only for the blit.
    dest.m_hDC = dest.m_hAttribDC = nullptr;
    mem.SelectObject(old);
    mem.DeleteDC();
    Park(FALSE);
}

// Here a zero size always means the full image size; Draw instead reckons a zero destination size
// from the destination position.
void CCoolBitmap::DrawAlpha(CDC* pDC, BYTE nAlpha, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc,
                            int cySrc, BYTE nFormat) {
    if (!pDC || !Restore() || m_hObject == nullptr) return;
    CCoolDC mem;
    if (!mem.CreateCompatibleDC(pDC)) return;
    CBitmap* old = mem.SelectObject(this);
    const int width = GetWidth(), height = GetHeight();
    if (cx == 0) cx = width;
    if (cxSrc == 0) cxSrc = width;
    if (cy == 0) cy = height;
    if (cySrc == 0) cySrc = height;
    CCoolDC dest;
    dest.m_hDC = dest.m_hAttribDC = pDC->m_hDC;
    dest.AlphaBlend(x, y, cx, cy, &mem, xSrc, ySrc, cxSrc, cySrc, nFormat, nAlpha);
    dest.m_hDC = dest.m_hAttribDC = nullptr;
    mem.SelectObject(old);
    mem.DeleteDC();
    Park(FALSE);
}
