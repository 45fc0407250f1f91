// The framework's WinMain: the program's application object, built before WinMain as a global,
// runs the program and its results make the exit code.
#include "afx_state.h"

AFX_BEGIN_NAMESPACE

namespace {

// The module's path with its extension replaced by `extension` (".HLP"), and its title.
CString ModulePath(HINSTANCE module) {
    TCHAR path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileName(module, path, MAX_PATH);
    path[n < MAX_PATH ? n : MAX_PATH - 1] = 0;
    return path;
}

CString WithoutExtension(const CString& path) {
    const int dot = path.ReverseFind(_T('.'));
    const int slash = path.ReverseFind(_T('\\'));
    return dot > slash ? path.Left(dot) : path;
}

}  // namespace

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
    afx_detail::ProcessState& process = afx_detail::Process();
    process.hInstance = hInstance;
    if (!process.hResource) process.hResource = hInstance;
    CWinApp* app = AfxGetApp();
    if (!app) return TRUE;
    app->m_hInstance = hInstance;
    app->m_nThreadID = ::GetCurrentThreadId();
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    // Names: the executable's title, its help file beside it, the application's name (given to
    // the constructor, else the AFX_IDS_APP_TITLE string, else the executable's title).
    static CString exeName, helpFile, appName;
    const CString path = ModulePath(hInstance);
    exeName = WithoutExtension(path.Mid(path.ReverseFind(_T('\\')) + 1));
    helpFile = WithoutExtension(path) + _T(".HLP");
    app->m_pszExeName = exeName;
    app->m_pszHelpFilePath = helpFile;
    if (!app->m_pszAppName) {
        if (!appName.LoadString(AFX_IDS_APP_TITLE)) appName = exeName;
        app->m_pszAppName = appName;
    }
    return TRUE;
}

void AfxWinTerm() {
    afx_detail::DeleteThreadTemporaries();
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
    int result = -1;
    CWinApp* app = AfxGetApp();
    CWinThread* thread = AfxGetThread();
    if (AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) && app && app->InitApplication()) {
        if (!thread->InitInstance()) {
            if (thread->m_pMainWnd) thread->m_pMainWnd->DestroyWindow();
            result = thread->ExitInstance();
        } else {
            result = thread->Run();
        }
    }
    AfxWinTerm();
    return result;
}

AFX_END_NAMESPACE

#ifdef _UNICODE
extern "C" int wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow) {
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
#else
extern "C" int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
#endif
