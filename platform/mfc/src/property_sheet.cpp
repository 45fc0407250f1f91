// CPropertySheet: the header and the pages' records for PropertySheet, the sheet window bound to
// the object from its first message, the modeless sheet's own layout in OnInitDialog, and the
// modal sheet, which is a modeless one run in the framework's loop over its disabled owner until
// OK or Cancel leaves it without a current page.
#include "afx_state.h"
#include "afxdlgs.h"
#include "pf/user_modal.h"

AFX_BEGIN_NAMESPACE

IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
    ON_MESSAGE(WM_INITDIALOG, &CPropertySheet::HandleInitDialog)
    ON_MESSAGE(WM_SYSCOMMAND, &CPropertySheet::HandleSysCommand)
    ON_MESSAGE(WM_CLOSE, &CPropertySheet::HandleClose)
END_MESSAGE_MAP()

namespace {

// The sheet whose window PropertySheet is making (its PSCB_PRECREATE sets the styles).
thread_local CPropertySheet* t_creating = nullptr;

constexpr int kStandardButtons[] = {IDOK, IDCANCEL, IDHELP, ID_APPLY_NOW};

}  // namespace

CPropertySheet::CPropertySheet() { CommonConstruct(nullptr, 0); }

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
    Construct(nIDCaption, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
    Construct(pszCaption, pParentWnd, iSelectPage);
}

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
    m_strCaption.LoadString(nIDCaption);
    CommonConstruct(pParentWnd, iSelectPage);
}

void CPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
    m_strCaption = pszCaption ? pszCaption : _T("");
    CommonConstruct(pParentWnd, iSelectPage);
}

void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage) {
    m_psh = {};
    m_psh.dwSize = sizeof(m_psh);
    m_psh.dwFlags = PSH_PROPSHEETPAGE;
    m_psh.hInstance = AfxGetResourceHandle();
    m_psh.nStartPage = iSelectPage;
    m_pParentWnd = pParentWnd;
    m_bModeless = FALSE;
}

CPropertySheet::~CPropertySheet() = default;

int CPropertySheet::SheetCallback(HWND, UINT message, LPARAM lParam) {
    CPropertySheet* sheet = t_creating;
    if (message != PSCB_PRECREATE || !sheet || !lParam) return 0;
    auto* t = reinterpret_cast<DLGTEMPLATE*>(lParam);
    if (sheet->m_bModeless) {
        // Create's styles as given; the font of the template stays.
        t->style = (t->style & DS_SETFONT) | sheet->m_dwStyle;
        t->dwExtendedStyle = sheet->m_dwExStyle;
    } else {
        t->style &= ~DWORD(WS_VISIBLE);  // DoModal shows it once it is laid out
    }
    return 0;
}

void CPropertySheet::BuildPropPageArray() {
    m_records.clear();
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
        auto* page = static_cast<CPropertyPage*>(m_pages[i]);
        PROPSHEETPAGE record = page->m_psp;
        record.dwSize = sizeof(PROPSHEETPAGE);  // the records follow each other by their size
        const auto* bytes = reinterpret_cast<const BYTE*>(&record);
        m_records.insert(m_records.end(), bytes, bytes + sizeof record);
    }
    m_psh.dwFlags |= PSH_PROPSHEETPAGE;
    m_psh.nPages = UINT(m_pages.GetSize());
    m_psh.ppsp = reinterpret_cast<LPCPROPSHEETPAGE>(m_records.data());
    m_psh.pszCaption = m_strCaption;
    m_psh.dwFlags |= PSH_USECALLBACK;
    m_psh.pfnCallback = &CPropertySheet::SheetCallback;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
    if (m_hWnd) return FALSE;
    if (dwStyle == DWORD(-1)) dwStyle = WS_SYSMENU | WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CONTEXTHELP | WS_VISIBLE;
    m_dwStyle = dwStyle;
    m_dwExStyle = dwExStyle;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    m_bModeless = TRUE;
    return MakeSheet(AfxGetSafeHwnd(m_pParentWnd));
}

BOOL CPropertySheet::MakeSheet(HWND hWndParent) {
    BuildPropPageArray();
    m_psh.dwFlags |= PSH_MODELESS;  // a modal sheet runs in DoModal's loop
    m_psh.hwndParent = hWndParent;
    CPropertySheet* outer = t_creating;
    t_creating = this;
    AfxHookWindowCreate(this);
    const HWND hWnd = reinterpret_cast<HWND>(::PropertySheet(&m_psh));
    if (!AfxUnhookWindowCreate()) PostNcDestroy();
    t_creating = outer;
    m_psh.dwFlags &= ~DWORD(PSH_MODELESS);
    if (!hWnd && m_hWnd && !::IsWindow(m_hWnd)) Detach();
    return hWnd != nullptr;
}

