// CPropertyPage: the page's record for the sheet, the binding of the page window to the object
// (the page callback hooks its creation), and the sheet's notifications turned into the virtual
// handlers.
#include "afx_state.h"
#include "afxdlgs.h"

AFX_BEGIN_NAMESPACE

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

namespace {

// The page callback: the window the sheet is about to make is bound to the page object.
UINT PageCallback(HWND, UINT message, LPPROPSHEETPAGE record) {
    // The record's lParam still holds the object pointer set in CommonConstruct, even in the
    // sheet's copy of the record, so the hook binds the coming window to this object; a page that
    // already has a window is not hooked again.
    if (message == PSPCB_CREATE && record) {
        auto* page = reinterpret_cast<CPropertyPage*>(record->lParam);
        if (page && !page->m_hWnd) AfxHookWindowCreate(page);
    }
    // A nonzero result lets the sheet go on creating the page.
    return 1;
}

// The page's dialog procedure: the creation hook ends with the page's first dialog message, and
// WM_INITDIALOG reaches OnInitDialog; everything else already went through the object's map.
INT_PTR PageDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
    // FALSE leaves every other message to the dialog's default handling.
    if (message != WM_INITDIALOG) return FALSE;
    // Pairs with the hook set in PageCallback; by the first dialog message the window is bound, so
    // the lookup below finds the page object.
    AfxUnhookWindowCreate();
    CPropertyPage* page = dynamic_cast<CPropertyPage*>(CWnd::FromHandlePermanent(hWnd));
    // With no bound page, TRUE lets the system give the focus as usual.
    return page ? page->OnInitDialog() : TRUE;
}

}  // namespace

CPropertyPage::CPropertyPage() { CommonConstruct(nullptr, 0); }

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption, DWORD dwSize) {
    CommonConstruct(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
    // Only m_psp keeps this size: BuildPropPageArray and AddPage write sizeof(PROPSHEETPAGE) into
    // the records they give the sheet.
    m_psp.dwSize = dwSize;
}

CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption, DWORD dwSize) {
    CommonConstruct(lpszTemplateName, nIDCaption);
    m_psp.dwSize = dwSize;
}

// CommonConstruct rewrites all of m_psp, so a size given to a constructor is back to
// sizeof(PROPSHEETPAGE) after Construct.
void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption) { CommonConstruct(MAKEINTRESOURCE(nIDTemplate), nIDCaption); }

void CPropertyPage::Construct(LPCTSTR lpszTemplateName, UINT nIDCaption) { CommonConstruct(lpszTemplateName, nIDCaption); }

void CPropertyPage::CommonConstruct(LPCTSTR lpszTemplateName, UINT nIDCaption) {
    m_psp = {};
    m_psp.dwSize = sizeof(PROPSHEETPAGE);
    m_psp.dwFlags = PSP_USECALLBACK;
    m_psp.hInstance = AfxGetResourceHandle();
    m_psp.pszTemplate = lpszTemplateName;
    m_psp.pfnDlgProc = &PageDlgProc;
    // The object pointer travels in the record, so the page object must live as long as the sheet
    // uses its record.
    m_psp.lParam = reinterpret_cast<LPARAM>(this);
    m_psp.pfnCallback = &PageCallback;
    m_lpszTemplateName = lpszTemplateName;
    // A numeric template gives its own id as the help id, e.g. MAKEINTRESOURCE(130) makes
    // m_nIDHelp 130; a named template leaves m_nIDHelp as it was.
    if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = LOWORD(reinterpret_cast<UINT_PTR>(lpszTemplateName));
    // pszTitle points into m_strCaption, so changing the caption later changes what the record
    // points at; with no caption id or no such string, PSP_USETITLE stays off.
    if (nIDCaption && m_strCaption.LoadString(nIDCaption)) {
        m_psp.pszTitle = m_strCaption;
        m_psp.dwFlags |= PSP_USETITLE;
    }
    // Makes the first OnSetActive skip moving member data into the controls.
    m_bFirstSetActive = TRUE;
}

CPropertyPage::~CPropertyPage() = default;

CPropertySheet* CPropertyPage::GetParentSheet() const {
    // Null when the parent window has no permanent CPropertySheet object.
    return dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

// The page's own handle goes in wParam so the sheet knows which page changed; without a window
// nothing is sent.
void CPropertyPage::SetModified(BOOL bChanged) {
    if (!m_hWnd) return;
    ::SendMessage(::GetParent(m_hWnd), bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CPropertyPage::CancelToClose() {
    if (m_hWnd) ::SendMessage(::GetParent(m_hWnd), PSM_CANCELTOCLOSE, 0, 0);
}

LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam) {
    return m_hWnd ? ::SendMessage(::GetParent(m_hWnd), PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}

// The first activation leaves the controls as OnInitDialog set them; each later one fills them
// again from the members.
BOOL CPropertyPage::OnSetActive() {
    if (m_bFirstSetActive) m_bFirstSetActive = FALSE;
    else UpdateData(FALSE);
    return TRUE;
}

// UpdateData(TRUE) saves and checks the controls; FALSE keeps the page current.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Sheet notification codes count down from PSN_FIRST to PSN_LAST, so a code above PSN_FIRST or
    // below PSN_LAST is not one; those and notifications from any window but the parent sheet go
    // to CDialog.
    if (!header || header->hwndFrom != ::GetParent(m_hWnd) || int(header->code) > int(PSN_FIRST) ||
        int(header->code) < int(PSN_LAST))
        return CDialog::OnNotify(wParam, lParam, pResult);
    LRESULT result = 0;
    switch (header->code) {
    // A -1 result refuses the activation; 0 accepts it.
    case PSN_SETACTIVE: result = OnSetActive() ? 0 : -1; break;
    // Inverted, so a page that fails its check returns TRUE and the sheet keeps it current.
    case PSN_KILLACTIVE: result = !OnKillActive(); break;
    case PSN_APPLY: result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; break;
    case PSN_RESET: OnReset(); break;
    case PSN_QUERYCANCEL: result = !OnQueryCancel(); break;
    case PSN_WIZBACK: result = OnWizardBack(); break;
    case PSN_WIZNEXT: result = OnWizardNext(); break;
    case PSN_WIZFINISH: result = !OnWizardFinish(); break;
    // Help turns into the page's own ID_HELP command; the result stays 0.
    case PSN_HELP: SendMessage(WM_COMMAND, ID_HELP); break;
    default: return CDialog::OnNotify(wParam, lParam, pResult);
    }
    ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, result);
    if (pResult) *pResult = result;
    return TRUE;
}

// The sheet above runs the keyboard interface of its pages.
BOOL CPropertyPage::PreTranslateMessage(MSG*) { return FALSE; }

AFX_END_NAMESPACE
