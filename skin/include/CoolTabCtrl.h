// The skinned status bar and tab strip. The status bar paints its background and its parts from
// the palette; the tab strip paints tabs and the page frame into an image it keeps between paints,
// keeps a list of disabled tabs and asks the active page of its sheet before the user may leave it.
#pragma once

#include "CoolSupport.h"
#include "afxcoll.h"
#include "afxctrls.h"
#include "afxdlgs.h"

class CCoolStatusBarCtrl : public CStatusBarCtrl, public CCoolAddOn {
    DECLARE_DYNAMIC(CCoolStatusBarCtrl)
public:
    CCoolStatusBarCtrl();
    ~CCoolStatusBarCtrl() override;

    using CWnd::GetStyle;
    using CCoolAddOn::GetStyle;

    void OnSkinChanged() override;

    CCoolBitmap* m_pBkImage;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()
};

class CCoolTabCtrl : public CTabCtrl, public CCoolAddOn {
    DECLARE_DYNAMIC(CCoolTabCtrl)
public:
    CCoolTabCtrl();
    ~CCoolTabCtrl() override;

    using CWnd::GetStyle;
    using CCoolAddOn::GetStyle;

    void OnSkinChanged() override;

    // FALSE for an index out of range or in the disabled list (its place there in *pIndex).
    BOOL IsTabEnabled(int nTab, int* pIndex = nullptr);
    // Whether the sheet's active page lets the user leave it (-1: the sheet's active index).
    BOOL CanLeavePage(int nActive);
    // TCM_SETITEM; a tab row that became shorter rebuilds the cached image.
    BOOL SetItem(int nItem, TCITEM* pItem);

    CDWordArray m_arrDisabled;
    NMHDR m_nmKillActive;
    CCoolDC m_dcPaint;
    CCoolDC* m_pMemDC;
    CCoolBitmap* m_pImage;
    CGdiObject* m_pOldBitmap;
    // The bitmap the memory DC came with, by handle: the object SelectObject returned for it is a
    // temporary that the framework deletes at idle time.
    HGDIOBJ m_hOldBitmap = nullptr;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnSelChanging(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    void BuildImage(const CRect& client);
};

// Where a sheet without a caption bar learns the drag strip of its tab row (sheet client
// coordinates): set by the skinned sheet, called by the tab strip when it paints into the sheet
// that is the application's main window and carries COOL_STYLE_NOCAPTION. NULL: no strip.
using PFN_CoolSheetCaption = BOOL (*)(CWnd* pSheet, const RECT* pStrip);
extern PFN_CoolSheetCaption g_coolSheetCaption;
