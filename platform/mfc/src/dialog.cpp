// CDialog: construction, modeless creation from a template bound to the object, WM_INITDIALOG,
// OK and Cancel, and the dialog's keyboard interface.
#include "afx_state.h"
#include "dialog_template_lock.h"

AFX_BEGIN_NAMESPACE

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

// The dialog procedure of every framework dialog: WM_INITDIALOG goes to the object's
// OnInitDialog; everything else has already passed through the object's message map (the
// framework's window procedure comes first) and gets the dialog manager's default.
INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    CDialog* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    return dialog ? dialog->OnInitDialog() : TRUE;
}

namespace afx_detail {

bool DialogTemplateLock::Lock(HGLOBAL handle) {
    global = handle;
    bytes = static_cast<const DLGTEMPLATE*>(::GlobalLock(handle));
    locked = bytes != nullptr;
    // A resource's handle (LoadResource) is no block of the heap: it is locked as a resource.
    if (!bytes) bytes = static_cast<const DLGTEMPLATE*>(::LockResource(handle));
    return bytes != nullptr;
}

bool DialogTemplateLock::LockResourceNamed(LPCTSTR name) {
    instance = AfxFindResourceHandle(name, RT_DIALOG);
    HRSRC resource = ::FindResource(instance, name, RT_DIALOG);
    HGLOBAL handle = resource ? ::LoadResource(instance, resource) : nullptr;
    bytes = handle ? static_cast<const DLGTEMPLATE*>(::LockResource(handle)) : nullptr;
    return bytes != nullptr;
}

DialogTemplateLock::~DialogTemplateLock() {
    if (locked) ::GlobalUnlock(global);
}

}  // namespace afx_detail

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {
    if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = LOWORD(reinterpret_cast<UINT_PTR>(lpszTemplateName));
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_pParentWnd(pParentWnd), m_nIDHelp(nIDTemplate) {}

// A modeless dialog still up when its object goes is destroyed by CWnd's destructor.
CDialog::~CDialog() = default;

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = LOWORD(reinterpret_cast<UINT_PTR>(lpszTemplateName));
    afx_detail::DialogTemplateLock lock;
    if (!lpszTemplateName || !lock.LockResourceNamed(lpszTemplateName)) return FALSE;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    return CreateDlgIndirect(lock.bytes, m_pParentWnd, lock.instance);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }

BOOL CDialog::CreateIndirect(const DLGTEMPLATE* lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
    if (!lpDialogTemplate) return FALSE;
    m_lpDialogInit = lpDialogInit;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    return CreateDlgIndirect(lpDialogTemplate, m_pParentWnd, nullptr);
}

BOOL CDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
    afx_detail::DialogTemplateLock lock;
    if (!hDialogTemplate || !lock.Lock(hDialogTemplate)) return FALSE;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    return CreateDlgIndirect(lock.bytes, m_pParentWnd, nullptr);
}

BOOL CDialog::CreateDlgIndirect(const DLGTEMPLATE* lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
    if (m_hWnd) return FALSE;  // already bound to a window
    if (!hInst) hInst = AfxGetResourceHandle();
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParam(hInst, lpDialogTemplate, AfxGetSafeHwnd(pParentWnd), &AfxDlgProc, 0);
    if (!AfxUnhookWindowCreate()) PostNcDestroy();  // no window came to be
    // A dialog that failed after its window was made (a control, or WM_INITDIALOG destroying it)
    // is gone, and OnNcDestroy detached the object.
    if (!hWnd && m_hWnd && !::IsWindow(m_hWnd)) Detach();
    return hWnd != nullptr;
}

BOOL CDialog::InitModalIndirect(const DLGTEMPLATE* lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
    m_lpDialogTemplate = lpDialogTemplate;
    m_lpDialogInit = lpDialogInit;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    return lpDialogTemplate != nullptr;
}

BOOL CDialog::InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
    m_hDialogTemplate = hDialogTemplate;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    return hDialogTemplate != nullptr;
}

BOOL CDialog::OnInitDialog() {
    if (!UpdateData(FALSE)) {
        afx_detail::Trace(_T("Warning: UpdateData failed during dialog init.\n"));
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnSetFont(CFont*) {}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;  // the failed control has the focus; the dialog stays
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int nResult) {
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
    if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (!m_hWnd || !pMsg->hwnd) return FALSE;
    const UINT message = pMsg->message;
    const bool input = (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
    if (!input) return FALSE;
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
    return ::IsDialogMessage(m_hWnd, pMsg);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A control's notification while UpdateData writes to the controls is not the user's doing.
    if (lParam && m_hWndLockout == m_hWnd) return TRUE;
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    const HWND outer = m_hWndLockout;
    m_hWndLockout = m_hWnd;
    BOOL ok = FALSE;
    try {
        DoDataExchange(&dx);
        ok = TRUE;
    } catch (CUserException* e) {
        e->Delete();  // the user has been told; the failed control has the focus
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    }
    m_hWndLockout = outer;
    return ok;
}

void CDialog::DoDataExchange(CDataExchange*) {}

AFX_END_NAMESPACE