INT_PTR CPropertySheet::DoModal() {
    // The owner: the parent's top-level window, or the main window's last active popup.
    HWND top = nullptr;
    HWND owner = CWnd::GetSafeOwner_(AfxGetSafeHwnd(m_pParentWnd), &top);
    const bool disable = owner && ::IsWindowEnabled(owner);
    if (disable) ::EnableWindow(owner, FALSE);
    m_nModalResult = -1;
    m_bModeless = FALSE;
    if (!m_hWnd && MakeSheet(owner)) {
        m_nModalResult = IDCANCEL;
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        m_nFlags |= WF_CONTINUEMODAL;
        if (ContinueModal()) pf::user::RunModalHook(m_hWnd, pf::user::ModalKind::Dialog);
        CWinThread* thread = AfxGetThread();
        while (ContinueModal()) {
            BOOL more;
            MSG msg;
            if (thread) {
                more = thread->PumpMessage();
                msg = thread->m_msgCur;
            } else if ((more = ::GetMessage(&msg, nullptr, 0, 0)) != FALSE && !CWnd::WalkPreTranslateTree(nullptr, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
            if (!more) {
                // WM_QUIT ends the sheet and stays for the loop outside.
                AfxPostQuitMessage(int(msg.wParam));
                m_nModalResult = -1;
                break;
            }
        }
        m_nFlags &= ~WF_CONTINUEMODAL;
    }
    // The owner comes back before the sheet goes, so that it takes the activation.
    if (disable && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
    if (top && ::IsWindow(top)) ::EnableWindow(top, TRUE);
    if (m_hWnd) DestroyWindow();
    return m_nModalResult;
}

// A modal sheet runs while it is a window with a current page (OK and Cancel take it away).
BOOL CPropertySheet::ContinueModal() {
    if (!(m_nFlags & WF_CONTINUEMODAL) || !m_hWnd || !::IsWindow(m_hWnd)) return FALSE;
    return ::SendMessage(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0) != 0;
}

void CPropertySheet::EndDialog(int nEndID) {
    m_nModalResult = nEndID;
    if (!m_hWnd) return;
    if (m_bModeless) DestroyWindow();
    else PostMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
        m_nModalResult = LOWORD(wParam);
    return CWnd::OnCommand(wParam, lParam);
}

LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// Closing a modeless sheet (the close box, Alt+F4) destroys it; a modal one cancels.
LRESULT CPropertySheet::HandleSysCommand(WPARAM wParam, LPARAM) {
    if (m_bModeless && (wParam & 0xFFF0) == SC_CLOSE) {
        SendMessage(WM_CLOSE);
        return 0;
    }
    return Default();
}

LRESULT CPropertySheet::HandleClose(WPARAM, LPARAM) {
    if (!m_bModeless) return Default();
    DestroyWindow();
    return 0;
}

BOOL CPropertySheet::OnInitDialog() {
    const BOOL result = BOOL(Default());
    if (m_bModeless && !IsWizard()) {
        // No buttons in a modeless sheet: the window ends at the top of where OK was.
        RECT window, ok;
        GetWindowRect(&window);
        if (HWND hOk = ::GetDlgItem(m_hWnd, IDOK)) {
            ::GetWindowRect(hOk, &ok);
            SetWindowPos(nullptr, 0, 0, window.right - window.left, ok.top - window.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        for (int id : kStandardButtons)
            if (HWND button = ::GetDlgItem(m_hWnd, id)) {
                ::ShowWindow(button, SW_HIDE);
                ::EnableWindow(button, FALSE);
            }
    }
    if (!(GetStyle() & WS_CHILD)) CenterWindow();
    return result;
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
    if (!m_hWnd || !pMsg->hwnd || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))) return FALSE;
    return BOOL(::SendMessage(m_hWnd, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(pMsg)));
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
    if (!pPage) return;
    m_pages.Add(pPage);
    if (!m_hWnd) return;
    PROPSHEETPAGE record = pPage->m_psp;
    record.dwSize = sizeof record;
    if (HPROPSHEETPAGE handle = ::CreatePropertySheetPage(&record))
        if (!::SendMessage(m_hWnd, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(handle))) ::DestroyPropertySheetPage(handle);
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

void CPropertySheet::RemovePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount()) return;
    if (m_hWnd) ::SendMessage(m_hWnd, PSM_REMOVEPAGE, WPARAM(nPage), 0);
    m_pages.RemoveAt(nPage);
}

int CPropertySheet::GetPageCount() const { return int(m_pages.GetSize()); }

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
    return nPage >= 0 && nPage < GetPageCount() ? static_cast<CPropertyPage*>(m_pages[nPage]) : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[i] == pPage) return i;
    return -1;
}

int CPropertySheet::GetActiveIndex() const {
    if (!m_hWnd) return int(m_psh.nStartPage);
    HWND page = reinterpret_cast<HWND>(::SendMessage(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
    const int index = int(::SendMessage(m_hWnd, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0));
    return index < 0 ? int(m_psh.nStartPage) : index;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL CPropertySheet::SetActivePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
    if (!m_hWnd) {
        m_psh.nStartPage = UINT(nPage);
        return TRUE;
    }
    return BOOL(::SendMessage(m_hWnd, PSM_SETCURSEL, WPARAM(nPage), 0));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle) {
    m_strCaption = lpszText ? lpszText : _T("");
    m_psh.dwFlags = (m_psh.dwFlags & ~DWORD(PSH_PROPTITLE)) | (nStyle & PSH_PROPTITLE);
    if (m_hWnd) ::SendMessage(m_hWnd, PSM_SETTITLE, nStyle, reinterpret_cast<LPARAM>(LPCTSTR(m_strCaption)));
}

CTabCtrl* CPropertySheet::GetTabControl() const {
    if (!m_hWnd) return nullptr;
    HWND tab = reinterpret_cast<HWND>(::SendMessage(m_hWnd, PSM_GETTABCONTROL, 0, 0));
    if (!tab) return nullptr;
    // The program's own object when it took the control over; else the sheet's unbound view of it.
    if (auto* own = dynamic_cast<CTabCtrl*>(CWnd::FromHandlePermanent(tab))) return own;
    m_tabView.m_hWnd = tab;
    return &m_tabView;
}

void CPropertySheet::SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }

void CPropertySheet::SetWizardButtons(DWORD dwFlags) {
    if (m_hWnd) ::SendMessage(m_hWnd, PSM_SETWIZBUTTONS, 0, LPARAM(dwFlags));
}

BOOL CPropertySheet::PressButton(int nButton) {
    return m_hWnd && ::PostMessage(m_hWnd, PSM_PRESSBUTTON, WPARAM(nButton), 0);
}

AFX_END_NAMESPACE
