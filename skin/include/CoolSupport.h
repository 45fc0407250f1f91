// Helpers the skinned window classes share: faces rendered once into cached bitmaps, the
// library's gradient on any DC, and the parent's cached background under a child.
#pragma once

#include "CoolAddOn.h"
#include "CoolDraw.h"

// The library's gradient (CCoolDC::PaintGradient) drawn on any DC.
BOOL CoolPaintGradient(CDC* pDC, const RECT* pRect, COLORREF crEdge, COLORREF crLight, POINT* pLight,
                       DWORD dwFlags = 0);

// A new non-resident bitmap of cx x cy compatible with pDC; its GDI bitmap may be missing when
// GDI refuses one (drawing it then has no effect).
CCoolBitmap* CoolMakeBitmap(CDC* pDC, int cx, int cy);

// Renders a face into *ppFace once: a bitmap of the rectangle's size, selected into pDC while
// fnRender draws it, then deselected (and parked where the system parks bitmaps).
template <class Render>
void CoolBuildFace(CCoolBitmap** ppFace, CDC* pDC, const RECT& rc, Render&& fnRender) {
    if (*ppFace) return;
    *ppFace = CoolMakeBitmap(pDC, rc.right - rc.left, rc.bottom - rc.top);
    if (!(*ppFace)->m_hObject) return;
    CBitmap* old = pDC->SelectObject(*ppFace);
    fnRender(pDC);
    pDC->SelectObject(old);
    (*ppFace)->Park(TRUE);
}

// Copies a face (or any cached image) to pDC at (0, 0), blended over what is there with nAlpha
// below 255.
void CoolDrawFace(CCoolBitmap* pFace, CDC* pDC, BYTE nAlpha = 255);

// The parent's cached background and the screen rectangle it covers: straight from a skinned
// dialog's add-on, else by WM_COOL_GETBKBITMAP and WM_COOL_GETBKRECT (the rectangle counts only
// when the second answer is exactly 1). FALSE when the parent offers none.
BOOL CoolGetParentBackground(HWND hWnd, CBitmap** ppBitmap, RECT* pRect);

// Copies the part of the parent's background under hWnd's client area into pDC at (0, 0). FALSE
// when there was nothing to copy.
BOOL CoolCopyParentBackground(HWND hWnd, CDC* pDC);

// Draws any bitmap (a cached CCoolBitmap or a plain one) onto pDC.
void CoolBlitBitmap(CBitmap* pBitmap, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, DWORD dwRop);

// Pushes a skinned window's skin to each of its children in z-order: the twelve palette entries,
// the light mapped into the child (kept in direction from the child's centre, scaled by its share
// of the parent's size; not sent while the parent has no width or height), the style, and a
// repaint. Windows that are not skinned ignore the messages.
void CoolPropagateSkin(HWND hWnd, const CCoolAddOn& addOn);

// The light position of the parent mapped into a child at `child` (parent client coordinates)
// for a parent client area of cx x cy.
POINT CoolMapLight(POINT light, const RECT& child, int cx, int cy);
