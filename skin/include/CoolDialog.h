// The skinned dialog: its whole client area painted into a cached bitmap (a gradient around the
// light point, or a flat fill), optionally its own caption and frame (a drawn title with etched
// grooves, its own close and minimize buttons, rounded corners made transparent through a layered
// window or clipped by a window region), the skin passed to its children, children moved by their
// anchor records on resizing, its cached background served to transparent children, and hover
// texts shown in a status bar when it has one.
#pragma once

#include "CoolButton.h"

#define COOL_ID_CLOSE 8
#define COOL_ID_MINIMIZE 1023

class CCoolDialog : public CDialog, public CCoolAddOn {
    DECLARE_DYNAMIC(CCoolDialog)
public:
    explicit CCoolDialog(CWnd* pParent = nullptr);
#ifndef _UNICODE
    // The ASIO control panel's dialogs name their template at construction.
    CCoolDialog(UINT nIDTemplate, CWnd* pParent);
#endif
    ~CCoolDialog() override;

    using CWnd::GetStyle;
    using CCoolAddOn::GetStyle;

    BOOL OnInitDialog() override;
    void PropagateSkin();
    void LayoutChildren();

    BOOL SetAlpha(BYTE nAlpha) override;
    BOOL GetBackgroundBitmap(CBitmap** ppBitmap) override;
    BOOL GetBackgroundRect(RECT* pRect) override;
    void OnSkinChanged() override;

    virtual void GetMessageString(UINT nID, CString& rMessage);
    virtual CWnd* GetMessageBar();

    UINT m_nIDLastMessage;
    UINT m_nIDTracking;
    CCoolDC m_dc;
    CCoolBitmap* m_pBkBitmap;
    CCoolButton m_btnClose;
    CCoolButton m_btnMinimize;
    RECT m_rcIcon;
    RECT m_rcCaption;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    BOOL OnEraseBkgnd(CDC* pDC);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    void OnCloseButton();
    void OnMinimizeButton();
    DECLARE_MESSAGE_MAP()

private:
    void MakeOwnFrame();
    void ComputeCaption(const RECT& client);
    // The glyphs the own buttons show (BM_SETIMAGE leaves them to the dialog).
    CBitmap m_bmpCloseGlyph;
    CBitmap m_bmpMinimizeGlyph;
};
