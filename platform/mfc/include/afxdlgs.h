// The framework's property sheet and page (over the common controls' PropertySheet) and its
// common dialogs: the colour chooser and the open and save file dialogs (over comdlg32).
#pragma once

#include <vector>

#include "afxwin.h"
#include "commctrl.h"
#include "commdlg.h"

AFX_BEGIN_NAMESPACE

class CPropertySheet;

// A page: a child dialog the sheet makes on its first activation, bound to this object. The sheet
// tells it of activation, deactivation, Apply, OK and Cancel through the virtual handlers below.
class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    // What the sheet makes the page from: the template (pszTemplate, or pResource with
    // PSP_DLGINDIRECT), the title (PSP_USETITLE) and the framework's procedure and callback.
    PROPSHEETPAGE m_psp;

    CPropertyPage();
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0, DWORD dwSize = sizeof(PROPSHEETPAGE));
    explicit CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0, DWORD dwSize = sizeof(PROPSHEETPAGE));
    void Construct(UINT nIDTemplate, UINT nIDCaption = 0);
    void Construct(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);
    ~CPropertyPage() override;

    // PSM_CHANGED / PSM_UNCHANGED to the sheet: Apply follows.
    void SetModified(BOOL bChanged = TRUE);
    void CancelToClose();
    LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);

    // PSN_SETACTIVE: the members to the controls (after the first time); FALSE keeps the page from
    // becoming the current one.
    virtual BOOL OnSetActive();
    // PSN_KILLACTIVE: the controls to the members; FALSE keeps the page (a failed validation).
    virtual BOOL OnKillActive();
    // PSN_APPLY: OnOK; FALSE keeps the sheet open on this page.
    virtual BOOL OnApply();
    // PSN_RESET: OnCancel.
    virtual void OnReset();
    // A page ends nothing itself: OK and Cancel are the sheet's. The defaults do nothing.
    void OnOK() override;
    void OnCancel() override;
    virtual BOOL OnQueryCancel();
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();

    // The sheet's notifications (PSN_*) go to the handlers above; their answer is the page's answer
    // (also in DWLP_MSGRESULT), so no default handling is ever reached for them.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // The sheet's keyboard interface, not the page's own.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CPropertySheet* GetParentSheet() const;

protected:
    CString m_strCaption;
    BOOL m_bFirstSetActive = TRUE;

private:
    void CommonConstruct(LPCTSTR lpszTemplateName, UINT nIDCaption);
};

// A sheet of pages: modal (DoModal) or modeless (Create), bound to this object from its first
// message. A modeless sheet that is not a wizard hides and disables its four standard buttons
// and loses their band, and closing it destroys it; every sheet is centred on its owner.
class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    PROPSHEETHEADER m_psh;
    BOOL m_bModeless = FALSE;
    int m_nModalResult = 0;

    CPropertySheet();
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    void Construct(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    void Construct(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    // Modeless, with the window styles as given ((DWORD)-1: a captioned popup with the system menu,
    // visible); FALSE when no sheet was made.
    virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = DWORD(-1), DWORD dwExStyle = 0);
    // Runs the sheet modally over its disabled owner: IDOK or IDCANCEL as it was closed, -1 when
    // no sheet could be made.
    virtual INT_PTR DoModal();
    // Ends a modal sheet with nEndID; destroys a modeless one.
    void EndDialog(int nEndID);

    void AddPage(CPropertyPage* pPage);
    void RemovePage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const;
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage) const;
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const;
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);
    void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);
    CTabCtrl* GetTabControl() const;
    void SetWizardMode();
    void SetWizardButtons(DWORD dwFlags);
    BOOL PressButton(int nButton);
    // PSH_WIZARD97 counts in its older headers' value (0x2000) as well.
    BOOL IsWizard() const { return (m_psh.dwFlags & (PSH_WIZARD | PSH_WIZARD97 | 0x00002000)) != 0; }

    virtual BOOL OnInitDialog();
    // The sheet's keyboard interface (PSM_ISDIALOGMESSAGE) for messages to it or its pages.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // OK and Cancel are remembered as the modal result before the sheet handles them.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    CPtrArray m_pages;
    CString m_strCaption;
    DWORD m_dwStyle = 0, m_dwExStyle = 0;  // Create's
    LRESULT HandleInitDialog(WPARAM, LPARAM);
    LRESULT HandleSysCommand(WPARAM wParam, LPARAM lParam);
    LRESULT HandleClose(WPARAM, LPARAM);
    // The pages' records, one after the other, as PropertySheet takes them.
    void BuildPropPageArray();
    DECLARE_MESSAGE_MAP()

private:
    void CommonConstruct(CWnd* pParentWnd, UINT iSelectPage);
    BOOL MakeSheet(HWND hWndParent);
    BOOL ContinueModal();
    std::vector<BYTE> m_records;
    // The tab control for GetTabControl when no object of the program holds it: never attached to
    // the window (so its end destroys nothing).
    mutable CTabCtrl m_tabView;
    CWnd* m_pParentWnd = nullptr;
    static int SheetCallback(HWND hWnd, UINT message, LPARAM lParam);
};

// ChooseColor with the framework's record: DoModal gives IDOK with GetColor the chosen colour.
class CColorDialog : public CDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    CHOOSECOLOR m_cc;

    // clrInit non-zero adds CC_RGBINIT; the custom colours are the framework's own 16, kept
    // between the dialogs of the process.
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    static COLORREF* GetSavedCustomColors();
};

// GetOpenFileName / GetSaveFileName with the framework's record: the filter is given in the
// framework's form ("Text (*.txt)|*.txt|All (*.*)|*.*||").
class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    OPENFILENAME m_ofn;
    BOOL m_bOpenFileDialog;

    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr, DWORD dwSize = 0);
    INT_PTR DoModal() override;

    CString GetPathName() const;   // the whole path chosen
    CString GetFileName() const;   // its name with the extension
    CString GetFileExt() const;    // the extension without the dot
    CString GetFileTitle() const;  // the name without the extension
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

protected:
    TCHAR m_szFileName[MAX_PATH];
    TCHAR m_szFileTitle[64];

private:
    std::vector<TCHAR> m_filter;  // the "|" form with its separators made terminators
    CString m_strDefExt;
};

AFX_END_NAMESPACE
