// CWinApp: the program's one application object, its names and handles, and the framework's
// message boxes, strings and help.
#include "afx_state.h"
#include "pf/user_help.h"

#ifndef MB_TYPEMASK
// The button-type bits of a message box style.
#define MB_TYPEMASK 0x0000000F
#endif
#ifndef MB_ICONMASK
// The icon bits of a message box style.
#define MB_ICONMASK 0x000000F0
#endif

AFX_BEGIN_NAMESPACE

using afx_detail::Process;

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    if (lpszAppName) {
        m_strAppName = lpszAppName;
        // m_pszAppName points into m_strAppName, so the two must change together.
        m_pszAppName = m_strAppName;
    }
    // The application object constructed last becomes the process's one; the destructor clears the
    // pointer only while it is still this object.
    Process().pApp = this;
}

CWinApp::~CWinApp() {
    if (Process().pApp == this) Process().pApp = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() { return CWinThread::Run(); }

BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount <= 1) CWinThread::OnIdle(lCount);
    // Turn 0 runs the thread's idle work and asks for more; turn 1 runs it again and stops; turns
    // 2 and up skip it.
    return lCount < 1;  // the temporary objects go on the second turn
}

int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
    return ::LoadIcon(AfxFindResourceHandle(lpszResourceName, RT_GROUP_ICON), lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const {
    return ::LoadCursor(AfxFindResourceHandle(lpszResourceName, RT_GROUP_CURSOR), lpszResourceName);
}

void CWinApp::OnHelp() { WinHelp(0, HELP_FINDER); }

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    CWnd* main = AfxGetMainWnd();
    ::WinHelp(AfxGetSafeHwnd(main), m_pszHelpFilePath, nCmd, dwData);
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
    HWND top = nullptr;
    HWND owner = CWnd::GetSafeOwner_(nullptr, &top);
    // The framework's icon for a box that names none.
    if ((nType & MB_ICONMASK) == 0) {
        // E.g. MB_YESNO with no icon bits becomes MB_YESNO | MB_ICONQUESTION; other button sets
        // such as MB_RETRYCANCEL keep no icon.
        const UINT buttons = nType & MB_TYPEMASK;
        if (buttons == MB_OK || buttons == MB_OKCANCEL) nType |= MB_ICONEXCLAMATION;
        else if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) nType |= MB_ICONQUESTION;
    }
    const int result = ::MessageBox(owner, lpszPrompt, AfxGetAppName(), nType);
    // A top-level window reported by GetSafeOwner_ is enabled again once the box closes, as
    // DoModal does.
    if (top) ::EnableWindow(top, TRUE);
    return result;
}

CWinApp* AfxGetApp() { return Process().pApp; }

HINSTANCE AfxGetInstanceHandle() {
    // Before AfxWinInit stores the instance, the program's own instance is given.
    return Process().hInstance ? Process().hInstance : afx_detail::ProgramInstance();
}

HINSTANCE AfxGetResourceHandle() { return Process().hResource ? Process().hResource : AfxGetInstanceHandle(); }

void AfxSetResourceHandle(HINSTANCE hInstResource) { Process().hResource = hInstResource; }

HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType) {
    HINSTANCE resources = AfxGetResourceHandle();
    // Falls back to the instance handle even when neither module has the resource, so the caller
    // always gets a module.
    if (::FindResource(resources, lpszName, lpszType)) return resources;
    return AfxGetInstanceHandle();
}

LPCTSTR AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pszAppName ? app->m_pszAppName : _T("");
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
    if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
    // With no application object there is no default icon and the caption is null.
    return ::MessageBox(CWnd::GetSafeOwner_(nullptr, nullptr), lpszText, nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    if (!text.LoadString(nIDPrompt)) {
        CString warning;
        warning.Format(_T("Error: no message line prompt for ID 0x%04X.\n"), nIDPrompt);
        afx_detail::Trace(warning);
    }
    // The text is empty when the string is missing, and the box is still shown; a help id of -1
    // means the prompt's id, e.g. prompt 0x0101 with -1 gives help id 0x0101.
    return AfxMessageBox(text, nType, nIDHelp == UINT(-1) ? nIDPrompt : nIDHelp);
}

int AfxLoadString(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf) {
    if (!lpszBuf || nMaxBuf == 0) return 0;
    // Strings are stored in blocks of sixteen numbered from 1, so id 35 is looked for in block 35
    // / 16 + 1 = 3.
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE((nID >> 4) + 1), RT_STRING);
    const int length = ::LoadString(module, nID, lpszBuf, int(nMaxBuf));
    // On failure the buffer holds an empty string and 0 is returned.
    if (length == 0) lpszBuf[0] = 0;
    return length;
}

BOOL AfxInitRichEdit2() {
    afx_detail::ProcessState& process = Process();
    // Only a successful load is remembered, so a failed one is tried again on the next call; the
    // library handle is not kept.
    if (!process.richEditLoaded) process.richEditLoaded = ::LoadLibrary(_T("riched20.dll")) != nullptr;
    return process.richEditLoaded;
}

AFX_END_NAMESPACE
