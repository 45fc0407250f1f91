// The skinned static: labels, panels, frames, icons and keyed bitmaps in one of three looks
// (0 panel, 1 static, 2 transparent over the parent's background). It passes the skin on to its
// own children and answers their background requests. Text that does not fit scrolls while the
// pointer rests on the control.
#pragma once

#include "CoolSupport.h"

#define COOL_STATIC_SCROLL_TIMER 777
#define COOL_STATIC_SCROLLING 0x02
#define COOL_STATIC_HOVER 0x04

class CCoolStatic : public CStatic, public CCoolAddOn {
    DECLARE_DYNAMIC(CCoolStatic)
public:
    CCoolStatic();
    ~CCoolStatic() override;

    using CWnd::GetStyle;
    using CCoolAddOn::GetStyle;

    BOOL SetVariant(UINT nVariant) override;
    void OnSkinChanged() override;
    void PropagateSkin();
    void OnScrollTimer(UINT_PTR nIDEvent);

    COLORREF m_crTransparent;
    CCoolBitmap* m_pBkImage;
    CCoolBitmap* m_pBkImageDisabled;
    CCoolBitmap* m_pComposed;
    DWORD m_dwState;
    UINT_PTR m_nScrollTimer;
    int m_nScrollOffset;
    int m_nScrollStep;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void BuildBackground(CCoolBitmap** ppSlot, CDC* pDC, const CRect& client, BOOL bDisabled);
    void DrawLabel(CDC* pDC, const CString& text, CRect rc, UINT format, COLORREF colour, const CRect& client);
};

void CALLBACK CoolStaticTimerProc(HWND hWnd, UINT message, UINT_PTR nIDEvent, DWORD dwTime);
