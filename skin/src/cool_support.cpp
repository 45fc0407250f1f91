// Helpers the skinned window classes share.
#include "CoolSupport.h"

BOOL CoolPaintGradient(CDC* pDC, const RECT* pRect, COLORREF crEdge, COLORREF crLight, POINT* pLight,
                       DWORD dwFlags) {
    if (!pDC) return FALSE;
    CCoolDC borrowed;
    borrowed.m_hDC = borrowed.m_hAttribDC = pDC->m_hDC;
    const BOOL result = borrowed.PaintGradient(pRect, crEdge, crLight, pLight, dwFlags);
    borrowed.m_hDC = borrowed.m_hAttribDC = nullptr;
    return result;
}

CCoolBitmap* CoolMakeBitmap(CDC* pDC, int cx, int cy) {
    auto* bitmap = new CCoolBitmap(FALSE);
    if (pDC && cx > 0 && cy > 0) bitmap->CreateCompatibleBitmap(pDC, cx, cy);
    return bitmap;
}

void CoolDrawFace(CCoolBitmap* pFace, CDC* pDC, BYTE nAlpha) {
    if (!pFace || !pFace->HasImage()) return;
    if (nAlpha < 255)
        pFace->DrawAlpha(pDC, nAlpha, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    else
        pFace->Draw(pDC, 0, 0, 0, 0, 0, 0, 0, 0, SRCCOPY);
}

void CoolBlitBitmap(CBitmap* pBitmap, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, DWORD dwRop) {
    if (!pBitmap || !pDC || cx <= 0 || cy <= 0) return;
    if (auto* cool = dynamic_cast<CCoolBitmap*>(pBitmap)) {
        cool->Draw(pDC, x, y, cx, cy, xSrc, ySrc, cx, cy, dwRop);
        return;
    }
    if (!pBitmap->m_hObject) return;
    CDC mem;
    if (!mem.CreateCompatibleDC(pDC)) return;
    CBitmap* old = mem.SelectObject(pBitmap);
    pDC->BitBlt(x, y, cx, cy, &mem, xSrc, ySrc, dwRop);
    mem.SelectObject(old);
}

// Set by the dialog's source: the direct route to a skinned dialog's background.
BOOL (*g_coolDirectBackground)(CWnd* pParent, CBitmap** ppBitmap, RECT* pRect) = nullptr;

BOOL CoolGetParentBackground(HWND hWnd, CBitmap** ppBitmap, RECT* pRect) {
    *ppBitmap = nullptr;
    HWND parent = ::GetParent(hWnd);
    if (!parent) return FALSE;
    if (g_coolDirectBackground) {
        if (CWnd* object = CWnd::FromHandlePermanent(parent)) {
            if (g_coolDirectBackground(object, ppBitmap, pRect)) return *ppBitmap != nullptr;
        }
    }
    if (!::SendMessage(parent, WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(ppBitmap))) {
        *ppBitmap = nullptr;
        return FALSE;
    }
    if (::SendMessage(parent, WM_COOL_GETBKRECT, 0, reinterpret_cast<LPARAM>(pRect)) != 1) {
        *ppBitmap = nullptr;
        return FALSE;
    }
    return *ppBitmap != nullptr;
}

BOOL CoolCopyParentBackground(HWND hWnd, CDC* pDC) {
    CBitmap* background = nullptr;
    RECT bkRect{0, 0, 0, 0};
    if (!CoolGetParentBackground(hWnd, &background, &bkRect)) return FALSE;
    RECT client;
    ::GetClientRect(hWnd, &client);
    POINT origin{0, 0};
    ::ClientToScreen(hWnd, &origin);
    CoolBlitBitmap(background, pDC, 0, 0, client.right, client.bottom, origin.x - bkRect.left, origin.y - bkRect.top,
                   SRCCOPY);
    return TRUE;
}
