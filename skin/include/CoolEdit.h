// The skinned edit: the stock edit handles and paints its text, into a bitmap keyed with the
// library's transparent colour that is laid over a skinned background; a sunken border in the
// palette colours and a focus frame.
#pragma once

#include "CoolSupport.h"
#include "afxctrls.h"

class CCoolEdit : public CEdit, public CCoolAddOn {
    DECLARE_DYNAMIC(CCoolEdit)
public:
    CCoolEdit();
    ~CCoolEdit() override;

    using CWnd::GetStyle;
    using CCoolAddOn::GetStyle;

    BOOL SetVariant(UINT nVariant) override;
    void OnSkinChanged() override;

    BOOL m_bFocus;
    BOOL m_bHover;
    CCoolBitmap* m_pBmpBack;
    CCoolBitmap* m_pBmpText;
    CBrush m_brKey;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    void OnNcPaint();
    void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
