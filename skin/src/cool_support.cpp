// Helpers the skinned window classes share.
#include "CoolSupport.h"

// The caller's handle is wrapped in a temporary CCoolDC to reach PaintGradient, then cleared again
// before the wrapper is destroyed.
BOOL CoolPaintGradient(CDC* pDC, const RECT* pRect, COLORREF crEdge, COLORREF crLight, POINT* pLight,
                       DWORD dwFlags) {
    if (!pDC) return FALSE;
    CCoolDC borrowed;
    borrowed.m_hDC = borrowed.m_hAttribDC = pDC->m_hDC;
    const BOOL result = borrowed.PaintGradient(pRect, crEdge, crLight, pLight, dwFlags);
    borrowed.m_hDC = borrowed.m_hAttribDC = nullptr;
    return result;
}

// Always returns a new object the caller must delete. With no DC or a non-positive size it carries
// no bitmap handle, which is why callers test m_hObject.
CCoolBitmap* CoolMakeBitmap(CDC* pDC, int cx, int cy) {
    auto* bitmap = new CCoolBitmap(FALSE);
    if (pDC && cx > 0 && cy > 0) bitmap->CreateCompatibleBitmap(pDC, cx, cy);
    return bitmap;
}

void CoolDrawFace(CCoolBitmap* pFace, CDC* pDC, BYTE nAlpha) {
    if (!pFace || !pFace->HasImage()) return;
    // Any alpha below 255 blends the face; 255 copies it opaquely.
    if (nAlpha < 255)
        pFace->DrawAlpha(pDC, nAlpha, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    else
        pFace->Draw(pDC, 0, 0, 0, 0, 0, 0, 0, 0, SRCCOPY);
}

void CoolBlitBitmap(CBitmap* pBitmap, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, DWORD dwRop) {
    if (!pBitmap || !pDC || cx <= 0 || cy <= 0) return;
    // A CCoolBitmap draws itself; a plain CBitmap is selected into a temporary memory DC and
    // blitted.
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

// ppBitmap must be valid and is nulled first. The direct route is tried first when a hook is set
// and the parent has a permanent MFC object. Otherwise both messages must succeed, and the
// rectangle reply must be exactly 1. Every failure leaves *ppBitmap null.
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
    // The source offset is the control's screen origin minus the background's top-left. A control
    // at screen (250,180) over a background at (200,100) reads from (50,80).
    CoolBlitBitmap(background, pDC, 0, 0, client.right, client.bottom, origin.x - bkRect.left, origin.y - bkRect.top,
                   SRCCOPY);
    return TRUE;
}

// Scales the light's offset from the child's centre by child size over parent size, then makes it
// child-relative. For a 400×300 parent, child (100,100,200,160) and light (0,0): x = 150-37-100 =
// 13, y = 30-26 = 4.
POINT CoolMapLight(POINT light, const RECT& child, int cx, int cy) {
    const int centreX = (child.left + child.right) / 2, centreY = (child.top + child.bottom) / 2;
    return POINT{centreX - ((child.right - child.left) * (centreX - light.x)) / cx - child.left,
                 centreY - child.top - ((child.bottom - child.top) * (centreY - light.y)) / cy};
}

void CoolPropagateSkin(HWND hWnd, const CCoolAddOn& addOn) {
    if (!hWnd || !::IsWindow(hWnd)) return;
    RECT client;
    ::GetClientRect(hWnd, &client);
    const int cx = client.right - client.left, cy = client.bottom - client.top;
    const DWORD style = addOn.GetStyle(nullptr);
    POINT light;
    addOn.GetLightPos(&light);
    for (HWND child = ::GetWindow(hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        for (UINT i = 0; i < COOLCOLOR_COUNT; ++i) ::SendMessage(child, WM_COOL_SETCOLOR, i, LPARAM(addOn.Color(i)));
        // Only a parent with a nonzero client size sends a light position, since cx and cy are
        // divisors in CoolMapLight.
        if (cx > 0 && cy > 0) {
            RECT r;
            ::GetWindowRect(child, &r);
            ::MapWindowPoints(nullptr, hWnd, reinterpret_cast<POINT*>(&r), 2);
            POINT mapped = CoolMapLight(light, r, cx, cy);
            ::SendMessage(child, WM_COOL_SETLIGHTPOS, 0, reinterpret_cast<LPARAM>(&mapped));
        }
        ::SendMessage(child, WM_COOL_SETSTYLE, 0, LPARAM(style));
        ::InvalidateRect(child, nullptr, TRUE);
    }
}
