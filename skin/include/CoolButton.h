// The skinned button: the stock button's behaviour (clicks, check state, keyboard, BN_CLICKED)
// with all of its painting replaced. Push buttons, check boxes, radio buttons, their push-like
// forms and group boxes are drawn from the skin palette; each face is rendered once into a cached
// bitmap and copied on later paints.
#pragma once

#include "CoolSupport.h"

#define COOL_BUTTON_HOVER_TIMER 676

class CCoolButton : public CButton, public CCoolAddOn {
    DECLARE_DYNAMIC(CCoolButton)
public:
    CCoolButton();
    ~CCoolButton() override;

    using CWnd::GetStyle;
    using CCoolAddOn::GetStyle;

    BOOL LoadBitmaps(LPCTSTR pszNormal, LPCTSTR pszPressed = nullptr, LPCTSTR pszFocus = nullptr,
                     LPCTSTR pszDisabled = nullptr, LPCTSTR pszHover = nullptr, BOOL bResize = FALSE);
    BOOL LoadBitmaps(UINT nNormal, UINT nPressed = 0, UINT nFocus = 0, UINT nDisabled = 0, UINT nHover = 0,
                     BOOL bResize = FALSE);
    // Invalidates the button and, for a WS_EX_TRANSPARENT button, the parent's area under it.
    void InvalidateWithParent();

    virtual void DrawImage(CDC* pDC);
    virtual void DrawPushButton(CDC* pDC);
    virtual void DrawRadioButton(CDC* pDC);
    virtual void DrawCheckBox(CDC* pDC);
    virtual void DrawPushLike(CDC* pDC);
    virtual void DrawGroupBox(CDC* pDC);
    virtual void DrawCaption(CDC* pDC, RECT* pRect, DWORD dwStyle, const COLORREF* pcrText);

    void OnSkinChanged() override;
    void OnHoverTimer(UINT_PTR nIDEvent);

    COLORREF m_crTransparent;
    BOOL m_bFocus;
    BOOL m_bHover;
    UINT_PTR m_nHoverTimer;
    CCoolBitmap* m_pImages[5];  // normal, pressed, focus, disabled, hover
    CCoolBitmap* m_pBmpPaint;
    CCoolBitmap* m_pBmpDown;
    CCoolBitmap* m_pBmpUp;
    CCoolBitmap* m_pBmpParentBk;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    BOOL IsDown() const;
    BOOL LoadImage(int nSlot, LPCTSTR pszName);
    void FocusFrame(CDC* pDC, const RECT& rc, BOOL bDown);
};

void CALLBACK CoolButtonTimerProc(HWND hWnd, UINT message, UINT_PTR nIDEvent, DWORD dwTime);
