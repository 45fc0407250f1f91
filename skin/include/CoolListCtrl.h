// The skinned list control: the stock list view keeps the items, columns, selection, scrolling
// and keyboard and paints its items, into an off-screen image whose background is the list's
// background colour; that colour is keyed out over a skin background of the list's own, so the
// items stand on the library's gradient.
#pragma once

#include "CoolSupport.h"
#include "afxctrls.h"

class CCoolListCtrl : public CListCtrl, public CCoolAddOn {
    DECLARE_DYNAMIC(CCoolListCtrl)
public:
    CCoolListCtrl();
    ~CCoolListCtrl() override;

    using CWnd::GetStyle;
    using CCoolAddOn::GetStyle;

    void OnSkinChanged() override;

    CCoolBitmap* m_pBmpBack;  // the skin background, client size
    CCoolBitmap* m_pBmpList;  // what the list view painted, client size
    BOOL m_bFocus;
    BOOL m_bErase;            // the list image is cleared to the list's colour before the next paint
    DWORD m_dwLastStyle;      // the window style at the last paint

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnItemsDeleted(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnItemInserted(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    // The list view's colours for the window's state, set only where they differ (the list view
    // repaints on every change, and this runs inside the paint).
    bool PushColours();
};
