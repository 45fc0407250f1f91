// The drawing primitives under every skinned window: CCoolBitmap (a bitmap that on Windows 9x
// keeps its pixels in process memory between draws), CCoolDC (a DC with GradientFill, AlphaBlend
// and TransparentBlt bound from "msimg32.dll" at run time, software fallbacks, and the library's
// gradient around a light point) and CCoolPaintDC (BeginPaint/EndPaint for WM_PAINT).
#pragma once

#include "afxwin.h"

// The running Windows, classified once per process.
enum CoolWindowsFamily {
    COOL_WINDOWS_OTHER = 1,
    COOL_WINDOWS_95 = 2,
    COOL_WINDOWS_98 = 3,
    COOL_WINDOWS_9X = 4,
    COOL_WINDOWS_NT = 5,
};
int CoolGetWindowsFamily();
// Classifies the running Windows again at the next use (for a test that changes the system).
void CoolForgetWindowsFamily();

class CCoolBitmap : public CBitmap {
public:
    explicit CCoolBitmap(BOOL bResident);
    ~CCoolBitmap() override;

    int GetWidth();
    int GetHeight();
    int GetBitsPerPixel();
    // Makes a GDI bitmap from the parked pixels; TRUE when nothing had to be done.
    BOOL Restore();
    // On Windows 9x a non-resident bitmap gives up its GDI bitmap and keeps its pixels (read back
    // the first time, and again when bRefresh says the image changed).
    BOOL Park(BOOL bRefresh);
    BOOL FreeBitmap();
    BOOL IsParked() const { return m_hObject == nullptr && m_bm.bmBits != nullptr; }
    // A GDI bitmap or parked pixels.
    BOOL HasImage() const { return m_hObject != nullptr || m_bm.bmBits != nullptr; }

    void Draw(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc, DWORD dwRop);
    void Draw(CDC* pDC, const RECT& rcDest, const RECT& rcSrc, DWORD dwRop);
    void DrawTransparent(CDC* pDC, int x, int y, COLORREF crKey);
    void DrawAlpha(CDC* pDC, BYTE nAlpha, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                   BYTE nFormat);

    BOOL m_bResident;
    BITMAP m_bm;

private:
    void RefreshInfo();
    void ReleasePixels();
};

using PFN_CoolGradientFill = BOOL (*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
using PFN_CoolAlphaBlend = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
using PFN_CoolTransparentBlt = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);

#define COOL_GRADIENT_SIMPLE 0x01

class CCoolDC : public CDC {
public:
    CCoolDC();
    ~CCoolDC() override;

    BOOL PtVisible(int x, int y) const override;
    BOOL RectVisible(LPCRECT rect) const override;
    BOOL TextOut(int x, int y, LPCTSTR text, int count) override;
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, LPINT dx) override;
    CSize TabbedTextOut(int x, int y, LPCTSTR text, int count, int tabCount, LPINT tabs, int tabOrigin) override;
    int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format) override;
    int DrawTextEx(LPTSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) override;
    BOOL GrayString(CBrush* brush, BOOL (*output)(HDC, LPARAM, int), LPARAM data, int count, int x, int y,
                    int width, int height) override;
    int Escape(int escape, int count, LPCSTR input, LPVOID output) override;
    using CDC::DrawText;
    using CDC::TextOut;
    using CDC::ExtTextOut;
    using CDC::DrawTextEx;
    using CDC::PtVisible;

    BOOL GradientFill(TRIVERTEX* pVertices, ULONG nVertices, void* pMesh, ULONG nMesh, ULONG ulMode);
    BOOL AlphaBlend(int x, int y, int cx, int cy, CDC* pSrc, int xSrc, int ySrc, int cxSrc, int cySrc, BYTE nFormat,
                    BYTE nAlpha);
    BOOL TransparentBlt(int x, int y, int cx, int cy, CDC* pSrc, int xSrc, int ySrc, COLORREF crKey);
    // The library's gradient: a light spot at *pLight (clamped in place to 2 pixels inside the
    // rectangle) fading to crEdge; COOL_GRADIENT_SIMPLE for the four-triangle mesh. Without
    // msimg32 a vertical two-band gradient instead. 0 for an empty rectangle.
    BOOL PaintGradient(const RECT* pRect, COLORREF crEdge, COLORREF crLight, POINT* pLight, DWORD dwFlags);

    BOOL BeginPaint(CWnd* pWnd);
    HDC EndPaint();

    HWND m_hWnd;
    PAINTSTRUCT m_ps;

    static int m_nInstances;
    static HMODULE m_hMsimg32;
    static PFN_CoolGradientFill m_pfnGradientFill;
    static PFN_CoolAlphaBlend m_pfnAlphaBlend;
    static PFN_CoolTransparentBlt m_pfnTransparentBlt;

    // The software stand-ins for a system without msimg32 (or, for TransparentBlt, outside NT).
    static BOOL FallbackGradientFill(HDC hdc, PTRIVERTEX pVertices, ULONG nVertices, PVOID pMesh, ULONG nMesh,
                                     ULONG ulMode);
    static BOOL FallbackAlphaBlend(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int xSrc, int ySrc, int cxSrc,
                                   int cySrc, BLENDFUNCTION blend);
    static BOOL FallbackTransparentBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int xSrc, int ySrc,
                                       int cxSrc, int cySrc, UINT crKey);

private:
    static void BindMsimg32();
};

class CCoolPaintDC : public CCoolDC {
public:
    explicit CCoolPaintDC(CWnd* pWnd);
    ~CCoolPaintDC() override;
};
