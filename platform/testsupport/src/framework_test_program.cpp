// The framework's test program (testsupport/framework_test_program.h).
#include <string>

#include "afxwin.h"
#include "testsupport/framework_test_program.h"
#include "testsupport/framework_test_program_ids.h"

namespace {

// Collects the command line's flags into `options`. A flag maps to "TRUE" until the next plain
// parameter becomes its value, so "/code 7" gives code = "7", while "/quit" followed by another
// flag stays "TRUE". The base ParseParam still runs, so the standard fields of CCommandLineInfo
// are filled as usual.
class COptions : public CCommandLineInfo {
public:
    CMapStringToString options;
    CString pending;  // the flag still waiting for its value

    void ParseParam(LPCTSTR param, BOOL flag, BOOL last) override {
        if (flag) {
            options.SetAt(param, _T("TRUE"));
            pending = param;
        } else if (!pending.IsEmpty()) {
            options.SetAt(pending, param);
            pending.Empty();
        }
        CCommandLineInfo::ParseParam(param, flag, last);
    }
    CString Get(LPCTSTR name) const {
        CString value;
        options.Lookup(name, value);
        return value;
    }
    int Number(LPCTSTR name) const {
        const CString text = Get(name);
        int n = 0;
        // Reads leading decimal digits only and stops at the first other character: "TRUE", "" and
        // "-3" give 0, and "12x" gives 12.
        for (int i = 0; i < text.GetLength() && text[i] >= _T('0') && text[i] <= _T('9'); ++i) n = n * 10 + (text[i] - _T('0'));
        return n;
    }
};

class CMainFrame : public CFrameWnd {
public:
    int code = 0;
    int clicks = 0;
    bool quitAtCreation = false;
    int quitCode = 0;

