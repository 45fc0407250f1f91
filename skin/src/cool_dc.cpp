// CCoolDC: the DC of the skinned windows, with the msimg32 trio bound by name and the library's
// gradient around a light point; CCoolPaintDC brackets a WM_PAINT.
#include <cmath>
#include <cstring>

#include "CoolDraw.h"

int CCoolDC::m_nInstances = 0;
HMODULE CCoolDC::m_hMsimg32 = nullptr;
PFN_CoolGradientFill CCoolDC::m_pfnGradientFill = nullptr;
PFN_CoolAlphaBlend CCoolDC::m_pfnAlphaBlend = nullptr;
PFN_CoolTransparentBlt CCoolDC::m_pfnTransparentBlt = nullptr;

CCoolDC::CCoolDC() : m_hWnd(nullptr) {
    std::memset(&m_ps, 0, sizeof m_ps);
    CoolGetWindowsFamily();
    // BindMsimg32 always leaves all three pointers non-null, so this test binds only when no
    // instance is alive.
    if (m_pfnGradientFill == nullptr) BindMsimg32();
    ++m_nInstances;
}

CCoolDC::~CCoolDC() {
    // Only the last instance to go frees the library. Clearing the pointers makes the next
    // constructor bind again.
    if (--m_nInstances == 0) {
        if (m_hMsimg32) {
            ::FreeLibrary(m_hMsimg32);
            m_hMsimg32 = nullptr;
        }
        m_pfnGradientFill = nullptr;
        m_pfnAlphaBlend = nullptr;
        m_pfnTransparentBlt = nullptr;
    }
}

void CCoolDC::BindMsimg32() {
    // Each pointer is reset first, so a missing library or export leaves it null, and the fallback
    // is then assigned below.
    m_hMsimg32 = ::LoadLibrary(_T("msimg32.dll"));
    m_pfnGradientFill = nullptr;
    m_pfnAlphaBlend = nullptr;
    m_pfnTransparentBlt = nullptr;
    if (m_hMsimg32) {
        m_pfnGradientFill = reinterpret_cast<PFN_CoolGradientFill>(::GetProcAddress(m_hMsimg32, "GradientFill"));
        m_pfnAlphaBlend = reinterpret_cast<PFN_CoolAlphaBlend>(::GetProcAddress(m_hMsimg32, "AlphaBlend"));
        // Outside the NT family the system's TransparentBlt leaks; the mask method is used there.
        if (CoolGetWindowsFamily() == COOL_WINDOWS_NT)
            m_pfnTransparentBlt =
                reinterpret_cast<PFN_CoolTransparentBlt>(::GetProcAddress(m_hMsimg32, "TransparentBlt"));
    }
    if (!m_pfnGradientFill) m_pfnGradientFill = FallbackGradientFill;
    if (!m_pfnAlphaBlend) m_pfnAlphaBlend = FallbackAlphaBlend;
    if (!m_pfnTransparentBlt) m_pfnTransparentBlt = FallbackTransparentBlt;
}

// ---- The text and visibility members, on the output DC ----

BOOL CCoolDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CCoolDC::RectVisible(LPCRECT rect) const { return ::RectVisible(m_hDC, rect); }
BOOL CCoolDC::TextOut(int x, int y, LPCTSTR text, int count) { return ::TextOut(m_hDC, x, y, text, count); }
BOOL CCoolDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, LPINT dx) {
    return ::ExtTextOut(m_hDC, x, y, options, rect, text, count, dx);
}
CSize CCoolDC::TabbedTextOut(int x, int y, LPCTSTR text, int count, int tabCount, LPINT tabs, int tabOrigin) {
    const LONG extent = ::TabbedTextOut(m_hDC, x, y, text, count, tabCount, tabs, tabOrigin);
    // TabbedTextOut packs the width into the low word and the height into the high word. Example:
    // 0x00100050 gives a width of 80 and a height of 16, each sign-extended through SHORT.
    return CSize(SHORT(extent & 0xFFFF), SHORT((DWORD(extent) >> 16) & 0xFFFF));
}
int CCoolDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format) {
    return ::DrawText(m_hDC, text, count, rect, format);
}
int CCoolDC::DrawTextEx(LPTSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
    return ::DrawTextEx(m_hDC, text, count, rect, format, params);
}
BOOL CCoolDC::GrayString(CBrush* brush, BOOL (*output)(HDC, LPARAM, int), LPARAM data, int count, int x, int y,
                         int width, int height) {
    return ::GrayString(m_hDC, brush ? HBRUSH(*brush) : nullptr, output, data, count, x, y, width, height);
}
int CCoolDC::Escape(int escape, int count, LPCSTR input, LPVOID output) {
    return ::Escape(m_hDC, escape, count, input, output);
}

