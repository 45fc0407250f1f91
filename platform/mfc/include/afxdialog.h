// CDialog: a dialog of a template (a resource by id or name, or a template in memory), modeless
// (Create, CreateIndirect) or modal (DoModal, with the framework's own modal loop and its idle
// messages), with the data exchange between the dialog's controls and the object's members
// (DoDataExchange, UpdateData and the DDX_ functions).
#pragma once

#include "afxwnd.h"

// RunModalLoop's flags.
#define MLF_NOIDLEMSG 0x0001   // no WM_ENTERIDLE to the owner
#define MLF_NOKICKIDLE 0x0002  // no WM_KICKIDLE to the dialog
#define MLF_SHOWONIDLE 0x0004  // the dialog is shown when the loop starts

#ifndef MSGF_DIALOGBOX
#define MSGF_DIALOGBOX 0
#endif
#ifndef WM_ENTERIDLE
#define WM_ENTERIDLE 0x0121
#endif

AFX_BEGIN_NAMESPACE

class CDialog;

// The state of one data exchange: the direction and the control that was prepared last, which
// Fail gives the focus to.
class CDataExchange {
public:
    BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // The dialog's control nIDC; a missing control is the program's fault (CNotSupportedException).
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Ends a failed validation: the last control gets the focus (an edit's text selected) and
    // UpdateData returns FALSE.
    [[noreturn]] void Fail();
};

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    // The template: a resource name (or MAKEINTRESOURCE id), or a template in memory.
    LPCTSTR m_lpszTemplateName = nullptr;
    HGLOBAL m_hDialogTemplate = nullptr;
    const DLGTEMPLATE* m_lpDialogTemplate = nullptr;
    void* m_lpDialogInit = nullptr;
    CWnd* m_pParentWnd = nullptr;
    UINT m_nIDHelp = 0;
    HWND m_hWndTop = nullptr;  // the top of the owner's chain DoModal disabled
    int m_nModalResult = -1;

    // The template is given later (InitModalIndirect, Create, CreateIndirect).
    CDialog() = default;
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless: FALSE when the template is missing or the dialog cannot be created.
    virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL CreateIndirect(const DLGTEMPLATE* lpDialogTemplate, CWnd* pParentWnd = nullptr,
                                void* lpDialogInit = nullptr);
    virtual BOOL CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);

    // Modal, from a template in memory: DoModal uses it.
    BOOL InitModalIndirect(const DLGTEMPLATE* lpDialogTemplate, CWnd* pParentWnd = nullptr, void* lpDialogInit = nullptr);
    BOOL InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);
    // Creates the dialog owned by its parent's top-level window (without a parent: the main
    // window's last active popup, else the active window's top-level owner), disables the owner,
    // runs the modal loop and destroys the dialog. EndDialog's result; -1 when the template is
    // missing or the dialog cannot be created, or when a WM_QUIT ended the loop (the quit is
    // posted again for the loop outside).
    virtual INT_PTR DoModal();
    // Ends the modal loop (or hides a modeless dialog) with nResult.
    void EndDialog(int nResult);

    // The framework's modal loop: idle time sends WM_KICKIDLE (lParam the idle count) to the dialog
    // until it answers 0, and WM_ENTERIDLE to the owner; the messages go through the thread's
    // PreTranslateMessage. Ends with EndModalLoop (m_nModalResult) or a WM_QUIT (-1).
    int RunModalLoop(DWORD dwFlags = 0);
    virtual BOOL ContinueModal();
    virtual void EndModalLoop(int nResult);

    // WM_INITDIALOG: the controls get the members' values (UpdateData(FALSE)). TRUE: the dialog
    // manager gives the focus to the first tab stop.
    virtual BOOL OnInitDialog();
    virtual void OnSetFont(CFont* pFont);
    // IDOK: the controls' values to the members, and only then EndDialog(IDOK).
    virtual void OnOK();
    // IDCANCEL (Esc, the close box): EndDialog(IDCANCEL).
    virtual void OnCancel();

    // The data exchange: DoDataExchange runs in the direction asked; FALSE when a validation
    // failed.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    // The dialog's keyboard interface for messages to it or its controls.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Control notifications are held back while the data exchange writes to the controls.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(AfxGetSafeHwnd(pWndCtrl)), 1); }
    void SetDefID(UINT nID) { ::SendMessage(m_hWnd, DM_SETDEFID, nID, 0); }
    DWORD GetDefID() const { return DWORD(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }
    void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
    BOOL IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessage(m_hWnd, lpMsg); }
    void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
    UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
        ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
    }

protected:
    // Creates the dialog of a template bound to this object (the framework's window procedure
    // from its first message on).
    BOOL CreateDlgIndirect(const DLGTEMPLATE* lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst);
    // The owner DoModal uses, with the top of its chain disabled (m_hWndTop); PostModal enables
    // it again.
    HWND PreModal();
    void PostModal();

    DECLARE_MESSAGE_MAP()

private:
    HWND m_hWndLockout = nullptr;  // set while UpdateData runs
};

// The dialog procedure of the framework's dialogs (and property pages): WM_INITDIALOG calls the
// bound CDialog's OnInitDialog; the rest is the dialog manager's default.
INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The data exchange of one control: DDX_Control binds the object to the dialog's control nIDC
// once (subclassing it: its messages then pass through the object's map; its class and styles stay
// as they are); the others move a value between the control and a member in pDX's direction.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A number that does not parse fails the exchange with a message box.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
// A check box's state (BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// A combo box's selection (CB_ERR: none).
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// A list box's selection (LB_ERR: none).
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);

AFX_END_NAMESPACE