    // The WM_QUIT posted here waits in the queue during creation and ends the loop InitInstance
    // runs when quitAtCreation is set.
    int OnCreate(LPCREATESTRUCT cs) {
        if (quitAtCreation) PostQuitMessage(quitCode);
        return CFrameWnd::OnCreate(cs);
    }
    // Each left click is counted, and it posts WM_QUIT with `code`, so the first click ends the
    // message loop; ExitInstance then copies `clicks` for the report.
    void OnLButtonDown(UINT, CPoint) {
        ++clicks;
        AfxPostQuitMessage(code);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// The program's dialog: "Answer" ends it with the /code value, OK and Cancel with theirs. The
// first idle time of its modal loop (it is shown by then) sets the /ready event.
class CTestDialog : public CDialog {
public:
    CTestDialog() : CDialog(IDD_FRAMEWORK_TEST) {}

    int answerCode = 0;
    int quitAtInit = -1;  // >= 0: OnInitDialog posts WM_QUIT with it
    CString readyEvent;
    CString name = _T("framework");

    // Copies `name` into the name control when the dialog starts, and back only when MFC exchanges
    // data again (as OnOK does). EndDialog in OnAnswer exchanges nothing, so `name` keeps its old
    // value on that path.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_FRAMEWORK_TEST_NAME, name); }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Ends the modal loop through WM_QUIT instead of EndDialog; ExitInstance treats the
        // resulting -1 from DoModal as this case.
        if (quitAtInit >= 0) PostQuitMessage(quitAtInit);
        return TRUE;
    }
    void OnAnswer() { EndDialog(answerCode); }
    // The modal loop sends WM_KICKIDLE when its queue is empty. The named event is opened, or
    // created if missing, and set once; emptying readyEvent makes later idle messages do nothing.
    LRESULT OnKickIdle(WPARAM, LPARAM) {
        if (!readyEvent.IsEmpty()) {
            SetEvent(CreateEventW(nullptr, TRUE, FALSE, readyEvent));
            readyEvent.Empty();
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
    ON_BN_CLICKED(IDC_FRAMEWORK_TEST_ANSWER, &CTestDialog::OnAnswer)
    ON_MESSAGE(WM_KICKIDLE, &CTestDialog::OnKickIdle)
END_MESSAGE_MAP()

class CFrameworkTestApp : public CWinApp {
public:
    CFrameworkTestApp() : CWinApp(_T("FrameworkTest")) {}

    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    void Report();
    BOOL RunDialog();

    COptions options_;
    CMainFrame* frame_ = nullptr;
    bool ownMainWindow_ = false;
    int clicks_ = 0;
    bool dialogShown_ = false;
    INT_PTR dialogResult_ = -1;
    CString dialogName_;
};

// The one application object, which AfxGetApp returns; Report compares it with `this`.
CFrameworkTestApp theApp;

BOOL CFrameworkTestApp::InitInstance() {
    ParseCommandLine(options_);
    if (const CString wait = options_.Get(_T("wait")); !wait.IsEmpty())
        WaitForSingleObject(CreateEventW(nullptr, TRUE, FALSE, wait), INFINITE);
    // Either /dialog or /dialogquit selects the dialog path, which returns FALSE and so ends the
    // program without Run.
    if (!options_.Get(_T("dialog")).IsEmpty() || !options_.Get(_T("dialogquit")).IsEmpty()) return RunDialog();
    frame_ = new CMainFrame;
    frame_->code = options_.Number(_T("code"));
    frame_->quitAtCreation = !options_.Get(_T("quit")).IsEmpty();
    // A bare "/quit" has the value "TRUE", so it quits with 0; "/quit 3" quits with 3.
    frame_->quitCode = options_.Number(_T("quit"));
    if (!frame_->Create(nullptr, testsupport::kFrameworkTestWindowTitle, WS_OVERLAPPEDWINDOW, CRect(40, 40, 340, 240))) return FALSE;
    m_pMainWnd = frame_;
    frame_->ShowWindow(SW_SHOW);
    frame_->UpdateWindow();
    // Checks that MFC reports this frame as the main window, and Report writes the answer as
    // OwnMainWindow.
    ownMainWindow_ = AfxGetMainWnd() == frame_;
    // The ready event is set only after the frame is shown and painted.
    if (const CString ready = options_.Get(_T("ready")); !ready.IsEmpty()) SetEvent(CreateEventW(nullptr, TRUE, FALSE, ready));
    // Returning FALSE skips Run, so this loop drains the queue until PumpMessage retrieves the
    // WM_QUIT that OnCreate posted.
    if (frame_->quitAtCreation) {
        while (PumpMessage()) {
        }
        return FALSE;  // the exit code is the wParam of the WM_QUIT the loop retrieved
    }
    return TRUE;
}

// The dialog is the main window while it runs, as in a dialog program; the program ends with it.
BOOL CFrameworkTestApp::RunDialog() {
    CTestDialog dialog;
    dialog.answerCode = options_.Number(_T("code"));
    if (!options_.Get(_T("dialogquit")).IsEmpty()) dialog.quitAtInit = options_.Number(_T("dialogquit"));
    dialog.readyEvent = options_.Get(_T("ready"));
    m_pMainWnd = &dialog;
    ownMainWindow_ = AfxGetMainWnd() == &dialog;
    // The result is the EndDialog code: the Answer button gives answerCode, OK gives IDOK and
    // Cancel gives IDCANCEL.
    dialogResult_ = dialog.DoModal();
    dialogName_ = dialog.name;
    dialogShown_ = true;
    return FALSE;
}

int CFrameworkTestApp::ExitInstance() {
    // clicks_ is copied only while the frame is still the main window, and stays 0 otherwise.
    if (frame_ && m_pMainWnd == frame_) clicks_ = frame_->clicks;
    Report();
    // A dialog's code is the program's; a WM_QUIT that ended the dialog leaves its own.
    if (dialogShown_ && dialogResult_ != -1) return int(dialogResult_);
    return CWinApp::ExitInstance();
}

// Writes only when /report TAG was given, under HKEY_CURRENT_USER at the framework report key
// followed by TAG.
void CFrameworkTestApp::Report() {
    const CString tag = options_.Get(_T("report"));
    if (tag.IsEmpty()) return;
    HKEY key = nullptr;
    const std::u16string name = std::u16string(testsupport::kFrameworkTestProgramReportKey) + LPCTSTR(tag);
    RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    auto number = [&](const char16_t* value, DWORD n) {
        RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
    };
    number(u"OwnApp", AfxGetApp() == this);
    number(u"OwnMainWindow", ownMainWindow_);
    number(u"Clicks", DWORD(clicks_));
    number(u"ProcessId", GetCurrentProcessId());
    const ULONGLONG address = reinterpret_cast<ULONGLONG>(AfxGetApp());
    RegSetValueExW(key, u"App", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&address), sizeof address);
    const std::u16string appName = m_pszAppName;
    // The byte length includes the terminating null, at 2 bytes per UTF-16 unit.
    RegSetValueExW(key, u"AppName", 0, REG_SZ, reinterpret_cast<const BYTE*>(appName.c_str()),
                   DWORD((appName.size() + 1) * 2));
    if (dialogShown_) {
        number(u"DialogResult", DWORD(dialogResult_));
        const std::u16string name = LPCTSTR(dialogName_);
        RegSetValueExW(key, u"DialogName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                       DWORD((name.size() + 1) * 2));
    }
    RegCloseKey(key);
}

}  // namespace
