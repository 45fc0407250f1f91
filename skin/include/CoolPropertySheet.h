// The skinned property sheet and its pages. The sheet paints its client area into a cached bitmap
// as the skinned dialog does, skins its tab control, replaces its standard buttons by skinned
// buttons, can replace the Windows caption and frame by its own, can be translucent, and offers a
// tray icon with a popup menu and hide-on-close. A page has no background of its own: it shows
// the part of the sheet's cache that lies under it, so that the sheet's gradient runs through
// every page.
#pragma once

#include "shellapi.h"

#include "CoolButton.h"
#include "CoolDialog.h"
#include "CoolTabCtrl.h"

// The tray icon's id and the "no tray menu" value of SetTrayIcon.
#define COOL_TRAY_ICON_ID 1
#define COOL_NO_TRAY_MENU 0xFFFF

class CCoolPropertyPage : public CPropertyPage, public CCoolAddOn {
    DECLARE_DYNCREATE(CCoolPropertyPage)
public:
    CCoolPropertyPage();
    explicit CCoolPropertyPage(UINT nIDTemplate);
    ~CCoolPropertyPage() override;

    using CWnd::GetStyle;
    using CCoolAddOn::GetStyle;

    // Re-reads the page's state (after a settings file was loaded); nothing by default.
    virtual void RefreshPage();
    // The page's preferred size, 0 for no preference.
    virtual int GetPageWidth();
    virtual int GetPageHeight();

    BOOL OnInitDialog() override;
    // The skin to every child (palette, light mapped into it, style, the library's normal font),
    // then a repaint of each.
    void PropagateSkin();

    // The sheet's cache and the screen rectangle it covers, asked of the parent window.
    BOOL GetBackgroundBitmap(CBitmap** ppBitmap) override;
    BOOL GetBackgroundRect(RECT* pRect) override;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CCoolPropertySheet : public CPropertySheet, public CCoolAddOn {
    DECLARE_DYNCREATE(CCoolPropertySheet)
public:
    CCoolPropertySheet();
    ~CCoolPropertySheet() override;

    using CWnd::GetStyle;
    using CCoolAddOn::GetStyle;

    // RefreshPage of every skinned page whose window exists.
    virtual void RefreshPages();
    // The tray menu's first submenu at (x, y), screen coordinates; its command comes as WM_COMMAND.
    virtual void ShowTrayMenu(int x, int y);
    virtual void GetMessageString(UINT nID, CString& rMessage);
    virtual CWnd* GetMessageBar();

    BOOL OnInitDialog() override;
    void PropagateSkin();

    // Turns the tray icon on (once; a second call keeps the first icon and menu). nMenuID
    // COOL_NO_TRAY_MENU: no menu.
    void SetTrayIcon(HICON hIcon, UINT nMenuID);
    void AddTrayIcon();
    BOOL RemoveTrayIcon();

    BOOL SetAlpha(BYTE nAlpha) override;
    BOOL GetBackgroundBitmap(CBitmap** ppBitmap) override;
    BOOL GetBackgroundRect(RECT* pRect) override;
    void OnSkinChanged() override;

    CCoolTabCtrl m_tabCtrl;
    CCoolButton m_btnOK;
    CCoolButton m_btnCancel;
    CCoolButton m_btnApply;
    CCoolButton m_btnHelp;
    CCoolButton m_btnNext;
    CCoolButton m_btnBack;
    CCoolButton m_btnFinish;
    CCoolDC m_dc;
    CCoolBitmap* m_pBkBitmap;
    BOOL m_bTrayIcon;
    UINT m_nTrayMenu;
    NOTIFYICONDATAW m_nid;
    UINT m_nIDLastMessage;
    UINT m_nIDTracking;
    CCoolButton m_btnClose;
    CCoolButton m_btnMinimize;
    RECT m_rcIcon;
    RECT m_rcCaption;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnDestroy();
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    void OnCloseButton();
    void OnMinimizeButton();
    DECLARE_MESSAGE_MAP()

private:
    void ReplaceButton(UINT nID, CCoolButton& button);
    void MakeOwnFrame();
    void ComputeCaption(const RECT& client);
    void RestoreFromTray();
    HICON m_hTrayIcon;
    CBitmap m_bmpCloseGlyph;
    CBitmap m_bmpMinimizeGlyph;
};