// ---- The msimg32 trio ----

BOOL CCoolDC::GradientFill(TRIVERTEX* pVertices, ULONG nVertices, void* pMesh, ULONG nMesh, ULONG ulMode) {
    // While any CCoolDC exists this pointer is non-null, because binding puts a fallback in place
    // of any missing export.
    return m_pfnGradientFill(m_hDC, pVertices, nVertices, pMesh, nMesh, ulMode);
}

BOOL CCoolDC::AlphaBlend(int x, int y, int cx, int cy, CDC* pSrc, int xSrc, int ySrc, int cxSrc, int cySrc,
                         BYTE nFormat, BYTE nAlpha) {
    // The fields go in order: blend operation, flags (0), constant source alpha, alpha format.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, nAlpha, nFormat};
    return m_pfnAlphaBlend(m_hDC, x, y, cx, cy, pSrc ? pSrc->m_hDC : nullptr, xSrc, ySrc, cxSrc,
                           cySrc, blend);
}

BOOL CCoolDC::TransparentBlt(int x, int y, int cx, int cy, CDC* pSrc, int xSrc, int ySrc, COLORREF crKey) {
    // The destination size is also passed as the source size, so this wrapper never stretches.
    return m_pfnTransparentBlt(m_hDC, x, y, cx, cy, pSrc ? pSrc->m_hDC : nullptr, xSrc, ySrc, cx, cy, crKey);
}

BOOL CCoolDC::FallbackGradientFill(HDC hdc, PTRIVERTEX pVertices, ULONG nVertices, PVOID pMesh, ULONG nMesh,
                                   ULONG ulMode) {
    // Only the two rectangle modes are drawn. Triangle meshes and missing input return TRUE
    // without drawing anything.
    if (ulMode != GRADIENT_FILL_RECT_V && ulMode != GRADIENT_FILL_RECT_H) return TRUE;
    if (nVertices < 2 || !pVertices || !pMesh) return TRUE;
    const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
    for (ULONG m = 0; m < nMesh; ++m) {
        // A rectangle whose vertex indices fall outside the vertex array is skipped.
        if (rects[m].UpperLeft >= nVertices || rects[m].LowerRight >= nVertices) continue;
        const TRIVERTEX& a = pVertices[rects[m].UpperLeft];
        const TRIVERTEX& b = pVertices[rects[m].LowerRight];
        RECT r{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y};
        // TRIVERTEX channels are 16-bit, and their top byte holds the 8-bit colour.
        const int start[3] = {a.Red >> 8, a.Green >> 8, a.Blue >> 8};
        const int end[3] = {b.Red >> 8, b.Green >> 8, b.Blue >> 8};
        const bool vertical = ulMode == GRADIENT_FILL_RECT_V;
        const int n = vertical ? r.bottom - r.top : r.right - r.left;
        for (int i = 0; i < n; ++i) {
            int c[3];
            // Each 1-px line gets start + i·(end−start)/n, rounded by MulDiv. Example: red 0 to
            // 255 over n = 5 gives 0, 51, 102, 153 and 204, so the last line stops one step short
            // of the end colour.
            for (int k = 0; k < 3; ++k) c[k] = start[k] + ::MulDiv(i, end[k] - start[k], n);
            HBRUSH brush = ::CreateSolidBrush(RGB(c[0], c[1], c[2]));
            RECT line = vertical ? RECT{r.left, r.top + i, r.right, r.top + i + 1}
                                 : RECT{r.left + i, r.top, r.left + i + 1, r.bottom};
            ::FillRect(hdc, &line, brush);
            ::DeleteObject(brush);
        }
    }
    return TRUE;
}

BOOL CCoolDC::FallbackAlphaBlend(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int xSrc, int ySrc, int, int,
                                 BLENDFUNCTION) {
    // Ignores the blend function and the source size: a plain copy of cx by cy pixels.
    return ::BitBlt(hdc, x, y, cx, cy, hdcSrc, xSrc, ySrc, SRCCOPY);
}

