// The skinned combo box: the stock combo box keeps the items, the selection, the keyboard and the
// drop-down list; the closed control (field, frame, drop button and the selected item's text) is
// painted from the skin palette, the drop-down list and the edit field are coloured, and the stock
// control is kept from painting over the skin.
#pragma once

#include "CoolSupport.h"

#ifndef CTLCOLOR_EDIT
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#endif

#define COOL_COMBO_HOVER_TIMER 666

class CCoolComboBox : public CComboBox, public CCoolAddOn {
    DECLARE_DYNAMIC(CCoolComboBox)
public:
    CCoolComboBox();
    ~CCoolComboBox() override;

    using CWnd::GetStyle;
    using CCoolAddOn::GetStyle;

    BOOL SetVariant(UINT nVariant) override;
    void OnSkinChanged() override;
    void OnHoverTimer(UINT_PTR nIDEvent);

    BOOL m_bFocus;
    BOOL m_bPressed;
    UINT_PTR m_nHoverTimer;
    DWORD m_dwLastStyle;
    CCoolBitmap* m_pComposed;
    CCoolBitmap* m_pPressed;
    CCoolBitmap* m_pNormal;
    CBrush* m_pListBrush;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnNcPaint();
    void OnPaint();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnNcMouseMove(UINT nHitTest, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void StartHover();
    LRESULT QuietDefault(UINT message, WPARAM wParam, LPARAM lParam);
    void BuildLook(CCoolBitmap** ppLook, CDC* pDC, const CRect& client, BOOL bPressed);
};

void CALLBACK CoolComboTimerProc(HWND hWnd, UINT message, UINT_PTR nIDEvent, DWORD dwTime);