BOOL CCoolDC::FallbackTransparentBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int xSrc, int ySrc, int, int,
                                     UINT crKey) {
    // The mask method: build a monochrome mask of the key colour, black out the key pixels in a
    // copy of the image, keep the destination only under the key, and OR the two together.
    HGDIOBJ source = hdcSrc ? ::GetCurrentObject(hdcSrc, OBJ_BITMAP) : nullptr;
    BITMAP bm;
    // A DC without a bitmap of its own holds the 1 x 1 monochrome default.
    if (!source || ::GetObject(source, sizeof bm, &bm) != sizeof bm ||
        (bm.bmWidth <= 1 && bm.bmHeight <= 1 && bm.bmBitsPixel == 1))
        return FALSE;
    // The mask is built from the whole selected bitmap starting at (0, 0), and xSrc/ySrc are
    // applied when reading from it. The width and height passed for the source are ignored.
    const int w = bm.bmWidth, h = bm.bmHeight;
    HDC maskDC = ::CreateCompatibleDC(hdc), imageDC = ::CreateCompatibleDC(hdc), backDC = ::CreateCompatibleDC(hdc);
    HBITMAP maskBmp = ::CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP imageBmp = ::CreateCompatibleBitmap(hdc, w, h);
    HBITMAP backBmp = ::CreateCompatibleBitmap(hdc, w, h);
    HGDIOBJ oldMask = ::SelectObject(maskDC, maskBmp);
    HGDIOBJ oldImage = ::SelectObject(imageDC, imageBmp);
    HGDIOBJ oldBack = ::SelectObject(backDC, backBmp);
    ::SetBkColor(maskDC, RGB(255, 255, 255));
    // In a colour-to-monochrome blit, pixels equal to the source's background colour become white,
    // so setting it to the key marks the key pixels. The old colour is restored afterwards.
    const COLORREF oldSrcBk = ::SetBkColor(hdcSrc, crKey);
    // Key pixels become white in the mask, all others black.
    ::BitBlt(maskDC, 0, 0, w, h, hdcSrc, 0, 0, SRCCOPY);
    // The image with the key pixels black.
    ::BitBlt(imageDC, 0, 0, cx, cy, maskDC, xSrc, ySrc, NOTSRCCOPY);
    ::BitBlt(imageDC, 0, 0, cx, cy, hdcSrc, xSrc, ySrc, SRCAND);
    // The destination only where the key was.
    ::BitBlt(backDC, 0, 0, cx, cy, maskDC, xSrc, ySrc, SRCCOPY);
    ::BitBlt(backDC, 0, 0, cx, cy, hdc, x, y, SRCAND);
    ::BitBlt(imageDC, 0, 0, cx, cy, backDC, 0, 0, SRCPAINT);
    ::BitBlt(hdc, x, y, cx, cy, imageDC, 0, 0, SRCCOPY);
    ::SetBkColor(hdcSrc, oldSrcBk);
    ::SelectObject(maskDC, oldMask);
    ::SelectObject(imageDC, oldImage);
    ::SelectObject(backDC, oldBack);
    ::DeleteObject(maskBmp);
    ::DeleteObject(imageBmp);
    ::DeleteObject(backBmp);
    ::DeleteDC(maskDC);
    ::DeleteDC(imageDC);
    ::DeleteDC(backDC);
    return TRUE;
}

// ---- The gradient ----

namespace {

TRIVERTEX Vertex(LONG x, LONG y, COLORREF cr) {
    // Shifts each 8-bit channel into the high byte of the 16-bit channel; alpha is 0.
    return TRIVERTEX{x, y, COLOR16(GetRValue(cr) << 8), COLOR16(GetGValue(cr) << 8), COLOR16(GetBValue(cr) << 8), 0};
}

}  // namespace

// Returns 0, drawing nothing, for a null or empty rectangle.
BOOL CCoolDC::PaintGradient(const RECT* pRect, COLORREF crEdge, COLORREF crLight, POINT* pLight, DWORD dwFlags) {
    if (!pRect || pRect->right <= pRect->left || pRect->bottom <= pRect->top) return 0;
    const LONG L = pRect->left, T = pRect->top, R = pRect->right, B = pRect->bottom;
    // With only the GDI fallback bound, triangles cannot be drawn. The rectangle becomes two
    // vertical bands, edge to light over the top half and light to edge over the bottom, and the
    // light point is ignored. Example: T = 0, B = 10 splits at M = 5.
    if (m_pfnGradientFill == FallbackGradientFill) {
        const LONG M = T + (B - T) / 2;
        TRIVERTEX v[4] = {Vertex(L, T, crEdge), Vertex(R, M, crLight), Vertex(L, M, crLight), Vertex(R, B, crEdge)};
        GRADIENT_RECT mesh[2] = {{0, 1}, {2, 3}};
        return GradientFill(v, 4, mesh, 2, GRADIENT_FILL_RECT_V);
    }
    POINT light;
    // The light point is clamped to at least 2 px inside the rectangle and written back through
    // pLight, so the caller's point changes too. Example: L = 0, R = 100 and x = 150 gives x = 98.
    if (pLight) {
        if (pLight->x <= L + 2) pLight->x = L + 2;
        else if (pLight->x >= R - 2) pLight->x = R - 2;
        if (pLight->y <= T + 2) pLight->y = T + 2;
        else if (pLight->y >= B - 2) pLight->y = B - 2;
        light = *pLight;
    } else {
        // With no light point given, it sits near the top-left. Example: a 160×80 rectangle at the
        // origin gives (11, 6).
        light = POINT{L + (R - L) / 16 + 1, T + (B - T) / 16 + 1};
    }
    if (dwFlags & COOL_GRADIENT_SIMPLE) {
        // COOL_GRADIENT_SIMPLE colours all four corners with crEdge and fans four triangles from
        // the light point.
        TRIVERTEX v[5] = {Vertex(L, T, crEdge), Vertex(R, T, crEdge), Vertex(R, B, crEdge), Vertex(L, B, crEdge),
                          Vertex(light.x, light.y, crLight)};
        GRADIENT_TRIANGLE mesh[4] = {{4, 0, 1}, {4, 1, 2}, {4, 2, 3}, {4, 3, 0}};
        return GradientFill(v, 5, mesh, 4, GRADIENT_FILL_TRIANGLE);
    }
    const LONG XM = L + (R - L) / 2, YM = T + (B - T) / 2;
    // Eight border points, corners and edge midpoints. Each one's colour mixes crEdge and crLight
    // by its distance to the light point over half the diagonal, capped at 1. Example: for a
    // 100×100 rectangle lit at its centre, the corners lie 70.7 away, so t = 1 and they get
    // crEdge. The midpoints lie 50 away, so t ≈ 0.71.
    const POINT border[8] = {{L, T}, {XM, T}, {R, T}, {R, YM}, {R, B}, {XM, B}, {L, B}, {L, YM}};
    const float dx = float(L - R), dy = float(T - B);
    const float rad = 0.5f * std::sqrt(dx * dx + dy * dy);
    const float edge[3] = {float(GetRValue(crEdge)), float(GetGValue(crEdge)), float(GetBValue(crEdge))};
    const float lit[3] = {float(GetRValue(crLight)), float(GetGValue(crLight)), float(GetBValue(crLight))};
    TRIVERTEX v[9];
    for (int i = 0; i < 8; ++i) {
        const float vx = float(light.x - border[i].x), vy = float(light.y - border[i].y);
        const float d = std::sqrt(vx * vx + vy * vy);
        float t = rad > 0.0f ? d / rad : 1.0f;
        if (t > 1.0f) t = 1.0f;
        int c[3];
        for (int k = 0; k < 3; ++k) c[k] = int(edge[k] * t + lit[k] * (1.0f - t));
        v[i] = Vertex(border[i].x, border[i].y, RGB(c[0], c[1], c[2]));
    }
    v[8] = Vertex(light.x, light.y, crLight);
    // Eight triangles, each from the light point (vertex 8) to two neighbouring border points,
    // cover the rectangle.
    GRADIENT_TRIANGLE mesh[8] = {{8, 0, 1}, {8, 1, 2}, {8, 2, 3}, {8, 3, 4},
                                 {8, 4, 5}, {8, 5, 6}, {8, 6, 7}, {8, 7, 0}};
    return GradientFill(v, 9, mesh, 8, GRADIENT_FILL_TRIANGLE);
}

// ---- Painting ----

BOOL CCoolDC::BeginPaint(CWnd* pWnd) {
    // The window is kept so EndPaint can end the same cycle. The result is FALSE when no paint DC
    // comes back or it cannot be attached.
    m_hWnd = pWnd ? pWnd->m_hWnd : nullptr;
    HDC hdc = ::BeginPaint(m_hWnd, &m_ps);
    return hdc != nullptr && Attach(hdc);
}

HDC CCoolDC::EndPaint() {
    ::EndPaint(m_hWnd, &m_ps);
    // Returns the detached paint DC handle.
    return Detach();
}

CCoolPaintDC::CCoolPaintDC(CWnd* pWnd) {
    m_hWnd = pWnd ? pWnd->m_hWnd : nullptr;
    HDC hdc = ::BeginPaint(m_hWnd, &m_ps);
    // Throws a resource exception instead of leaving an unattached object; the destructor then
    // ends the cycle and detaches the handle.
    if (!hdc || !Attach(hdc)) AfxThrowResourceException();
}

CCoolPaintDC::~CCoolPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}
